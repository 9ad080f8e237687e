"""The npm package's WebAssembly build of the page module against the native
veilmark-page, byte for byte: the rewrite and the check, on the fixtures,
the adversarial pages, insertions everywhere and the manuals, through the
package's veilmark-page program and through its API."""

import json
import os
import re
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
SEEDS = [1, 4294967295]
FILLER = re.compile(rb"(&#[0-9]+;)<!--[1-8B-Yb-y]{1,8}-->")
UTF16 = "\ufeff<p>jane@example.org</p>".encode("utf-16-le")


def corpus() -> dict:
    pages = {f"fixture {name}": page for name, page in fixtures().items()}
    pages.update({f"adversarial {name}": page for name, page in ADVERSARIAL.items()})
    pages.update(insertion_corpus(step=7))
    for path, page in manual_corpus(150).items():
        pages["manual " + path.strip("/").replace("/", " ")] = page
    pages["utf-16"] = UTF16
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


def difference(got: bytes, expected: bytes) -> str:
    """Where two long outputs part, in few words (a diff of pages is slow and long)."""
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    return f"from byte {at} on: {got[max(at - 40, 0):at + 40]!r} against {expected[max(at - 40, 0):at + 40]!r}"


class Program(unittest.TestCase):
    """The package's veilmark-page over every page in one run."""

    def assert_same(self, arguments: list):
        expected = native(*arguments, *NAMES)
        got = run([NODE, os.path.join(PACKAGE, "bin", "veilmark-page.js"), *arguments, *NAMES])
        self.assertEqual((got.returncode, got.stderr), (expected.returncode, expected.stderr))
        if got.stdout != expected.stdout:
            self.fail(f"the outputs differ {difference(got.stdout, expected.stdout)} (the Api tests name the page)")

    def test_rewrite(self):
        for seed in SEEDS:
            with self.subTest(seed=seed):
                self.assert_same([f"--seed={seed}"])

    def test_check(self):
        self.assert_same(["--check"])

    def test_help_and_version(self):
        # Word for word: the package's program keeps its own copy of the text.
        for option in ["--help", "--version"]:
            with self.subTest(option=option):
                expected = native(option)
                got = run([NODE, os.path.join(PACKAGE, "bin", "veilmark-page.js"), option])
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
            expected = native("--seed=7", name)
            with self.subTest(name=name):
                if expected.returncode != 0:
                    self.assertEqual(expected.stderr, f"veilmark-page: {name}: UTF-16 page, left as it is\n".encode())
                    self.assertEqual(self.output(name, "hidden"), ("error", "VeilmarkError: UTF-16 page, left as it is"))
                    continue
                self.assert_output(name, "hidden", expected.stdout)
                if os.path.exists(os.path.join(self.out.name, f"{name}.string")):
                    self.assert_output(name, "string", expected.stdout)
                # References alone: the same rewrite without a filler comment.
                self.assert_output(name, "refs", FILLER.sub(rb"\1", expected.stdout))

    def test_check_page(self):
        for name in NAMES:
            expected = native("--check", name)
            with self.subTest(name=name):
                status, listed = self.output(name, "json")
                if expected.returncode == 2:
                    self.assertEqual(status, "error")
                    self.assertEqual(listed, f"VeilmarkError: {name}: UTF-16 page, left as it is")
                    continue
                lines = [f"{name}:{f['line']}:{f['column']}: {f['address']}: {f['place']}"
                         for f in json.loads(listed)]
                self.assertEqual(lines, expected.stdout.decode(errors="replace").splitlines())
                self.assertEqual(expected.returncode, 1 if lines else 0)


class Memory(unittest.TestCase):
    def test_a_page_too_large_is_an_error(self):
        result = run([NODE, os.path.join(SCRIPTS, "memory.mjs"), PACKAGE])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        code, next_page = result.stdout.decode().splitlines()
        self.assertEqual(code, "VEILMARK_OUT_OF_MEMORY")
        expected = subprocess.run([VEILMARK_PAGE, "--seed=1"], input=b"<p>jo@example.org</p>",
                                  capture_output=True, check=True)
        self.assertEqual(next_page.encode(), expected.stdout)


if __name__ == "__main__":
    unittest.main()
