#!/usr/bin/env python3
"""Loading figures of the browser build in headless Chromium (SwiftShader's WebGL 2), served from
this machine with gzip for what compresses (tests/web/gzip_server.py), as a web server would:

- cold: a fresh browser profile for every load (no HTTP cache, no compiled WebAssembly kept) and
  no service worker: the first frame after navigation and the bytes the page's own requests
  transferred by then (the Resource Timing API, as the page counts them); then one cold load with
  the service worker: the bytes on the wire, its own fetches for its cache included;
- warm: the same browser loading the page again: the first frame after navigation;
- match (with --match MATCHES): the page's main-thread task time for seeded autoplayed matches
  (seed 7, 1,000 fixed frames per animation frame, so that drawing is a small part), MATCHES
  matches less one, per match.

Medians of LOADS loads (default 5). Usage: web_load.py SITE_DIR [LOADS] [--match MATCHES]
"""
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time
from functools import partial
from http.server import ThreadingHTTPServer

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from gzip_server import GzipHandler  # noqa: E402


def browser(profile, network_log=False):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--window-size=450,800", f"--user-data-dir={profile}"):
        options.add_argument(arg)
    if network_log:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(60)
    return driver


def wait_for(driver, condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = driver.execute_script("return " + condition)
        if value:
            return value
        time.sleep(0.01)
    raise TimeoutError(condition)


def wire_bytes(driver):
    """Bytes received for every response so far (headers and encoded bodies), from the browser's
    network log."""
    total = 0
    for entry in driver.get_log("performance"):
        if '"Network.loadingFinished"' in entry["message"]:
            total += json.loads(entry["message"])["message"]["params"]["encodedDataLength"]
    return total


def cold_loads(base, loads, service_worker):
    firsts, page_bytes, wire = [], [], []
    for _ in range(loads):
        profile = tempfile.mkdtemp(prefix="runway_cold_")
        driver = browser(profile, network_log=True)
        try:
            # Nothing from the browser's cache, even what something else put there first.
            driver.execute_cdp_cmd("Network.enable", {})
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            if not service_worker:
                # Its own fetches for its cache would count on the wire and not in the page.
                driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/sw.js"]})
            driver.get(base + "?seed=1")
            firsts.append(wait_for(driver, "window.runway && runway.firstFrameMs", 60))
            # What the page's own requests transferred (the Resource Timing API), as the page
            # counts it.
            page_bytes.append(driver.execute_script(
                "return performance.getEntries().reduce((sum, e) => sum + (e.transferSize || 0),"
                " 0)"))
            time.sleep(1.0)  # what the service worker fetches for itself arrives too
            wire.append(wire_bytes(driver))
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
    return firsts, page_bytes, wire


def warm_loads(base, loads):
    profile = tempfile.mkdtemp(prefix="runway_warm_")
    driver = browser(profile)
    try:
        driver.get(base + "?seed=1")
        wait_for(driver, "window.runway && runway.firstFrameMs", 60)
        time.sleep(1.0)  # the service worker has installed and kept the files
        firsts = []
        for _ in range(loads):
            driver.get(base + "?seed=1")
            firsts.append(wait_for(driver, "window.runway && runway.firstFrameMs", 60))
        return firsts
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def match_task_ms(base, matches, loads):
    """Main-thread task time of an autoplayed run of `matches` matches and of one, per match."""
    profile = tempfile.mkdtemp(prefix="runway_match_")
    driver = browser(profile)
    try:
        driver.execute_cdp_cmd("Performance.enable", {})

        def run(count):
            driver.get(base + f"?seed=7&autoplay=pick=right,kick=4,result=back&matches={count}"
                       "&fast=1000")
            wait_for(driver, "window.runway && runway.firstFrameMs", 60)
            before = task_seconds()
            ended = wait_for(driver, "window.runway && runway.ended", 600)
            assert ended["code"] == 0, ended
            return 1000 * (task_seconds() - before)

        def task_seconds():
            metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
            return next(m["value"] for m in metrics if m["name"] == "TaskDuration")

        run(1)  # compiled and cached as on a second visit
        per_match = []
        for _ in range(loads):
            one, many = run(1), run(matches)
            per_match.append((many - one) / (matches - 1))
        return per_match
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    matches = 0
    if "--match" in args:
        at = args.index("--match")
        matches = int(args[at + 1])
        del args[at:at + 2]
    site = args[0]
    loads = int(args[1]) if len(args) > 1 else 5
    server = ThreadingHTTPServer(("127.0.0.1", 0), partial(GzipHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    try:
        firsts, page_bytes, wire = cold_loads(base, loads, service_worker=False)
        mib = 1024 * 1024
        print(f"cold: first frame median {statistics.median(firsts):.0f} ms "
              f"({min(firsts):.0f}-{max(firsts):.0f}); the page fetched "
              f"{statistics.median(page_bytes) / mib:.3f} MiB ({loads} loads, no service worker)")
        _, _, wire = cold_loads(base, 1, service_worker=True)
        print(f"cold with the service worker: {wire[0] / mib:.3f} MiB on the wire")
        firsts = warm_loads(base, loads)
        print(f"warm: first frame median {statistics.median(firsts):.0f} ms "
              f"({min(firsts):.0f}-{max(firsts):.0f}, {loads} loads)")
        if matches > 1:
            per_match = match_task_ms(base, matches, loads)
            print(f"seeded match: main-thread tasks {statistics.median(per_match):.1f} ms a "
                  f"match (median of {loads}, {matches} matches less 1)")
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
