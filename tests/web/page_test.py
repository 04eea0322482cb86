#!/usr/bin/env python3
"""The browser build played in headless Chromium (SwiftShader's WebGL 2), served by nginx as
`play.sh --web` serves it: a first visit fetches at most a mebibyte, the page loads and draws,
touches play a match through a kick ad and its close button, a seeded autoplayed match matches the
native headless run, leaderboard names in Arabic, Devanagari and Thai are drawn shaped, saved
progress survives reloads and a killed browser, one tab at a time saves, a full storage is told and
saved again later, bad stored names are passed over, and a hidden page holds the game.

Usage: page_test.py SITE_DIR NATIVE_BINARY CONTENT_DIR SCREENSHOT_DIR [NODE_PROGRAM]
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from urllib.parse import quote

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_io import decode_png  # noqa: E402
from browser import chromium, serve  # noqa: E402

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


# Reads the page's store (IndexedDB "runway") from any page of the site: file name -> text.
STORED_FILES = """
const done = arguments[arguments.length - 1];
const request = indexedDB.open('runway');
request.onupgradeneeded = () => request.transaction.abort();  // none yet: nothing is saved
request.onerror = () => done({});
request.onsuccess = () => {
  const db = request.result, out = {};
  const tx = db.transaction('files', 'readonly');
  tx.objectStore('files').openCursor().onsuccess = (event) => {
    const cursor = event.target.result;
    if (!cursor) return;
    out[cursor.key] = new TextDecoder().decode(cursor.value);
    cursor.continue();
  };
  tx.oncomplete = () => { db.close(); done(out); };
};"""


# A full storage, as the browser has one (checked by hand with a quota-limited profile, whose
# limit takes the browser about half a minute to apply): while local storage says so, every write
# to the page's store aborts its transaction with a QuotaExceededError.
FULL_STORAGE = """
(() => {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function(...args) {
    if (localStorage.getItem('test/storage-full') !== '1') return put.apply(this, args);
    const tx = this.transaction;
    Object.defineProperty(tx, 'error', {
      get: () => new DOMException('The quota has been exceeded.', 'QuotaExceededError')});
    tx.abort();
    return {};
  };
})();"""


def descendants(pid):
    """Every process below `pid`, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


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
        cls.server_dir = tempfile.TemporaryDirectory()
        cls.server = serve.start_server(SITE, cls.server_dir.name)
        cls.base = f"http://127.0.0.1:{cls.server.port}{serve.MOUNT}index.html"
        cls.driver = chromium()
        # A phone: touch events, no mouse.
        cls.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                   {"enabled": True, "maxTouchPoints": 1})
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.server_dir.cleanup()

    def setUp(self):
        self.forget_progress()

    def forget_progress(self, driver=None):
        # From a file of the site that runs no game, which could save again while it ends.
        driver = driver or self.driver
        driver.get(self.base.replace("index.html", "manifest.webmanifest"))
        driver.execute_script("localStorage.clear()")
        driver.execute_async_script(
            "const done = arguments[0]; const request = indexedDB.deleteDatabase('runway');"
            "request.onsuccess = request.onerror = request.onblocked = () => done();")

    # --- helpers ---------------------------------------------------------------------------

    def open(self, query):
        self.driver.get(self.base + query)
        self.wait_for("window.runway && window.runway.firstFrameMs !== null", 30, "first frame")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, condition, seconds, what, after_the_run=False):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.js("return " + condition)
            if value:
                return value
            ended = self.js("return window.runway && window.runway.ended")
            if ended and "ended" not in condition and not after_the_run:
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

    def saved_files(self, driver=None):
        """The files the page's store holds, as text, read from whatever page of the site is
        open."""
        return (driver or self.driver).execute_async_script(STORED_FILES)

    def saved_settings(self, driver=None):
        text = self.saved_files(driver).get("settings.json")
        return json.loads(text) if text else {}

    def wait_saved(self, driver=None, seconds=30):
        """Until every snapshot the game handed over is settled in the store."""
        driver = driver or self.driver
        deadline = time.time() + seconds
        while time.time() < deadline:
            if driver.execute_script("const s = Module.runwayStore; "
                                     "return !s.writing && s.settled >= s.wanted"):
                return
            time.sleep(0.05)
        self.fail("the store never settled")

    def saves_line(self, driver=None):
        """The line the page shows about the progress, or "" when none is shown."""
        return (driver or self.driver).execute_script(
            "const line = document.getElementById('saves');"
            "return line.style.display === 'block' ? line.textContent : ''")

    def browser(self, profile):
        """Another Chromium of our own on a profile folder that outlives it."""
        return chromium(extra=("--user-data-dir=" + profile,))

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
        # A first visit: nothing in the browser's cache, no worker and no worker's cache. What it
        # costs on the wire is what the server sent, the worker's own fetches for offline play
        # included, counted from the server's log.
        origin = self.base.rsplit("/", 1)[0]
        self.driver.get(self.base.replace("index.html", "manifest.webmanifest"))
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.clearBrowserCache", {})
        self.driver.execute_cdp_cmd("Storage.clearDataForOrigin",
                                    {"origin": origin, "storageTypes": "all"})
        seen = len(self.server.access_log())
        self.open("?seed=1&stats=1")
        fetched = self.js("return runway.fetchedBytes")
        self.wait_for("navigator.serviceWorker.controller !== null", 60,
                      "the worker to have the build for offline play")
        sent = self.server.access_log()[seen:]
        on_the_wire = sum(int(line.rsplit(" ", 1)[1]) for line in sent)
        self.assertLessEqual(on_the_wire, 1024 * 1024, f"{on_the_wire} bytes on a first visit")
        # The program's files go out as their gzip copies: their sizes are the least it can be.
        bodies = sum(os.path.getsize(os.path.join(SITE, name)) for name in os.listdir(SITE)
                     if re.fullmatch(r"runway\.[0-9a-f]+\.(js|wasm|data)\.gz", name) and
                     self.js(f"return {json.dumps(name[:-3])}.includes(BUILD.version)"))
        self.assertGreaterEqual(fetched, bodies, "every file the page needs is counted")
        self.assertLessEqual(fetched, on_the_wire)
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
        self.wait_saved()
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

    # --- saving --------------------------------------------------------------------------

    def last_settings(self, driver=None):
        """The last value the run's trace gave each saved key."""
        events = trace_events((driver or self.driver).execute_script("return runwayTrace()"))
        return {e["key"]: e["value"] for e in events if e["ev"] == "setting"}

    def test_a_browser_killed_right_after_a_credit_keeps_it(self):
        profile = tempfile.mkdtemp(prefix="runway_profile_")
        try:
            driver = self.browser(profile)
            try:
                driver.get(self.base + "?seed=5&autoplay=&matches=1&fast=30")
                # The moment the game is told the credit is saved, every browser process dies.
                deadline = time.time() + 180
                while not driver.execute_script(
                        "const s = window.Module && Module.runwayStore;"
                        "return s && !s.writing && s.settled >= s.wanted && s.persisted &&"
                        " s.persisted['settings.json'] && new TextDecoder().decode("
                        "s.persisted['settings.json']).includes('PlayerScore')"):
                    self.assertLess(time.time(), deadline, "the credit was never saved")
                told = json.loads(driver.execute_script(
                    "return new TextDecoder().decode(Module.runwayStore.persisted['settings.json'])"))
            finally:
                driver.command_executor.close()
                chromedriver = driver.service.process
                for pid in descendants(chromedriver.pid):
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                chromedriver.kill()
                chromedriver.wait()
            self.assertGreater(told["PlayerScore"], 0)
            driver = self.browser(profile)
            try:
                driver.get(self.base.replace("index.html", "manifest.webmanifest"))
                self.assertEqual(self.saved_settings(driver), told)
            finally:
                driver.quit()
        finally:
            shutil.rmtree(profile, ignore_errors=True)

    def test_a_second_tab_plays_without_saving_until_the_first_closes(self):
        self.open("?seed=1")  # the first tab idles on the start screen
        self.wait_for("Module.runwayStore.generation >= 1", 30, "the first tab's first save")
        first = self.driver.current_window_handle
        self.assertTrue(self.js("return Module.runwayStore.holder"))
        self.assertEqual(self.saves_line(), "")
        stored = self.saved_files()

        self.driver.switch_to.new_window("tab")
        self.open("?seed=5&autoplay=&matches=1&fast=30&trace=1")
        line = self.saves_line()
        self.assertIn("open in another tab", line)
        self.assertIn("this tab plays without saving", line)
        self.screenshot("web_second_tab.png")
        self.wait_for("runway.ended", 180, "the second tab's match")
        played = self.last_settings()
        self.assertEqual(played["Level"], 2)
        self.assertEqual(self.saved_files(), stored, "the second tab saved")

        # The first one, sent to the background, writes nothing over the store either.
        self.driver.switch_to.window(first)
        self.js("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
                "document.dispatchEvent(new Event('visibilitychange'));")
        time.sleep(0.5)
        self.assertEqual(self.saved_files(), stored)
        # Closed, it hands saving over: the second tab keeps the match it played meanwhile.
        self.driver.close()
        self.driver.switch_to.window(self.driver.window_handles[0])
        # Its match is over: the lock may take a moment to pass once the first tab has gone.
        self.wait_for("Module.runwayStore.holder", 10, "the second tab to take over",
                      after_the_run=True)
        self.wait_saved()
        self.assertIn("this tab saves your progress now", self.saves_line())
        saved = self.saved_settings()
        self.assertEqual({k: saved.get(k) for k in played}, played)

    def test_a_tab_that_takes_over_goes_on_from_what_the_other_saved_meanwhile(self):
        self.open("?seed=1")
        self.wait_for("Module.runwayStore.generation >= 1", 30, "the first tab's first save")
        first = self.driver.current_window_handle
        # The second tab reads the store and starts a match without saving; sent to the
        # background at once, it holds there.
        self.driver.switch_to.new_window("tab")
        self.open("?seed=5&autoplay=&matches=1&fast=30&trace=1")
        self.assertFalse(self.js("return Module.runwayStore.holder"))
        # Meanwhile the first tab saves something newer: its sound switch, touched.
        self.driver.switch_to.window(first)
        self.wait_and_touch("StartUI/SoundButton")
        self.wait_for("Module.runwayStore.generation >= 2", 10, "the first tab's save")
        self.assertEqual(self.saved_settings()["SoundOff"], 1)
        self.driver.close()
        self.driver.switch_to.window(self.driver.window_handles[0])
        self.wait_for("Module.runwayStore.holder", 10, "the second tab to take over")
        self.assertLess(self.game_time(), 40, "the second tab's match was over before it took over")
        self.wait_for("runway.ended", 180, "the second tab's match")
        self.wait_saved()
        # Its match is saved on top of what the first tab saved, never over it.
        saved = self.saved_settings()
        self.assertEqual(saved.get("SoundOff"), 1, "the second tab wrote its older values")
        self.assertEqual(saved["Level"], 2)
        self.assertEqual(saved["PlayerScore"], self.last_settings()["PlayerScore"])

    def test_a_full_storage_is_told_and_the_progress_saved_once_there_is_room(self):
        self.open("?seed=5")
        self.wait_for("Module.runwayStore.generation >= 1", 30, "the first save")
        before = self.saved_files()
        self.js("localStorage.setItem('test/storage-full', '1')")
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": FULL_STORAGE})["identifier"]
        try:
            self.open("?seed=5&autoplay=&matches=1&fast=30&trace=1")
            self.wait_for("runway.ended", 180, "the match")
            self.assertEqual(self.js("return Module.runwayStore.state"), "full")
            self.assertIn("storage is full", self.saves_line())
            self.screenshot("web_storage_full.png")
            self.assertEqual(self.saved_files(), before, "the stored files were touched")
            # Room again: the values this tab kept are saved at its next try.
            self.js("localStorage.removeItem('test/storage-full')")
            self.wait_for("Module.runwayStore.state === 'saved-again'", 30, "the next try",
                          after_the_run=True)
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": script})
        self.assertIn("saved again", self.saves_line())
        played = self.last_settings()
        saved = self.saved_settings()
        self.assertEqual({k: saved.get(k) for k in played}, played)

    def test_stored_names_no_file_can_have_are_passed_over_and_old_progress_carries_over(self):
        self.driver.get_log("browser")
        old = {"IsOnceOpenGame": 0, "Level": 7, "PlayerScore": 700, "PlayerRank": 3000}
        bad = ["runway/", "runway/.", "runway/..", "runway/a/b"]
        self.js("for (const key of arguments[0]) localStorage.setItem(key, 'x');"
                "localStorage.setItem('runway/settings.json', arguments[1]);",
                bad, json.dumps(old))

        def start_screen_level():
            self.open("?seed=2")
            return self.wait_for("Module.ccall('runway_rect', 'string', ['string'], "
                                 "['StartUI/LevelText']).split(' ').slice(4).join(' ')", 30,
                                 "the start screen")

        # An earlier version's progress, in local storage, carries over to the store.
        self.assertEqual(start_screen_level(), "Level 7")
        warnings = [e["message"] for e in self.driver.get_log("browser")]
        for key in bad:
            self.assertTrue(any(f'\\"{key}\\"' in w and "left out" in w for w in warnings),
                            f"no warning names {key}: {warnings}")
        self.assertEqual(json.loads(self.saved_files()["settings.json"]), old)
        self.assertLessEqual(set(self.saved_files()), {"settings.json", "remote_config.json"})
        # Items in the store itself that no file can be are passed over too, on every start.
        self.driver.execute_async_script(
            "const done = arguments[0]; const request = indexedDB.open('runway');"
            "request.onsuccess = () => { const tx = request.result.transaction('files', "
            "'readwrite'); tx.objectStore('files').put(new Uint8Array(1), '..');"
            "tx.objectStore('files').put(42, 'odd'); tx.oncomplete = () => {"
            " request.result.close(); done(); }; };")
        self.assertEqual(start_screen_level(), "Level 7")
        warnings = [e["message"] for e in self.driver.get_log("browser")]
        for name in ('\\"..\\"', '\\"odd\\"'):
            self.assertTrue(any(name in w and "ignored" in w for w in warnings), f"{name}: {warnings}")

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
