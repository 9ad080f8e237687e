"""The npm package veilmark as a user gets it: the tarball that the wasm
build packs, packed again to the same bytes, and installed offline into a
clean folder, where its program and its modules run."""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_file  # noqa: E402
from page_diff import decode_text  # noqa: E402

PACKAGE = os.environ["VEILMARK_NPM_PACKAGE"]
TARBALL = os.environ["VEILMARK_NPM_TARBALL"]
VERSION = os.environ["VEILMARK_VERSION"]
NODE = os.environ["NODE"]
NPM = os.environ["NPM"]
PAGE = b"<!DOCTYPE html>\n<p>Write to jane@example.org today.</p>\n<script>/*'sales@example.com'*/</script>\n"


def npm(*arguments, cwd: str) -> subprocess.CompletedProcess:
    # A cache of its own: nothing can come from an earlier install.
    cache = os.path.join(cwd, ".npm-cache")
    return subprocess.run([NPM, *arguments, "--cache", cache, "--offline", "--no-audit", "--no-fund"],
                          cwd=cwd, capture_output=True, timeout=300)


def digest(path: str) -> str:
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


class Tarball(unittest.TestCase):
    def test_contents(self):
        with tarfile.open(require_file(TARBALL)) as tar:
            names = sorted(member.name for member in tar.getmembers())
            manifest = json.load(tar.extractfile("package/package.json"))
        self.assertIn("package/veilmark.wasm", names)
        for name in ["index.js", "index.d.ts", "bin/veilmark-page.js", "eleventy.js", "astro.js", "vite.js",
                     "README.md", "LICENSE"]:
            self.assertIn(f"package/{name}", names)
        self.assertEqual(manifest.get("dependencies", {}), {})
        self.assertEqual(manifest["engines"], {"node": ">=18"})
        self.assertEqual(manifest["type"], "module")

    def test_packed_again_to_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as scratch:
            copy = shutil.copytree(PACKAGE, os.path.join(scratch, "package"))
            # Other times, and the modes under another umask, change nothing.
            for folder, _, names in os.walk(copy):
                for name in names:
                    path = os.path.join(folder, name)
                    os.utime(path, (1e9, 1e9))
                    os.chmod(path, os.stat(path).st_mode | 0o020)
            result = npm("pack", "--ignore-scripts", "--pack-destination", scratch, cwd=copy)
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            packed = os.path.join(scratch, os.path.basename(TARBALL))
            self.assertEqual(digest(packed), digest(require_file(TARBALL)))


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        with open(os.path.join(cls.folder, "package.json"), "w") as file:
            json.dump({"name": "site", "private": True, "type": "module"}, file)
        result = npm("install", "--ignore-scripts", require_file(TARBALL), cwd=cls.folder)
        if result.returncode != 0:
            raise AssertionError(result.stderr.decode())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def run_in(self, command: list, **options) -> subprocess.CompletedProcess:
        return subprocess.run(command, cwd=self.folder, capture_output=True, timeout=60, **options)

    def test_program(self):
        program = os.path.join(self.folder, "node_modules", ".bin", "veilmark-page")
        version = self.run_in([program, "--version"])
        self.assertEqual((version.returncode, version.stderr), (0, b""))
        self.assertEqual(version.stdout.splitlines()[0], f"veilmark-page {VERSION}".encode())
        hidden = self.run_in([program, "--seed=5"], input=PAGE)
        self.assertEqual((hidden.returncode, hidden.stderr), (0, b""))
        before, after = PAGE.split(b"jane@example.org")
        self.assertTrue(hidden.stdout.startswith(before) and hidden.stdout.endswith(after), hidden.stdout)
        self.assertEqual(decode_text(hidden.stdout[len(before):-len(after)]), b"jane@example.org")
        check = self.run_in([program, "--check"], input=hidden.stdout)
        self.assertEqual((check.returncode, check.stdout), (1, b"-:3:12: sales@example.com: script\n"))

    def test_modules(self):
        script = """
            import { hidePage, checkPage } from "veilmark";
            import eleventy from "veilmark/eleventy";
            import astro from "veilmark/astro";
            import vite from "veilmark/vite";
            const page = process.argv[1];
            const hidden = hidePage(page, { seed: 5 });
            const bytes = hidePage(new TextEncoder().encode(page), { seed: 5 });
            console.log(JSON.stringify({
              same: new TextDecoder().decode(bytes) === hidden,
              bytes: bytes instanceof Uint8Array,
              before: checkPage(page),
              after: checkPage(hidden),
              plugins: [typeof eleventy, astro().name, vite().name],
            }));
        """
        result = self.run_in([NODE, "--input-type=module", "-e", script, PAGE.decode()])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        got = json.loads(result.stdout)
        self.assertTrue(got["same"] and got["bytes"])
        script_finding = {"line": 3, "column": 12, "address": "sales@example.com", "place": "script"}
        self.assertEqual(got["before"], [{"line": 2, "column": 13, "address": "jane@example.org", "place": "text"},
                                         script_finding])
        self.assertEqual(got["after"], [script_finding])
        self.assertEqual(got["plugins"], ["function", "veilmark", "veilmark"])


if __name__ == "__main__":
    unittest.main()
