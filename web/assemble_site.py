#!/usr/bin/env python3
"""Puts the browser version's folder together from the linked program (runway.js, runway.wasm,
runway.data) and the page's files in web/.

The program's files get names that carry the build's version (runway.<version>.js, ...), a hash
of everything the page is made of, so they never change once written and a browser may keep them
for good; the page and the service worker are told the version and those names. A page therefore
only ever asks for the files of its own build. Beside each versioned file goes a gzip copy for
servers that send precompressed files. The previous build's files are kept, so a page that loaded
just before a rebuild still finds its own; older ones are removed.

Usage: assemble_site.py PROGRAM_DIR PAGE_DIR SITE_DIR
"""
import gzip
import hashlib
import json
import os
import re
import sys
import time

PROGRAM_FILES = ("runway.js", "runway.wasm", "runway.data")
PAGE_FILES = ("index.html", "sw.js", "manifest.webmanifest", "icon-192.png", "icon-512.png",
              "icon-maskable-512.png")
# Where the page and the worker take this build's facts; the site is not usable without them.
MARKER = "/*BUILD*/null"
VERSIONED = re.compile(r"^runway\.([0-9a-f]{16})\.(?:js|wasm|data)(?:\.gz)?$")
PAGE_BUILD = re.compile(r"const BUILD = (\{.*?\});")


class AssemblyError(Exception):
    pass


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise AssemblyError(f"{path}: {e.strerror}") from e


def versioned_name(name, version):
    stem, ext = name.rsplit(".", 1)
    return f"{stem}.{version}.{ext}"


def write_atomically(path, data):
    """Replaces the file whole. An unchanged file keeps its date; a changed one gets a later date
    than before, by at least a second: servers derive their validators (Last-Modified, nginx's
    ETag) from the date in seconds and the size, and the page and worker of two builds have the
    same size, so a rebuild within the second would be answered "not modified"."""
    old_date = None
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
            old_date = os.fstat(f.fileno()).st_mtime
    except OSError:
        pass
    temporary = f"{path}.tmp-{os.getpid()}"
    with open(temporary, "wb") as f:
        f.write(data)
    if old_date is not None:
        date = max(time.time(), int(old_date) + 1)
        os.utime(temporary, (date, date))
    os.replace(temporary, path)


def fill_in(path, text, build):
    if text.count(MARKER) != 1:
        raise AssemblyError(f"{path}: needs exactly one {MARKER} for the build's facts")
    return text.replace(MARKER, json.dumps(build, separators=(",", ":"), sort_keys=True))


def site_build(site_dir):
    """The build facts an assembled site's page carries ({"version", "files"}), or None."""
    try:
        with open(os.path.join(site_dir, "index.html"), encoding="utf-8") as f:
            found = PAGE_BUILD.search(f.read())
        return json.loads(found.group(1)) if found else None
    except (OSError, ValueError):
        return None


def assemble(program_dir, page_dir, site_dir):
    """Writes the site; returns its version."""
    program = {name: read(os.path.join(program_dir, name)) for name in PROGRAM_FILES}
    page = {name: read(os.path.join(page_dir, name)) for name in PAGE_FILES}
    digest = hashlib.sha256()
    for name, data in sorted({**program, **page}.items()):
        digest.update(name.encode() + b"\0" + str(len(data)).encode() + b"\0" + data)
    version = digest.hexdigest()[:16]
    names = {name: versioned_name(name, version) for name in PROGRAM_FILES}

    os.makedirs(site_dir, exist_ok=True)
    previous = (site_build(site_dir) or {}).get("version")

    # The versioned files first and the page last: a page read during the assembly names files
    # that are already there.
    for name, data in program.items():
        target = os.path.join(site_dir, names[name])
        write_atomically(target, data)
        write_atomically(target + ".gz", gzip.compress(data, 9, mtime=0))
    for name in PAGE_FILES[2:]:
        write_atomically(os.path.join(site_dir, name), page[name])
    worker_files = ["index.html", *PAGE_FILES[2:], *names.values()]
    write_atomically(os.path.join(site_dir, "sw.js"),
                     fill_in(os.path.join(page_dir, "sw.js"), page["sw.js"].decode(),
                             {"version": version, "files": worker_files}).encode())
    write_atomically(os.path.join(site_dir, "index.html"),
                     fill_in(os.path.join(page_dir, "index.html"), page["index.html"].decode(),
                             {"version": version, "files": names}).encode())

    for entry in os.listdir(site_dir):
        found = VERSIONED.match(entry)
        if found and found.group(1) not in (version, previous):
            os.remove(os.path.join(site_dir, entry))
    return version


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        assemble(*sys.argv[1:])
    except AssemblyError as e:
        sys.exit(f"assemble_site: {e}")


if __name__ == "__main__":
    main()
