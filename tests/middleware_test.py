"""The npm package's middleware in front of each framework's own server
(Express through require(), Koa, Fastify, Hono, and the development servers
of SvelteKit, Astro and Nitro, from the lock file in tests/middleware/), on
a loopback port, all serving the same responses
(tests/middleware/responses.mjs).  A page, JSON, a feed, a web app
manifest, a script and a streamed page come back as the native veilmark-page --seed rewrites
them, with the seed that a site's key and the URL give (FNV-1a over both,
computed here), their Content-Length fitted and their ETag weak; a body
compressed with Content-Encoding (gzip with stored blocks, so that its
addresses stand in plain bytes), a HEAD, a range, a text file, an excluded
path, a UTF-16 page, a page whose charset names no encoding and a body
over maxSize, streamed or not, come back as the application sent them.
Pages that declare no encoding are read in their Content-Type's charset,
as veilmark-page --encoding reads them.  A page that React hydrates,
through Express with referencesOnly, hydrates in Chromium as the original
does."""

import gzip
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from chromium import evaluate_at  # noqa: E402
from fragment import missing, require_file  # noqa: E402

SERVERS = os.environ.get("VEILMARK_MIDDLEWARE", "")  # the build's copy, with node_modules
PACKAGE = os.environ.get("VEILMARK_NPM_PACKAGE", "")
VEILMARK_PAGE = os.environ.get("VEILMARK_PAGE", "")
NODE = os.environ.get("NODE") or "node"
KEY = "site-key"
OPTIONS = {"seed": {"key": KEY}, "exclude": ["original/**"], "allow": ["press@example.org"], "maxSize": 4096}
PLANTED = re.compile(rb"(?:jane|sales|office|shop)@example\.(?:org|com)")


def keyed_seed(key: str, url: str) -> int:
    """FNV-1a, 64 bits, over the key, a zero byte and the URL, its halves
    joined by exclusive or."""
    value = 0xcbf29ce484222325
    for byte in key.encode() + b"\0" + url.encode():
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return (value ^ (value >> 32)) & 0xFFFFFFFF


def program_rewrite(body: bytes, name: str, seed: int, *arguments: str) -> bytes:
    """veilmark-page's rewrite of the body as a file of the name."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, name)
        with open(path, "wb") as file:
            file.write(body)
        return subprocess.run([VEILMARK_PAGE, f"--seed={seed}", "--allow=press@example.org", *arguments, path],
                              capture_output=True, check=True, timeout=60).stdout


class Server:
    """One framework's server with the middleware, started on a loopback
    port, for the test's responses."""

    def __init__(self, framework: str, options: dict, serve: str = ""):
        env = {**os.environ, "VEILMARK_SERVE": serve}
        self.process = subprocess.Popen([NODE, os.path.join(SERVERS, "server.mjs"), framework, json.dumps(options)],
                                        cwd=SERVERS, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        line = self.process.stdout.readline().decode().strip()
        if not line.isdigit():
            self.process.kill()
            raise AssertionError(f"{framework} did not start: {line}{self.process.stderr.read().decode()}")
        self.port = int(line)

    def request(self, path: str, method: str = "GET", headers: dict = None):
        """(status, headers by lower-case name, body)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.request(method, path, headers=headers or {})
            response = connection.getresponse()
            return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()
        finally:
            connection.close()

    def counts(self) -> dict:
        return json.loads(self.request("/counts")[2])

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


def setUpModule():
    if not SERVERS or not PACKAGE or not VEILMARK_PAGE:
        missing("VEILMARK_MIDDLEWARE, VEILMARK_NPM_PACKAGE and VEILMARK_PAGE are not set")
    require_file(os.path.join(PACKAGE, "veilmark.wasm"))
    require_file(os.path.join(SERVERS, "node_modules", "express", "package.json"))
    # The package as an application's node_modules would hold it.
    link = os.path.join(SERVERS, "node_modules", "veilmark")
    if os.path.islink(link):
        os.unlink(link)
    os.symlink(PACKAGE, link)


# The responses rewritten: each URL and the file name that veilmark-page
# reads its original body as.
REWRITTEN = [("/page.html", "page.html"), ("/page.html?lang=en", "page.html"), ("/data.json", "data.json"),
             ("/feed.xml", "feed.xml"), ("/manifest.webmanifest", "manifest.webmanifest"),
             ("/stream.html", "stream.html"), ("/app.js", "app.js")]
# Those that go out as the application sent them.
UNTOUCHED = ["/gzip.html", "/text.txt", "/large.html", "/large-stream.html", "/utf16.html", "/unknown-charset.html"]
# Pages that declare no encoding, served with a charset that changes how
# their bytes read: each URL and the label that the charset gives.
CHARSETS = [("/latin1.html", "iso-8859-1"), ("/cyrillic.html", "windows-1251")]


class Framework(unittest.TestCase):
    framework = ""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(cls.framework, OPTIONS)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def original(self, url: str) -> tuple:
        """The application's response, under the path that the middleware's
        exclude pattern leaves alone."""
        status, headers, body = self.server.request("/original" + url)
        self.assertEqual(status, 200, url)
        return headers, body

    def test_bodies_are_the_programs_rewrite_with_the_keyed_seed(self):
        for url, name in REWRITTEN:
            with self.subTest(url=url):
                _, original = self.original(url)
                self.assertRegex(original, PLANTED)
                status, headers, body = self.server.request(url)
                self.assertEqual(status, 200)
                self.assertEqual(body, program_rewrite(original, name, keyed_seed(KEY, url)))
                self.assertNotRegex(body, PLANTED)
                self.assertEqual(b"press@example.org" in body, b"press@example.org" in original)
                if "content-length" in headers:
                    self.assertEqual(int(headers["content-length"]), len(body))

    def test_a_page_is_read_in_its_content_types_charset(self):
        for url, label in CHARSETS:
            with self.subTest(url=url):
                _, original = self.original(url)
                self.assertRegex(original, PLANTED)
                seed = keyed_seed(KEY, url)
                expected = program_rewrite(original, "page.html", seed, f"--encoding={label}")
                # The page is one whose reading the charset changes.
                self.assertNotEqual(expected, program_rewrite(original, "page.html", seed))
                self.assertEqual(self.server.request(url)[2], expected)

    def test_a_changed_body_has_a_weak_etag_and_no_ranges(self):
        original_headers, _ = self.original("/page.html")
        self.assertEqual(original_headers["etag"], '"page-1"')
        self.assertEqual(original_headers["accept-ranges"], "bytes")
        _, headers, _ = self.server.request("/page.html")
        self.assertEqual(headers["etag"], 'W/"page-1"')
        self.assertNotIn("accept-ranges", headers)

    def test_what_cannot_be_read_goes_out_as_it_came(self):
        for url in UNTOUCHED:
            with self.subTest(url=url):
                original_headers, original = self.original(url)
                readable = {"/gzip.html": gzip.decompress, "/utf16.html": lambda body: body.decode("utf-16").encode()}
                self.assertRegex(readable.get(url, bytes)(original), PLANTED)
                status, headers, body = self.server.request(url)
                self.assertEqual((status, body), (200, original))
                for name in ("content-length", "content-encoding", "etag"):
                    self.assertEqual(headers.get(name), original_headers.get(name), name)

    def test_head_gives_the_original_head(self):
        original_headers, original = self.original("/page.html")
        status, headers, body = self.server.request("/page.html", "HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(headers.get("etag"), '"page-1"')
        if "content-length" in headers:
            self.assertEqual(int(headers["content-length"]), len(original))

    def test_a_range_is_the_originals_bytes(self):
        _, original = self.original("/page.html")
        start = original.index(b"jane@")
        status, headers, body = self.server.request("/page.html", headers={"Range": f"bytes={start}-{start + 99}"})
        self.assertEqual(status, 206)
        self.assertEqual(body, original[start:start + 100])
        self.assertEqual(headers["content-range"], f"bytes {start}-{start + 99}/{len(original)}")

    def test_bodies_over_the_limit_are_counted(self):
        before = self.server.counts()
        for url in ("/large.html", "/large-stream.html", "/page.html"):
            self.server.request(url)
        after = self.server.counts()
        self.assertEqual(after["tooLarge"] - before["tooLarge"], 2)
        self.assertEqual(after["rewritten"] - before["rewritten"], 1)


# A test class for each framework, by its name.
for _name in ("express", "koa", "fastify", "hono", "sveltekit", "astro", "nitro"):
    globals()[f"{_name.capitalize()}Test"] = type(f"{_name.capitalize()}Test", (Framework,), {"framework": _name})
del _name
del Framework


class RandomSeeds(unittest.TestCase):
    """Without a seed, each response draws its own."""

    def test_each_response_is_rewritten_anew(self):
        server = Server("express", {"exclude": ["original/**"], "allow": ["press@example.org"]})
        try:
            bodies = {server.request("/page.html")[2] for _ in range(3)}
            _, _, original = server.request("/original/page.html")
        finally:
            server.stop()
        self.assertEqual(len(bodies), 3)
        for body in bodies:
            self.assertNotRegex(body, PLANTED)
            # The same references, the comments between them apart.
            self.assertEqual(re.sub(rb"<!--[0-9A-Za-z]{1,8}-->", b"", body),
                             re.sub(rb"<!--[0-9A-Za-z]{1,8}-->", b"", program_rewrite(original, "page.html", 1)))


# Once the page's script has put what it saw in #seen: that, as JSON.
SEEN = """new Promise((done) => {
  const look = () => {
    const seen = document.getElementById("seen");
    if (!seen) return setTimeout(look, 50);
    done(seen.textContent.split(" ").map((code) => String.fromCharCode(parseInt(code, 16))).join(""));
  };
  look();
})"""


class Hydration(unittest.TestCase):
    """React's page, rendered on the server (tests/hydrate/), sent by Express
    through the middleware with referencesOnly and hydrated in Chromium."""

    def test_hydrates_as_the_original(self):
        hydrate = os.environ.get("VEILMARK_HYDRATE", "")
        if not hydrate:
            missing("VEILMARK_HYDRATE is not set")
        umd = [os.path.join(hydrate, "node_modules", package, "umd", f"{package}.development.js")
               for package in ("react", "react-dom")]
        for path in umd:
            require_file(path)
        import page_hydrate_test
        page = page_hydrate_test.server_page().decode()
        for path in umd:
            page = page.replace("file://" + path, "/files/" + os.path.basename(path))
        with tempfile.TemporaryDirectory() as folder:
            for path in umd:
                shutil.copy(path, folder)
            with open(os.path.join(folder, "page.html"), "w", encoding="utf-8") as file:
                file.write(page + page_hydrate_test.HYDRATE_SCRIPT)
            server = Server("express", {"referencesOnly": True, "seed": 1, "exclude": ["original/**"]}, folder)
            try:
                origin = f"http://127.0.0.1:{server.port}"
                original, rewritten = (json.loads(evaluate_at(origin + url, SEEN)) for url in
                                       ("/original/files/page.html", "/files/page.html"))
                _, _, sent = server.request("/original/files/page.html")
                _, _, body = server.request("/files/page.html")
            finally:
                server.stop()
        self.assertRegex(sent, PLANTED)
        self.assertEqual(body, program_rewrite(sent, "page.html", 1, "--references-only"))
        self.assertIn("Write to jane@example.org today.", original["text"])
        for seen in (original, rewritten):
            self.assertEqual((seen["errors"], seen["recoverable"]), ([], []))
            self.assertEqual(seen["kept"], seen["sent"])
        self.assertEqual(rewritten["text"], original["text"])


if __name__ == "__main__":
    unittest.main()
