"""A local server for the browser build's site that sends gzip-encoded what compresses, as a web
server in front of the game would, so that the browser's transfer sizes are a player's."""
import gzip
import mimetypes
import os
import threading
from http.server import SimpleHTTPRequestHandler

# Already compressed: sent as they are.
STORED = {".png", ".ogg", ".jpg", ".webp"}


def encoded_size(path):
    """The bytes the handler sends for a file's body."""
    if os.path.splitext(path)[1] in STORED:
        return os.path.getsize(path)
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 6))


class GzipHandler(SimpleHTTPRequestHandler):
    """Files of the site (the `directory` argument), gzip-encoded at level 6 (kept after the
    first time) when the browser takes it and the file is not compressed already."""

    packed = {}
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        if (os.path.splitext(path)[1] in STORED or not os.path.isfile(path) or
                "gzip" not in self.headers.get("Accept-Encoding", "")):
            return super().do_GET()
        stat = os.stat(path)
        key = (path, stat.st_mtime_ns, stat.st_size)
        with self.lock:
            body = self.packed.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = self.packed[key] = gzip.compress(f.read(), 6)
        self.send_response(200)
        self.send_header("Content-Type", mimetypes.guess_type(path)[0] or
                         "application/octet-stream")
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.end_headers()
        self.wfile.write(body)
