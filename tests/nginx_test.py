"""The nginx module in Debian's nginx, started here on a loopback port with
a configuration of its own: a static site and a backend that makes pages
on the fly, each response judged against veilmark-page --seed with the
seed that the site's key gives the page's URL; gzip over the rewrite;
responses the filter cannot read (encoded, ranges, HEAD, 304, over the
limit) as they came; a backend that stops short or breaks its chunks
giving the client what it sent, with no hang and no crashed worker."""

import gzip
import http.client
import http.server
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_program  # noqa: E402
from nginx_config import nginx_configuration  # noqa: E402

SOURCE = pathlib.Path(os.environ["VEILMARK_SOURCE"])
PROGRAM = os.environ["VEILMARK_PAGE"]
PAGE_FILTER = os.environ["PAGE_FILTER"]
MODULE = os.environ["VEILMARK_NGINX_MODULE"]
KEY = "a site's own key"
HOST = "site.test"
# Long enough for any answer from loopback; a hang ends the test.
TIMEOUT = 20

APP_PAGE = b"<!DOCTYPE html>\n<p>Sales: <a href='mailto:sales@example.com'>sales@example.com</a></p>\n"
ENCODED_PAGE = gzip.compress(b"<p>zipped@example.com</p>\n", mtime=0)
# Larger than the limit and than nginx's buffers, so that it comes in
# many reads: what was gathered goes first, the rest as it comes.
LARGE_PAGE = APP_PAGE * 3000
# Bytes in an encoding that nothing here decodes: whatever they look like,
# a rewrite would break them.
OPAQUE_PAGE = b"<p>opaque@example.com</p>\n"


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def keyed_seed(url: str) -> str:
    done = subprocess.run([PAGE_FILTER, f"--key={KEY}", f"--url={url}"], input=b"", capture_output=True, check=True)
    return re.search(rb"seed=(\d+)", done.stderr).group(1).decode()


def expected(path: pathlib.Path, url: str, *options: str) -> bytes:
    """veilmark-page's rewrite of the file, with the seed of HOST and url."""
    return subprocess.run([PROGRAM, f"--seed={keyed_seed(HOST + url)}", *options, str(path)], capture_output=True,
                          check=True).stdout


class Backend(http.server.BaseHTTPRequestHandler):
    """Pages made per request, and the broken answers a real upstream can
    give, each sent whole by hand so that its bytes are exactly these."""
    protocol_version = "HTTP/1.1"
    sent = {}

    def log_message(self, *arguments):
        pass

    def answer(self, head: str, body: bytes, close: bool = False):
        self.wfile.write(head.encode() + b"\r\n" + body)
        self.wfile.flush()
        if close:
            self.close_connection = True

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/app/page":
            body = APP_PAGE + self.path.encode()
            self.answer(f"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nETag: \"app1\"\r\n"
                        f"Content-Length: {len(body)}\r\n", body)
        elif path == "/app/large":
            self.answer(f"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: {len(LARGE_PAGE)}\r\n",
                        LARGE_PAGE)
        elif path == "/app/chunked":
            self.answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n",
                        b"%x\r\n%s\r\n%x\r\n%s\r\n0\r\n\r\n" % (20, APP_PAGE[:20], len(APP_PAGE) - 20, APP_PAGE[20:]))
        elif path == "/app/encoded":
            self.answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n"
                        f"Content-Length: {len(ENCODED_PAGE)}\r\n", ENCODED_PAGE)
        elif path in ("/app/opaque", "/app/identity"):
            encoding = "x-opaque" if path == "/app/opaque" else "identity"
            self.answer(f"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: {encoding}\r\n"
                        f"Content-Length: {len(OPAQUE_PAGE)}\r\n", OPAQUE_PAGE)
        elif path == "/app/truncated":
            self.answer(f"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: {len(APP_PAGE) + 500}\r\n"
                        "Connection: close\r\n", APP_PAGE, close=True)
        elif path == "/app/bad-chunks":
            self.answer("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n"
                        "Connection: close\r\n", b"%x\r\n%s\r\nnot a chunk size\r\n" % (len(APP_PAGE), APP_PAGE),
                        close=True)
        else:
            self.answer("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n", b"")


def raw_exchange(port: int, request: bytes) -> bytes:
    """Everything the server sends until it closes the connection."""
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as connection:
        connection.sendall(request)
        received = b""
        while chunk := connection.recv(65536):
            received += chunk
    return received


def comparable(response: bytes) -> bytes:
    """A response without the header fields that differ from one to the
    next (Date) or with whether the filter held the header back until the
    connection's end was known (Connection)."""
    return re.sub(rb"\r\n(Date|Connection): [^\r]*", b"", response)


def dechunked(body: bytes) -> bytes:
    """The data of a chunked body, as far as it goes."""
    data = b""
    while b"\r\n" in body:
        size, body = body.split(b"\r\n", 1)
        if not re.fullmatch(rb"[0-9a-fA-F]+", size) or int(size, 16) == 0:
            break
        data, body = data + body[:int(size, 16)], body[int(size, 16) + 2:]
    return data


class Nginx(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        nginx = os.environ.get("NGINX") or require_program("nginx")
        cls.folder = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.folder.name)
        # Run by root, nginx's workers read the site as nobody.
        root.chmod(0o755)
        cls.site = root / "site"
        shutil.copytree(SOURCE / "tests" / "pages", cls.site / "pages")
        for name in ("feed.xml", "contact.json"):
            shutil.copy(SOURCE / "tests" / "sites" / "vite" / name, cls.site / name)
        (cls.site / "large.html").write_bytes(b"<p>big@example.com</p>\n" * 200)
        cls.backend = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Backend)
        threading.Thread(target=cls.backend.serve_forever, daemon=True).start()
        cls.port, cls.unkeyed_port = free_port(), free_port()
        (root / "nginx.conf").write_text(cls.configuration(root))
        cls.error_log = root / "error.log"
        cls.nginx = subprocess.Popen([nginx, "-p", str(root), "-c", str(root / "nginx.conf")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", cls.port), timeout=TIMEOUT).close()
                break
            except ConnectionRefusedError:
                if cls.nginx.poll() is not None:
                    raise AssertionError(f"nginx did not start: {cls.nginx.stderr.read().decode()}")
                time.sleep(0.05)

    @classmethod
    def configuration(cls, root: pathlib.Path) -> str:
        site, backend = cls.site, f"http://127.0.0.1:{cls.backend.server_address[1]}"
        return nginx_configuration(root, MODULE, 2, "info", f"""
    veilmark on;
    server {{
        listen 127.0.0.1:{cls.port};
        veilmark_seed_key "{KEY}";
        root {site};
        location /gzip/ {{ alias {site}/; gzip on; gzip_types *; gzip_min_length 1; }}
        location /off/ {{ alias {site}/; veilmark off; }}
        location /small/ {{ alias {site}/; veilmark_max_size 1k; }}
        location /small/app/ {{ proxy_pass {backend}/app/; veilmark_max_size 100k; }}
        location /references/ {{ alias {site}/; veilmark_form references; }}
        location /html-only/ {{ alias {site}/; veilmark_types text/html; }}
        location /app/ {{ proxy_pass {backend}; }}
        location /unbuffered/app/ {{ proxy_pass {backend}/app/; proxy_buffering off; }}
        location /off/app/ {{ proxy_pass {backend}/app/; veilmark off; }}
        location /off/unbuffered/app/ {{ proxy_pass {backend}/app/; proxy_buffering off; veilmark off; }}
    }}
    server {{
        listen 127.0.0.1:{cls.unkeyed_port};
        root {site};
    }}
""")

    @classmethod
    def tearDownClass(cls):
        cls.nginx.terminate()
        cls.nginx.wait(timeout=TIMEOUT)
        cls.backend.shutdown()
        cls.folder.cleanup()

    def request(self, path: str, method: str = "GET", port: int = 0, **headers) -> http.client.HTTPResponse:
        connection = http.client.HTTPConnection("127.0.0.1", port or self.port, timeout=TIMEOUT)
        headers.setdefault("Host", HOST)
        connection.request(method, path, headers={name.replace("_", "-"): value for name, value in headers.items()})
        response = connection.getresponse()
        response.body = response.read()
        connection.close()
        return response

    def log_lines(self) -> list:
        return self.error_log.read_text(errors="replace").splitlines()

    def assert_no_worker_crashed(self):
        self.assertEqual([line for line in self.log_lines() if "exited on signal" in line], [])

    def test_every_page_as_the_program_writes_it(self):
        files = sorted(self.site.glob("pages/*.html")) + [self.site / "feed.xml", self.site / "contact.json"]
        for file in files:
            url = "/" + file.relative_to(self.site).as_posix()
            with self.subTest(url=url):
                response = self.request(url)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.body, expected(file, url))
                self.assertEqual(response.getheader("Content-Length"), str(len(response.body)))
                original_etag = self.request("/off" + url).getheader("ETag")
                changed = response.body != file.read_bytes()
                self.assertEqual(response.getheader("ETag"), "W/" + original_etag if changed else original_etag)

    def test_references_form(self):
        file = self.site / "pages" / "text.html"
        response = self.request("/references/pages/text.html")
        self.assertEqual(response.body, expected(file, "/references/pages/text.html", "--references-only"))
        self.assertNotIn(b"<!--", response.body)

    def test_pages_made_by_the_backend(self):
        for path in ("/app/page?n=1", "/app/page?n=2", "/unbuffered/app/page?n=3"):
            with self.subTest(path=path):
                response = self.request(path)
                with tempfile.NamedTemporaryFile(suffix=".html") as made:
                    made.write(APP_PAGE + path.replace("/unbuffered", "").encode())
                    made.flush()
                    self.assertEqual(response.body, expected(pathlib.Path(made.name), path))
                self.assertEqual(response.getheader("ETag"), 'W/"app1"')
        for path, page in (("/app/chunked", APP_PAGE), ("/app/identity", OPAQUE_PAGE)):
            with self.subTest(path=path), tempfile.NamedTemporaryFile(suffix=".html") as made:
                made.write(page)
                made.flush()
                self.assertEqual(self.request(path).body, expected(pathlib.Path(made.name), path))

    def test_gzip_compresses_the_rewrite(self):
        file = self.site / "pages" / "mailto.html"
        response = self.request("/gzip/pages/mailto.html", Accept_Encoding="gzip")
        self.assertEqual(response.getheader("Content-Encoding"), "gzip")
        self.assertEqual(gzip.decompress(response.body), expected(file, "/gzip/pages/mailto.html"))
        identity = self.request("/gzip/pages/mailto.html")
        self.assertEqual(identity.body, expected(file, "/gzip/pages/mailto.html"))

    def test_without_a_key_each_response_has_a_seed_of_its_own(self):
        bodies = {self.request("/pages/text.html", port=self.unkeyed_port).body for _ in range(4)}
        self.assertGreater(len(bodies), 1)
        self.assertNotIn(b"@example", b"".join(bodies))

    def test_responses_it_cannot_read_pass_as_they_came(self):
        page = self.site / "pages" / "mailto.html"
        original = page.read_bytes()
        etag = self.request("/off/pages/mailto.html").getheader("ETag")
        cases = [
            ("off", "/off/pages/mailto.html", {}, 200, original),
            ("range", "/pages/mailto.html", {"Range": "bytes=0-9"}, 206, original[:10]),
            ("not modified", "/pages/mailto.html", {"If_None_Match": "W/" + etag}, 304, b""),
            ("over the limit", "/small/large.html", {}, 200, (self.site / "large.html").read_bytes()),
            ("over the limit, from a backend", "/small/app/large", {}, 200, LARGE_PAGE),
            ("type not listed", "/html-only/feed.xml", {}, 200, (self.site / "feed.xml").read_bytes()),
            ("gzip", "/app/encoded", {"Accept_Encoding": "gzip"}, 200, ENCODED_PAGE),
            ("another encoding", "/app/opaque", {}, 200, OPAQUE_PAGE),
        ]
        for name, path, headers, status, body in cases:
            with self.subTest(name):
                response = self.request(path, **headers)
                self.assertEqual(response.status, status)
                self.assertEqual(response.body, body)
        head = self.request("/pages/mailto.html", method="HEAD")
        self.assertEqual((head.status, head.getheader("Content-Length")), (200, str(len(original))))
        self.assertEqual(head.getheader("ETag"), etag)
        self.assertTrue(any("veilmark: passed through unchanged, larger than the limit" in line
                            for line in self.log_lines()))

    def test_counts_are_logged_at_info(self):
        self.request("/pages/mailto.html")
        self.assertTrue(any(re.search(r"\[info\] .*veilmark: [1-9]\d* hidden, \d+ left exposed", line)
                            for line in self.log_lines()))

    def test_a_backend_that_stops_short(self):
        """What the backend sent, as nginx gives it without the filter: the
        header and the bytes that came, then the connection closed (which
        the header then says)."""
        for path in ("/app/truncated", "/unbuffered/app/truncated"):
            with self.subTest(path=path):
                filtered = raw_exchange(self.port, self.raw_request(path))
                unfiltered = raw_exchange(self.port, self.raw_request("/off" + path))
                self.assertEqual(comparable(filtered), comparable(unfiltered))
                head, _, body = filtered.partition(b"\r\n\r\n")
                self.assertIn(b"\r\nContent-Length: %d\r\n" % (len(APP_PAGE) + 500), head)
                self.assertEqual(body, APP_PAGE)
        self.assert_no_worker_crashed()

    def test_a_backend_that_breaks_its_chunks(self):
        """nginx stops reading at the broken chunk, and closes the
        connection: the client gets the header and at most the chunks
        before it, never a hang."""
        for path in ("/app/bad-chunks", "/unbuffered/app/bad-chunks"):
            with self.subTest(path=path):
                head, _, body = raw_exchange(self.port, self.raw_request(path)).partition(b"\r\n\r\n")
                self.assertTrue(head.startswith(b"HTTP/1.1 200 OK\r\n"), head)
                self.assertTrue(APP_PAGE.startswith(dechunked(body)), body)
        self.assert_no_worker_crashed()

    def raw_request(self, path: str) -> bytes:
        return f"GET {path} HTTP/1.1\r\nHost: {HOST}\r\n\r\n".encode()

    def test_zz_the_error_log_holds_nothing_above_info_but_the_broken_backends(self):
        """nginx itself says, as an error, that those two backends broke
        off; nothing else is a warning or worse, and nothing crashed."""
        self.request("/pages/text.html")
        upstream = re.compile(r"upstream (prematurely closed connection|sent invalid chunked response)")
        serious = [line for line in self.log_lines() if re.search(r"\[(warn|error|crit|alert|emerg)\]", line)
                   and not upstream.search(line)]
        self.assertEqual(serious, [])
        self.assert_no_worker_crashed()


if __name__ == "__main__":
    unittest.main()
