"""The npm package's WebAssembly build of the page module against the native
veilmark-page, byte for byte: the rewrite and the check, on the fixtures,
the adversarial pages, insertions everywhere and the manuals, through the
package's veilmark-page program and through its API."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_file  # noqa: E402
from page_corpus import ADVERSARIAL, fixtures, insertion_corpus, manual_corpus  # noqa: E402

VEILMARK_PAGE = os.environ["VEILMARK_PAGE"]
PACKAGE = os.environ["VEILMARK_NPM_PACKAGE"]
NODE = os.environ["NODE"]
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_wasm")
API = os.path.join(SCRIPTS, "api.mjs")
PROGRAM = os.path.join(PACKAGE, "bin", "veilmark-page.js")
SEEDS = [1, 4294967295]
WIDE = "\ufeff<p>jane@example.org</p>"


def corpus() -> dict:
    pages = {f"fixture {name}": page for name, page in fixtures().items()}
    pages.update({f"adversarial {name}": page for name, page in ADVERSARIAL.items()})
    pages.update(insertion_corpus(step=7))
    for path, page in manual_corpus(150).items():
        pages["manual " + path.strip("/").replace("/", " ")] = page
    pages["utf-16"] = WIDE.encode("utf-16-le")
    pages["utf-32"] = WIDE.encode("utf-32-be")
    return pages


def setUpModule():
    global FOLDER, NAMES, PAGES_BY_NAME
    require_file(os.path.join(PACKAGE, "veilmark.wasm"))
    FOLDER = tempfile.TemporaryDirectory()
    PAGES_BY_NAME = {}
    for index, (label, page) in enumerate(sorted(corpus().items())):
        name = f"{index:05}.html"
        PAGES_BY_NAME[name] = page
        with open(os.path.join(FOLDER.name, name), "wb") as file:
            file.write(page)
    NAMES = sorted(PAGES_BY_NAME)


def tearDownModule():
    FOLDER.cleanup()


def run(command: list) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, cwd=FOLDER.name, timeout=600)


def native(*arguments) -> subprocess.CompletedProcess:
    return run([VEILMARK_PAGE, *arguments])


def native_on(name: str, *arguments) -> subprocess.CompletedProcess:
    """The native program on the page from standard input, which it takes
    whatever its bytes, as the API does: a named file of binary data is
    refused."""
    return subprocess.run([VEILMARK_PAGE, *arguments], input=PAGES_BY_NAME[name], capture_output=True, timeout=600)


def difference(got: bytes, expected: bytes) -> str:
    """Where two long outputs part, in few words (a diff of pages is slow and long)."""
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    return f"from byte {at} on: {got[max(at - 40, 0):at + 40]!r} against {expected[max(at - 40, 0):at + 40]!r}"


class Program(unittest.TestCase):
    """The package's veilmark-page over every page in one run."""

    def assert_same(self, arguments: list, operands: list = None):
        operands = operands or NAMES
        expected = native(*arguments, *operands)
        got = run([NODE, PROGRAM, *arguments, *operands])
        self.assertEqual((got.returncode, got.stderr), (expected.returncode, expected.stderr))
        if got.stdout != expected.stdout:
            self.fail(f"the outputs differ {difference(got.stdout, expected.stdout)} (the Api tests name the page)")

    def test_rewrite(self):
        for seed in SEEDS:
            with self.subTest(seed=seed):
                self.assert_same([f"--seed={seed}"])
        self.assert_same(["--seed=3", "--references-only", "-v"])

    def test_check(self):
        # With the advice on standard error after the report, and with -v a
        # line for each clean page and the total.
        self.assert_same(["--check"])
        self.assert_same(["--check", "--verbose"])

    def test_folder(self):
        self.assert_same(["--check", "-v"], operands=["."])
        self.assert_same(["--seed=5"], operands=[FOLDER.name])

    def test_help_and_version(self):
        # Word for word: the package's program runs the native program's code.
        for option in ["--help", "--version"]:
            with self.subTest(option=option):
                expected = native(option)
                got = run([NODE, PROGRAM, option])
                self.assertEqual((got.returncode, got.stdout, got.stderr),
                                 (expected.returncode, expected.stdout, expected.stderr))


class Api(unittest.TestCase):
    """hidePage and checkPage over each page."""

    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        result = run([NODE, API, PACKAGE, FOLDER.name, cls.out.name, "7"])
        if result.returncode != 0:
            raise AssertionError(result.stderr.decode())

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def output(self, name: str, kind: str):
        path = os.path.join(self.out.name, f"{name}.{kind}")
        if os.path.exists(path + ".error"):
            with open(path + ".error") as file:
                return "error", file.read()
        with open(path, "rb") as file:
            return "ok", file.read()

    def assert_output(self, name: str, kind: str, expected: bytes):
        status, got = self.output(name, kind)
        self.assertEqual(status, "ok", got)
        if got != expected:
            self.fail(f"{kind} differs {difference(got, expected)}")

    def test_hide_page(self):
        for name in NAMES:
            expected = native_on(name, "--seed=7")
            with self.subTest(name=name):
                if expected.returncode != 0:
                    message = expected.stderr.decode().removeprefix("veilmark-page: -: ").rstrip("\n")
                    self.assertRegex(message, "^UTF-(16|32) page, left as it is$")
                    self.assertEqual(self.output(name, "hidden"), ("error", f"VeilmarkError: {message}"))
                    continue
                self.assert_output(name, "hidden", expected.stdout)
                if os.path.exists(os.path.join(self.out.name, f"{name}.string")):
                    self.assert_output(name, "string", expected.stdout)
                self.assert_output(name, "refs", native_on(name, "--seed=7", "--references-only").stdout)

    def test_check_page(self):
        for name in NAMES:
            expected = native_on(name, "--check")
            with self.subTest(name=name):
                status, listed = self.output(name, "json")
                if expected.returncode == 2:
                    self.assertEqual(status, "error")
                    message = expected.stderr.decode().removeprefix("veilmark-page: -: ").rstrip("\n")
                    self.assertEqual(listed, f"VeilmarkError: {name}: {message}")
                    continue
                lines = [f"-:{f['line']}:{f['column']}: {f['address']}: {f['place']}"
                         for f in json.loads(listed)]
                self.assertEqual(lines, expected.stdout.decode(errors="replace").splitlines())
                self.assertEqual(expected.returncode, 1 if lines else 0)


class SiteFolder(unittest.TestCase):
    """The plug-ins' walk and in-place rewrite of a built site, and their
    seed from SOURCE_DATE_EPOCH: veilmark-page's own, run by the module."""

    PAGE = b"<p>jane@example.org</p>\n<script>/*let to 'script@example.org';*/</script>\n"

    def hide(self, folder: str, epoch: str) -> dict:
        env = {**os.environ, "SOURCE_DATE_EPOCH": epoch}
        result = subprocess.run([NODE, os.path.join(SCRIPTS, "site.mjs"), PACKAGE, folder, "5"], env=env,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return json.loads(result.stdout)

    def test_files_rewritten_in_place_as_veilmark_page_does(self):
        with tempfile.TemporaryDirectory() as site, tempfile.TemporaryDirectory() as copy:
            files = {"a.html": self.PAGE, "sub/b.htm": self.PAGE, ".hidden/c.html": self.PAGE,
                     "notes.txt": self.PAGE, "clean.html": b"<p>nothing here</p>\n",
                     "feed.xml": b"<?xml version='1.0'?><feed xmlns='http://www.w3.org/2005/Atom'><author>"
                                 b"<email>feed@example.org</email></author></feed>\n",
                     "data.json": b'{"email": "data@example.org"}\n', "app.js": b"let to = 'js@example.org';\n",
                     "photo.png": b"\x89PNG\r\n\x1a\n png@example.org", "index.php": self.PAGE}
            for folder in (site, copy):
                for name, content in files.items():
                    os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                    with open(os.path.join(folder, name), "wb") as file:
                        file.write(content)
            os.utime(os.path.join(site, "clean.html"), (1, 1))
            got = self.hide(site, "4294967308")
            subprocess.run([VEILMARK_PAGE, "-i", "--seed=5", "."], cwd=copy, check=True)
            for name in files:
                with self.subTest(name=name), open(os.path.join(site, name), "rb") as file, \
                        open(os.path.join(copy, name), "rb") as native_file:
                    self.assertEqual(file.read(), native_file.read())
            with open(os.path.join(site, "a.html"), "rb") as file:
                self.assertEqual(file.read(), native_rewrite(self.PAGE, 5))
            self.assertEqual(os.stat(os.path.join(site, "clean.html")).st_mtime, 1)
            # What stays exposed: what --check finds in the native rewrite.
            report = subprocess.run([VEILMARK_PAGE, "--check", "."], cwd=copy, capture_output=True).stdout.decode()
            self.assertEqual(got, {"report": report.replace("./", ""), "seed": 12})
            self.assertIn("notes.txt:1:4: jane@example.org: text file\n", got["report"])
            self.assertIn("a.html:2:19: script@example.org: script\n", got["report"])
            self.assertNotIn("png@", got["report"])

    def test_trouble_ends_the_walk_with_its_message(self):
        # A link is not followed, and so no trouble; a page of binary data
        # after it is.
        with tempfile.TemporaryDirectory() as site:
            os.symlink("nowhere", os.path.join(site, "gone.html"))
            with open(os.path.join(site, "image.html"), "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n")
            got = self.hide(site, "x")
        self.assertEqual(got, {"error": f"veilmark: {site}/image.html: not an HTML page (a PNG image)",
                               "seedError": "veilmark: invalid SOURCE_DATE_EPOCH 'x'"})


class PluginSettings(unittest.TestCase):
    """Each plug-in reads the project's veilmark.json as veilmark-page does,
    with its own allow and exclude options over it."""

    FILES = {"index.html": "<p>jo@example.org, press@Example.org</p>\n",
             "org.json": '{"email": "press@example.org", "x": "jo@example.org"}\n',
             "drafts/a.html": "<p>jo@example.org</p>\n"}

    def build(self, config, options: dict) -> dict:
        with tempfile.TemporaryDirectory() as project:
            if config is not None:
                with open(os.path.join(project, "veilmark.json"), "w") as f:
                    f.write(config)
            result = subprocess.run([NODE, os.path.join(SCRIPTS, "plugins.mjs"), PACKAGE, json.dumps(options),
                                     json.dumps(self.FILES)], cwd=project, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return json.loads(result.stdout)

    def test_allow_and_exclude_from_the_file_and_the_options(self):
        config = '{"allow": ["press@example.org"], "exclude": ["drafts/**"]}'
        for options, allowed in [({"seed": 3}, "press@"), ({"seed": 3, "allow": ["jo@example.org"]}, "jo@")]:
            for plugin, files in self.build(config, options).items():
                with self.subTest(plugin=plugin, options=options):
                    self.assertEqual(set(files), set(self.FILES), files)
                    self.assertEqual(files["drafts/a.html"], self.FILES["drafts/a.html"])
                    for name in ["index.html", "org.json"]:
                        self.assertIn(allowed, files[name])
                        self.assertEqual(files[name].count("@"), 1, files[name])
                    self.assertEqual(json.loads(files["org.json"])["email"], "press@example.org")

    def test_bad_settings_fail_the_build(self):
        for config, options, message in [
                ('{"alow": []}', {}, "veilmark.json:1: unknown key 'alow'"),
                (None, {"allow": ["press"]}, "veilmark: invalid allow address 'press': no '@'"),
                (None, {"exclude": ["[a"]}, "veilmark: invalid exclude pattern '[a': a '[' that is not closed")]:
            for plugin, got in self.build(config, options).items():
                with self.subTest(plugin=plugin, config=config):
                    self.assertIn(message, got.get("error", ""))


class Kinds(unittest.TestCase):
    """hidePage and checkPage over a file of each kind, its kind from
    kindOf: the native program's output and report on the named file."""

    FILES = {
        "page.html": b"<p>page@example.org</p>\n",
        "feed.xml": b"<?xml version='1.0'?><rss version='2.0'><channel>"
                    b"<managingEditor>feed@example.org</managingEditor></channel></rss>\n",
        "data.json": b'{"email": "data@example.org", "list": ["a@example.org"]}\n',
        "bad.json": b'{"email": "bad@example.org",}\n',
        "site.webmanifest": b'{"description": "Write to manifest@example.org"}\n',
        "app.js": b"const to = 'script@example.org';\n",
        "humans.txt": b"Team: humans@example.org\n",
        "photo.png": b"\x89PNG\r\n\x1a\n png@example.org",
    }

    def test_each_kind_as_the_native_program_reads_it(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, content in self.FILES.items():
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "wb") as file:
                    file.write(content)
            result = run([NODE, os.path.join(SCRIPTS, "kinds.mjs"), PACKAGE, "7", *paths])
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            got = json.loads(result.stdout)
            self.assertEqual({name: done["kind"] for name, done in got["files"].items()},
                             {"page.html": "page", "feed.xml": "xml", "data.json": "json", "bad.json": "json",
                              "site.webmanifest": "json", "app.js": "script", "humans.txt": "text",
                              "photo.png": None})
            self.assertEqual(got["unknown"], "TypeError: veilmark: unknown kind 'pdf': page, xml, json, script or text")
            for name, path in zip(self.FILES, paths):
                if got["files"][name]["kind"] is None:
                    continue
                with self.subTest(name=name):
                    done = got["files"][name]
                    expected = native("--seed=7", path)
                    self.assertEqual(done["hidden"].encode("latin1"), expected.stdout)
                    self.assertEqual(done["string"].encode(), expected.stdout)
                    report = native("--check", path)
                    self.assertEqual(report.returncode, 1)
                    lines = [f"{path}: {f['reason']}" if f["place"] == "not read" else
                             f"{path}:{f['line']}:{f['column']}: {f['address']}: {f['place']}"
                             for f in done["findings"]]
                    self.assertEqual(lines, report.stdout.decode().splitlines())
            self.assertEqual(got["files"]["humans.txt"]["findings"],
                             [{"line": 1, "column": 7, "address": "humans@example.org", "place": "text file"}])


def native_rewrite(page: bytes, seed: int) -> bytes:
    return subprocess.run([VEILMARK_PAGE, f"--seed={seed}"], input=page, capture_output=True, check=True).stdout


class Memory(unittest.TestCase):
    def test_a_page_too_large_is_an_error(self):
        result = run([NODE, os.path.join(SCRIPTS, "memory.mjs"), PACKAGE])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        code, next_page = result.stdout.decode().splitlines()
        self.assertEqual(code, "VEILMARK_OUT_OF_MEMORY")
        expected = subprocess.run([VEILMARK_PAGE, "--seed=1"], input=b"<p>jo@example.org</p>",
                                  capture_output=True, check=True)
        self.assertEqual(next_page.encode(), expected.stdout)

    def test_the_program_out_of_memory(self):
        # Standard input is read whole, and 3 GiB cannot be held in the
        # module's 4 GiB as the string that holds it doubles: the module
        # traps, and the run ends there with the program's words for it.
        with tempfile.TemporaryFile() as page:
            page.truncate(3 << 30)
            result = subprocess.run([NODE, PROGRAM, "--seed=1"], stdin=page, capture_output=True, timeout=600)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (2, b"", b"veilmark-page: out of memory\n"))


if __name__ == "__main__":
    unittest.main()
