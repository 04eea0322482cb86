#!/usr/bin/env python3
"""The browser version as an installed game, in headless Chromium, served by nginx as
`play.sh --web` serves it: a launch after the first is answered by the service worker without
waiting on the network, with the server stopped it plays offline, a new build is fetched in the
background and taken whole at the next launch, and the worker keeps to the game's folder and
caches.

Usage: install_test.py SITE_DIR
"""
import base64
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import WEB_DIR, chromium, serve, wait_until  # noqa: E402

sys.path.insert(0, WEB_DIR)
import assemble_site  # noqa: E402

SITE = sys.argv[1] if len(sys.argv) >= 2 else None
GAME_FILES = ("runway.js", "runway.wasm", "runway.data")


def build_of(site):
    build = assemble_site.site_build(site)
    assert build, f"{site} is not an assembled site"
    return build


class Installed(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="runway-install-")
        self.server = None
        self.driver = chromium()

    def tearDown(self):
        self.driver.quit()
        if self.server:
            self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    # --- helpers ---------------------------------------------------------------------------

    def serve(self, site, port=None):
        self.server = serve.start_server(site, os.path.join(self.folder, "server"), port)
        self.url = f"http://127.0.0.1:{self.server.port}{serve.MOUNT}"

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, condition, seconds, what):
        value = wait_until(self.driver, condition, seconds)
        if not value:
            self.fail(f"timed out waiting for {what}")
        return value

    def launch(self, query="?seed=1"):
        """Opens the game as a player does from the home screen; returns the build's version
        the page runs and the game's files it loaded and whether the worker answered the page."""
        self.driver.get(self.url + "index.html" + query)
        self.wait_for("window.runway && window.runway.firstFrameMs !== null", 60, "first frame")
        navigation = self.js("return performance.getEntriesByType('navigation')[0].workerStart")
        files = self.js("return performance.getEntriesByType('resource')"
                        ".filter((e) => /\\/runway\\.[^/]*$/.test(e.name))"
                        ".map((e) => e.name.split('/').pop())")
        return self.js("return BUILD.version"), navigation > 0, set(files)

    def worker_state(self):
        return self.driver.execute_async_script("""
          const done = arguments[arguments.length - 1];
          (async () => {
            const registrations = await navigator.serviceWorker.getRegistrations();
            done({scopes: registrations.map((r) => r.scope),
                  active: registrations.map((r) => r.active && r.active.state),
                  controlled: navigator.serviceWorker.controller !== null,
                  caches: await caches.keys()});
          })();""")

    def wait_for_worker(self, version, seconds=60):
        """Until the worker of `version` is active with its build cached, and no other build of
        the game is left in the caches."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            state = self.worker_state()
            ours = [c for c in state["caches"] if c.startswith("runway:")]
            if state["controlled"] and ours == [f"runway:{self.url}:{version}"] and \
                    state["active"] == ["activated"]:
                return state
            time.sleep(0.1)
        asked = [line.split('"')[1] for line in self.server.access_log()]
        self.fail(f"the worker of build {version} never took over: {state}; asked: {asked}")

    def assert_one_build(self, loaded, version):
        self.assertEqual(sorted(loaded),
                         sorted(assemble_site.versioned_name(n, version) for n in GAME_FILES),
                         "the page loaded its build's files and no other")

    # --- tests -----------------------------------------------------------------------------

    def test_launches_after_the_first_wait_on_no_network_and_play_with_the_server_stopped(self):
        self.serve(SITE)
        version = build_of(SITE)["version"]
        first, _, loaded = self.launch()
        self.assertEqual(first, version)
        self.assert_one_build(loaded, version)
        self.wait_for_worker(version)

        # Online, the second launch asks the server for nothing but the worker's own update check.
        seen = len(self.server.access_log())
        again, navigation, loaded = self.launch()
        time.sleep(1)  # the browser's update check, if it makes one, comes after the page
        asked = [line.split('"')[1] for line in self.server.access_log()[seen:]]
        self.assertEqual((again, navigation), (version, True))
        self.assert_one_build(loaded, version)
        self.assertTrue(all(a == f"GET {serve.MOUNT}sw.js HTTP/1.1" for a in asked), asked)

        # Offline, and with the browser's HTTP cache emptied: a whole autoplayed match from the
        # worker's cache.
        self.server.stop()
        self.server = None
        self.driver.execute_cdp_cmd("Network.clearBrowserCache", {})
        offline, navigation, loaded = self.launch("?seed=3&autoplay=&matches=1&fast=30")
        self.assertEqual((offline, navigation), (version, True))
        self.assert_one_build(loaded, version)
        ended = self.wait_for("runway.ended", 180, "the offline match")
        self.assertEqual((ended["reason"], ended["code"]), ("matches", 0), ended)

    def test_a_new_build_is_taken_whole_at_the_next_launch(self):
        # Two builds of the same program: the second has a changed page, so a new version.
        program, page, site = (os.path.join(self.folder, n) for n in ("program", "page", "site"))
        os.makedirs(program)
        for name, versioned in build_of(SITE)["files"].items():
            shutil.copy(os.path.join(SITE, versioned), os.path.join(program, name))
        shutil.copytree(WEB_DIR, page)
        old = assemble_site.assemble(program, page, site)
        self.serve(site)
        self.assertEqual(self.launch()[0], old)
        self.wait_for_worker(old)
        # Another app of the same origin keeps its cache through the game's update.
        self.driver.execute_async_script("""
          const done = arguments[arguments.length - 1];
          caches.open('another-app').then((c) => c.put('/another/', new Response('x')))
            .then(done);""")

        with open(os.path.join(page, "index.html"), "a", encoding="utf-8") as f:
            f.write("<!-- the next build -->\n")
        new = assemble_site.assemble(program, page, site)
        self.assertNotEqual(new, old)

        # The launch right after the rebuild runs the build it has, whole, at once; the new one
        # comes in behind it.
        running, _, loaded = self.launch()
        self.assertEqual(running, old)
        self.assert_one_build(loaded, old)
        state = self.wait_for_worker(new)
        self.assertIn("another-app", state["caches"])
        self.assertEqual(self.js("return runway.ended"), None, "the running game went on")

        # The next launch: the new build, all of it.
        running, _, loaded = self.launch()
        self.assertEqual(running, new)
        self.assert_one_build(loaded, new)

    def test_the_worker_keeps_to_the_game_folder(self):
        self.serve(SITE)
        version = build_of(SITE)["version"]
        self.launch()
        state = self.wait_for_worker(version)
        self.assertEqual(state["scopes"], [self.url])

        # The game's server goes; another app is served on the same host and port, with a page
        # at the root and one inside the game's folder that is not one of the game's files.
        port = self.server.port
        self.server.stop()
        self.server = None
        other = os.path.join(self.folder, "other")
        os.makedirs(os.path.join(other, serve.MOUNT.strip("/")))
        for path in ("index.html", serve.MOUNT.strip("/") + "/notes.html"):
            with open(os.path.join(other, path), "w", encoding="utf-8") as f:
                f.write("<!doctype html><title>another app</title><p>another app</p>")

        class Quiet(SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        app = ThreadingHTTPServer(("127.0.0.1", port), partial(Quiet, directory=other))
        threading.Thread(target=app.serve_forever, daemon=True).start()
        try:
            # The root is outside the worker's scope.
            self.driver.get(f"http://127.0.0.1:{port}/")
            self.assertEqual(self.driver.title, "another app")
            self.assertFalse(self.worker_state()["controlled"])
            # Inside it, a file that is not the game's is left to the network.
            self.driver.get(f"{self.url}notes.html")
            self.assertEqual(self.driver.title, "another app")
        finally:
            app.shutdown()
            app.server_close()


class AtANetworkAddress(unittest.TestCase):
    """A phone reaches the machine by a network name, not as localhost: there only HTTPS is a
    secure origin. The name is pointed at 127.0.0.1 inside the browser, and the browser is told to
    accept the server's key, as a phone that trusts the local authority does."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="runway-network-")
        self.servers, self.driver = [], None

    def tearDown(self):
        if self.driver:
            self.driver.quit()
        for server in self.servers:
            server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_the_game_installs_over_https_and_not_over_plain_http(self):
        names = [n for n in serve.certificate_domains() if n.endswith(".local")]
        if not names:
            self.skipTest("this machine's name makes no .local name for the certificate")
        cert, key, _ = serve.ensure_certificates(os.path.join(self.folder, "tls"), [])
        public_key = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"],
                                    capture_output=True, check=True).stdout
        der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public_key,
                             capture_output=True, check=True).stdout
        spki = base64.b64encode(hashlib.sha256(der).digest()).decode()
        secure = serve.start_server(SITE, os.path.join(self.folder, "https"), tls=(cert, key))
        self.servers.append(secure)
        plain = serve.start_server(SITE, os.path.join(self.folder, "http"))
        self.servers.append(plain)
        self.driver = chromium(extra=(f"--host-resolver-rules=MAP {names[0]} 127.0.0.1",
                                      f"--ignore-certificate-errors-spki-list={spki}"))
        version = build_of(SITE)["version"]

        for scheme, server, installs in (("https", secure, True), ("http", plain, False)):
            with self.subTest(scheme=scheme):
                self.driver.get(f"{scheme}://{names[0]}:{server.port}{serve.MOUNT}?seed=1")
                self.assertTrue(wait_until(self.driver, "window.runway && "
                                           "runway.firstFrameMs !== null", 60), "first frame")
                self.assertEqual(self.driver.execute_script("return window.isSecureContext"),
                                 installs)
                if installs:
                    self.assertTrue(wait_until(self.driver, "navigator.serviceWorker.controller",
                                               60), "the worker never took over")
                errors = [e["errorId"] for e in self.driver.execute_cdp_cmd(
                    "Page.getInstallabilityErrors", {})["installabilityErrors"]]
                if installs:
                    self.assertEqual(errors, [])
                else:
                    self.assertIn("not-from-secure-origin", errors)
                self.assertEqual(self.driver.execute_script("return BUILD.version"), version)


if __name__ == "__main__":
    if SITE is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)
