#!/usr/bin/env python3
"""The browser version's folder and how it is served, without a browser: the site's assembly
(versioned files, the page and worker told their build, what a rebuild keeps), the maskable icon,
and nginx as `play.sh --web` configures it (headers, types, compression, binding, backlog,
time-outs, HTTPS with a local certificate authority).

Usage: site_test.py
"""
import gzip
import http.client
import json
import math
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))
from png_io import decode_png  # noqa: E402
import assemble_site  # noqa: E402
import serve  # noqa: E402

WEB_DIR = os.path.join(HERE, "..", "..", "web")


def make_program(folder, tag=b""):
    """Stand-ins for the linked program's three files."""
    os.makedirs(folder, exist_ok=True)
    for name in assemble_site.PROGRAM_FILES:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(name.encode() + tag + bytes(range(256)) * 64)


def listening(port):
    """(address, backlog) of each socket listening on `port`, as the kernel reports them."""
    out = subprocess.run(["ss", "-Hltn", f"sport = :{port}"], capture_output=True, text=True,
                         check=True).stdout
    found = []
    for line in out.splitlines():
        _, _, backlog, local, _ = line.split()[:5]
        found.append((local.rsplit(":", 1)[0], int(backlog)))
    return found


class Assembly(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="runway-site-")
        self.program = os.path.join(self.folder, "program")
        self.page = os.path.join(self.folder, "page")
        self.site = os.path.join(self.folder, "site")
        make_program(self.program)
        shutil.copytree(WEB_DIR, self.page)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def versions_in_site(self):
        return {m.group(1) for m in map(assemble_site.VERSIONED.match, os.listdir(self.site)) if m}

    def test_the_page_and_worker_name_only_their_build_s_files(self):
        version = assemble_site.assemble(self.program, self.page, self.site)
        build = assemble_site.site_build(self.site)
        self.assertEqual(build["version"], version)
        for name, versioned in build["files"].items():
            with open(os.path.join(self.program, name), "rb") as f:
                original = f.read()
            with open(os.path.join(self.site, versioned), "rb") as f:
                self.assertEqual(f.read(), original)
            with gzip.open(os.path.join(self.site, versioned + ".gz")) as f:
                self.assertEqual(f.read(), original)
        with open(os.path.join(self.site, "sw.js"), encoding="utf-8") as f:
            worker = json.loads(assemble_site.PAGE_BUILD.search(f.read()).group(1))
        self.assertEqual(worker["version"], version)
        self.assertEqual(sorted(worker["files"]),
                         sorted(["index.html", "manifest.webmanifest", "icon-192.png",
                                 "icon-512.png", "icon-maskable-512.png",
                                 *build["files"].values()]))
        for name in worker["files"]:
            self.assertTrue(os.path.isfile(os.path.join(self.site, name)), name)

    def test_a_rebuild_keeps_the_previous_build_and_removes_older_ones(self):
        first = assemble_site.assemble(self.program, self.page, self.site)
        self.assertEqual(assemble_site.assemble(self.program, self.page, self.site), first,
                         "the same inputs are the same build")
        make_program(self.program, b"second")
        second = assemble_site.assemble(self.program, self.page, self.site)
        self.assertEqual(self.versions_in_site(), {first, second})
        # A page change alone is a new build too.
        with open(os.path.join(self.page, "manifest.webmanifest"), "a", encoding="utf-8") as f:
            f.write("\n")
        third = assemble_site.assemble(self.program, self.page, self.site)
        self.assertEqual(self.versions_in_site(), {second, third})

    def test_a_rebuild_within_the_second_changes_the_page_s_date(self):
        # Servers answer "not modified" by date and size, and both stay the same across builds
        # unless the date moves.
        assemble_site.assemble(self.program, self.page, self.site)
        before = {n: os.stat(os.path.join(self.site, n)) for n in ("index.html", "sw.js")}
        make_program(self.program, b"second")
        assemble_site.assemble(self.program, self.page, self.site)
        for name, old in before.items():
            new = os.stat(os.path.join(self.site, name))
            self.assertEqual(new.st_size, old.st_size)
            self.assertGreaterEqual(int(new.st_mtime), int(old.st_mtime) + 1, name)

    def test_a_page_without_its_build_marker_is_refused_with_its_name(self):
        with open(os.path.join(self.page, "sw.js"), "w", encoding="utf-8") as f:
            f.write("const BUILD = {};\n")
        with self.assertRaisesRegex(assemble_site.AssemblyError, r"sw\.js: needs exactly one"):
            assemble_site.assemble(self.program, self.page, self.site)


class Icons(unittest.TestCase):
    def test_the_maskable_icon_s_artwork_is_inside_the_safe_zone(self):
        with open(os.path.join(WEB_DIR, "manifest.webmanifest"), encoding="utf-8") as f:
            icons = json.load(f)["icons"]
        maskable = [i for i in icons if "maskable" in i.get("purpose", "").split()]
        self.assertEqual(len(maskable), 1)
        for icon in icons:
            with open(os.path.join(WEB_DIR, icon["src"]), "rb") as f:
                width, height, channels, rows = decode_png(f.read())
            self.assertEqual(f"{width}x{height}", icon["sizes"], icon["src"])
        with open(os.path.join(WEB_DIR, maskable[0]["src"]), "rb") as f:
            width, height, channels, rows = decode_png(f.read())
        background = tuple(rows[0][:3])
        outside = sum(1 for y in range(height) for x in range(width)
                      if tuple(rows[y][x * channels:x * channels + 3]) != background and
                      math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > 0.4 * width)
        self.assertEqual(outside, 0, "pixels of artwork a circular mask cuts")
        corners = {tuple(rows[y][x * channels:x * channels + 4]) for x in (0, width - 1)
                   for y in (0, height - 1)}
        self.assertEqual(corners, {background + (255,)}, "an opaque background to the edges")


class Served(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="runway-served-")
        make_program(os.path.join(cls.folder, "program"))
        cls.site = os.path.join(cls.folder, "site")
        cls.version = assemble_site.assemble(os.path.join(cls.folder, "program"), WEB_DIR,
                                             cls.site)
        cls.server = serve.start_server(cls.site, os.path.join(cls.folder, "server"))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.folder)

    def get(self, path, method="GET", **headers):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        try:
            connection.request(method, path, headers=headers)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def test_types_caching_and_compression_of_each_kind_of_file(self):
        versioned = f"{serve.MOUNT}runway.{self.version}."
        no_cache, immutable = "no-cache", "public, max-age=31536000, immutable"
        for path, kind, caching in (
                (serve.MOUNT, "text/html; charset=utf-8", no_cache),
                (serve.MOUNT + "index.html", "text/html; charset=utf-8", no_cache),
                (serve.MOUNT + "sw.js", "text/javascript; charset=utf-8", no_cache),
                (serve.MOUNT + "manifest.webmanifest", "application/manifest+json; charset=utf-8",
                 no_cache),
                (serve.MOUNT + "icon-maskable-512.png", "image/png", no_cache),
                (versioned + "js", "text/javascript; charset=utf-8", immutable),
                (versioned + "wasm", "application/wasm", immutable),
                (versioned + "data", "application/octet-stream", immutable)):
            with self.subTest(path=path):
                status, headers, body = self.get(path, **{"Accept-Encoding": "gzip"})
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], kind)
                self.assertEqual(headers["Cache-Control"], caching)
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
                if not path.endswith(".png"):
                    self.assertIn("Accept-Encoding", headers.get("Vary", ""))
                    self.assertEqual(headers.get("Content-Encoding"), "gzip")
                    body = gzip.decompress(body)
                local = path[len(serve.MOUNT):] or "index.html"
                with open(os.path.join(self.site, local), "rb") as f:
                    self.assertEqual(body, f.read())
                # A client that takes no gzip gets the file as it is.
                status, headers, plain = self.get(path)
                self.assertEqual((status, headers.get("Content-Encoding")), (200, None))
                self.assertEqual(plain, body)

    def test_the_page_is_revalidated_and_nothing_else_is_served(self):
        _, headers, _ = self.get(serve.MOUNT + "sw.js")
        status, _, _ = self.get(serve.MOUNT + "sw.js", **{"If-None-Match": headers["ETag"]})
        self.assertEqual(status, 304)
        for path, method, expected in (("/", "GET", 302), ("/other/", "GET", 404),
                                       (serve.MOUNT + "../nginx.conf", "GET", 404),
                                       (serve.MOUNT + "missing.js", "GET", 404),
                                       (serve.MOUNT + "index.html", "POST", 403)):
            with self.subTest(path=path, method=method):
                status, headers, _ = self.get(path, method)
                self.assertEqual(status, expected)
                if status == 302:
                    self.assertEqual(headers["Location"], serve.MOUNT)
                self.assertNotIn("nginx/", headers.get("Server", ""), "no version given away")

    def test_it_listens_on_this_machine_only_with_a_real_backlog(self):
        self.assertEqual(listening(self.server.port), [("127.0.0.1", 1024)])

    def test_many_clients_at_once_and_stalled_ones_are_dropped(self):
        # Clients that send half a request and then nothing hold no server thread; the server
        # drops them after its header time-out.
        stalled = []
        for _ in range(200):
            s = socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
            s.sendall(b"GET " + serve.MOUNT.encode() + b" HTTP/1.1\r\nHost: x\r\n")
            stalled.append(s)
        results = []

        def fetch():
            results.append(self.get(serve.MOUNT + f"runway.{self.version}.data")[0])

        threads = [threading.Thread(target=fetch) for _ in range(200)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [200] * 200)
        started = time.time()
        for s in stalled:
            with s:
                try:
                    self.assertEqual(s.recv(100), b"", "the stalled client was dropped")
                except ConnectionResetError:
                    pass  # dropped with a reset
        self.assertLess(time.time() - started, 20)


class Options(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="runway-options-")
        make_program(os.path.join(self.folder, "program"))
        self.site = os.path.join(self.folder, "site")
        assemble_site.assemble(os.path.join(self.folder, "program"), WEB_DIR, self.site)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_lan_listens_on_every_interface(self):
        server = serve.start_server(self.site, os.path.join(self.folder, "server"), lan=True)
        try:
            self.assertEqual(listening(server.port), [("0.0.0.0", 1024)])
        finally:
            server.stop()

    def test_https_with_a_kept_authority_that_signs_for_local_addresses_only(self):
        tls = os.path.join(self.folder, "tls")
        lan = [serve.ipaddress.ip_address("192.168.7.20"), serve.ipaddress.ip_address("8.8.8.8")]
        cert, key, authority = serve.ensure_certificates(tls, lan)
        self.assertEqual(os.stat(tls).st_mode & 0o777, 0o700)
        for secret in ("ca.key", "server.key"):
            self.assertEqual(os.stat(os.path.join(tls, secret)).st_mode & 0o077, 0, secret)
        text = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-ext",
                               "subjectAltName"], capture_output=True, text=True).stdout
        self.assertIn("IP Address:192.168.7.20", text)
        self.assertNotIn("8.8.8.8", text, "a public address is outside what the authority signs")

        # The next start keeps both; a new address gets a new certificate from the same
        # authority, so a phone that trusts it goes on trusting.
        with open(authority, "rb") as f:
            kept = f.read()
        with open(cert, "rb") as f:
            first = f.read()
        serve.ensure_certificates(tls, lan)
        with open(cert, "rb") as f:
            self.assertEqual(f.read(), first)
        serve.ensure_certificates(tls, lan + [serve.ipaddress.ip_address("10.1.2.3")])
        with open(cert, "rb") as f:
            self.assertNotEqual(f.read(), first)
        with open(authority, "rb") as f:
            self.assertEqual(f.read(), kept)

        # A certificate the same key signs for a name elsewhere is not valid.
        rogue = os.path.join(self.folder, "rogue")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "EC", "-pkeyopt",
                        "ec_paramgen_curve:P-256", "-noenc", "-keyout", rogue + ".key", "-out",
                        rogue + ".crt", "-subj", "/CN=example.com", "-addext",
                        "subjectAltName=DNS:example.com", "-CA", authority, "-CAkey",
                        os.path.join(tls, "ca.key"), "-days", "1"], check=True,
                       capture_output=True)
        checked = subprocess.run(["openssl", "verify", "-CAfile", authority, rogue + ".crt"],
                                 capture_output=True, text=True)
        self.assertNotEqual(checked.returncode, 0)
        self.assertIn("subtree violation", checked.stdout + checked.stderr)

        # Served: the certificate checks out against the authority for 127.0.0.1.
        server = serve.start_server(self.site, os.path.join(self.folder, "server"), tls=(cert, key))
        try:
            context = ssl.create_default_context(cafile=authority)
            connection = http.client.HTTPSConnection("127.0.0.1", server.port, context=context,
                                                     timeout=10)
            connection.request("GET", serve.MOUNT)
            response = connection.getresponse()
            self.assertEqual(response.status, 200)
            self.assertEqual(response.getheader("Cache-Control"), "no-cache")
            connection.close()
        finally:
            server.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
