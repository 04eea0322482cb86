"""The leaderboard's names by nation, with each nation's flag design: the one
table that gen_data.py (Names/PLACES.txt, Names/NATIONS.txt and the flag list
of GradingData) and gen_sprites.py (Flags/FlagNN.png) read, so that a name is
always shown beside the flag of its language. Only names whose script the
window's fonts cover belong here (a window test lays out every one).

A design is a drawing kind of gen_sprites.draw_flag and its colours. TAGS are
players' handles in English; they take the English-speaking flags in turn.
"""

NATIONS = [
    ("us", ("canton", "red", "white", "navy"),
     ["Emma", "Olivia", "Sophia", "Mia", "Noah", "Liam", "Ava", "Harper", "Dylan", "Chase",
      "Skye", "Jade", "Ruby", "Keanu", "Leilani", "Kai"]),
    ("gb", ("union",), []),
    ("au", ("southern", "navy"), []),
    ("ca", ("maple", "red", "white"), []),
    ("fr", ("v3", "blue", "white", "red"),
     ["Chloé", "Léa", "Zoé", "Amélie", "Inès", "Manon", "Élodie", "Camille", "Renée", "Zoë",
      "François"]),
    ("es", ("h121", "red", "yellow"), ["Lucía", "Martina", "Sofía", "Iñaki", "Aitor", "Maialen"]),
    ("mx", ("v3", "green", "white", "red"), ["Valentina", "Ximena", "Nayeli", "Itzel"]),
    ("ar", ("h3sun", "sky", "white", "sky", "yellow"), ["Joaquín", "Tomás", "Agustina", "Florencia"]),
    ("cl", ("chile", "white", "red", "blue"), ["Benjamín", "Catalina", "Emilia"]),
    ("se", ("nordic", "blue", "yellow"), ["Björn", "Åsa", "Ingrid"]),
    ("is", ("nordic2", "blue", "white", "red"), ["Sigrún", "Freyja"]),
    ("dk", ("nordic", "red", "white"), ["Søren", "Mads"]),
    ("de", ("h3", "black", "red", "yellow"), ["Jürgen", "Lukas", "Jonas", "Anneliese", "Müller99"]),
    ("it", ("v3", "green", "white", "red"),
     ["Matteo", "Giulia", "Chiara", "Francesca", "Lorenzo", "Alessia", "Niccolò"]),
    ("pt", ("portugal", "green", "red", "yellow"), ["João", "Conceição", "Gonçalo", "Inês", "Nuno"]),
    ("br", ("brazil", "green", "yellow", "blue"),
     ["Beatriz", "Thiago", "Luana", "Bruna", "Caio", "Rafaela", "Mateus"]),
    ("pl", ("h2", "white", "red"), ["Paweł", "Zofia", "Łucja", "Wojciech", "Kasia", "Małgorzata"]),
    ("cz", ("chevron", "white", "red", "blue"), ["Tomáš", "Zuzana", "Jiří", "Kateřina"]),
    ("hu", ("h3", "red", "white", "green"), ["Dávid", "Réka", "Zsófia", "Bence"]),
    ("ro", ("v3", "blue", "yellow", "red"), ["Andrei", "Ioana", "Mihaela", "Ștefan"]),
    ("hr", ("croatia", "red", "white", "blue"),
     ["Luka", "Ana", "Jelena", "Marko", "Mateja", "Nikola", "Ivana"]),
    ("tr", ("crescent", "red", "white"),
     ["Emre", "Elif", "Zeynep", "Çağla", "Yağmur", "Burak", "Selin", "Aylin", "Kemal", "Ayşe"]),
    ("fi", ("nordic", "white", "blue"), ["Aino", "Eetu", "Väinö", "Siiri", "Saara", "Oskar", "Liisa"]),
    ("ee", ("h3", "blue", "black", "white"), ["Kadri"]),
    ("lt", ("h3", "yellow", "green", "red"), ["Rūta"]),
    ("lv", ("h212", "maroon", "white"), ["Jānis"]),
    ("eg", ("h3eagle", "red", "white", "black"),
     ["Aisha", "Fatima", "Omar", "Yasmin", "Layla", "Karim", "Nour", "Amira", "Tariq", "Zainab",
      "فاطمة", "ليلى", "عمر", "نور"]),
    ("in", ("india", "orange", "white", "green", "navy"),
     ["Priya", "Ananya", "Arjun", "Rohan", "Kavya", "Diya", "Ishaan", "Meera", "Aarav", "Saanvi",
      "प्रिया", "अर्जुन", "अनन्या", "राहुल"]),
    ("jp", ("disc", "white", "red"),
     ["Yuki", "Haruto", "Sakura", "Aiko", "Ren", "Hina", "Sota", "Mei", "さくら", "ゆうき", "はると",
      "あおい", "美咲", "翔太"]),
    ("cn", ("china", "red", "yellow"), ["Wei", "Xiaoling", "Jun", "Lin", "Hao", "李娜", "王芳", "张伟",
                                        "小红"]),
    ("kr", ("korea", "white", "red", "blue", "black"),
     ["Minjun", "Jiwoo", "Seoyeon", "Hana", "민준", "서연", "지우", "하나"]),
    ("vn", ("star", "yellow", "red"), ["Duc", "Linh", "Thảo", "Nguyễn", "Quỳnh"]),
    ("th", ("thai", "red", "white", "navy"), ["Somchai", "Malee", "สมชาย"]),
    ("id", ("h2", "red", "white"), ["Siti", "Putri", "Rizky", "Bayu", "Ayu"]),
    ("ng", ("v3", "green", "white", "green"), ["Amara", "Chidi", "Ngozi"]),
    ("gh", ("ghana", "red", "yellow", "green", "black"), ["Kwame", "Abena", "Kofi"]),
    ("za", ("southafrica",), ["Zanele", "Thabo"]),
    ("ke", ("kenya", "black", "red", "green", "white"), ["Nia", "Imani"]),
    ("nz", ("southern", "navy", "red"), ["Tane", "Aroha", "Moana"]),
    ("ie", ("v3", "green", "white", "orange"), ["Maeve", "Siobhán", "Seán", "Niamh"]),
    ("sc", ("saltire", "blue", "white"), ["Isla", "Eilidh"]),
    ("wl", ("wales", "white", "green", "red"), ["Rhys", "Gwen", "Ffion"]),
    ("ru", ("h3", "white", "blue", "red"),
     ["Анна", "Мария", "Дмитрий", "Наталья", "Олег", "Екатерина", "Иван", "Светлана"]),
    ("gr", ("greece", "blue", "white"), ["Αθηνά", "Νίκος", "Ελένη", "Γιώργος", "Σοφία"]),
    ("il", ("israel", "white", "blue"), ["שירה", "נועה"]),
    ("ge", ("georgia", "white", "red"), ["ნინო"]),
    ("am", ("h3", "red", "blue", "orange"), ["Աննա"]),
]

TAGS = ["PixelQueen", "RunwayRex", "GlamGamer", "CatwalkKid", "VogueVixen", "StyleStorm",
        "TrendSetter", "NeonNova", "Velvet_Viper", "SilkySam", "LunaLux", "Sparkle_88",
        "xXChicXx", "DivaDash", "FrostyFlo", "MissMarvel", "GlitterBug", "TopModel_07",
        "ShadowStep", "RoseRunner", "KawaiiKat", "BlueJay", "MoonWalker", "Stiletto_Sue",
        "DenimDan", "CoolBreeze", "FancyFox", "StarStruck", "ChicChick", "TwirlQueen"]
TAG_NATIONS = ["us", "gb", "au", "ca"]


def flag_sprite(index):
    return f"Flags/Flag{index + 1:02d}"


def names_and_flags():
    """Every name with the sprite path of its flag, in the names list's order."""
    key_index = {key: i for i, (key, _, _) in enumerate(NATIONS)}
    rows = [(name, flag_sprite(i)) for i, (_, _, names) in enumerate(NATIONS) for name in names]
    rows += [(tag, flag_sprite(key_index[TAG_NATIONS[i % len(TAG_NATIONS)]]))
             for i, tag in enumerate(TAGS)]
    names = [n for n, _ in rows]
    if len(set(names)) != len(names):
        raise SystemExit("nations.py: a name stands twice")
    return rows
