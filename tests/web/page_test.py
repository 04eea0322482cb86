#!/usr/bin/env python3
"""The browser build played in headless Chromium (SwiftShader's WebGL 2), served gzip-encoded:
a first visit fetches at most a mebibyte, the page loads and draws, touches play a match through a
kick ad and its close button, a seeded autoplayed match matches the native headless run,
leaderboard names in Arabic, Devanagari and Thai are drawn shaped, saved progress survives
reloads, and a hidden page holds the game.

Usage: page_test.py SITE_DIR NATIVE_BINARY CONTENT_DIR SCREENSHOT_DIR [NODE_PROGRAM]
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from functools import partial
from urllib.parse import quote
from http.server import ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_io import decode_png  # noqa: E402
from gzip_server import GzipHandler, encoded_size  # noqa: E402  (beside this file)

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

SITE, NATIVE, CONTENT, SHOTS = (sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4)
NODE_PROGRAM = sys.argv[5] if len(sys.argv) >= 6 else None




def ink(rows, channels, box, scale):
    """Which pixels of a label's rectangle `box` (CSS pixels) in a screenshot are ink: those far
    from the rectangle's most common colour. Rows of flags, top first."""
    x, y, w, h = (round(v * scale) for v in box)
    crop = [[tuple(row[(x + i) * channels:(x + i) * channels + 3]) for i in range(w)]
            for row in rows[y:y + h]]
    counts = {}
    for line in crop:
        for c in line:
            counts[c] = counts.get(c, 0) + 1
    ground = max(counts, key=counts.get)
    return [[sum(abs(a - b) for a, b in zip(c, ground)) > 180 for c in line] for line in crop]


def ink_parts(mask):
    """The pieces of ink, joined by their eight neighbours, as (pixels, left, right), left first;
    specks of three pixels or fewer left out."""
    h, w = len(mask), len(mask[0])
    seen, parts = set(), []
    for j in range(h):
        for i in range(w):
            if not mask[j][i] or (i, j) in seen:
                continue
            todo, size, left, right = [(i, j)], 0, i, i
            seen.add((i, j))
            while todo:
                a, b = todo.pop()
                size += 1
                left, right = min(left, a), max(right, a)
                for n in ((a + da, b + db) for da in (-1, 0, 1) for db in (-1, 0, 1)):
                    if 0 <= n[0] < w and 0 <= n[1] < h and mask[n[1]][n[0]] and n not in seen:
                        seen.add(n)
                        todo.append(n)
            if size > 3:
                parts.append((size, left, right))
    return sorted(parts, key=lambda p: p[1])


def trace_events(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def outcome(events):
    """What a player sees and keeps: saved values and every label's text, in order. Taps are left
    out: their points are in the page's pixels, not the headless run's."""
    kept = []
    for e in events:
        if e["ev"] == "setting":
            kept.append(("setting", e["key"], e["value"]))
        elif e["ev"] == "text":
            kept.append(("text", e["path"], e["value"]))
    return kept


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Served as a web server would: gzip-encoded where it compresses.
        handler = partial(GzipHandler, directory=SITE)
        cls.server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}/index.html"
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                    "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                    "--window-size=450,800"):
            options.add_argument(arg)
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.driver.set_script_timeout(30)
        # A phone: touch events, no mouse.
        cls.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                   {"enabled": True, "maxTouchPoints": 1})
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()

    def setUp(self):
        self.forget_progress()

    def forget_progress(self):
        # From a file of the site that runs no game, which could save again while it ends.
        self.driver.get(self.base.replace("index.html", "manifest.webmanifest"))
        self.driver.execute_script("localStorage.clear()")

    # --- helpers ---------------------------------------------------------------------------

    def open(self, query):
        self.driver.get(self.base + query)
        self.wait_for("window.runway && window.runway.firstFrameMs !== null", 30, "first frame")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, condition, seconds, what):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.js("return " + condition)
            if value:
                return value
            ended = self.js("return window.runway && window.runway.ended")
            if ended and "ended" not in condition:
                self.fail(f"the run ended ({ended}) while waiting for {what}")
            time.sleep(0.05)
        self.fail(f"timed out waiting for {what}")

    def locate(self, path):
        where = self.js("return Module.ccall('runway_locate', 'string', ['string'], [arguments[0]])",
                        path)
        return tuple(float(v) for v in where.split()) if where else None

    def touch(self, point):
        x, y = point
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})

    def wait_and_touch(self, path, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            point = self.locate(path)
            if point:
                self.touch(point)
                return
            time.sleep(0.05)
        self.fail(f"{path} never became tappable")

    def screenshot(self, name):
        png = self.driver.get_screenshot_as_png()
        with open(os.path.join(SHOTS, name), "wb") as out:
            out.write(png)
        width, height, channels, rows = decode_png(png)
        colours = set()
        for row in rows[::8]:
            for x in range(0, width * channels, channels * 8):
                colours.add(row[x:x + 3])
        self.assertGreater(len(colours), 40, f"{name} is nearly blank")
        return width, height, rows

    def saved_files(self):
        return self.js("const out = {}; for (let i = 0; i < localStorage.length; ++i) {"
                       " const k = localStorage.key(i); if (k.startsWith('runway/')) "
                       "out[k] = localStorage.getItem(k); } return out;")

    def native_trace(self, seed, policy, matches, program=None):
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "trace.jsonl")
            subprocess.run((program or [NATIVE]) + ["--headless", "--seed", str(seed), "--autoplay", policy,
                            "--matches", str(matches), "--content", CONTENT, "--data-dir",
                            os.path.join(folder, "data"), "--trace", trace],
                           check=True, capture_output=True, timeout=120)
            with open(trace, encoding="utf-8") as f:
                return trace_events(f.read())

    def game_time(self):
        return self.js("return Module.ccall('runway_game_time', 'number', [], [])")

    def holds(self):
        return self.js("return Module.ccall('runway_holds', 'string', [], [])")

    def play_through_the_ad(self, button, point, shot):
        """A shown ad holds the game, a touch on the game's `button` under it (at `point`) reaches
        nothing, and its close button, once it takes taps, closes it by touch."""
        self.wait_for("Module.ccall('runway_holds', 'string', [], []) === 'full-screen-ad'", 30,
                      "the ad")
        held = self.game_time()
        self.assertIsNone(self.locate(button), "the ad covers the game's buttons")
        self.touch(point)
        self.screenshot(shot)
        deadline = time.time() + 30
        while not (close := self.locate("AdOverlay/CloseButton")):
            self.assertLess(time.time(), deadline, "the close button never took taps")
            time.sleep(0.05)
        self.assertEqual(self.game_time(), held, "the game stands still under the ad")
        self.touch(close)
        self.wait_for("Module.ccall('runway_holds', 'string', [], []) === ''", 10, "the ad to close")
        self.wait_for(f"Module.ccall('runway_game_time', 'number', [], []) > {held}", 10,
                      "the game to run again")

    # --- tests -----------------------------------------------------------------------------

    def test_page_draws_the_start_screen_and_touches_play_a_match_to_the_result(self):
        # The kick ad waits for its close button: a person is at the page.
        services = {"mediation": {"adSeconds": 6, "closeAfter": 3}}
        self.open(f"?seed=5&fast=4&services={quote(json.dumps(services))}")
        self.assertLess(self.js("return runway.firstFrameMs"), 15000)
        self.wait_for("Module.ccall('runway_locate', 'string', ['string'], "
                      "['StartUI/PlayButton'])", 30, "the start screen")
        self.screenshot("web_start.png")
        self.wait_and_touch("StartUI/PlayButton")
        # The tap started the page's audio, and the game's sounds reach it.
        self.wait_for("Module.runwayAudio && Module.runwayAudio.context.state === 'running' && "
                      "Module.runwayAudio.peak > 0.01", 30, "sound")
        # Each offer: touch the first button while the offer is up.
        offers, kicked = 0, False
        # Real time: a slow machine draws few frames a second, and each counts at most 0.1 s.
        deadline = time.time() + 300
        while time.time() < deadline and not self.locate("EndUI/BackBut"):
            point = self.locate("GamUI/ButBase/Toggle")
            if point:
                if offers == 0:
                    self.screenshot("web_offer.png")
                self.touch(point)
                offers += 1
                # Wait for that offer to close before looking for the next.
                while self.locate("GamUI/ButBase/Toggle") and time.time() < deadline:
                    time.sleep(0.05)
            kick = self.locate("GamUI/KickBase/Kick1")  # the kick an ad unlocks
            if kick and not kicked:
                under = self.locate("GamUI/KickBase/Kick4")
                self.touch(kick)
                self.play_through_the_ad("GamUI/KickBase/Kick4", under, "web_ad.png")
                kicked = True
            time.sleep(0.05)
        self.assertGreaterEqual(offers, 4, "every checkpoint offered its items")
        self.assertTrue(kicked, "the kick was unlocked by an ad")
        self.wait_for("Module.ccall('runway_locate', 'string', ['string'], ['EndUI/BackBut'])",
                      60, "the result screen")
        self.screenshot("web_result.png")
        back = self.locate("EndUI/BackBut")
        self.wait_and_touch("EndUI/BackBut")
        # Going back may show an interstitial first; it too waits for its close button.
        self.wait_for("Module.ccall('runway_holds', 'string', [], []) === 'full-screen-ad' || "
                      "Module.ccall('runway_locate', 'string', ['string'], ['StartUI/PlayButton'])",
                      60, "an interstitial or the start screen")
        if self.holds() == "full-screen-ad":
            self.play_through_the_ad("EndUI/BackBut", back, "web_interstitial.png")
        self.wait_for("Module.ccall('runway_locate', 'string', ['string'], "
                      "['StartUI/PlayButton'])", 60, "the start screen again")
        saved = self.saved_files()
        self.assertTrue(any(v for v in saved.values()), "the match saved its values")

    def test_a_first_visit_fetches_at_most_a_mebibyte_and_the_page_says_how_much(self):
        # A first visit: nothing from the browser's cache, and no service worker, whose own fetches
        # for its cache would now and then reach the browser's cache first and answer the page's.
        origin = self.base.rsplit("/", 1)[0]
        self.driver.execute_cdp_cmd("Storage.clearDataForOrigin",
                                    {"origin": origin, "storageTypes": "all"})
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/sw.js"]})
        try:
            self.open("?seed=1&stats=1")
        finally:
            self.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
            self.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        fetched = self.js("return runway.fetchedBytes")
        bodies = sum(encoded_size(os.path.join(SITE, name))
                     for name in ("index.html", "runway.js", "runway.wasm", "runway.data"))
        self.assertGreaterEqual(fetched, bodies, "every file the page needs is counted")
        self.assertLessEqual(fetched, 1024 * 1024, f"{fetched} bytes on a first visit")
        self.assertEqual(self.js("return document.getElementById('stats').textContent"),
                         f"first frame {round(self.js('return runway.firstFrameMs'))} ms, "
                         f"{fetched / 1048576:.2f} MiB fetched")

    def test_a_seeded_autoplayed_match_plays_as_the_native_headless_run(self):
        for seed, policy in ((7, "pick=right,kick=4,result=back"),
                             (12, "pick=random,kick=2,result=bonus")):
            with self.subTest(seed=seed):
                self.forget_progress()
                self.open(f"?seed={seed}&autoplay={policy}&matches=1&trace=1&fast=30")
                ended = self.wait_for("runway.ended", 180, "the autoplayed match")
                self.assertEqual((ended["reason"], ended["code"]), ("matches", 0), ended)
                page = trace_events(self.js("return runwayTrace()"))
                native = self.native_trace(seed, policy, 1)
                self.assertGreater(len(outcome(native)), 100)
                self.assertEqual(outcome(page), outcome(native))

    @unittest.skipUnless(NODE_PROGRAM, "no WebAssembly headless program given")
    def test_the_webassembly_build_traces_a_seeded_run_byte_for_byte_as_the_native_one(self):
        # Same float results and the same order of service work without threads: whole traces,
        # taps included, are the same.
        node = ["node", "--no-experimental-fetch", NODE_PROGRAM]
        for seed, policy in ((7, "pick=right,kick=4,result=back"),
                             (31, "pick=wrong,kick=1,result=bonus")):
            with self.subTest(seed=seed):
                self.assertEqual(self.native_trace(seed, policy, 2, node),
                                 self.native_trace(seed, policy, 2))

    def test_saved_progress_survives_a_reload_after_a_save_and_in_the_middle_of_a_match(self):
        self.open("?seed=3&autoplay=&matches=1&fast=30")
        self.wait_for("runway.ended", 180, "the first match")
        after_match = self.saved_files()
        self.assertTrue(after_match)
        # Reloaded right after the save: the game starts from what was saved.
        self.open("?seed=3")
        self.assertEqual(self.saved_files(), after_match)
        # A second match, reloaded while the models walk: nothing saved is lost or half-written.
        self.open("?seed=4&autoplay=&matches=2&fast=2")
        self.wait_for("Module.ccall('runway_locate', 'string', ['string'], "
                      "['GamUI/ButBase/Toggle'])", 120, "the first offer")
        mid_match = self.saved_files()
        self.driver.refresh()
        self.wait_for("window.runway && window.runway.firstFrameMs !== null", 30, "first frame")
        self.assertEqual(self.saved_files(), mid_match)
        for key, text in mid_match.items():
            if key.endswith(".json"):
                json.loads(text)  # whole files only

    def test_leaderboard_names_in_scripts_that_join_and_stack_are_drawn_shaped(self):
        # The game's names list, cut to one Arabic, one Devanagari and one Thai name with their
        # flags: every row of the leaderboard shows one of them.
        names = ["فاطمة", "प्रिया", "สมชาย"]
        with open(os.path.join(CONTENT, "Names", "PLACES.txt"), encoding="utf-8") as f:
            places = f.read().splitlines()
        with open(os.path.join(CONTENT, "Names", "NATIONS.txt"), encoding="utf-8") as f:
            nations = f.read().splitlines()
        flags = [nations[places.index(name)] for name in names]
        source = """(() => {
          let module = undefined;
          Object.defineProperty(window, 'Module', {configurable: true, get: () => module,
            set: (m) => {
              if (m === module) return;
              module = m;
              const ready = m.onRuntimeInitialized;
              m.onRuntimeInitialized = () => {
                FS.writeFile('/content/Names/PLACES.txt', %s);
                FS.writeFile('/content/Names/NATIONS.txt', %s);
                ready();
              };
            }});
        })();""" % (json.dumps("\n".join(names) + "\n"), json.dumps("\n".join(flags) + "\n"))
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": source})["identifier"]
        try:
            self.open("?seed=7&autoplay=&matches=1&fast=4")
            # Once every name is in a row wholly inside the leaderboard's view, the page is
            # hidden in the same step: the game holds on the frame that shows them.
            rows = self.wait_for("""(() => {
              const rect = (path) => {
                const r = Module.ccall('runway_rect', 'string', ['string'], [path]).split(' ');
                return r.length < 4 ? null : {x: +r[0], y: +r[1], w: +r[2], h: +r[3],
                                              text: r.slice(4).join(' ')};
              };
              const view = rect('EndUI/ScrollView/Viewport');
              const player = rect('EndUI/ScrollView/Viewport/Content/Player');
              if (!view || !player) return null;
              const rows = {};
              for (let i = 0; i < 7; ++i) {
                const r = rect('EndUI/ScrollView/Viewport/Content/Row' + i + '/NameText');
                if (r && r.y >= view.y && r.y + r.h <= view.y + view.h &&
                    (r.y >= player.y + player.h || r.y + r.h <= player.y))
                  rows[r.text] = r;
              }
              if (Object.keys(rows).length < %d) return null;
              Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
              Object.defineProperty(document, 'visibilityState', {configurable: true,
                                    get: () => 'hidden'});
              document.dispatchEvent(new Event('visibilitychange'));
              return rows;
            })()""" % len(names), 240, "every name on the leaderboard")
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": script})
        time.sleep(0.3)  # the last frame reaches the screen
        self.screenshot("web_leaderboard_names.png")
        width, _, channels, shot = decode_png(self.driver.get_screenshot_as_png())
        scale = width / self.js("return window.innerWidth")
        mask = {name: ink(shot, channels, (r["x"], r["y"], r["w"], r["h"]), scale)
                for name, r in rows.items()}
        # Arabic: the letters join, and the word runs right to left. Alef joins no letter after
        # it, so the name is two pieces: the longer, "طمة", on the left, then "فا".
        arabic = ink_parts(mask["فاطمة"])
        self.assertEqual(len(arabic), 2, f"joined letters, not one piece a letter: {arabic}")
        self.assertGreater(arabic[0][2] - arabic[0][1], arabic[1][2] - arabic[1][1],
                           "right to left")
        # Devanagari: one piece under its head line, and the vowel sign i, written after the
        # conjunct, drawn first: its loop over the head line sits at the word's left end.
        devanagari = mask["प्रिया"]
        self.assertEqual(len(ink_parts(devanagari)), 1, "one piece under its head line")
        line = max(range(len(devanagari)), key=lambda j: sum(devanagari[j]))
        over = [i for row in devanagari[:line - 1] for i, on in enumerate(row) if on]
        drawn = [i for row in devanagari for i, on in enumerate(row) if on]
        self.assertTrue(over, "the vowel sign's loop over the head line")
        self.assertLess(sum(over) / len(over), min(drawn) + (max(drawn) - min(drawn)) / 3,
                        "the vowel sign before its conjunct")
        # Thai: its five letters, side by side.
        self.assertGreaterEqual(len(ink_parts(mask["สมชาย"])), 4)
        self.js("delete document.hidden; delete document.visibilityState;"
                "document.dispatchEvent(new Event('visibilitychange'));")

    def test_a_hidden_page_holds_the_game_and_resumes_without_a_time_jump(self):
        self.open("?seed=9&trace=1&max-seconds=6")
        self.wait_for("Module.ccall('runway_game_time', 'number', [], []) > 0.5", 30, "play")
        self.js("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
                "Object.defineProperty(document, 'visibilityState', {configurable: true,"
                " get: () => 'hidden'});"
                "document.dispatchEvent(new Event('visibilitychange'));")
        held = self.js("return Module.ccall('runway_game_time', 'number', [], [])")
        time.sleep(1.5)
        self.assertEqual(self.js("return Module.ccall('runway_game_time', 'number', [], [])"),
                         held)
        self.js("delete document.hidden; delete document.visibilityState;"
                "document.dispatchEvent(new Event('visibilitychange'));")
        time.sleep(0.3)
        resumed = self.js("return Module.ccall('runway_game_time', 'number', [], [])")
        self.assertGreater(resumed, held, "the game runs again")
        self.assertLess(resumed - held, 0.3 + 0.15, "none of the hidden time reaches the game")
        # It was the engine's focus hold, as for a window that loses focus.
        self.wait_for("runway.ended", 30, "the end of the run")
        holds = [(e["ev"], e["reason"]) for e in trace_events(self.js("return runwayTrace()"))
                 if e["ev"] in ("hold", "hold-end")]
        self.assertEqual(holds, [("hold", "focus"), ("hold-end", "focus")])


if __name__ == "__main__":
    if SITE is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)
