#!/usr/bin/env python3
"""Figures of the browser build in headless Chromium: the first frame after navigation (median of
several loads, the cache warm as on a second visit) and the game's own time per frame in the page
(an autoplayed match on the real clock), apart from drawing.

Usage: web_page.py SITE_DIR [LOADS]
"""
import statistics
import sys
import threading
import time
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service


class Quiet(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    site, loads = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 7
    server = ThreadingHTTPServer(("127.0.0.1", 0), partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=450,800"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        firsts = []
        for _ in range(loads):
            driver.get(base + "?seed=1")
            while not driver.execute_script("return window.runway && runway.firstFrameMs"):
                time.sleep(0.02)
            firsts.append(driver.execute_script("return runway.firstFrameMs"))
        print(f"first frame after navigation: median {statistics.median(firsts):.0f} ms "
              f"({min(firsts):.0f}-{max(firsts):.0f}, {loads} loads)")
        driver.get(base + "?seed=1&autoplay=&matches=1")
        while not driver.execute_script("return window.runway && runway.ended"):
            time.sleep(0.2)
            stats = driver.execute_script(
                "return Module.ccall('runway_frame_stats', 'string', [], [])")
        frames, game_ms, draw_ms = (float(v) for v in stats.split())
        print(f"a match on the real clock: {frames:.0f} frames, game {game_ms / frames:.3f} ms, "
              f"drawing {draw_ms / frames:.3f} ms a frame")
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    main()
