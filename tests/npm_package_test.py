"""The npm package veilmark as a user gets it: the tarball that the wasm
build packs, packed again to the same bytes, and installed offline into a
clean folder, where its program and its modules run, from ES modules and
CommonJS; and the READMEs' install lines followed as they read, into a
project that npm init made."""

import glob
import hashlib
import json
import os
import re
import shlex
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
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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
                     "index.cjs", "index.d.cts", "lib/wasm.cjs", "eleventy.cjs", "vite.d.cts", "README.md", "LICENSE"]:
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
        # The program's "#!/usr/bin/env node" finds the Node.js under test.
        path = os.path.dirname(NODE) + os.pathsep + os.environ["PATH"] if os.path.isabs(NODE) else os.environ["PATH"]
        return subprocess.run(command, cwd=self.folder, capture_output=True, timeout=60,
                              env={**os.environ, "PATH": path}, **options)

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

    def test_require(self):
        """The same calls from CommonJS: require() takes each entry, and a
        plug-in is the module itself and its default too."""
        script = """
            const { hidePage, checkPage, kindOf } = require("veilmark");
            const eleventy = require("veilmark/eleventy");
            const vite = require("veilmark/vite");
            const astro = require("veilmark/astro");
            const page = process.argv[1];
            const hidden = hidePage(page, { seed: 5 });
            console.log(JSON.stringify({
              hidden,
              after: checkPage(hidden),
              kind: kindOf("feed.xml"),
              plugins: [typeof eleventy, eleventy.default === eleventy, vite().name, astro.default().name],
            }));
        """
        result = self.run_in([NODE, "--input-type=commonjs", "-e", script, PAGE.decode()])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        got = json.loads(result.stdout)
        imported = self.run_in([NODE, "--input-type=module", "-e",
                                'import { hidePage } from "veilmark"; console.log(hidePage(process.argv[1], { seed: 5 }))',
                                PAGE.decode()])
        self.assertEqual(got["hidden"] + "\n", imported.stdout.decode())
        self.assertEqual(got["after"], [{"line": 3, "column": 12, "address": "sales@example.com", "place": "script"}])
        self.assertEqual((got["kind"], got["plugins"]), ("xml", ["function", True, "veilmark", "veilmark"]))


class ReadmeInstall(unittest.TestCase):
    """Each README's install lines as they read: the workflow that builds the
    tarball, then npm install --save-dev of the tarball it names, run in a
    project that npm init made beside a clone holding that tarball."""

    def test_install_lines(self):
        for readme in ["README.md", os.path.join("js", "README.md")]:
            with self.subTest(readme=readme), tempfile.TemporaryDirectory() as work:
                with open(os.path.join(SOURCE, readme), encoding="utf-8") as file:
                    text = file.read()
                self.assertTrue("`npm install --save-dev veilmark`" in text, "no word of the published line")
                block = next(code for code in re.findall(r"(?ms)^```sh\n(.*?)^```$", text)
                             if "npm install --save-dev" in code)
                build, install = [line for line in block.splitlines() if line and not line.startswith("#")]
                self.assertEqual(build, "cmake --workflow --preset wasm")
                with open(os.path.join(SOURCE, "CMakePresets.json")) as file:
                    presets = json.load(file)
                folder = next(preset["binaryDir"] for preset in presets["configurePresets"] if preset["name"] == "wasm")
                words = shlex.split(install)
                self.assertEqual(words[:3], ["npm", "install", "--save-dev"])
                # The tarball the workflow makes, where the line looks for it
                # beside the site's project.
                built = os.path.join(work, "veilmark", folder.replace("${sourceDir}/", ""))
                os.makedirs(built)
                shutil.copy(require_file(TARBALL), built)
                site = os.path.join(work, "site")
                os.mkdir(site)
                made = npm("init", "-y", cwd=site)
                self.assertEqual(made.returncode, 0, made.stderr.decode())
                # The shell's expansion of the line's pattern: the one tarball.
                tarballs = glob.glob(words[3], root_dir=site)
                self.assertEqual([os.path.basename(name) for name in tarballs], [os.path.basename(TARBALL)])
                result = npm(*words[1:3], *tarballs, "--ignore-scripts", cwd=site)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                with open(os.path.join(site, "package.json")) as file:
                    manifest = json.load(file)
                self.assertEqual(manifest["type"], "commonjs")
                self.assertEqual(manifest["devDependencies"], {"veilmark": f"file:{tarballs[0]}"})
                used = subprocess.run([NODE, "-e", 'console.log(require("veilmark").hidePage("<p>jo@example.org</p>", '
                                       '{ seed: 1 }))'], cwd=site, capture_output=True, timeout=60)
                self.assertEqual(used.stderr, b"")
                page = used.stdout.strip()
                self.assertTrue(page.startswith(b"<p>") and page.endswith(b"</p>"), page)
                self.assertEqual(decode_text(page[3:-4]), b"jo@example.org")


if __name__ == "__main__":
    unittest.main()
