"""Builds every template (content/Prefabs/**/*.prefab.json), the model's
animation controller (content/Animation/Model.controller.json) and one
material per outfit item (content/Materials/Items/<slot>_<index>.mat.json).

UI templates are laid out on the 720 x 1280 portrait canvas. The stage
(Prefabs/Panl) and the character (Prefabs/Model/Player) are made of primitive
meshes, taken as unit sized: cube, sphere, cylinder, capsule and cone each fill
the box -0.5..0.5 on every axis (cone apex at +y), "plane" is 1 x 1 in XZ and
"quad" 1 x 1 in XY, so a node's scale is its size in world units. The world is
left-handed, y up, models face +z; Euler angles are degrees, pitch positive
looks down, yaw positive turns toward +x.

The item groups of the character are read from Data/ExcelLoadData.asset.json
(run gen_data.py first), and item colours come from gen_sprites.item_colour so
a worn item matches its icon. Before writing, the tool checks that every node
path named in a component field resolves, that every material and sprite a node
uses exists, that the item objects match the catalogue, that each camera pin
frames what its shot must show on the portrait screen and that the animation
controller only names known states and parameters; it refuses to write anything
otherwise. Output is deterministic; stale item materials are
removed. Standard library only.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "content")
sys.path.insert(0, HERE)
from gen_sprites import item_colour  # noqa: E402  (same colours as the icons)

CANVAS_W, CANVAS_H = 720, 1280
CAMERA_FOV, CAMERA_ASPECT = 60.0, CANVAS_W / CANVAS_H

# ---------------------------------------------------------------- output


def num(x):
    x = round(float(x), 4)
    if x == 0:
        return 0
    return int(x) if x == int(x) else x


def clean(o):
    if isinstance(o, dict):
        return {k: clean(v) for k, v in o.items()}
    if isinstance(o, (list, tuple)):
        return [clean(v) for v in o]
    if isinstance(o, float):
        return num(o)
    return o


INLINE = 240  # longest object or list written on one line, indentation aside


def dump(o, ind=0):
    """JSON with one-space indentation; anything that fits in INLINE characters stays on one line."""
    one = json.dumps(o, ensure_ascii=False, separators=(", ", ": "))
    if not isinstance(o, (dict, list)) or len(one) <= INLINE:
        return one
    pad, inner = " " * ind, " " * (ind + 1)
    if isinstance(o, dict):
        items = [f"{inner}{json.dumps(k)}: {dump(v, ind + 1)}" for k, v in o.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    return "[\n" + ",\n".join(inner + dump(v, ind + 1) for v in o) + "\n" + pad + "]"


def write(rel, obj, compact=True):
    """compact=False matches the style of the materials gen_data.py writes (indent 2, floats)."""
    obj = clean(obj) if compact else obj
    text = dump(obj) if compact else json.dumps(obj, ensure_ascii=False, indent=2)
    if json.loads(text) != obj:
        sys.exit(f"{rel}: JSON round trip changed the data")
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text + "\n")


# ---------------------------------------------------------------- node helpers


def node(name, children=None, comps=None, rect=None, active=True, tag="",
         pos=None, rot=None, scale=None):
    n = {"name": name, "tag": tag, "active": active}
    if rect is not None:
        n["rect"] = rect
    if pos is not None:
        n["position"] = list(pos)
    if rot is not None and any(rot):
        n["rotation"] = list(rot)
    if scale is not None:
        n["scale"] = list(scale)
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def rect(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(0, 0)):
    return {"anchorMin": list(amin), "anchorMax": list(amax or amin), "pivot": list(pivot),
            "pos": list(pos), "size": list(size), "z": 0}


def stretch(inset_x=0, inset_y=0, pos=(0, 0)):
    return rect((0, 0), (1, 1), pos=pos, size=(-inset_x, -inset_y))


def image(sprite, color=(1, 1, 1, 1), raycast=False):
    return {"type": "Image", "sprite": sprite, "color": list(color), "raycastTarget": raycast}


def text(s, size, color=(1, 1, 1, 1), align="center"):
    return {"type": "Text", "text": s, "fontSize": size, "color": list(color), "alignment": align}


def label(name, s, size, r, color=(1, 1, 1, 1), align="center"):
    return node(name, rect=r, comps=[text(s, size, color, align)])


def panel_root(name, children, input_on=True):
    return node(name, rect=stretch(), children=children,
                comps=[{"type": "CanvasGroup", "alpha": 1, "input": input_on}, {"type": name}])


WHITE = (1, 1, 1, 1)
INK = (0.17, 0.12, 0.21, 1)
NIGHT = (0.13, 0.08, 0.2, 1)
PINK = (0.93, 0.27, 0.55, 1)
GOLD = (1.0, 0.8, 0.25, 1)
BLUE = (0.3, 0.55, 0.95, 1)
GREEN = (0.3, 0.76, 0.45, 1)
SOFT = (0.86, 0.82, 0.94, 1)
# Text stays at 4.5:1 or more against what lies under it: white on these deeper fills, dark ink
# on the light ones, and light tints of the players' colours on the dark bar.
DEEP_PINK = (0.76, 0.13, 0.41, 1)
BLUE_TEXT = (0.58, 0.76, 1.0, 1)
PINK_TEXT = (1.0, 0.62, 0.8, 1)
BANNER_TINT = (0.8, 0.8, 0.8, 1)  # darkens the pink banner under white text


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


def fill_bar(name, r, fill_color, root_path, handle=None, extra=()):
    """A display-only slider: bar image, FillArea/Fill and optionally HandleArea/Handle."""
    path = f"{root_path}/{name}" if root_path else name
    slider = {"type": "Slider", "value": 0, "min": 0, "max": 1, "fillRect": f"{path}/FillArea/Fill"}
    children = [node("FillArea", rect=stretch(8, 8), children=[
        node("Fill", rect=rect((0, 0), (0, 1), pivot=(0, 0.5)),
             comps=[image("UI/BarFill", fill_color)])])]
    if handle is not None:
        slider["handleRect"] = f"{path}/HandleArea/Handle"
        children.append(node("HandleArea", rect=stretch(handle, 0), children=[
            node("Handle", rect=rect((0, 0), (0, 1), size=(handle, 16)),
                 comps=[image("UI/Handle")],
                 children=[label("Text", "X1", 22, stretch(), INK)])]))
    children.extend(extra)
    return node(name, rect=r, comps=[image("UI/Bar"), slider], children=children)


def badge(size=(80, 46), pos=(10, 14), color=GOLD, ink=INK):
    return node("AdBadge", rect=rect((1, 1), pivot=(1, 1), pos=pos, size=size),
                comps=[image("UI/Button", color)],
                children=[label("Text", "AD", 26, stretch(), ink)])


def button(name, r, color, caption, size, extra=(), ink=WHITE):
    return node(name, rect=r, comps=[image("UI/Button", color, raycast=True),
                                     {"type": "Button", "interactable": True}],
                children=[label("Text", caption, size, stretch(20, 10), ink)] + list(extra))


# ---------------------------------------------------------------- UI templates


def global_canvas_group():
    layers = [node(n, rect=stretch()) for n in ("Down", "Middle", "MiddleTop", "Top")]
    mask = node("UIMask", rect=stretch(),
                comps=[image("UI/Mask", (0, 0, 0, 1)),
                       {"type": "CanvasGroup", "alpha": 0, "input": False}])
    canvas = node("GlobalCanvas", rect=rect(size=(CANVAS_W, CANVAS_H)),
                  comps=[{"type": "Canvas"}, {"type": "CanvasGroup", "alpha": 1, "input": True}],
                  children=layers + [mask])
    cam = node("UICamera", pos=(0, 0, -10),
               comps=[{"type": "Camera", "main": False, "fov": 60, "near": 0.1, "far": 100,
                       "clearColor": [0, 0, 0, 0], "ui": True}])
    return node("GlobalCanvasGroup", pos=(0, 0, 0), children=[canvas, cam])


def banner_image():
    return node("BannerImage", rect=rect((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 150)),
                comps=[image("UI/White", (0.09, 0.08, 0.12, 0.94))],
                children=[label("Text", "AD", 26, rect(size=(120, 40)), (0.6, 0.58, 0.66, 1))])


def boot_screen():
    art = [
        node("Glow", rect=rect(pos=(0, 260), size=(640, 640)),
             comps=[image("UI/Circle", with_alpha(PINK, 0.18))]),
        node("Runway", rect=rect((0.5, 0), pivot=(0.5, 0), size=(220, 760)),
             comps=[image("UI/White", (1, 1, 1, 0.08))]),
        node("SpotL", rect=rect(pos=(-230, 470), size=(260, 260)),
             comps=[image("UI/Circle", with_alpha(GOLD, 0.12))]),
        node("SpotR", rect=rect(pos=(230, 470), size=(260, 260)),
             comps=[image("UI/Circle", with_alpha(GOLD, 0.12))]),
        label("Title", "RUNWAY DUEL", 96, rect(pos=(0, 310), size=(680, 140))),
        node("SubtitleBanner", rect=rect(pos=(0, 196), size=(620, 90)),
             comps=[image("UI/Banner", BANNER_TINT)]),
        label("Subtitle", "Strike a pose. Win the crowd.", 34,
              rect(pos=(0, 200), size=(500, 60))),
    ]
    bg = node("Background", rect=stretch(), comps=[image("UI/White", NIGHT)], children=art)
    bar = fill_bar("ProgressBar", stretch(), PINK, "Slider")
    slider = node("Slider", rect=rect((0.5, 0), pos=(0, 260), size=(520, 40)), children=[
        bar, label("LoadingText", "Loading...", 30,
                   rect((0.5, 1), pivot=(0.5, 0), pos=(0, 14), size=(400, 44)), SOFT)])
    return panel_root("BootScreenUI", [bg, slider])


def start_ui():
    top_bar = node("TopBar", rect=rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 130)),
                   comps=[image("UI/White", (0, 0, 0, 0.3))])
    coin_pill = node("CoinPanel", rect=rect((1, 1), pivot=(1, 1), pos=(-24, -34), size=(240, 76)),
                     comps=[image("UI/Button", with_alpha(NIGHT, 0.75))])
    coin = node("Coin", rect=rect((1, 1), pivot=(1, 1), pos=(-200, -44), size=(56, 56)),
                comps=[image("UI/Coin")],
                children=[label("Text", "0", 40,
                                rect((1, 0.5), pivot=(0, 0.5), pos=(12, 0), size=(150, 56)),
                                GOLD, "left")])
    # Texts over the stage get a dark plate: the stage behind them can be white.
    level_plate = node("LevelPlate", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -146), size=(340, 88)),
                       comps=[image("UI/Button", with_alpha(NIGHT, 0.88))])
    level = label("LevelText", "Level 1", 56,
                  rect((0.5, 1), pivot=(0.5, 1), pos=(0, -150), size=(320, 80)))
    grading = node("Grading", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -240), size=(480, 110)),
                   comps=[image("UI/Banner", BANNER_TINT)],
                   children=[label("Text", "Rookie Model", 38, stretch(120, 36, pos=(0, 6)))])
    shadow = node("PlayShadow", rect=rect((0.5, 0), pos=(0, 322), size=(452, 156)),
                  comps=[image("UI/Button", (0, 0, 0, 0.3))])
    play = button("PlayButton", rect((0.5, 0), pos=(0, 330), size=(440, 150)), DEEP_PINK, "PLAY",
                  72)
    hint_plate = node("HintPlate", rect=rect((0.5, 0), pos=(0, 215), size=(480, 56)),
                      comps=[image("UI/Button", with_alpha(NIGHT, 0.88))])
    hint = label("Hint", "Tap PLAY to start the show", 30,
                 rect((0.5, 0), pos=(0, 215), size=(440, 40)), SOFT)
    sound = button("SoundButton", rect((0, 1), pivot=(0, 1), pos=(24, -34), size=(220, 76)),
                   with_alpha(NIGHT, 0.85), "Sound ON", 30)
    return panel_root("StartUI", [top_bar, coin_pill, coin, sound, level_plate, level, grading,
                                  shadow, play, hint_plate, hint])


def gam_ui():
    def score_bar(name, side, caption, color):
        ax = 0 if side < 0 else 1
        ink = BLUE_TEXT if color == BLUE else PINK_TEXT
        extra = [label("Label", caption, 28, rect((0, 1), pivot=(0, 0), pos=(0, 10), size=(140, 40)),
                       ink, "left"),
                 label("ScoreText", "0", 34,
                       rect((1, 1), pivot=(1, 0), pos=(0, 10), size=(140, 40)), WHITE, "right")]
        return fill_bar(name, rect((ax, 1), pivot=(ax, 1), pos=(-30 * side, -72), size=(280, 36)),
                        color, "ScoreSliders", handle=52, extra=extra)

    # The scores' own bar: the stage behind them can be white. The theme banner comes down from
    # behind it.
    hud = node("Backdrop", rect=rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, HUD_H)),
               comps=[image("UI/White", with_alpha(NIGHT, 0.92))])
    scores = node("ScoreSliders", rect=stretch(), children=[
        hud,
        score_bar("AISlider", -1, "RIVAL", BLUE),
        score_bar("PlayerSlider", 1, "YOU", PINK),
        label("VS", "VS", 40, rect((0.5, 1), pos=(0, -112), size=(100, 48)), GOLD)])
    # Between the score bars, above "VS": it holds the game and opens PauseUI over it.
    bar = lambda n, x: node(n, rect=rect(pos=(x, 0), size=(12, 34)), comps=[image("UI/White", WHITE)])
    pause = node("PauseButton", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(72, 72)),
                 comps=[image("UI/Circle", with_alpha(SOFT, 0.22), raycast=True),
                        {"type": "Button", "interactable": True}],
                 children=[bar("BarL", -10), bar("BarR", 10)])

    title = node("Title", active=False, rect=rect(pos=(0, 455), size=(440, 110)),
                 comps=[image("UI/Banner", BANNER_TINT)],
                 children=[label("Text", "Street Style", 40, stretch(110, 34, pos=(0, 6))),
                           node("Caption", rect=rect((0.5, 0), pivot=(0.5, 1), pos=(0, -2),
                                                     size=(260, 40)),
                                comps=[image("UI/Button", with_alpha(NIGHT, 0.9))],
                                children=[label("Text", "TODAY'S THEME", 24, stretch(), GOLD)])])

    toggles = []
    for i, name in enumerate(("Toggle", "Toggle1", "Toggle2", "Toggle3")):
        check = node("Checkmark", active=False,
                     rect=rect((1, 1), pos=(-14, -14), size=(52, 52)),
                     comps=[image("UI/Circle")],
                     children=[node("Tick", rect=stretch(6, 6), comps=[image("UI/Checkmark")])])
        toggles.append(node(
            name, rect=rect((0.5, 1), pivot=(0.5, 1), pos=(-258 + 172 * i, -16), size=(156, 156)),
            comps=[image("UI/Toggle", raycast=True),
                   {"type": "Toggle", "isOn": False, "interactable": True,
                    "checkmark": f"ButBase/{name}/Checkmark"}],
            children=[node("Icon", rect=stretch(28, 28), comps=[image("UI/Circle", SOFT)]), check]))
    timer = fill_bar("Slider", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(620, 34)),
                     GOLD, "ButBase")
    but_base = node("ButBase", active=False,
                    rect=rect((0.5, 0), pivot=(0.5, 0), pos=(0, 165), size=(700, 260)),
                    comps=[image("UI/Panel", with_alpha(NIGHT, 0.72))], children=toggles + [timer])

    kicks = []
    colours = [DEEP_PINK, (0.56, 0.36, 0.86, 1), (0.72, 0.3, 0.02, 1), (0.1, 0.5, 0.25, 1)]
    for i in range(4):
        col, row = i % 2, i // 2
        extra = [badge()] if i < 3 else [label("Free", "FREE", 24,
                                               rect((0.5, 0), pivot=(0.5, 0), pos=(0, 10),
                                                    size=(200, 30)), WHITE)]
        kicks.append(button(f"Kick{i + 1}",
                            rect((0.5, 1), pos=(-165 + 330 * col, -165 - 200 * row), size=(300, 170)),
                            colours[i], f"Kick {i + 1}", 48, extra))
    kicks.append(label("Header", "You win! Choose a kick", 40,
                       rect((0.5, 1), pivot=(0.5, 1), pos=(0, -14), size=(600, 60)), GOLD))
    kick_base = node("KickBase", active=False,
                     rect=rect((0.5, 0), pivot=(0.5, 0), pos=(0, 175), size=(680, 480)),
                     comps=[image("UI/Panel", with_alpha(NIGHT, 0.8))], children=kicks)
    return panel_root("GamUI", [title, scores, but_base, kick_base, pause])


def pause_ui():
    """The pause screen: a canvas of its own over the game, which alone takes taps while the
    game is held."""
    # Far larger than the canvas, so the letter-box bars are dimmed and take taps too.
    backdrop = node("Backdrop", rect=rect(size=(4 * CANVAS_W, 4 * CANVAS_H)),
                    comps=[image("UI/White", (0, 0, 0, 0.6), raycast=True)])
    card = node("Card", rect=rect(pos=(0, 40), size=(520, 400)),
                comps=[image("UI/Panel", NIGHT)],
                children=[label("Title", "PAUSED", 64,
                                rect((0.5, 1), pivot=(0.5, 1), pos=(0, -50), size=(440, 90)), GOLD),
                          button("ResumeButton", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 60),
                                                      size=(380, 130)),
                                 DEEP_PINK, "Resume", 56)])
    return node("PauseUI", active=False, rect=rect(size=(CANVAS_W, CANVAS_H)),
                comps=[{"type": "Canvas", "overGame": True},
                       {"type": "CanvasGroup", "alpha": 1, "input": True}],
                children=[backdrop, card])


ROW_H = 90
ROW_INSET = 56
HUD_H = 148  # the in-match score bar's height from the top
# The player's row sits at sibling index 5 with two rows below it: the final window shows the two
# entries above the player's new place on rows 3 and 4 and the two below it on rows 5 and 6.
ROW_NAMES = ["Row0", "Row1", "Row2", "Row3", "Row4", "Player", "Row5", "Row6"]


def end_ui():
    rows = []
    # The player's row grows by a fifth during the climb: everything in a row keeps ROW_INSET
    # from its sides, so that the grown row still fits the viewport's mask.
    for i, name in enumerate(ROW_NAMES):
        me = name == "Player"
        bg = DEEP_PINK if me else ((1, 1, 1, 0.1) if i % 2 == 0 else (1, 1, 1, 0.17))
        rows.append(node(name, rect=rect((0, 1), (1, 1), pivot=(0.5, 1), pos=(0, -ROW_H * i),
                                         size=(0, ROW_H)), children=[
            node("Bg", rect=stretch(2 * ROW_INSET, 8), comps=[image("UI/Button", bg)]),
            label("RankText", str(i + 1), 30,
                  rect((0, 0.5), pivot=(0, 0.5), pos=(ROW_INSET + 10, 0), size=(100, 60)),
                  WHITE if me else GOLD),
            node("NationImage",
                 rect=rect((0, 0.5), pivot=(0, 0.5), pos=(ROW_INSET + 114, 0), size=(66, 44)),
                 comps=[image(f"Flags/Flag{i + 1:02d}")]),
            label("NameText", "Me" if me else "Player", 30,
                  rect((0, 0.5), pivot=(0, 0.5), pos=(ROW_INSET + 190, 0), size=(196, 60)), WHITE,
                  "left"),
            label("ScoreText", "0", 30,
                  rect((1, 0.5), pivot=(1, 0.5), pos=(-ROW_INSET - 12, 0), size=(116, 60)),
                  WHITE, "right")]))
    # The viewport shows the final window, the player's row and the two rows on either side of
    # it: the content is pushed up by the rows above them, and the mask hides those and every row
    # scrolling past during the climb.
    shown = len(rows) - ROW_NAMES.index("Player") + 2
    content = node("Content", rect=rect((0, 1), (1, 1), pivot=(0.5, 1),
                                        pos=(0, ROW_H * (len(rows) - shown)),
                                        size=(0, ROW_H * len(rows))),
                   comps=[{"type": "VerticalLayout", "enabled": True, "spacing": 0, "paddingTop": 0}],
                   children=rows)
    viewport = node("Viewport", rect=stretch(20, 20), comps=[{"type": "RectMask"}],
                    children=[content])
    # Everything sits below the match's score bar, which stays on screen above the result.
    top = HUD_H + 12
    scroll = node("ScrollView", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -top - 200),
                                          size=(660, ROW_H * shown + 20)),
                  comps=[image("UI/Panel", NIGHT)], children=[viewport])
    header = node("Header", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -top), size=(440, 72)),
                  comps=[image("UI/Banner", BANNER_TINT)],
                  children=[label("Text", "RESULT", 40, stretch(110, 20, pos=(0, 4)))])
    # Who won and what the match credits (the bonus triples it), between the banner and the level.
    outcome = node("Outcome", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(0, -top - 78), size=(620, 44)),
                   comps=[image("UI/Button", with_alpha(NIGHT, 0.85))],
                   children=[label("Text", "", 28, stretch(24, 0), GOLD)])
    level_plate = node("LevelPlate", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(-170, -top - 130),
                                               size=(300, 60)),
                       comps=[image("UI/Button", with_alpha(NIGHT, 0.85))])
    level = label("Level", "Level 1", 36, rect((0.5, 1), pivot=(0.5, 1), pos=(-170, -top - 130),
                                               size=(270, 60)))
    score = node("Score", rect=rect((0.5, 1), pivot=(0.5, 1), pos=(150, -top - 130), size=(320, 60)),
                 comps=[image("UI/Button", with_alpha(NIGHT, 0.85))],
                 children=[label("Text", "0", 36, rect((0, 0), (1, 1), pos=(30, 0), size=(-80, 0)),
                                 GOLD),
                           node("Coin", rect=rect((0, 0.5), pivot=(0, 0.5), pos=(12, 0), size=(44, 44)),
                                comps=[image("UI/Coin")])])
    # Buttons sit between the leaderboard and the banner frame, which is up to 202 units tall.
    back = button("BackBut", rect((0.5, 0), pos=(-165, 350), size=(300, 108)),
                  (0.36, 0.42, 0.62, 1), "Continue", 40)
    ads = button("AdsBut", rect((0.5, 0), pos=(165, 350), size=(300, 108)), (0.98, 0.62, 0.16, 1),
                 "x3 Bonus", 40, [badge(size=(76, 44), pos=(14, 12), color=DEEP_PINK, ink=WHITE)],
                 ink=INK)
    dim = node("Dim", rect=rect((0, 0), (1, 1), pos=(0, -HUD_H / 2), size=(0, -HUD_H)),
               comps=[image("UI/White", (0, 0, 0, 0.55))])
    return panel_root("EndUI", [dim, header, outcome, level_plate, level, score, scroll, back, ads])


def coin_collect():
    return node("CoinCollect", rect=stretch(),
                comps=[{"type": "CanvasGroup", "alpha": 1, "input": False}, {"type": "CoinCollect"}])


def coin():
    return node("Coin", rect=rect(size=(48, 48)), comps=[image("UI/Coin")])


# ---------------------------------------------------------------- 3D helpers


def prim(name, mesh, material, pos, scale, rot=None, active=True):
    """A primitive sized in world units: for a capsule or a cylinder the middle value is its whole
    height (the unit mesh stands two units tall)."""
    if mesh in ("capsule", "cylinder"):
        scale = (scale[0], scale[1] / 2, scale[2])
    return node(name, pos=pos, rot=rot, scale=scale, active=active,
                comps=[{"type": "MeshRenderer", "mesh": mesh, "material": f"Materials/{material}"}])


def group(name, children, pos=(0, 0, 0), rot=None, active=True, tag=""):
    return node(name, pos=pos, rot=rot, children=children, active=active, tag=tag)


def look_euler(frm, to):
    dx, dy, dz = (to[i] - frm[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return (pitch, yaw, 0)


def cam_basis(euler):
    p, y = math.radians(euler[0]), math.radians(euler[1])
    fwd = (math.sin(y) * math.cos(p), -math.sin(p), math.cos(y) * math.cos(p))
    right = (math.cos(y), 0.0, -math.sin(y))
    up = (math.sin(y) * math.sin(p), math.cos(p), math.cos(y) * math.sin(p))
    return fwd, right, up


def check_in_view(pin, pos, euler, points, margin=0.95, band=(0.0, 1.0)):
    """Stops the build if a point the shot is meant to show falls outside the portrait frustum,
    or outside the band of screen rows (fractions from the top) that no panel covers."""
    fwd, right, up = cam_basis(euler)
    ty = math.tan(math.radians(CAMERA_FOV / 2)) * margin
    tx = ty * CAMERA_ASPECT
    for what, p in points:
        d = [p[i] - pos[i] for i in range(3)]
        z = sum(d[i] * fwd[i] for i in range(3))
        x = sum(d[i] * right[i] for i in range(3))
        y = sum(d[i] * up[i] for i in range(3))
        row = 0.5 - 0.5 * y / z / ty * margin if z > 0.5 else -1
        if z <= 0.5 or abs(x / z) > tx or abs(y / z) > ty or not band[0] <= row <= band[1]:
            sys.exit(f"Panl: {pin} does not show {what} at {p}")


# ---------------------------------------------------------------- stage

RUN_START_Z, RUN_END_Z, POSE_Z = 0.0, 20.0, 22.0
# The lanes are close enough that one shot holds both models at a size a phone shows well.
LANE_X = 0.7
KICK_X = 0.5  # a leg's reach apart: the kicker's foot meets the loser at the contact
POSE_AHEAD = 0.9  # the posing model steps in front of the one waiting at its kick spot
JUDGE_X, JUDGE_ZS = -3.4, (21.0, 22.2, 23.4)
# The score plates rise above the stage, behind the models, where the end shot shows them.
PLATE_XS, PLATE_Y, PLATE_Z, PLATE_RISE = (-0.78, 0.0, 0.78), 2.45, 20.9, 8.0
# The cameras stand in front of the models, looking back along the runway: the start and walk
# shots put both models in the band between the score bars and the offer panel.
CAM_INIT = ((0, 2.6, 5.4), (0, 0.7, 0))
CAM_START = ((0, 2.15, 4.1), (0, 0.55, 0))
CAM_END = ((0, 1.7, 26.0), (0, 1.0, 22.0))
RUNWAY_LEN = RUN_END_Z + 1.5
RUNWAY_MID = (RUN_END_Z - 1.5) / 2


def runway(material, edge_material):
    return [prim("Runway", "cube", material, (0, -0.03, RUNWAY_MID), (4.0, 0.06, RUNWAY_LEN)),
            prim("EdgeL", "cube", edge_material, (-2.06, -0.02, RUNWAY_MID), (0.12, 0.08, RUNWAY_LEN)),
            prim("EdgeR", "cube", edge_material, (2.06, -0.02, RUNWAY_MID), (0.12, 0.08, RUNWAY_LEN))]


def corridor_classic():
    lamps = []
    for i, z in enumerate(range(0, 21, 4)):
        for side, sx in (("L", -2.6), ("R", 2.6)):
            lamps.append(group(f"Lamp{side}{i}", [
                prim("Pole", "cylinder", "Chair", (0, 0.8, 0), (0.08, 1.6, 0.08)),
                prim("Bulb", "sphere", "Plate", (0, 1.72, 0), (0.26, 0.26, 0.26))], pos=(sx, 0, z)))
    dots = [prim(f"Dot{i}", "cube", "RunwayAlt", (0, 0.002, 1.0 + 2.0 * i), (0.06, 0.004, 0.5))
            for i in range(10)]
    return group("Corridor0", runway("Runway", "Chair") + [group("Lamps", lamps),
                                                           group("CentreLine", dots)])


def corridor_arches():
    arches = []
    for i, z in enumerate((1, 6, 11, 16)):
        bulbs = [prim(f"Bulb{k}", "sphere", "Plate", (-2.0 + k, 3.95, 0), (0.18, 0.18, 0.18))
                 for k in range(5)]
        arches.append(group(f"Arch{i}", [
            prim("PillarL", "cube", "Wall", (-2.7, 2.0, 0), (0.3, 4.0, 0.3)),
            prim("PillarR", "cube", "Wall", (2.7, 2.0, 0), (0.3, 4.0, 0.3)),
            prim("Beam", "cube", "Wall", (0, 4.15, 0), (5.7, 0.3, 0.3))] + bulbs, pos=(0, 0, z)))
    glow = [prim("GlowL", "cube", "Plate", (-2.2, 0.03, RUNWAY_MID), (0.08, 0.06, RUNWAY_LEN)),
            prim("GlowR", "cube", "Plate", (2.2, 0.03, RUNWAY_MID), (0.08, 0.06, RUNWAY_LEN))]
    return group("Corridor1", runway("RunwayAlt", "Wall") + [group("Arches", arches)] + glow,
                 active=False)


def corridor_gala():
    cols = []
    for i, z in enumerate((2, 7, 12, 17)):
        for side, sx in (("L", -3.0), ("R", 3.0)):
            cols.append(group(f"Column{side}{i}", [
                prim("Shaft", "cylinder", "Plate", (0, 1.3, 0), (0.5, 2.6, 0.5)),
                prim("Cap", "cube", "Plate", (0, 2.67, 0), (0.7, 0.15, 0.7)),
                prim("Flame", "sphere", "Spotlight", (0, 2.95, 0), (0.4, 0.5, 0.4))], pos=(sx, 0, z)))
    ropes = []
    posts = [0.0 + 2.5 * k for k in range(9)]
    for side, sx in (("L", -2.45), ("R", 2.45)):
        for k, z in enumerate(posts):
            ropes.append(prim(f"Post{side}{k}", "cylinder", "Plate", (sx, 0.5, z), (0.08, 1.0, 0.08)))
            if k + 1 < len(posts):
                ropes.append(prim(f"Rope{side}{k}", "cylinder", "Curtain", (sx, 0.88, z + 1.25),
                                  (0.05, 2.5, 0.05), rot=(90, 0, 0)))
    return group("Corridor2", runway("Curtain", "Plate") + [group("Columns", cols),
                                                            group("Ropes", ropes)], active=False)


def judges():
    kids = [prim("Desk", "cube", "Desk", (JUDGE_X + 0.9, 0.42, JUDGE_ZS[1]), (0.8, 0.85, 4.0)),
            prim("DeskFront", "cube", "Curtain", (JUDGE_X + 1.32, 0.42, JUDGE_ZS[1]),
                 (0.04, 0.7, 3.8))]
    tones = ["Curtain", "Wall", "Chair"]
    for i, z in enumerate(JUDGE_ZS):
        kids.append(group(f"Judge{i}", [
            prim("Seat", "cube", "Chair", (0, 0.25, 0), (0.55, 0.5, 0.55)),
            prim("Back", "cube", "Chair", (-0.28, 0.8, 0), (0.08, 0.8, 0.55), rot=(0, 90, 0)),
            prim("Body", "capsule", tones[i], (0.02, 0.86, 0), (0.42, 0.76, 0.32)),
            prim("Head", "sphere", "Skin", (0.04, 1.4, 0), (0.26, 0.28, 0.26))],
            pos=(JUDGE_X, 0, z), rot=(0, 90, 0)))
    return group("JudgesArea", kids)


def audience(side):
    sx = -1 if side == "L" else 1
    kids, tones = [], ["Curtain", "Wall", "Desk", "Default", "Chair"]
    for t in range(3):
        h = 0.5 * (t + 1)
        x = sx * (10.5 + 2.2 * t)
        kids.append(prim(f"Tier{t}", "cube", "Wall" if t % 2 else "Chair", (x, h / 2 - 0.03, 11),
                         (2.2, h, 22)))
        for k, z in enumerate((3, 7, 11, 15, 19)):
            tone = tones[(t * 5 + k + (2 if side == "R" else 0)) % len(tones)]
            kids.append(group(f"Fan{t}{k}", [
                prim("Body", "capsule", tone, (0, 0.36, 0), (0.46, 0.72, 0.34)),
                prim("Head", "sphere", "Skin", (0, 0.86, 0), (0.28, 0.3, 0.28))],
                pos=(x, h - 0.03, z + 0.6 * (t % 2)), rot=(0, -90 * sx, 0)))
    return group(f"Audience{side}", kids)


def lights():
    beam_top = 8.0
    kids = [node("Sun", rot=(50, -30, 0),
                 comps=[{"type": "Light", "kind": "directional", "color": [1, 0.96, 0.9],
                         "intensity": 0.9}]),
            prim("Truss", "cube", "Chair", (0, beam_top + 0.35, 11), (0.3, 0.3, 28)),
            node("StageSpot", pos=(0, beam_top, POSE_Z), rot=(90, 0, 0),
                 comps=[{"type": "Light", "kind": "spot", "color": [1, 0.92, 0.8], "intensity": 2.2,
                         "range": 14, "angle": 40}]),
            prim("StageBeam", "cone", "Spotlight", (0, beam_top / 2, POSE_Z), (3.0, beam_top, 3.0)),
            node("JudgesLight", pos=(JUDGE_X, 3.5, 21.6),
                 comps=[{"type": "Light", "kind": "point", "color": [1, 0.9, 0.75], "intensity": 1,
                         "range": 6}]),
            node("FillLight", pos=(4, 5, 30),
                 comps=[{"type": "Light", "kind": "point", "color": [0.85, 0.85, 1], "intensity": 0.8,
                         "range": 16}])]
    for i, z in enumerate((3, 10, 17)):
        kids.append(node(f"RunwaySpot{i}", pos=(0, beam_top, z), rot=(90, 0, 0),
                         comps=[{"type": "Light", "kind": "spot", "color": [1, 0.95, 0.9],
                                 "intensity": 1.4, "range": 12, "angle": 35}]))
    for i, z in enumerate((3, 10, 17, POSE_Z)):
        kids.append(prim(f"Lamp{i}", "cylinder", "Chair", (0, beam_top + 0.05, z), (0.5, 0.5, 0.5)))
    return group("Lights", kids)


def pin(name, pos, look=None):
    return node(name, pos=pos, rot=look_euler(pos, look) if look else None)


def panl():
    def figures(xs, z):
        return [(x + dx, h, z) for x in xs for dx in (-0.35, 0.35) for h in (0.0, 1.9)]

    # Rows from the top: the score bars end near 0.09 and the offer panel starts near 0.67.
    walk_band = (0.1, 0.66)
    for (name, (pos, look), points, band) in (
            ("CamInitPin", CAM_INIT,
             [("both models", p) for p in figures((-LANE_X, LANE_X), RUN_START_Z)], walk_band),
            ("CamStartPin", CAM_START,
             [("both models", p) for p in figures((-LANE_X, LANE_X), RUN_START_Z)], walk_band),
            ("CamEndPin", CAM_END,
             [("the posing spot", p) for p in figures((0.0,), POSE_Z + POSE_AHEAD)] +
             [("a kick spot", p) for p in figures((-KICK_X - 0.3, KICK_X + 0.3), POSE_Z)] +
             [("a raised plate", (x + dx, PLATE_Y + dy, PLATE_Z)) for x in PLATE_XS
              for dx in (-0.3, 0.3) for dy in (-0.3, 0.3)], (0.1, 1.0))):
        check_in_view(name, pos, look_euler(pos, look), points, band=band)

    patterns = [prim(f"Pattern{i}", "cube", "PatternJacket", (6 + LANE_X, 0, 4 + 5 * i),
                     (2.6, 0.04, 2.6)) for i in range(4)]
    cam_pos = CAM_END[0]
    marks = []
    for i, x in enumerate(PLATE_XS):
        p = (x, PLATE_Y - PLATE_RISE, PLATE_Z)
        marks.append(prim(f"Mark{i}", "cube", "Number0", p, (0.6, 0.6, 0.05),
                          rot=(0, look_euler(p, (cam_pos[0], p[1], cam_pos[2]))[1], 0)))
    children = [
        group("Corridor", [corridor_classic(), corridor_arches(), corridor_gala()]),
        pin("CamInitPin", *CAM_INIT), pin("CamStartPin", *CAM_START), pin("CamEndPin", *CAM_END),
        # Seen from the front, the player walks on the right, under the score bar that says YOU.
        pin("AIStartPin", (LANE_X, 0, RUN_START_Z)), pin("AIEndPin", (LANE_X, 0, RUN_END_Z)),
        pin("PlayerStartPin", (-LANE_X, 0, RUN_START_Z)),
        pin("PlayerEndPin", (-LANE_X, 0, RUN_END_Z)),
        pin("PosePin", (0, 0, POSE_Z + POSE_AHEAD)),
        pin("PlayerKickPin", (-KICK_X, 0, POSE_Z)), pin("AIKickPin", (KICK_X, 0, POSE_Z)),
        group("Patterns", patterns),
        group("Marks", marks, active=False),
        prim("Floor", "cube", "Floor", (0, -0.08, 13.5), (34, 0.1, 49)),
        group("EndStage", [
            prim("Stage", "cylinder", "Plate", (0, -0.03, POSE_Z), (5.6, 0.06, 5.6)),
            prim("Rim", "cylinder", "Chair", (0, -0.04, POSE_Z), (6.2, 0.04, 6.2))]),
        group("Backstage", [
            prim("Wall", "cube", "Wall", (0, 3.5, -7.0), (18, 7, 0.3)),
            prim("CurtainL", "cube", "Curtain", (-3.6, 3.0, -6.75), (3.2, 6.0, 0.2)),
            prim("CurtainR", "cube", "Curtain", (3.6, 3.0, -6.75), (3.2, 6.0, 0.2)),
            prim("Header", "cube", "Curtain", (0, 5.5, -6.75), (4.0, 1.0, 0.2)),
            prim("Sign", "cube", "Plate", (0, 6.4, -6.8), (6.0, 0.8, 0.1))]),
        judges(), audience("L"), audience("R"), lights(),
    ]
    return node("Panl", pos=(0, 0, 0), children=children)


# ---------------------------------------------------------------- character

LEG_X = 0.095
HAND = (0.236, 0.81, 0.0)


class Parts:
    """Collects primitives for one item; every part uses the item's material unless told."""

    def __init__(self, material):
        self.material, self.parts = material, []

    def add(self, mesh, pos, scale, rot=None, material=None, name=None):
        name = name or f"Part{len(self.parts)}"
        self.parts.append(prim(name, mesh, material or self.material, pos, scale, rot))

    def pair(self, mesh, x, y, z, scale, rot=None, material=None, name="Part"):
        for side, sx in (("L", -1), ("R", 1)):
            r = None if rot is None else (rot[0], rot[1] * sx, rot[2] * sx)
            self.add(mesh, (x * sx, y, z), scale, r, material, f"{name}{side}")


def has(name, *words):
    low = name.lower()
    return any(w in low for w in words)


def build_jacket(p, name):
    bulky = has(name, "puffer")
    w = 0.46 if bulky else 0.39
    p.add("capsule", (0, 1.28, 0), (w, 0.54, w * 0.7), name="Shell")
    p.pair("capsule", 0.225, 1.22, 0, (0.15 if bulky else 0.115, 0.58, 0.15 if bulky else 0.115),
           name="Sleeve")
    p.add("cube", (0, 1.52, -0.01), (0.3, 0.05, 0.25), name="Collar")
    if has(name, "trench", "coat"):
        p.add("cube", (0, 0.8 if not bulky else 0.95, 0), (0.42 if not bulky else 0.44,
                                                          0.5 if not bulky else 0.25, 0.3),
              name="Tail")
    if has(name, "trench"):
        p.add("cube", (0, 1.04, 0), (0.41, 0.05, 0.29), material="Desk", name="Belt")
    if bulky:
        for k, y in enumerate((1.12, 1.3, 1.46)):
            p.add("cylinder", (0, y, 0), (0.47, 0.03, 0.34), name=f"Ring{k}")
    if has(name, "tuxedo"):
        p.add("cube", (0, 1.33, 0.13), (0.12, 0.3, 0.02), material="Plate", name="Shirt")
        p.add("cube", (0, 1.47, 0.145), (0.1, 0.04, 0.03), material="Chair", name="Bow")
        p.add("cube", (0, 0.96, -0.02), (0.4, 0.22, 0.26), name="Tail")
    if has(name, "blazer"):
        p.pair("cube", 0.06, 1.38, 0.13, (0.06, 0.22, 0.02), rot=(0, 0, 12), name="Lapel")
    if has(name, "cardigan", "blazer"):
        for k in range(3):
            p.add("sphere", (0, 1.12 + 0.12 * k, 0.14), (0.03, 0.03, 0.03), material="Plate",
                  name=f"Button{k}")
    if has(name, "denim"):
        p.pair("cube", 0.09, 1.38, 0.135, (0.08, 0.06, 0.02), material="Chair", name="Pocket")
    if has(name, "leather"):
        p.add("cube", (0.04, 1.28, 0.137), (0.02, 0.46, 0.02), material="Plate", name="Zip")
    if has(name, "bomber"):
        p.add("cube", (0, 1.04, 0), (0.4, 0.06, 0.28), material="Chair", name="Waistband")


def build_dress(p, name):
    long_ = has(name, "gown", "maxi")
    p.add("capsule", (0, 1.3, 0), (0.37, 0.42, 0.25), name="Bodice")
    p.pair("cube", 0.1, 1.52, 0, (0.05 if has(name, "sun") else 0.03, 0.12, 0.03), name="Strap")
    if long_:
        base = 0.62 if has(name, "maxi") else 0.82
        p.add("cone", (0, 0.6, 0), (base, 1.16, base * 0.85), name="Skirt")
    else:
        p.add("cone", (0, 0.88, 0), (0.56, 0.56, 0.48), name="Skirt")
    if has(name, "wedding"):
        p.add("cube", (0, 0.01, -0.55), (0.7, 0.02, 0.9), name="Train")
        p.add("cube", (0, 1.1, 0), (0.38, 0.05, 0.26), material="Plate", name="Sash")
    if has(name, "sequin"):
        for k in range(6):
            p.add("sphere", (0.18 * math.cos(k * 1.1), 0.72 + 0.07 * (k % 3),
                             0.16 * math.sin(k * 1.1) + 0.06), (0.04, 0.04, 0.04),
                  material="Plate", name=f"Sparkle{k}")
    if has(name, "floral"):
        for k in range(5):
            p.add("sphere", (-0.16 + 0.08 * k, 0.76 + 0.06 * (k % 2), 0.2 - 0.02 * (k % 2)),
                  (0.06, 0.06, 0.03), material="Plate", name=f"Flower{k}")
    if has(name, "black", "cocktail"):
        p.add("cube", (0, 1.1, 0), (0.38, 0.04, 0.26), material="Plate" if has(name, "black")
              else "Curtain", name="Belt")
    if has(name, "cocktail"):
        p.add("sphere", (0.1, 1.11, 0.13), (0.1, 0.06, 0.03), material="Curtain", name="Bow")


def build_trousers(p, name):
    p.add("cube", (0, 0.97, 0), (0.35, 0.16, 0.23), name="Waist")
    if has(name, "shorts"):
        p.pair("capsule", LEG_X, 0.82, 0, (0.18, 0.28, 0.18), name="Leg")
    elif has(name, "wide"):
        p.pair("cone", 0.1, 0.5, 0, (0.28, 0.9, 0.28), name="Leg")
    else:
        t = 0.152 if has(name, "leggings", "skinny") else 0.168
        p.pair("capsule", LEG_X, 0.52, 0, (t, 0.84, t), name="Leg")
    if has(name, "cargo"):
        p.pair("cube", 0.185, 0.6, 0, (0.04, 0.12, 0.1), name="Pocket")
    if has(name, "track"):
        p.pair("cube", 0.18, 0.52, 0, (0.012, 0.78, 0.03), material="Plate", name="Stripe")
    if has(name, "jeans", "denim"):
        p.add("cube", (0, 1.04, 0.118), (0.05, 0.04, 0.01), material="Plate", name="Button")


def build_heels(p, name):
    if has(name, "wedge"):
        p.pair("cube", LEG_X, 0.05, -0.03, (0.1, 0.1, 0.13), name="Wedge")
    else:
        h = 0.05 if has(name, "kitten") else 0.1
        p.pair("cylinder", LEG_X, h / 2, -0.05, (0.06 if has(name, "platform") else 0.03, h,
                                                   0.03), name="Heel")
    if has(name, "platform"):
        p.pair("cube", LEG_X, 0.025, 0.06, (0.12, 0.05, 0.2), name="Sole")
    if has(name, "sandal"):
        for k, z in enumerate((0.02, 0.1)):
            p.pair("cube", LEG_X, 0.08, z, (0.12, 0.02, 0.03), name=f"Strap{k}")
        p.pair("cube", LEG_X, 0.05, 0.06, (0.11, 0.01, 0.2), rot=(15, 0, 0), name="Sole")
    else:
        p.pair("cube", LEG_X, 0.08, 0.06, (0.12, 0.06, 0.21), rot=(15, 0, 0), name="Upper")
    if has(name, "boot"):
        p.pair("cylinder", LEG_X, 0.2, -0.01, (0.14, 0.2, 0.14), name="Shaft")


def build_shoes(p, name):
    if has(name, "flip"):
        p.pair("cube", LEG_X, 0.01, 0.05, (0.12, 0.02, 0.27), name="Sole")
        p.pair("cube", LEG_X, 0.035, 0.09, (0.1, 0.03, 0.02), material="Plate", name="Strap")
        return
    low = has(name, "loafer", "oxford")
    p.pair("cube", LEG_X, 0.055 if low else 0.06, 0.05, (0.13, 0.07 if low else 0.09, 0.27),
           name="Upper")
    sole = "Chair" if has(name, "combat", "loafer", "oxford") else "Plate"
    p.pair("cube", LEG_X, 0.015, 0.05, (0.135, 0.03, 0.28), material=sole, name="Sole")
    if has(name, "high tops"):
        p.pair("cylinder", LEG_X, 0.15, -0.01, (0.145, 0.14, 0.145), name="Shaft")
    if has(name, "combat"):
        p.pair("cylinder", LEG_X, 0.2, -0.01, (0.15, 0.24, 0.15), name="Shaft")
    if has(name, "snow"):
        p.pair("cylinder", LEG_X, 0.2, -0.01, (0.19, 0.26, 0.19), name="Shaft")
        p.pair("cylinder", LEG_X, 0.34, -0.01, (0.21, 0.05, 0.21), material="Plate", name="Fur")
    if has(name, "running", "sneaker"):
        p.pair("cube", LEG_X + 0.067, 0.06, 0.05, (0.005, 0.03, 0.16), material="Plate",
               name="Stripe")


def build_prop(p, name):
    hx, hy, hz = HAND
    if name == "随机道具":  # mystery prop: a gift box that floats by the shoulder
        p.add("cube", (0.36, 1.72, 0), (0.22, 0.22, 0.22), name="Box")
        p.add("cube", (0.36, 1.72, 0), (0.235, 0.04, 0.235), material="Plate", name="RibbonA")
        p.add("cube", (0.36, 1.72, 0), (0.04, 0.235, 0.235), material="Plate", name="RibbonB")
        p.add("sphere", (0.36, 1.86, 0), (0.08, 0.06, 0.08), material="Plate", name="Knot")
    elif name == "篮球服道具":  # basketball kit: jersey and a ball under the arm
        p.add("capsule", (0, 1.27, 0), (0.4, 0.5, 0.28), name="Jersey")
        p.add("cube", (0, 1.3, 0.14), (0.12, 0.12, 0.01), material="Plate", name="Number")
        p.add("sphere", (0.34, 0.98, 0.08), (0.24, 0.24, 0.24), material="Desk", name="Ball")
    elif name == "婚纱道具":  # bridal set: veil, tiara and a small posy
        p.add("cone", (0, 1.25, -0.13), (0.5, 1.1, 0.3), name="Veil")
        p.add("cylinder", (0, 1.81, 0), (0.2, 0.03, 0.2), material="Plate", name="Tiara")
        for k in range(3):
            p.add("sphere", (hx - 0.04 + 0.04 * k, hy + 0.1, 0.1), (0.07, 0.07, 0.07),
                  material="Plate", name=f"Posy{k}")
    elif has(name, "handbag"):
        p.add("cube", (hx + 0.07, 0.72, 0.04), (0.26, 0.2, 0.1), name="Bag")
        p.add("cube", (hx + 0.07, 0.9, 0.04), (0.16, 0.02, 0.02), name="Handle")
        p.add("cube", (hx + 0.07, 0.78, 0.095), (0.06, 0.04, 0.01), material="Plate", name="Clasp")
    elif has(name, "umbrella"):
        p.add("cylinder", (hx + 0.03, 1.35, 0.1), (0.025, 1.0, 0.025), material="Chair", name="Shaft")
        p.add("cone", (hx + 0.03, 1.95, 0.1), (1.1, 0.35, 1.1), name="Canopy")
        p.add("sphere", (hx + 0.03, 2.14, 0.1), (0.05, 0.05, 0.05), material="Chair", name="Tip")
    elif has(name, "bouquet"):
        p.add("cone", (hx - 0.03, hy + 0.06, 0.14), (0.14, 0.24, 0.14), rot=(180, 0, 0),
              material="Plate", name="Wrap")
        for k in range(5):
            a = k * 1.2566
            p.add("sphere", (hx - 0.03 + 0.06 * math.cos(a), hy + 0.22, 0.14 + 0.06 * math.sin(a)),
                  (0.09, 0.09, 0.09), name=f"Flower{k}")
    elif has(name, "clutch"):
        p.add("cube", (hx + 0.04, hy + 0.01, 0.06), (0.22, 0.12, 0.04), name="Purse")
        p.add("cube", (hx + 0.04, hy + 0.06, 0.085), (0.05, 0.03, 0.01), material="Plate",
              name="Clasp")
    elif has(name, "fan"):
        p.add("cylinder", (hx + 0.04, 1.15, 0.18), (0.34, 0.01, 0.34), rot=(90, 0, 0), name="Leaf")
        p.add("cube", (hx + 0.02, 0.98, 0.16), (0.02, 0.18, 0.02), material="Desk", name="Grip")
    elif has(name, "racket"):
        p.add("cylinder", (hx + 0.02, hy + 0.1, 0.05), (0.035, 0.3, 0.035), material="Chair",
              name="Grip")
        p.add("sphere", (hx + 0.02, hy + 0.4, 0.05), (0.26, 0.32, 0.03), name="Head")
        p.add("sphere", (hx + 0.02, hy + 0.4, 0.05), (0.22, 0.28, 0.035), material="Plate",
              name="Strings")
    elif has(name, "camera"):
        p.add("cube", (0, 1.16, 0.17), (0.16, 0.1, 0.07), name="Body")
        p.add("cylinder", (0, 1.16, 0.225), (0.06, 0.05, 0.06), rot=(90, 0, 0), material="Chair",
              name="Lens")
        p.pair("cube", 0.08, 1.34, 0.12, (0.02, 0.3, 0.02), material="Chair", name="Strap")
    elif has(name, "micro"):
        p.add("cylinder", (hx - 0.04, 1.22, 0.2), (0.04, 0.22, 0.04), rot=(-30, 0, 0), name="Handle")
        p.add("sphere", (hx - 0.04, 1.34, 0.27), (0.075, 0.075, 0.075), material="Default",
              name="Head")
    else:  # any other prop: something held in the hand
        p.add("sphere", (hx + 0.03, hy + 0.05, 0.08), (0.16, 0.16, 0.16), name="Thing")


def build_hair(p, name):
    if has(name, "afro"):
        p.add("sphere", (0, 1.76, -0.03), (0.36, 0.32, 0.36), name="Volume")
        return
    small = has(name, "pixie")
    p.add("sphere", (0, 1.745, -0.01), (0.23 if small else 0.235, 0.16 if small else 0.17, 0.245),
          name="Cap")
    if has(name, "ponytail"):
        p.add("sphere", (0, 1.74, -0.13), (0.06, 0.06, 0.06), name="Tie")
        p.add("capsule", (0, 1.58, -0.16), (0.08, 0.3, 0.08), rot=(20, 0, 0), name="Tail")
    if has(name, "bob"):
        p.pair("cube", 0.115, 1.64, -0.01, (0.04, 0.18, 0.2), name="Side")
        p.add("cube", (0, 1.64, -0.11), (0.24, 0.18, 0.06), name="Back")
    if has(name, "waves"):
        p.add("capsule", (0, 1.52, -0.11), (0.26, 0.42, 0.08), name="Back")
        p.pair("capsule", 0.12, 1.58, -0.02, (0.06, 0.3, 0.06), name="Lock")
    if small:
        p.add("cube", (0.03, 1.78, 0.1), (0.18, 0.04, 0.05), name="Fringe")
    if has(name, "bun"):
        p.add("sphere", (0, 1.86, -0.03), (0.13, 0.13, 0.13), name="Bun")
    if has(name, "braids"):
        p.pair("capsule", 0.09, 1.45, -0.1, (0.05, 0.42, 0.05), name="Braid")
    if has(name, "curls"):
        for k in range(7):
            a = math.pi * (0.1 + 0.8 * k / 6)
            p.add("sphere", (0.13 * math.cos(a), 1.62 + 0.03 * (k % 2), -0.13 * math.sin(a) + 0.01),
                  (0.09, 0.09, 0.09), name=f"Curl{k}")
    if has(name, "side part"):
        p.add("sphere", (-0.06, 1.8, 0.01), (0.14, 0.08, 0.22), name="Swoop")
    if has(name, "pigtails"):
        p.pair("sphere", 0.15, 1.7, -0.04, (0.09, 0.09, 0.09), name="Tie")
        p.pair("capsule", 0.17, 1.58, -0.05, (0.06, 0.22, 0.06), name="Tail")


BUILDERS = {"Jacket": build_jacket, "Dress": build_dress, "Trousers": build_trousers,
            "HhShoes": build_heels, "Shoes": build_shoes, "Prop": build_prop, "Hair": build_hair}


def body_mesh(skin, name):
    """A stylised figure about 1.85 tall: big readable head and face, slim limbs in two parts."""
    p = Parts(skin)
    p.pair("cube", LEG_X, 0.035, 0.04, (0.1, 0.07, 0.22), name="Foot")
    p.pair("capsule", LEG_X, 0.3, 0, (0.1, 0.5, 0.1), name="Shin")
    p.pair("capsule", LEG_X, 0.7, 0, (0.14, 0.48, 0.14), name="Thigh")
    p.add("sphere", (0, 0.97, 0), (0.33, 0.24, 0.21), name="Hips")
    p.add("capsule", (0, 1.13, 0), (0.25, 0.28, 0.17), name="Waist")
    p.add("capsule", (0, 1.3, 0), (0.32, 0.34, 0.2), name="Chest")
    p.add("capsule", (0, 1.43, 0), (0.1, 0.42, 0.1), rot=(0, 0, 90), name="Shoulders")
    p.add("cylinder", (0, 1.53, 0), (0.085, 0.14, 0.085), name="Neck")
    p.add("sphere", (0, 1.67, 0), (0.22, 0.27, 0.23), name="Head")
    p.pair("sphere", 0.11, 1.67, 0, (0.04, 0.07, 0.04), name="Ear")
    p.pair("sphere", 0.047, 1.69, 0.1, (0.06, 0.045, 0.02), material="Plate", name="Eye")
    p.pair("sphere", 0.047, 1.69, 0.11, (0.032, 0.036, 0.015), material="Iris", name="Iris")
    p.pair("cube", 0.048, 1.728, 0.104, (0.06, 0.012, 0.01), rot=(0, 0, 6), material="Iris",
           name="Brow")
    p.add("sphere", (0, 1.655, 0.115), (0.03, 0.045, 0.03), name="Nose")
    p.add("sphere", (0, 1.61, 0.1), (0.065, 0.022, 0.02), material="Lips", name="Lips")
    p.pair("capsule", 0.225, 1.27, 0, (0.085, 0.32, 0.085), name="UpperArm")
    p.pair("capsule", 0.232, 1.0, 0.01, (0.072, 0.3, 0.072), name="Forearm")
    p.pair("sphere", 0.236, 0.81, 0.015, (0.07, 0.11, 0.05), name="Hand")
    return group(name, p.parts)


def start_garments():
    coat = Parts("Default")
    coat.add("capsule", (0, 1.27, 0), (0.36, 0.46, 0.23), name="Shell")
    coat.pair("capsule", 0.225, 1.36, 0, (0.11, 0.2, 0.11), name="Sleeve")
    trousers = Parts("Chair")
    trousers.add("cube", (0, 0.96, 0), (0.34, 0.18, 0.22), name="Waist")
    trousers.pair("capsule", LEG_X, 0.52, 0, (0.16, 0.8, 0.16), name="Leg")
    return group("StartCoat", coat.parts), group("StartTrousers", trousers.parts)


def you_marker():
    """Floats over the player's model, so which of the two is the player's is plain."""
    return group("YouMarker", [
        prim("Arrow", "cone", "Marker", (0, 2.0, 0), (0.2, 0.18, 0.2), rot=(180, 0, 0)),
        prim("Gem", "sphere", "Marker", (0, 2.16, 0), (0.14, 0.14, 0.14))], active=False)


def load_rows():
    path = os.path.join(ROOT, "Data", "ExcelLoadData.asset.json")
    try:
        with open(path, encoding="utf-8") as f:
            rows = json.load(f)["keyValueObjs"]
    except (OSError, ValueError, KeyError) as e:
        sys.exit(f"{path}: cannot read the item rows ({e}); run gen_data.py first")
    seen = set()
    for row in rows:
        slot = row.get("EnumName")
        if slot not in BUILDERS:
            sys.exit(f"{path}: unknown row '{slot}'")
        for name in row.get("vsObjs", []):
            if name in seen:
                sys.exit(f"{path}: item '{name}' is listed twice")
            seen.add(name)
    return rows


def player(rows, materials):
    groups = []
    for row in rows:
        slot = row["EnumName"]
        items = []
        for i, name in enumerate(row["vsObjs"]):
            mat = f"Items/{slot}_{i}"
            r, g, b = item_colour(name, slot, i)
            materials[mat] = [round(r / 255, 3), round(g / 255, 3), round(b / 255, 3), 1.0]
            p = Parts(mat)
            BUILDERS[slot](p, name)
            items.append(group(name, p.parts, active=False))
        groups.append(group(slot, items, tag="ObjBase"))
    coat, trousers = start_garments()
    obj = group("Obj", [body_mesh("Skin", "BodyMesh")] + groups)
    rival = body_mesh("SkinRival", "RivalBodyMesh")
    rival["active"] = False
    rig = group("Rig", [obj, coat, trousers, rival])
    body = group("Body", [rig])
    # The close-up flies half way from the walk camera to its pin and looks at it: pins on the
    # items themselves centre the item just put on.
    close_ups = [node("CloseUpJacket", pos=(0, 1.25, 0.2)), node("CloseUpShoes", pos=(0, 0.15, 0.2)),
                 node("CloseUpTrousers", pos=(0, 0.6, 0.2)), node("CloseUpHair", pos=(0, 1.72, 0.1))]
    cloud = node("Cloud", pos=(0, 1.3, 1.5),
                 comps=[{"type": "ParticleSystem", "duration": 0.8, "color": [1, 1, 1, 0.85]}])
    die = node("DieFX", pos=(0, 1.0, 0),
               comps=[{"type": "ParticleSystem", "duration": 1.2, "color": [1, 0.82, 0.3, 1]}])
    comps = [{"type": "Animator", "controller": "Animation/Model"},
             {"type": "ModelController", "StartCoat": "Body/Rig/StartCoat",
              "Starttrousers": "Body/Rig/StartTrousers", "DieFX": "DieFX"}]
    return node("Player", pos=(0, 0, 0), comps=comps,
                children=[body] + close_ups + [cloud, die, you_marker()])


# ---------------------------------------------------------------- animation controller

WALKS = [("Walk", 1.0, {"param": "Walks", "less": 0.3}),
         ("WalkStyle2", 1.1, {"param": "Walks", "near": 0.5}),
         ("WalkStyle3", 0.9, {"param": "Walks", "near": 0.75}),
         ("WalkStyle4", 1.2, {"param": "Walks", "greater": 0.9})]
KICKS = [("Kick1", 1.2, 0.55), ("Kick2", 1.0, 0.45), ("Kick3", 1.4, 0.65), ("Kick4", 1.5, 0.7)]


def controller():
    params = [{"name": "Walk", "type": "bool"}, {"name": "Walks", "type": "float", "default": 0.25},
              {"name": "Kick", "type": "trigger"}, {"name": "Kicks", "type": "float"},
              {"name": "dance", "type": "bool"}, {"name": "pose", "type": "trigger"},
              {"name": "Hit", "type": "trigger"}]
    clips = [{"name": "Idle", "length": 2.0, "loop": True}]
    clips += [{"name": n, "length": ln, "loop": True} for n, ln, _ in WALKS]
    clips.append({"name": "Pose", "length": 2.0, "loop": False})
    clips += [{"name": n, "length": ln, "loop": False,
               "events": [{"time": t, "function": "KickEvents"}]} for n, ln, t in KICKS]
    clips += [{"name": "Hit", "length": 0.6, "loop": False},
              {"name": "Fall", "length": 1.0, "loop": False},
              {"name": "Dance", "length": 2.4, "loop": True}]
    states = [{"name": c["name"], "clip": c["name"]} for c in clips]

    tr = [{"from": "any", "to": "Hit", "when": [{"param": "Hit"}]}]
    tr += [{"from": "any", "to": n, "when": [{"param": "Kick"}, {"param": "Kicks", "near": 0.25 * (i + 1)}]}
           for i, (n, _, _) in enumerate(KICKS)]
    tr.append({"from": "any", "to": "Pose", "when": [{"param": "pose"}]})
    tr.append({"from": "Hit", "to": "Fall", "onClipEnd": True})
    # A knocked-off model gets up once out of sight, so the next start screen shows it standing.
    tr.append({"from": "Fall", "to": "Idle", "onClipEnd": True})
    tr.append({"from": "Pose", "to": "Idle", "onClipEnd": True})
    tr += [{"from": n, "to": "Idle", "onClipEnd": True} for n, _, _ in KICKS]
    tr.append({"from": "Idle", "to": "Dance", "when": [{"param": "dance", "is": True}]})
    tr.append({"from": "Dance", "to": "Idle", "when": [{"param": "dance", "is": False}]})
    for n, _, cond in WALKS:
        tr.append({"from": "Idle", "to": n, "when": [{"param": "Walk", "is": True}, cond]})
    for n, _, _ in WALKS:
        tr.append({"from": n, "to": "Idle", "when": [{"param": "Walk", "is": False}]})
        for m, _, cond in WALKS:
            if m != n:
                tr.append({"from": n, "to": m, "when": [cond]})
    return {"parameters": params, "clips": clips, "states": states, "entry": "Idle",
            "transitions": tr}


def check_controller(c):
    kinds = {p["name"]: p["type"] for p in c["parameters"]}
    clips = {cl["name"] for cl in c["clips"]}
    states = {s["name"] for s in c["states"]}
    if any(s["clip"] not in clips for s in c["states"]) or c["entry"] not in states:
        sys.exit("Model.controller: a state names a missing clip, or the entry is unknown")
    for t in c["transitions"]:
        if t["to"] not in states or (t["from"] != "any" and t["from"] not in states):
            sys.exit(f"Model.controller: transition {t} names an unknown state")
        if not t.get("onClipEnd") and not t.get("when"):
            sys.exit(f"Model.controller: transition {t} has no condition")
        for cond in t.get("when", []):
            kind = kinds.get(cond["param"])
            ops = set(cond) - {"param"}
            ok = {"trigger": not ops, "bool": ops == {"is"},
                  "float": len(ops) == 1 and ops <= {"greater", "less", "near"}}.get(kind, False)
            if not ok:
                sys.exit(f"Model.controller: condition {cond} does not fit parameter kind {kind}")


# ---------------------------------------------------------------- structural checks


def find(root, path):
    n = root
    for part in filter(None, path.split("/")):
        n = next((c for c in n.get("children", []) if c["name"] == part), None)
        if n is None:
            return None
    return n


def check_refs(rel, root, new_materials):
    def exists(res, ext):
        return os.path.exists(os.path.join(ROOT, res + ext))

    def walk(n):
        for comp in n.get("components", []):
            mat, sprite = comp.get("material"), comp.get("sprite")
            if mat and mat[len("Materials/"):] not in new_materials and not exists(mat, ".mat.json"):
                sys.exit(f"{rel}: node '{n['name']}' uses missing material '{mat}'")
            if sprite and not exists(sprite, ".png"):
                sys.exit(f"{rel}: node '{n['name']}' uses missing sprite '{sprite}'")
            for key in ("fillRect", "handleRect", "checkmark", "StartCoat", "Starttrousers", "DieFX"):
                if key in comp and find(root, comp[key]) is None:
                    sys.exit(f"{rel}: {comp['type']}.{key} names missing node '{comp[key]}'")
        for c in n.get("children", []):
            walk(c)
    walk(root)


def require(rel, root, paths):
    for path in paths:
        if find(root, path) is None:
            sys.exit(f"{rel}: missing node '{path}'")


def check_player(root, rows):
    obj = root["children"][0]["children"][0]
    if find(obj, "Obj") is None:
        sys.exit("Model/Player: the root's first child's first child has no 'Obj'")
    names = [item["name"] for g in find(obj, "Obj")["children"] if g["tag"] == "ObjBase"
             for item in g["children"]]
    wanted = [n for row in rows for n in row["vsObjs"]]
    if names != wanted or len(set(names)) != len(names):
        sys.exit("Model/Player: the item objects do not match the catalogue rows")


# ---------------------------------------------------------------- main


def main():
    rows = load_rows()
    materials = {}
    outputs = {
        "Prefabs/UI/GlobalCanvasGroup": global_canvas_group(),
        "Prefabs/UI/BannerImage": banner_image(),
        "Prefabs/UI/BootScreenUI": boot_screen(),
        "Prefabs/UI/StartUI": start_ui(),
        "Prefabs/UI/GamUI": gam_ui(),
        "Prefabs/UI/PauseUI": pause_ui(),
        "Prefabs/UI/EndUI": end_ui(),
        "Prefabs/UI/CoinCollect": coin_collect(),
        "Prefabs/UI/Coin": coin(),
        "Prefabs/Panl": panl(),
        "Prefabs/Model/Player": player(rows, materials),
    }
    required = {
        "Prefabs/UI/GlobalCanvasGroup": ["GlobalCanvas/Down", "GlobalCanvas/Top",
                                         "GlobalCanvas/UIMask", "UICamera"],
        "Prefabs/UI/BootScreenUI": ["Slider"],
        "Prefabs/UI/StartUI": ["PlayButton", "LevelText", "Grading", "Coin"],
        "Prefabs/UI/GamUI": ["ButBase/Toggle", "ButBase/Toggle1", "ButBase/Toggle2",
                             "ButBase/Toggle3", "ButBase/Slider", "Title", "KickBase",
                             "ScoreSliders/AISlider/ScoreText", "ScoreSliders/PlayerSlider/ScoreText",
                             "ScoreSliders/AISlider/HandleArea/Handle/Text",
                             "ScoreSliders/PlayerSlider/HandleArea/Handle/Text", "PauseButton"],
        "Prefabs/UI/PauseUI": ["Backdrop", "Card/ResumeButton"],
        "Prefabs/UI/EndUI": ["BackBut", "AdsBut", "Score/Text", "Level", "ScrollView/Viewport"]
                            + [f"ScrollView/Viewport/Content/{r}/{c}" for r in ROW_NAMES
                               for c in ("RankText", "NationImage", "NameText", "ScoreText")],
        "Prefabs/Panl": ["Corridor/Corridor0", "CamInitPin", "CamStartPin", "CamEndPin",
                         "AIStartPin", "AIEndPin", "PlayerStartPin", "PlayerEndPin", "PosePin",
                         "PlayerKickPin", "AIKickPin", "Patterns/Pattern3", "Marks/Mark2"],
        "Prefabs/Model/Player": ["CloseUpJacket", "CloseUpShoes", "CloseUpTrousers", "CloseUpHair",
                                 "Cloud", "DieFX", "YouMarker", "Body/Rig/RivalBodyMesh"],
    }
    for rel, root in outputs.items():
        check_refs(rel, root, materials)
        require(rel, root, required.get(rel, []))
    check_player(outputs["Prefabs/Model/Player"], rows)
    ctrl = controller()
    check_controller(ctrl)

    for rel, root in outputs.items():
        write(rel + ".prefab.json", root)
    write("Animation/Model.controller.json", ctrl)
    item_dir = os.path.join(ROOT, "Materials", "Items")
    for mat, colour in sorted(materials.items()):
        write(f"Materials/{mat}.mat.json", {"color": colour}, compact=False)
    expected = {os.path.basename(m) + ".mat.json" for m in materials}
    for stale in sorted(set(os.listdir(item_dir)) - expected):
        os.remove(os.path.join(item_dir, stale))


if __name__ == "__main__":
    main()
