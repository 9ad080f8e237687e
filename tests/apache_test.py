"""mod_veilmark in Debian's Apache httpd, started here on a loopback port
with a configuration of its own: a static site and a small backend behind
mod_proxy, each page's body the same bytes as veilmark-page writes with the
seed that the site's key gives its URL, compressed by mod_deflate after the
rewrite; what the filter cannot read whole (HEAD, ranges, 304, compressed,
over the limit) goes out as it came, and a backend that breaks off gives the
client what it sent."""

import gzip
import http.client
import http.server
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from apache_config import apache_configuration, apache_environment  # noqa: E402

SOURCE = pathlib.Path(os.environ["VEILMARK_SOURCE"])
APACHE = os.environ["APACHE2"]
MODULE = os.environ["VEILMARK_APACHE_MODULE"]
PROGRAM = os.environ["VEILMARK_PAGE"]
PAGE_FILTER = os.environ["PAGE_FILTER"]
KEY = "a site's own secret"
# Above info: what httpd itself says of starting and stopping, and nothing else.
LIFECYCLE = re.compile(r"AH00094|AH00489|AH00169|AH00491|AH00492|AH00493")
LEVEL = re.compile(r"^\[[^]]*\] \[(\w*):(\w+)\]")

SITE = SOURCE / "tests" / "sites" / "vite"
PAGES = sorted((SOURCE / "tests" / "pages").glob("*.html"))
KOI8 = "<p>\u041f\u0438\u0448\u0438\u0442\u0435: \u0438\u0432\u0430\u043d@example.org</p>\n".encode("koi8-r")
INCLUDING = b'<h1>Contact</h1>\n<!--#include virtual="/part.html" -->'
ADDRESSES = b"<p>Write to jo@example.org or <a href='mailto:press@example.org'>press</a>.</p>\n"


def keyed_seed(url: str) -> str:
    """The seed that the library gives the key and URL, as the driver says it."""
    done = subprocess.run([PAGE_FILTER, f"--key={KEY}", f"--url={url}"], input=b"", capture_output=True, check=True)
    return re.search(rb"seed=(\d+)", done.stderr).group(1).decode()


def program(name: str, body: bytes, *arguments: str) -> bytes:
    """veilmark-page's output for a file of that name (its kind) and body."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder, name)
        path.write_bytes(body)
        return subprocess.run([PROGRAM, *arguments, str(path)], capture_output=True, check=True).stdout


def expected(uri: str, name: str, body: bytes, *arguments: str) -> bytes:
    return program(name, body, f"--seed={keyed_seed('127.0.0.1' + uri)}", *arguments)


def free_port() -> int:
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class Backend(http.server.BaseHTTPRequestHandler):
    """Pages made on the fly at /app/NAME, and the ways to break off."""
    protocol_version = "HTTP/1.1"
    pages = {}

    def log_message(self, *arguments):
        pass

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        name = self.path.rsplit("/", 1)[-1]
        if self.path.startswith(("/broken/", "/plain/")):
            return self.break_off(name)
        body, content_type, encoding = self.pages[name]
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("ETag", '"made-on-the-fly"')
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if name.startswith("chunked"):
            # In pieces of 100 bytes, each flushed: many brigades.
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if self.command == "GET":
                for at in range(0, len(body), 100):
                    piece = body[at:at + 100]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    self.wfile.flush()
                self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command == "GET":
            self.wfile.write(body)

    def break_off(self, name):
        body = self.pages["index.html"][0]
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        if name == "truncated":
            self.send_header("Content-Length", str(len(body) + 5000))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"%x\r\n%s\r\nnot a chunk\r\n" % (len(body), body))
        self.wfile.flush()
        self.close_connection = True


class Server:
    """httpd with the module, on a port of its own, in a folder of its own."""

    def __init__(self, extra: str = "", key: str = KEY):
        self.key = key
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="veilmark-apache-"))
        self.folder.chmod(0o755)
        self.site = self.folder / "site"
        shutil.copytree(SITE, self.site)
        (self.site / "off").mkdir()
        (self.site / "off" / ".htaccess").write_text("Veilmark Off\n")
        (self.site / "off" / "index.html").write_bytes(ADDRESSES)
        (self.site / "part.html").write_bytes(ADDRESSES)
        (self.site / "included.shtml").write_bytes(INCLUDING)
        for path in PAGES:
            shutil.copy(path, self.site / path.name)
        self.backend = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Backend)
        threading.Thread(target=self.backend.serve_forever, daemon=True).start()
        self.port = free_port()
        self.log = self.folder / "error.log"  # as apache_configuration writes it
        conf = self.folder / "httpd.conf"
        conf.write_text(self.configuration(extra))
        environment = apache_environment(self.folder)
        checked = subprocess.run([APACHE, "-t", "-f", str(conf)], capture_output=True, text=True, env=environment)
        if checked.returncode != 0:
            raise AssertionError(f"httpd -t: {checked.stderr}")
        self.process = subprocess.Popen([APACHE, "-f", str(conf), "-DFOREGROUND"], env=environment)
        self.wait_until_listening()

    def configuration(self, extra: str) -> str:
        backend = f"http://127.0.0.1:{self.backend.server_address[1]}"
        return apache_configuration(self.folder, MODULE, "info", f"""Listen 127.0.0.1:{self.port}
StartServers 1
ServerLimit 1
ThreadsPerChild 16
MaxRequestWorkers 16
MinSpareThreads 1
MaxSpareThreads 16
DocumentRoot "{self.site}"
DirectoryIndex index.html
# The site compressed as Debian's deflate.conf does, through mod_filter;
# the backend's pages by DEFLATE itself.
<Directory "{self.site}">
  AllowOverride FileInfo
  Options +Includes
  AddType text/html .shtml
  # Added as the filters are inserted, rather than with the type.
  <Files "*.shtml">
    SetOutputFilter INCLUDES
  </Files>
  AddOutputFilterByType DEFLATE text/html application/xml application/json
</Directory>
<Location /app/>
  SetOutputFilter DEFLATE
</Location>
Veilmark On
{f'VeilmarkSeedKey "{self.key}"' if self.key else ""}
ProxyPass /app/ {backend}/app/
ProxyPass /broken/ {backend}/broken/
ProxyPass /plain/ {backend}/plain/
<Location /plain/>
  Veilmark Off
</Location>
<Location /app/big.html>
  VeilmarkMaxSize 4096
</Location>
<Location /app/references/>
  VeilmarkForm references
</Location>
<Location /app/json-only/>
  VeilmarkTypes Application/JSON
</Location>
{extra}""")

    def wait_until_listening(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"httpd ended: {self.log.read_text() if self.log.exists() else ''}")
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        raise AssertionError("httpd does not listen")

    def request(self, method: str, path: str, headers: dict = None) -> http.client.HTTPResponse:
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        response.body = response.read()
        connection.close()
        return response

    def raw(self, path: str) -> tuple:
        """The status line, the headers and all the bytes until httpd closes
        the connection, however the body ends."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=60) as sock:
            sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
            received = b""
            while chunk := sock.recv(65536):
                received += chunk
        head, _, body = received.partition(b"\r\n\r\n")
        return head.decode("latin-1"), body

    def stop(self) -> str:
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=60)
        self.backend.shutdown()
        self.backend.server_close()
        log = self.log.read_text()
        shutil.rmtree(self.folder)
        return log


def dechunked(body: bytes) -> bytes:
    """The data of a chunked body, as far as its chunks are whole."""
    data = b""
    while True:
        size, found, rest = body.partition(b"\r\n")
        if not found or not re.fullmatch(rb"[0-9a-fA-F]+", size) or len(rest) < int(size, 16):
            return data
        data += rest[:int(size, 16)]
        body = rest[int(size, 16) + 2:]


class Apache(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        index = (SITE / "index.html").read_bytes()
        stored = zlib.compressobj(0, zlib.DEFLATED, 31)
        Backend.pages = {
            "index.html": (index, "text/html; charset=utf-8", None),
            "chunked.html": (index * 20, "text/html", None),
            "big.html": (ADDRESSES * 100, "text/html", None),
            "feed.xml": ((SITE / "feed.xml").read_bytes(), "application/rss+xml", None),
            "contact.json": ((SITE / "contact.json").read_bytes(), "application/json", None),
            # Stored, not compressed: the addresses stand in the gzip's bytes
            # as they are, for a rewrite to damage.
            "stored.html": (stored.compress(ADDRESSES) + stored.flush(), "text/html", "gzip"),
            "identity.html": (ADDRESSES, "text/html", "identity"),
            # Cyrillic in KOI8-R, which windows-1252 reads as other letters.
            "koi8.html": (KOI8, 'text/html; charset="KOI8-R"', None),
            "unknown.html": (ADDRESSES, "text/html; charset=no-such-encoding", None),
        }
        for path in PAGES:
            Backend.pages[path.name] = (path.read_bytes(), "text/html", None)
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        log = cls.server.stop()
        above_info = [line for line in log.splitlines() if (level := LEVEL.match(line)) and
                      level.group(2) not in ("info", "debug") and not LIFECYCLE.search(line)]
        if above_info or "exit signal" in log:
            raise AssertionError("httpd's error log:\n" + "\n".join(above_info))

    def assert_rewritten(self, response, body: bytes, etag: str = None):
        self.assertEqual(response.status, 200)
        self.assertEqual(response.body, body)
        self.assertIn(response.getheader("Content-Length"), (None, str(len(body))))
        if etag is not None:
            self.assertEqual(response.getheader("ETag"), "W/" + etag)

    def test_static_files_are_the_programs_output(self):
        for name in ["index.html", "feed.xml", "contact.json", *(path.name for path in PAGES)]:
            with self.subTest(name=name):
                original = (self.server.site / name).read_bytes()
                response = self.server.request("GET", f"/{name}")
                self.assert_rewritten(response, expected(f"/{name}", name, original))
                if response.body != original:
                    self.assertTrue(response.getheader("ETag").startswith('W/"'))
        self.assertNotIn(b"jo@example.org", self.server.request("GET", "/").body)

    def test_backend_pages_are_the_programs_output(self):
        for name in ["index.html", "chunked.html", "feed.xml", "contact.json", "identity.html",
                     *(path.name for path in PAGES)]:
            with self.subTest(name=name):
                uri = f"/app/{name}"
                response = self.server.request("GET", uri)
                body = expected(uri, name, Backend.pages[name][0])
                changed = body != Backend.pages[name][0]
                self.assert_rewritten(response, body, '"made-on-the-fly"' if changed else None)

    def test_gzip_holds_the_rewrite(self):
        for uri, name, original in [("/index.html", "index.html", (SITE / "index.html").read_bytes()),
                                    ("/app/chunked.html", "chunked.html", Backend.pages["chunked.html"][0]),
                                    ("/contact.json", "contact.json", (SITE / "contact.json").read_bytes())]:
            with self.subTest(uri=uri):
                response = self.server.request("GET", uri, {"Accept-Encoding": "gzip"})
                self.assertEqual(response.getheader("Content-Encoding"), "gzip")
                self.assertEqual(gzip.decompress(response.body), expected(uri, name, original))

    def test_included_parts_are_rewritten_with_the_page(self):
        """mod_include's page, the part it includes in it, as one page."""
        page = INCLUDING.replace(b'<!--#include virtual="/part.html" -->', ADDRESSES)
        for headers in [{}, {"Accept-Encoding": "gzip"}]:
            with self.subTest(headers=headers):
                response = self.server.request("GET", "/included.shtml", headers)
                body = gzip.decompress(response.body) if headers else response.body
                self.assertEqual(body, expected("/included.shtml", "included.html", page))

    def test_compressed_responses_pass_as_they_came(self):
        response = self.server.request("GET", "/app/stored.html")
        self.assertEqual(response.body, Backend.pages["stored.html"][0])
        self.assertEqual(gzip.decompress(response.body), ADDRESSES)

    def test_head_and_ranges_pass_as_they_came(self):
        original = (SITE / "index.html").read_bytes()
        head = self.server.request("HEAD", "/index.html")
        self.assertEqual(head.status, 200)
        self.assertEqual(head.getheader("Content-Length"), str(len(original)))
        self.assertFalse(head.getheader("ETag").startswith("W/"))
        head = self.server.request("HEAD", "/app/index.html")
        self.assertEqual(head.getheader("ETag"), '"made-on-the-fly"')
        part = self.server.request("GET", "/index.html", {"Range": "bytes=0-199"})
        self.assertEqual((part.status, part.body), (206, original[:200]))
        # The backend sends the whole page for a range.
        part = self.server.request("GET", "/app/index.html", {"Range": "bytes=0-199"})
        self.assertEqual((part.status, part.body), (200, original))

    def test_not_modified_by_the_weak_etag(self):
        etag = self.server.request("GET", "/index.html").getheader("ETag")
        self.assertTrue(etag.startswith("W/"))
        response = self.server.request("GET", "/index.html", {"If-None-Match": etag})
        self.assertEqual((response.status, response.body), (304, b""))

    def test_over_the_limit_passes_as_it_came(self):
        original = Backend.pages["big.html"][0]
        response = self.server.request("GET", "/app/big.html")
        self.assertEqual(response.body, original)
        self.assertEqual(response.getheader("Content-Length"), str(len(original)))
        self.assertEqual(response.getheader("ETag"), '"made-on-the-fly"')
        self.assertIn("veilmark: passed as it came", self.server.log.read_text())

    def test_directives(self):
        index = Backend.pages["index.html"][0]
        contact = Backend.pages["contact.json"][0]
        for uri, body in [
            ("/off/", ADDRESSES),  # .htaccess: Veilmark Off
            ("/app/json-only/index.html", index),
            ("/app/json-only/contact.json", expected("/app/json-only/contact.json", "contact.json", contact)),
            ("/app/references/index.html", program("index.html", index, "--references-only")),
        ]:
            with self.subTest(uri=uri):
                self.assertEqual(self.server.request("GET", uri).body, body)

    def test_the_charset_of_the_content_type(self):
        """A page that declares no encoding is read in its Content-Type's."""
        response = self.server.request("GET", "/app/koi8.html")
        self.assertEqual(response.body, expected("/app/koi8.html", "koi8.html", KOI8, "--encoding=koi8-r"))
        self.assertNotEqual(response.body, expected("/app/koi8.html", "koi8.html", KOI8))
        # One that names no encoding: the page as it came.
        self.assertEqual(self.server.request("GET", "/app/unknown.html").body, ADDRESSES)

    def test_counts_are_logged_at_info(self):
        self.server.request("GET", "/app/identity.html")
        self.assertRegex(self.server.log.read_text(),
                         r"\[veilmark:info\] .* veilmark: 2 hidden, 0 left exposed")


class Unkeyed(unittest.TestCase):
    """Without VeilmarkSeedKey, each response draws a seed of its own."""

    def test_each_response_its_own_seed(self):
        server = Server("<VirtualHost *:*>\n  ServerName unkeyed.test\n</VirtualHost>\n"
                        "<VirtualHost *:*>\n  ServerName keyed.test\n  VeilmarkSeedKey k\n</VirtualHost>\n", key=None)
        try:
            (server.site / "page.html").write_bytes(ADDRESSES * 3)
            bodies = {server.request("GET", "/page.html", {"Host": "unkeyed.test"}).body for _ in range(4)}
            keyed = {server.request("GET", "/page.html", {"Host": "keyed.test"}).body for _ in range(4)}
        finally:
            server.stop()
        self.assertEqual(len(bodies), 4)
        self.assertEqual(len(keyed), 1)
        for body in bodies | keyed:
            self.assertNotIn(b"jo@example.org", body)


class BrokenBackend(unittest.TestCase):
    """A backend that breaks off mid-body: the client gets what it sent, as
    with the filter off, and httpd goes on serving."""

    def test_the_client_gets_what_the_backend_sent(self):
        Backend.pages = {"index.html": ((SITE / "index.html").read_bytes(), "text/html", None)}
        sent = Backend.pages["index.html"][0]
        server = Server()
        try:
            for name in ["truncated", "chunked"]:
                with self.subTest(name=name):
                    head, body = server.raw(f"/broken/{name}")
                    plain_head, plain_body = server.raw(f"/plain/{name}")
                    self.assertTrue(head.startswith("HTTP/1.1 200 "), head)
                    if "chunked" in head.lower():
                        body, plain_body = dechunked(body), dechunked(plain_body)
                    self.assertEqual(body, sent)
                    self.assertEqual(body, plain_body)
            self.assertEqual(server.request("GET", "/app/index.html").status, 200)
        finally:
            log = server.stop()
        self.assertNotIn("exit signal", log)
        self.assertNotRegex(log, r"\[veilmark:(emerg|alert|crit|error|warn|notice)\]")
        self.assertIn("veilmark: passed as it came: the body was broken off", log)


if __name__ == "__main__":
    unittest.main()
