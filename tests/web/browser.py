"""What the browser tests share: headless Chromium as a phone-sized window, and web/serve.py, which
serves the site with nginx exactly as `play.sh --web` does."""
import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

WEB_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")
sys.path.insert(0, WEB_DIR)
import serve  # noqa: E402


def chromium(window_size="450,800", extra=()):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--disable-dev-shm-usage", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", f"--window-size={window_size}", *extra):
        options.add_argument(arg)
    # Chromium does not start as root with its sandbox.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(30)
    return driver


def wait_until(driver, condition, seconds):
    """The first true value of the script expression `condition` within `seconds`, or None."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = driver.execute_script("return " + condition)
        if value:
            return value
        time.sleep(0.05)
    return None
