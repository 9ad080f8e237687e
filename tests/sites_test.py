"""veilmark's plug-ins in real site builds, with Eleventy, Astro (a Preact
island in its page) and Vite from the lock file in tests/sites/: each site
built twice with the plug-in and once without.  The two builds are the same
byte for byte, no planted address is left in plain form in a page, parse5
reads each page as the unprocessed build's, Chromium hydrates the Astro
island, and with SOURCE_DATE_EPOCH a page is the native program's rewrite
of the unprocessed one with that seed.  Each site also publishes a feed, a
JSON file and a text file (and Vite a script chunk): an address in them is
either hidden, the file read by Python's parsers as the unprocessed one, or
named by the build's warnings; a text file's always is.  TypeScript takes
the package's declarations as a user's code meets them.  A page that the
builder copies as it is (Eleventy's passthrough copy, Astro's and Vite's
public folder) is rewritten too.  The same sites with a CommonJS config in a
project that npm init made (its package.json of "type": "commonjs") build to
the same bytes."""

import functools
import http.server
import os
import json
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(__file__))
from chromium import chromium_command  # noqa: E402
from fragment import require_file  # noqa: E402
from page_file import files  # noqa: E402

SITES = os.environ["VEILMARK_SITES"]  # the build's copy, with node_modules
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sites")
PACKAGE = os.environ["VEILMARK_NPM_PACKAGE"]
VEILMARK_PAGE = os.environ["VEILMARK_PAGE"]
NODE = os.environ["NODE"]
PLANTED = [b"jane@example.org", b"sales@example.com", b"help@example.net", b"office@example.org",
           b"press@example.org", b"island@example.org", b"prop@example.org", b"legacy@example.org"]

# Every address planted in the sites' files, and the kinds of file other
# than pages that veilmark-page reads by their names.
ADDRESS = re.compile(rb"[a-z]+@example\.(?:org|com|net)")
KINDS = {".xml": "xml", ".json": "json", ".webmanifest": "json", ".js": "script", ".txt": "text"}

MODULES = os.path.join(SITES, "node_modules")
BUILDERS = {
    "eleventy": lambda out: [NODE, os.path.join(MODULES, "@11ty", "eleventy", "cmd.cjs"), "--quiet", "--input=.",
                             f"--output={out}"],
    # Not --silent, which would silence the integration's warnings too.
    "astro": lambda out: [NODE, os.path.join(MODULES, "astro", "astro.js"), "build", "--outDir", out],
    "vite": lambda out: [NODE, os.path.join(MODULES, "vite", "bin", "vite.js"), "build", "--logLevel", "warn",
                         "--emptyOutDir", "--outDir", out],
}


def setUpModule():
    require_file(os.path.join(PACKAGE, "veilmark.wasm"))
    require_file(os.path.join(MODULES, "parse5"))
    # The package as a site's node_modules would hold it.
    link = os.path.join(MODULES, "veilmark")
    if os.path.islink(link):
        os.unlink(link)
    os.symlink(PACKAGE, link)


class Site:
    """One site's sources copied beside the installed packages, and its builds."""

    def __init__(self, name: str, work: str):
        self.name = name
        self.source = shutil.copytree(os.path.join(SOURCES, name), os.path.join(work, name))
        self.work = work

    def build(self, label: str, *arguments, **variables) -> dict:
        out = os.path.join(self.work, f"{self.name}-{label}")
        env = {k: v for k, v in os.environ.items() if k not in ("SOURCE_DATE_EPOCH", "VEILMARK_OFF", "VEILMARK_FAIL")}
        env.update(variables)
        result = subprocess.run(BUILDERS[self.name](out) + list(arguments), cwd=self.source, env=env,
                                capture_output=True, timeout=300)
        self.log = result.stdout.decode() + result.stderr.decode()
        if result.returncode != 0:
            raise AssertionError(f"{self.name} build failed:\n{self.log}")
        return files(out) if os.path.exists(out) else {}


class Builds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(dir=SITES)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def pages(self, built: dict) -> dict:
        return {name: content for name, content in built.items() if name.endswith((".html", ".htm"))}

    def test_sites(self):
        for name in BUILDERS:
            with self.subTest(site=name):
                site = Site(name, self.work)
                unprocessed = site.build("unprocessed", VEILMARK_OFF="1")
                first = site.build("first")
                log = site.log
                second = site.build("second")
                self.assertEqual(sorted(first), sorted(unprocessed))
                self.assertEqual(first, second)
                planted = [address for address in PLANTED if any(address in page for page in
                                                                 self.pages(unprocessed).values())]
                self.assertGreaterEqual(len(planted), 2)
                # The page copied as it is, from legacy/ or public/.
                self.assertIn(b"legacy@example.org", planted)
                for page, content in self.pages(first).items():
                    for address in planted:
                        self.assertNotIn(address, content, page)
                    self.assert_same_document(os.path.join(self.work, f"{name}-unprocessed", page),
                                              os.path.join(self.work, f"{name}-first", page))
                self.assert_other_kinds(unprocessed, first, log)
                if name != "astro":
                    self.assert_seeded(site, unprocessed)
                else:
                    self.assert_island_hydrates(os.path.join(self.work, "astro-unprocessed"),
                                                os.path.join(self.work, "astro-first"))

    def assert_other_kinds(self, unprocessed: dict, built: dict, log: str):
        """Each address in a feed, a JSON file, a script or a text file of
        the build: hidden, the file parsed as before, or named in the build's
        warnings as FILE:LINE:COLUMN: ADDRESS (Eleventy names a file by its
        output path), once; a text file is left as it is, and its addresses
        named."""
        seen = set()
        for name, content in unprocessed.items():
            kind = KINDS.get(os.path.splitext(name)[1])
            addresses = set(ADDRESS.findall(content))
            if kind is None or not addresses:
                continue
            seen.add(kind)
            for address in addresses:
                with self.subTest(file=name, address=address):
                    # Once: what the plug-in rewrote as it was written is
                    # not walked again when the build is done.
                    warning = re.escape(name) + r":\d+:\d+: " + re.escape(address.decode()) + ": "
                    self.assertEqual(len(re.findall(warning, log)), 1 if address in built[name] else 0, log)
            if kind == "text":
                self.assertEqual(built[name], content, name)
            elif kind == "json" and built[name] != content:
                self.assertEqual(json.loads(built[name]), json.loads(content), name)
            elif kind == "xml" and built[name] != content:
                # With its comments: a feed gets references alone.
                self.assertEqual(ElementTree.canonicalize(built[name].decode(), with_comments=True),
                                 ElementTree.canonicalize(content.decode(), with_comments=True), name)
        self.assertTrue({"xml", "json", "text"} <= seen, seen)

    def assert_island_hydrates(self, unprocessed: str, processed: str):
        """Chromium hydrates the island of the rewritten page (Astro takes
        its ssr attribute away then) into what it makes of the unprocessed
        page's."""
        islands = [hydrated_island(folder) for folder in (unprocessed, processed)]
        self.assertNotIn(" ssr", islands[1])
        self.assertEqual(islands[1], islands[0])

    def assert_same_document(self, unprocessed: str, processed: str):
        # From the build's copy, beside the node_modules that its imports
        # are found in.
        result = subprocess.run([NODE, os.path.join(SITES, "dom.mjs"), unprocessed, processed],
                                capture_output=True, cwd=SITES, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())

    def assert_seeded(self, site: Site, unprocessed: dict):
        built = site.build("seeded", SOURCE_DATE_EPOCH="4294967308")
        for page, content in self.pages(unprocessed).items():
            native = subprocess.run([VEILMARK_PAGE, "--seed=12"], input=content, capture_output=True, check=True)
            self.assertEqual(built[page], native.stdout, page)
        # The other kinds as the native program reads a file of their name.
        for name, content in unprocessed.items():
            if KINDS.get(os.path.splitext(name)[1]) is None:
                continue
            with tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, os.path.basename(name))
                with open(path, "wb") as file:
                    file.write(content)
                native = subprocess.run([VEILMARK_PAGE, "--seed=12", path], capture_output=True, check=True)
            self.assertEqual(built[name], native.stdout, name)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def hydrated_island(folder: str) -> str:
    """The <astro-island> of the site's index.html as Chromium has it once
    the page's scripts have run, served from the folder over HTTP on the
    loopback interface (the page loads its scripts from /_astro/)."""
    handler = functools.partial(QuietHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        with tempfile.TemporaryDirectory() as profile:
            # The last rule list wins: no network still, but the loopback server.
            command = chromium_command(profile, "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                                       "--virtual-time-budget=10000", "--dump-dom",
                                       f"http://127.0.0.1:{server.server_address[1]}/")
            dom = subprocess.run(command, capture_output=True, text=True, check=True, timeout=120).stdout
        server.shutdown()
    island = re.search(r"<astro-island.*</astro-island>", dom, re.S)
    if island is None:
        raise AssertionError(f"no island in {dom[:2000]}")
    return re.sub(r' uid="[^"]*"', "", island.group(0))


class Declarations(unittest.TestCase):
    def test_typescript_takes_the_declarations(self):
        with tempfile.TemporaryDirectory(dir=SITES) as work:
            types = shutil.copytree(os.path.join(SOURCES, "types"), os.path.join(work, "types"))
            result = subprocess.run([NODE, os.path.join(MODULES, "typescript", "bin", "tsc"), "-p", types],
                                    capture_output=True, timeout=300)
            self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())


class FailOnExposed(unittest.TestCase):
    def test_an_address_in_a_script_fails_the_build(self):
        with tempfile.TemporaryDirectory(dir=SITES) as work:
            site = Site("eleventy", work)
            os.unlink(os.path.join(site.source, "humans.njk"))
            with open(os.path.join(site.source, "index.html"), "a") as page:
                page.write("<script>/*const to 'script@example.org';*/</script>\n")
            with self.assertRaises(AssertionError) as failure:
                site.build("exposed", VEILMARK_FAIL="1")
            self.assertIn("eleventy-exposed/index.html:10:21: script@example.org: script", str(failure.exception))

    def test_an_address_in_a_text_file_fails_the_build(self):
        for name in BUILDERS:
            with self.subTest(site=name), tempfile.TemporaryDirectory(dir=SITES) as work:
                site = Site(name, work)
                # Every other address taken out, so that only the text file's
                # can fail the build.
                scrub(site, lambda path: os.path.basename(path).startswith("humans."))
                with self.assertRaises(AssertionError) as failure:
                    site.build("exposed", VEILMARK_FAIL="1")
                self.assertRegex(str(failure.exception), r"humans(-[\w-]+)?\.txt:1:7: team@example\.org: text file")

    def test_an_address_in_a_copied_page_fails_the_build(self):
        """A page that the builder copies as it is, with an address in a
        script: named in the build's one warning, and with failOnExposed a
        failed build."""
        for name, copied in COPIED.items():
            with self.subTest(site=name), tempfile.TemporaryDirectory(dir=SITES) as work:
                site = Site(name, work)
                scrub(site, lambda path: path.endswith(copied) or os.path.basename(path).startswith("humans."))
                with open(os.path.join(site.source, copied), "a") as page:
                    page.write("<script>/*'copied@example.org'*/</script>\n")
                site.build("warned")
                # One warning for the build, the text file's address in it too.
                self.assertEqual(site.log.count("addresses that cannot be hidden"), 1, site.log)
                warning = re.escape(os.path.basename(copied)) + r":6:12: copied@example\.org: script"
                self.assertRegex(site.log, r"(?s)addresses that cannot be hidden:.*" + warning)
                self.assertRegex(site.log, r"(?s)addresses that cannot be hidden:.*team@example\.org")
                scrub(site, lambda path: path.endswith(copied))
                with self.assertRaises(AssertionError) as failure:
                    site.build("exposed", VEILMARK_FAIL="1")
                self.assertRegex(str(failure.exception), warning)

    def test_an_eleventy_dry_run_writes_nothing(self):
        """--dryrun writes no output folder, which the rewrite of the copies
        then has none to walk: the build passes, with the transform's
        warnings."""
        with tempfile.TemporaryDirectory(dir=SITES) as work:
            site = Site("eleventy", work)
            self.assertEqual(site.build("dry", "--dryrun"), {})
            self.assertIn("humans.txt:1:7: team@example.org: text file", site.log)


# Each site's page that the builder copies into its output as it is.
COPIED = {"eleventy": "legacy/contact.htm", "astro": "public/legacy.html", "vite": "public/legacy.html"}


def scrub(site: Site, keep):
    """Every address in the site's sources taken out, but in the files
    whose path keep() holds."""
    for top, _, names in os.walk(site.source):
        for other in names:
            path = os.path.join(top, other)
            if keep(path):
                continue
            with open(path, "rb") as file:
                content = file.read()
            with open(path, "wb") as file:
                file.write(ADDRESS.sub(b"nobody", content))


class CommonJS(unittest.TestCase):
    """Eleventy and Vite sites whose config is CommonJS, in a project made by
    npm init (tests/sites/commonjs/): Eleventy's config requires the plug-in,
    Vite's imports it as its README shows and Vite bundles that into
    require().  Each builds to the bytes of the site's ES module config."""

    def test_commonjs_configs(self):
        commonjs = os.path.join(SOURCES, "commonjs")
        for name in ("eleventy", "vite"):
            with self.subTest(site=name), tempfile.TemporaryDirectory(dir=SITES) as work:
                esm = Site(name, os.path.join(work, "esm"))
                expected = esm.build("seeded", SOURCE_DATE_EPOCH="99")
                site = Site(name, os.path.join(work, "commonjs"))
                shutil.copy(os.path.join(commonjs, "package.json"), site.source)
                config = f"{name}.config.js"
                shutil.copy(os.path.join(commonjs, config), os.path.join(site.source, config))
                built = site.build("seeded", SOURCE_DATE_EPOCH="99")
                self.assertEqual(built, expected)
                self.assertTrue(any(b"&#64;" in page for page in self.pages(built).values()))

    def test_readme_configs(self):
        """The package README's CommonJS configs, as a user pastes them into
        a project that npm init made: the build passes and hides the
        addresses in its pages."""
        with open(os.path.join(SOURCES, "..", "..", "js", "README.md"), encoding="utf-8") as file:
            readme = file.read()
        blocks = re.findall(r"(?ms)^```js\n(// (\w+)\.config\.js in a CommonJS project\n.*?)^```$", readme)
        configs = {name: code for code, name in blocks}
        self.assertEqual(sorted(configs), ["eleventy", "vite"])
        for name, code in configs.items():
            with self.subTest(site=name), tempfile.TemporaryDirectory(dir=SITES) as work:
                site = Site(name, work)
                shutil.copy(os.path.join(SOURCES, "commonjs", "package.json"), site.source)
                with open(os.path.join(site.source, f"{name}.config.js"), "w") as file:
                    file.write(code)
                pages = self.pages(site.build("readme"))
                self.assertTrue(pages)
                for page, content in pages.items():
                    for address in PLANTED:
                        self.assertNotIn(address, content, page)
                self.assertTrue(any(b"&#64;" in content for content in pages.values()))

    pages = Builds.pages

if __name__ == "__main__":
    unittest.main()
