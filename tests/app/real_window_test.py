#!/usr/bin/env python3
"""Plays one match in a real X window under Xvfb with real mouse clicks (xdotool), from PLAY back
to the start screen, keeping the screenshots. The game's trace says which screen shows; the
clicks go through X, SDL and the game's own hit testing like a player's.

usage: real_window_test.py RUNWAY_BINARY CONTENT_DIR OUT_DIR
"""
import json
import os
import struct
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_io import decode_png  # noqa: E402

WIDTH, HEIGHT = 450, 800  # window points; the 720 x 1280 canvas fills it exactly
CANVAS_W, CANVAS_H = 720, 1280
# The ad's close button (the simulated ad service lays it out at the canvas's top right) and how
# long after the show it takes taps (the services' default `closeAfter`).
AD_CLOSE = (720 - 50 - 28, 1280 - 40 - 28)
AD_CLOSE_AFTER = 5.0
MIDDLE = "GlobalCanvasGroup/GlobalCanvas/Middle/"
# Seconds of the run (time under an ad counts) of the screenshots; the run ends once the last is written, well after a match
# played at a player's pace is back at the start screen.
SHOTS = [("start", 2.5), ("walk", 9.0), ("judging", 37.0), ("kick", 49.0), ("result", 55.5),
         ("start-again", 90.0)]
LIMIT_SECONDS = 200  # wall clock


def control_point(content, panel, names):
    """The canvas point (origin bottom-left) at the centre of a control, laid out from its panel's
    template as the game lays out its rectangles, so the clicks follow the templates."""
    with open(os.path.join(content, "Prefabs", "UI", panel + ".prefab.json"), encoding="utf-8") as f:
        doc = json.load(f)
    node = doc if "name" in doc else doc["root"]
    box = (0.0, 0.0, float(CANVAS_W), float(CANVAS_H))  # x, y, width, height
    for name in [panel] + names:
        if node["name"] != name:
            node = next(c for c in node.get("children", []) if c["name"] == name)
        r = node["rect"]
        lo = [box[0] + r["anchorMin"][0] * box[2], box[1] + r["anchorMin"][1] * box[3]]
        hi = [box[0] + r["anchorMax"][0] * box[2], box[1] + r["anchorMax"][1] * box[3]]
        size = [hi[0] - lo[0] + r["size"][0], hi[1] - lo[1] + r["size"][1]]
        pivot = [lo[k] + (hi[k] - lo[k]) * r["pivot"][k] + r["pos"][k] for k in range(2)]
        box = (pivot[0] - r["pivot"][0] * size[0], pivot[1] - r["pivot"][1] * size[1], size[0],
               size[1])
    return (round(box[0] + box[2] / 2), round(box[1] + box[3] / 2))


def fail(message):
    print(f"real window test: {message}", file=sys.stderr)
    sys.exit(1)


def stop_xvfb(server):
    # Terminated, not killed: Xvfb removes its /tmp/.X<n>-lock on the way out, so later runs find
    # the display free again.
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def start_xvfb():
    for display in range(91, 120):
        if os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{WIDTH + 100}x{HEIGHT + 100}x24",
                                   "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=f":{display}")
        for _ in range(50):
            if server.poll() is not None:
                break
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=env,
                              capture_output=True).returncode == 0:
                return server, env
            time.sleep(0.1)
        stop_xvfb(server)
    fail("no X display could be started with Xvfb")


def main():
    if len(sys.argv) != 4:
        fail(__doc__.strip().splitlines()[-1])
    binary, content, out_dir = sys.argv[1:]
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            fail(f"{tool} is not installed (Debian packages xvfb and xdotool)")
    os.makedirs(out_dir, exist_ok=True)
    server, env = start_xvfb()
    env.pop("SDL_VIDEODRIVER", None)  # the real X11 driver, not the offscreen one
    work = tempfile.mkdtemp(prefix="runway-xwindow-")
    trace_path = os.path.join(work, "trace.jsonl")
    args = [binary, "--size", f"{WIDTH}x{HEIGHT}", "--seed", "7", "--quiet",
            "--content", content, "--data-dir", os.path.join(work, "data"), "--trace", trace_path]
    for name, at in SHOTS:
        args += ["--screenshot", f"{at}:{os.path.join(out_dir, name + '.png')}"]
    game = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        events = play(game, env, trace_path, content)
    finally:
        if game.poll() is None:
            game.kill()
        output = game.communicate()[0].decode(errors="replace")
        stop_xvfb(server)
    check(game.returncode, output, events, out_dir)
    write_sheet(out_dir)
    shutil.rmtree(work, ignore_errors=True)
    print(f"real window test: a match played with X clicks; screenshots in {out_dir}")


def window_origin(env, pid):
    """The screen position of the game's mapped window (SDL may make others that never show)."""
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                               capture_output=True, text=True, timeout=10)
        for window in reversed(found.stdout.split()):
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                      capture_output=True, text=True, timeout=10)
            values = dict(line.split("=", 1) for line in geometry.stdout.split() if "=" in line)
            if geometry.returncode == 0 and values.get("WIDTH") == str(WIDTH):
                return int(values["X"]), int(values["Y"])
        time.sleep(0.1)
    fail("the game's window never showed")


def click(env, origin, canvas_point):
    # Canvas points to window points: the same scale both ways, y turned over.
    x = origin[0] + round(canvas_point[0] * WIDTH / CANVAS_W)
    y = origin[1] + round((CANVAS_H - canvas_point[1]) * HEIGHT / CANVAS_H)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], env=env,
                   check=True, capture_output=True)


def play(game, env, trace_path, content):
    """Clicks what a player would as each screen shows; returns the trace's events."""
    targets = (("StartUI", control_point(content, "StartUI", ["PlayButton"])),
               ("GamUI/ButBase", control_point(content, "GamUI", ["ButBase", "Toggle"])),
               ("GamUI/KickBase", control_point(content, "GamUI", ["KickBase", "Kick4"])),
               ("EndUI", control_point(content, "EndUI", ["BackBut"])))
    origin = window_origin(env, game.pid)
    ad_shown_at = None
    events, shown, offset, done = [], {}, 0, set()
    deadline = time.time() + LIMIT_SECONDS
    start_screens = 0
    while game.poll() is None and time.time() < deadline:
        time.sleep(0.25)
        if os.path.exists(trace_path):
            with open(trace_path, encoding="utf-8") as f:
                f.seek(offset)
                chunk = f.read()
            complete = chunk[:chunk.rfind("\n") + 1]
            offset += len(complete.encode())
            for line in complete.splitlines():
                event = json.loads(line)
                events.append(event)
                if event["ev"] == "active" and event["path"].startswith(MIDDLE):
                    path = event["path"][len(MIDDLE):]
                    if event["value"] and not shown.get(path):
                        done.discard(path)  # shown anew: it may be tapped again
                        if path == "StartUI":
                            start_screens += 1
                    shown[path] = event["value"]
                elif event["ev"] in ("hold", "hold-end") and event.get("reason") == "full-screen-ad":
                    ad_shown_at = time.time() if event["ev"] == "hold" else None
        # A full-screen ad owns the screen: the player closes it once its button takes taps.
        if ad_shown_at is not None and time.time() >= ad_shown_at + AD_CLOSE_AFTER + 0.5:
            click(env, origin, AD_CLOSE)
            ad_shown_at = None
        # A player waits a moment after a screen shows before tapping it.
        for path, point in targets:
            if shown.get(path) and path not in done and not (path == "StartUI" and start_screens > 1):
                time.sleep(0.8)
                click(env, origin, point)
                done.add(path)
    game.wait(timeout=max(1.0, deadline - time.time()))
    if os.path.exists(trace_path):
        with open(trace_path, encoding="utf-8") as f:
            f.seek(offset)
            events += [json.loads(line) for line in f.read().splitlines() if line.strip()]
    return events


def read_png(path):
    """RGB rows of a PNG the game wrote (alpha dropped)."""
    with open(path, "rb") as f:
        width, height, channels, rows = decode_png(f.read())
    if channels == 4:
        rows = [bytes(v for k, v in enumerate(row) if k % 4 != 3) for row in rows]
    return width, height, rows


def write_sheet(out_dir):
    """The screenshots side by side in one picture, to look at in one glance."""
    shots = [read_png(os.path.join(out_dir, name + ".png")) for name, _ in SHOTS]
    height = shots[0][1]
    rows = [b"".join(s[2][y] for s in shots) for y in range(height)]
    width = sum(s[0] for s in shots)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(os.path.join(out_dir, "contact_sheet.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in rows)))
                + chunk(b"IEND", b""))


def check(code, output, events, out_dir):
    if code != 0:
        fail(f"the game exited with {code}:\n{output}")
    taps = [e["hit"] for e in events if e["ev"] == "tap" and e.get("hit")]
    for wanted in ("StartUI/PlayButton", "GamUI/ButBase/Toggle", "GamUI/KickBase/Kick4",
                   "EndUI/BackBut"):
        if not any(t.endswith(wanted) for t in taps):
            fail(f"no click reached {wanted}; taps that hit: {taps}")
    # An ad still counting down when the run ended (a slow machine) could not be closed yet.
    end_rt = max(e.get("rt", 0.0) for e in events)
    ads = [e for e in events if e["ev"] == "hold" and e.get("reason") == "full-screen-ad"
           and e.get("rt", 0.0) + AD_CLOSE_AFTER + 3.0 <= end_rt]
    if ads and not any(t.endswith("AdOverlay/CloseButton") for t in taps):
        fail(f"a full-screen ad showed but no click closed it; taps that hit: {taps}")
    back = max(i for i, e in enumerate(events) if e["ev"] == "tap" and
               e.get("hit", "").endswith("EndUI/BackBut"))
    if not any(e["ev"] == "active" and e["path"] == MIDDLE + "StartUI" and e["value"]
               for e in events[back:]):
        fail("the start screen did not come back after the result screen")
    end = [e for e in events if e["ev"] == "end"]
    if not end or end[-1].get("reason") != "screenshots":
        fail(f"the run did not end with its screenshots written: {end}")
    for name, _ in SHOTS:
        if not os.path.getsize(os.path.join(out_dir, name + ".png")):
            fail(f"screenshot {name} is empty")


if __name__ == "__main__":
    main()
