#!/usr/bin/env python3
"""A small site for the real-browser tests, served on 127.0.0.1 only.

Pages set cookies and pull in cacheable images and scripts (Last-Modified,
Expires, max-age) and a large file fetched by byte ranges. Every request is
appended to a log as one line: "<method> <path> <status> <range or ->".
The chosen port is written to --port-file once the server listens.

Under /content/ a page, a real PNG image, a script and a gzip-coded style
sheet are served with the headers that make every engine keep them (max-age,
Last-Modified, ETag); each body, decoded, is also written to the --served
folder under its file name, for a test to compare what a browser stored.
"""
import argparse
import email.utils
import gzip
import http.server
import os
import struct
import sys
import threading
import time
import zlib

START = time.time()
LAST_MODIFIED = email.utils.formatdate(START - 86400 * 3, usegmt=True)
BIG_SIZE = 1 << 20  # 1 MiB, fetched in 64 KiB ranges
BIG_ETAG = '"big-1"'


def big_bytes(start, end):
    return bytes((i * 7 + 3) & 0xFF for i in range(start, end + 1))


def png(seed):
    # Not a decodable image; the cache stores bytes as received.
    return b"\x89PNG\r\n\x1a\n" + bytes((seed + i) & 0xFF for i in range(200 + seed))


def real_png(width, height):
    """A valid RGB PNG of noise-like pixels, so that it does not compress to nothing."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    rows = b"".join(b"\x00" + bytes((x * 37 + y * 101 + (x * y) % 23) & 0xFF for x in range(width * 3))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


CONTENT_SCRIPT = "".join("window.stored%d = %d * 3 + 1; // line %d of the stored script\n" % (i, i, i)
                         for i in range(120)).encode()
# Large enough to be kept outside WebKit's record (more than 16 KiB decoded).
CONTENT_STYLE = "".join(".rule-%d { margin: %dpx; color: #%06x; }\n" % (i, i % 40, (i * 7919) & 0xFFFFFF)
                        for i in range(1200)).encode()
CONTENT_PAGE = b"""<!doctype html><title>stored content</title>
<link rel="stylesheet" href="/content/style.css">
<img src="/content/photo.png" width="48" height="32"><script src="/content/lib.js"></script>
<p>Everything on this page is kept by the browser's cache.</p>
<script>window.addEventListener('load', () => { setTimeout(() => fetch('/done'), 300); });</script>
"""
# path: (decoded body, content type, coding)
CONTENT = {
    "/content/page.html": (CONTENT_PAGE, "text/html", None),
    "/content/photo.png": (real_png(48, 32), "image/png", None),
    "/content/lib.js": (CONTENT_SCRIPT, "text/javascript", None),
    "/content/style.css": (CONTENT_STYLE, "text/css", "gzip"),
}


CHIPS_TOP = """<!doctype html><title>chips, top level</title>
<script>window.addEventListener('load', async () => {{
  await fetch('/seen?top=' + encodeURIComponent(document.cookie));
  location.href = 'http://127.0.0.1:{port}NEXT';
}});</script>"""
CHIPS_FRAMED = """<!doctype html><title>chips, framed</title>
<script>window.addEventListener('load', async () => {{
  await fetch('/seen?framed=' + encodeURIComponent(document.cookie));
  setTimeout(() => fetch('/done'), 300);
}});</script>"""

PAGES = {
    "/": """<!doctype html><title>home</title>
<img src="/img/a.png"><img src="/img/b.png"><script src="/js/app.js"></script>
<iframe src="http://localhost:{port}/frame"></iframe>
<script>
async function ranges() {{
  for (let off = 0; off < {big}; off += 65536) {{
    const r = await fetch('/media/big.bin', {{headers: {{Range: 'bytes=' + off + '-' + (off + 65535)}}}});
    await r.arrayBuffer();
  }}
}}
document.cookie = 'fromjs=scripted; max-age=86400; path=/';
window.addEventListener('load', async () => {{
  await ranges();
  setTimeout(() => {{ location.href = '/page2'; }}, 200);
}});
</script>""",
    "/page2": """<!doctype html><title>page two</title>
<img src="/img/a.png"><img src="/img/c.png"><script src="/js/app.js"></script>
<script>window.addEventListener('load', () => {{ setTimeout(() => fetch('/done'), 300); }});</script>""",
    "/again": """<!doctype html><title>again</title>
<img src="/img/a.png"><img src="/img/b.png"><img src="/img/c.png"><script src="/js/app.js"></script>
<script>window.addEventListener('load', () => {{ setTimeout(() => fetch('/done'), 300); }});</script>""",
    "/frame": """<!doctype html><title>frame</title><img src="/img/framed.png">""",
    # The cookie "chips" of localhost, set twice: by "/chips/start" on
    # localhost as the top-level site (unpartitioned), then by "/chips/frame",
    # framed from localhost by a page of 127.0.0.1, with the Partitioned
    # attribute. "/chips/look" and "/chips/look-frame" make the same visit
    # without setting anything. Each page reports the cookies it sees as
    # "/seen?top=..." or "/seen?framed=..."; the framed one then asks "/done".
    "/chips/start": CHIPS_TOP.replace("NEXT", "/chips/embed"),
    "/chips/look": CHIPS_TOP.replace("NEXT", "/chips/embed-look"),
    "/chips/embed": """<!doctype html><title>chips, embedding</title>
<iframe src="http://localhost:{port}/chips/frame"></iframe>""",
    "/chips/embed-look": """<!doctype html><title>chips, embedding</title>
<iframe src="http://localhost:{port}/chips/look-frame"></iframe>""",
    "/chips/frame": CHIPS_FRAMED,
    "/chips/look-frame": CHIPS_FRAMED,
    # Three small ranges: a sparse cache file small enough to keep as a sample.
    "/ranges": """<!doctype html><title>ranges</title>
<script>
window.addEventListener('load', async () => {{
  for (const off of [0, 512, 4096]) {{
    const r = await fetch('/media/big.bin', {{headers: {{Range: 'bytes=' + off + '-' + (off + 511)}}}});
    await r.arrayBuffer();
  }}
  setTimeout(() => fetch('/done'), 300);
}});
</script>""",
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuilletTestSite/1"

    def log_message(self, *args):
        pass

    def record(self, status):
        with self.server.log_lock:
            with open(self.server.log_path, "a") as log:
                log.write("%s %s %d %s\n" % (self.command, self.path, status,
                                             self.headers.get("Range", "-")))

    def send(self, status, body, content_type, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.record(status)

    def do_GET(self):
        port = self.server.server_address[1]
        path = self.path.split("?")[0]
        now = time.time()
        if path in PAGES:
            cookies = []
            if path == "/":
                cookies = [("Set-Cookie", "session=abc123; Path=/"),
                           ("Set-Cookie", "persist=xyz789; Max-Age=86400; Path=/; SameSite=Lax")]
            if path == "/page2":
                cookies = [("Set-Cookie", "second=two; Max-Age=3600; Path=/page2")]
            # Secure is accepted over http from localhost, a secure context;
            # SameSite=None and Partitioned need it.
            if path == "/chips/start":
                cookies = [("Set-Cookie", "chips=top; Max-Age=86400; Path=/; Secure; SameSite=None")]
            if path == "/chips/frame":
                cookies = [("Set-Cookie", "chips=framed; Max-Age=86400; Path=/; Secure; SameSite=None; Partitioned")]
            body = PAGES[path].format(port=port, big=BIG_SIZE).encode()
            self.send(200, body, "text/html", [("Cache-Control", "no-cache")] + cookies)
        elif path == "/img/a.png":
            self.send(200, png(1), "image/png",
                      [("Cache-Control", "max-age=3600"), ("Last-Modified", LAST_MODIFIED)])
        elif path == "/img/b.png":
            # max-age wins over Expires
            self.send(200, png(2), "image/png",
                      [("Cache-Control", "public, max-age=7200"),
                       ("Expires", email.utils.formatdate(now + 60, usegmt=True)),
                       ("Last-Modified", LAST_MODIFIED)])
        elif path == "/img/c.png" or path == "/img/framed.png":
            self.send(200, png(3), "image/png", [("Cache-Control", "max-age=600")])
        elif path == "/js/app.js":
            self.send(200, b"window.appLoaded = true;\n" * 4, "text/javascript",
                      [("Expires", email.utils.formatdate(now + 7200, usegmt=True)),
                       ("Date", email.utils.formatdate(now, usegmt=True)),
                       ("Last-Modified", LAST_MODIFIED)])
        elif path in CONTENT:
            self.serve_content(path)
        elif path == "/media/big.bin":
            self.serve_big()
        elif path == "/done" or path == "/seen":
            self.send(200, b"ok", "text/plain", [("Cache-Control", "no-store")])
        else:
            self.send(404, b"not here", "text/plain")

    def serve_content(self, path):
        body, content_type, coding = CONTENT[path]
        if self.server.served_dir:
            name = os.path.join(self.server.served_dir, os.path.basename(path))
            with open(name + ".tmp", "wb") as f:
                f.write(body)
            os.replace(name + ".tmp", name)
        headers = [("Cache-Control", "max-age=3600"), ("Last-Modified", LAST_MODIFIED),
                   ("ETag", '"%08x"' % zlib.crc32(body))]
        if coding == "gzip":
            body = gzip.compress(body, mtime=0)
            headers += [("Content-Encoding", "gzip"), ("Vary", "Accept-Encoding")]
        self.send(200, body, content_type, headers)

    def serve_big(self):
        common = [("Accept-Ranges", "bytes"), ("ETag", BIG_ETAG), ("Last-Modified", LAST_MODIFIED),
                  ("Cache-Control", "max-age=3600")]
        spec = self.headers.get("Range", "")
        if spec.startswith("bytes="):
            first, _, last = spec[6:].partition("-")
            start = int(first)
            end = min(int(last) if last else BIG_SIZE - 1, BIG_SIZE - 1)
            self.send(206, big_bytes(start, end), "application/octet-stream",
                      common + [("Content-Range", "bytes %d-%d/%d" % (start, end, BIG_SIZE))])
        else:
            self.send(200, big_bytes(0, BIG_SIZE - 1), "application/octet-stream", common)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=170.0,
                        help="seconds after which the server stops by itself")
    parser.add_argument("--served", help="folder that receives the decoded bodies served under /content/")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.log_path = args.log
    server.served_dir = args.served
    if args.served:
        os.makedirs(args.served, exist_ok=True)
    server.log_lock = threading.Lock()
    open(args.log, "a").close()
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, args.port_file)
    threading.Timer(args.lifetime, server.shutdown).start()
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
