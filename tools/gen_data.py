"""Writes the hand-tuned data assets under content/: the outfit catalogue
(Data/ExcelLoadData.asset.json), the 120 grade titles with the nation flag list
(Data/GradingData.asset.json), the floor-pattern and score-digit lookup
(Data/MaterialsData.asset.json), the sound table (Data/AudioData.asset.json),
every material (Materials/*.mat.json), and the leaderboard's names with each
name's flag (Names/PLACES.txt, Names/NATIONS.txt, from nations.py). The
catalogue lives here as Python literals so the item rows and the outfit groups are checked against each other
before anything is written; the output is fully deterministic. Run it before
gen_sprites.py, which reads the item names back from the written catalogue.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nations import NATIONS, flag_sprite, names_and_flags  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

SLOTS = ["Jacket", "Dress", "Trousers", "HhShoes", "Shoes", "Prop", "Hair"]

ITEMS = {
    "Jacket": ["Denim Jacket", "Leather Jacket", "Blazer", "Trench Coat",
               "Bomber Jacket", "Puffer Coat", "Cardigan", "Tuxedo Jacket"],
    "Dress": ["Red Gown", "Wedding Gown", "Sundress", "Cocktail Dress",
              "Maxi Dress", "Little Black Dress", "Floral Dress", "Sequin Dress"],
    "Trousers": ["Cargo Pants", "Skinny Jeans", "Track Pants", "Black Slacks",
                 "Leggings", "Denim Shorts", "Wide Leg Pants", "White Chinos"],
    "HhShoes": ["Stiletto", "Red Pumps", "Platform Heels", "Silver Sandals",
                "Kitten Heels", "Ankle Boots", "White Heels", "Gold Wedges"],
    "Shoes": ["Sneaker", "High Tops", "Loafers", "Running Shoes",
              "Combat Boots", "Snow Boots", "Brown Oxfords", "Flip Flops"],
    "Prop": ["Handbag", "Umbrella", "Bouquet", "Clutch", "Hand Fan",
             "Tennis Racket", "Camera", "Microphone",
             "随机道具", "篮球服道具", "婚纱道具"],
    "Hair": ["Ponytail", "Bob Cut", "Blonde Waves", "Pixie Cut", "Top Bun",
             "Braids", "Afro", "Red Curls", "Side Part", "Pigtails"],
}

# (title, index, {slot: item}); unnamed slots are written as "".
GROUPS = [
    ("Street Style", 2, {"Jacket": "Denim Jacket", "Trousers": "Cargo Pants",
                         "Shoes": "Sneaker", "Hair": "Ponytail"}),
    ("Wedding Day", 3, {"Dress": "Wedding Gown", "HhShoes": "White Heels",
                        "Prop": "婚纱道具", "Hair": "Top Bun"}),
    ("Gala Night", 4, {"Dress": "Red Gown", "HhShoes": "Stiletto",
                       "Prop": "Clutch", "Hair": "Blonde Waves"}),
    ("Basketball Star", 2, {"Trousers": "Track Pants", "Shoes": "High Tops",
                            "Prop": "篮球服道具", "Hair": "Braids"}),
    ("Business Chic", 3, {"Jacket": "Blazer", "Trousers": "Black Slacks",
                          "HhShoes": "Kitten Heels", "Prop": "Handbag",
                          "Hair": "Side Part"}),
    ("Rock Star", 2, {"Jacket": "Leather Jacket", "Trousers": "Skinny Jeans",
                      "Shoes": "Combat Boots", "Prop": "Microphone",
                      "Hair": "Red Curls"}),
    ("Beach Day", 1, {"Dress": "Sundress", "Shoes": "Flip Flops",
                      "Hair": "Pigtails"}),
    ("Cocktail Party", 3, {"Dress": "Cocktail Dress", "HhShoes": "Platform Heels",
                           "Prop": "Hand Fan", "Hair": "Bob Cut"}),
    ("Rainy City", 2, {"Jacket": "Trench Coat", "Trousers": "Wide Leg Pants",
                       "HhShoes": "Ankle Boots", "Prop": "Umbrella",
                       "Hair": "Side Part"}),
    ("Winter Cozy", 4, {"Jacket": "Puffer Coat", "Trousers": "Leggings",
                        "Shoes": "Snow Boots"}),
    ("Tennis Club", 1, {"Shoes": "Running Shoes", "Prop": "Tennis Racket",
                        "Hair": "Ponytail"}),
    ("Garden Party", 3, {"Jacket": "Cardigan", "Dress": "Floral Dress",
                         "HhShoes": "Gold Wedges", "Prop": "Bouquet",
                         "Hair": "Blonde Waves"}),
    ("Red Carpet", 4, {"Dress": "Sequin Dress", "HhShoes": "Silver Sandals",
                       "Prop": "Clutch", "Hair": "Pixie Cut"}),
    ("Black Tie", 2, {"Jacket": "Tuxedo Jacket", "Trousers": "Black Slacks",
                      "Shoes": "Brown Oxfords", "Hair": "Side Part"}),
    ("Night Out", 3, {"Dress": "Little Black Dress", "HhShoes": "Red Pumps",
                      "Hair": "Bob Cut"}),
    ("Campus Casual", 2, {"Jacket": "Bomber Jacket", "Trousers": "White Chinos",
                          "Shoes": "Loafers", "Prop": "Camera", "Hair": "Afro"}),
    ("Boho Festival", 3, {"Dress": "Maxi Dress", "HhShoes": "Silver Sandals",
                          "Prop": "Hand Fan", "Hair": "Braids"}),
    ("Mystery Look", 1, {"Jacket": "Cardigan", "Trousers": "Denim Shorts",
                         "Prop": "随机道具", "Hair": "Pigtails"}),
]

# One title per six levels, each held for two levels per numeral.
TITLES = [
    "Rookie Model", "Runway Novice", "Trainee", "Senior Trainee",
    "Catwalk Model", "Runway Model", "Fashion Model", "Cover Model",
    "Top Model", "Supermodel", "Rising Star", "Runway Star", "Fashion Star",
    "Superstar", "Style Icon", "Fashion Icon", "Global Icon", "Living Legend",
    "Runway Legend", "Fashion Legend",
]
LEVELS = 120

PATTERNS = ["Jacket", "Trousers", "Shoes", "Prop", "Hair"]

# Plain stage materials: name -> RGBA.
PLAIN = {
    "Default": [0.8, 0.8, 0.8, 1.0],
    "Floor": [0.23, 0.2, 0.27, 1.0],
    "Runway": [0.93, 0.9, 0.94, 1.0],
    "RunwayAlt": [0.96, 0.55, 0.72, 1.0],
    "Wall": [0.36, 0.26, 0.45, 1.0],
    "Curtain": [0.62, 0.1, 0.22, 1.0],
    "Desk": [0.42, 0.27, 0.16, 1.0],
    "Chair": [0.15, 0.15, 0.18, 1.0],
    "Skin": [0.96, 0.8, 0.69, 1.0],
    "SkinRival": [0.55, 0.36, 0.25, 1.0],
    "Lips": [0.85, 0.2, 0.35, 1.0],
    "Iris": [0.12, 0.1, 0.16, 1.0],
    "Marker": [1.0, 0.3, 0.6, 1.0],
    "Plate": [0.98, 0.97, 0.92, 1.0],
    "Spotlight": [1.0, 0.96, 0.8, 0.16],
}

BG = ["BG1", "BG2", "BG3", "BG4"]
SFX = ["TouchBut", "GetObj", "Tobj1", "Tobj2", "Camera", "KickStart", "KickFX",
       "Win", "Die"]


def check_catalogue():
    seen = {}
    for slot in SLOTS:
        names = ITEMS[slot]
        if len(set(names)) != len(names):
            sys.exit(f"duplicate item in row {slot}")
        for n in names:
            if "/" in n:
                sys.exit(f"item '{n}' contains '/'")
            if n in seen:
                sys.exit(f"item '{n}' in rows {seen[n]} and {slot}")
            seen[n] = slot
    for special in ("随机道具", "篮球服道具", "婚纱道具"):
        if special not in ITEMS["Prop"]:
            sys.exit(f"Prop row lacks {special}")
    for title, _, slots in GROUPS:
        for slot, item in slots.items():
            if item not in ITEMS[slot]:
                sys.exit(f"group '{title}': '{item}' is not a {slot} item")
        worn = [s for s in SLOTS[:6] if slots.get(s)]
        if len(worn) < 2:
            sys.exit(f"group '{title}' names fewer than two slots")


def write_json(rel, obj):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(obj, f, ensure_ascii=False, indent=2)
        f.write("\n")


def roman(n):
    return ["I", "II", "III"][n]


def main():
    check_catalogue()
    write_json("Data/ExcelLoadData.asset.json", {
        "keyValueObjs": [{"EnumName": s, "vsObjs": ITEMS[s]} for s in SLOTS],
        "GroupKeyValues": [
            dict({"GroupName": t, "Index": i}, **{s: g.get(s, "") for s in SLOTS})
            for t, i, g in GROUPS
        ],
    })

    per_title = LEVELS // len(TITLES)
    grades = []
    for lv in range(LEVELS):
        title = TITLES[lv // per_title]
        grades.append(f"{title} {roman((lv % per_title) * 3 // per_title)}")
    write_json("Data/GradingData.asset.json", {
        "Levelvs": list(range(1, LEVELS + 1)),
        "GradingStrings": grades,
        "NationSprites": [flag_sprite(i) for i in range(len(NATIONS))],
    })

    # The names, one a line, and beside them (line for line) the flag of each name's language.
    rows = names_and_flags()
    for rel, column in (("Names/PLACES.txt", 0), ("Names/NATIONS.txt", 1)):
        with open(os.path.join(ROOT, rel), "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(row[column] + "\n" for row in rows))

    for p in PATTERNS:
        write_json(f"Materials/Pattern{p}.mat.json",
                   {"color": [1.0, 1.0, 1.0, 1.0], "texture": f"Textures/{p}"})
    for d in range(10):
        write_json(f"Materials/Number{d}.mat.json",
                   {"color": [1.0, 1.0, 1.0, 1.0], "texture": f"Textures/Number{d}"})
    for name, rgba in PLAIN.items():
        write_json(f"Materials/{name}.mat.json", {"color": rgba})

    mats = {p: f"Materials/Pattern{p}" for p in sorted(PATTERNS)}
    mats["MathMaterials"] = [f"Materials/Number{d}" for d in range(10)]
    write_json("Data/MaterialsData.asset.json", mats)

    sounds = []
    for n in BG:
        sounds.append({"name": n, "clip": f"Audio/{n}", "volume": 0.5,
                       "volumeVariance": 0.0, "pitch": 1, "pitchVariance": 0,
                       "loop": True})
    for n in SFX:
        sounds.append({"name": n, "clip": f"Audio/{n}", "volume": 0.75,
                       "volumeVariance": 0.1, "pitch": 1, "pitchVariance": 0.1,
                       "loop": False})
    write_json("Data/AudioData.asset.json", {"sounds": sounds})


if __name__ == "__main__":
    main()
