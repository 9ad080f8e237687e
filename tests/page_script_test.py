"""veilmark-page on JavaScript: .js, .mjs and .cjs files and a page's classic
and module scripts, each string literal and untagged template rewritten as
\\u escapes.  Judged by engines nobody here wrote: Node parses every rewritten
file (node --check) and gives the same string values, and Chromium runs a
page's inline scripts to the same values.  A script that the lexer cannot
read with certainty is left byte for byte and reported."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_program  # noqa: E402

PAGE = os.environ.get("VEILMARK_PAGE", "veilmark-page")
ADDRESS = re.compile(r"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}")

# The body of a script that collects its strings into "out", in every
# context where a wrong goal would misread a "/" or a "}", with the
# addresses where sites have them.
SCRIPT = r"""
var out = [];
var a = 6, b = 3, g = 2, i = 0;
out.push("jo@example.org", 'single quoted sales@example.com', "a\x40b.example.org");
out.push(`template ${a / b / g} mo@example.org ${`nested ${{k: "deep@example.org"}.k} }`}`);
out.push(String(a / b / g), "after division x@example.org");
if (a) /"/.test('"') && out.push("after if regex y@example.org");
function f() { return {}; }
/'/.test("'") && out.push("after declaration z@example.org");
var o = {k: 1} / 2; out.push(String(o), "after object w@example.org");
out.push("line \
continuation v@example.org", "astral \u{1F600} u@example.org", "𝐚𝐛@example.org");
out.push(String.raw`raw t@example.org`, "lone \udc1aj@jk.doe@example.org");
for (var k = 0; k < 1; k++) /x/.test("x") && out.push("for regex s@example.org");
self.__next_f = []; self.__next_f.push([1, "payload r@example.org"]); out.push(self.__next_f[0][1]);
// a comment with q@example.org
"""

# Scripts the lexer must refuse, each with an address, left as they are.
UNREADABLE = [
    ("arrow.js", 'var out = [];\nvar f = () => {}\n/"/.test(\'p@example.org\')\n', "line 3, column 1"),
    ("comment.js", "var out = [];\nout <!-- 'p@example.org'\n", "line 2, column 11"),
    ("yield.js", 'var yield = 4, out = [];\nout.push(yield /2/ 1, "p@example.org")\n', "line 2, column 16"),
]

FILES = [
    ("script.js", "var self = globalThis;\n" + SCRIPT + "console.log(JSON.stringify(out));\n"),
    ("module.mjs", "const self = globalThis;\n" + SCRIPT + "console.log(JSON.stringify(out));\n"),
    ("common.cjs", "const self = globalThis;\n" + SCRIPT + "console.log(JSON.stringify(out));\n"),
]


def run(*arguments, check=True):
    return subprocess.run([*PAGE.split(), *arguments], capture_output=True, check=check)


def node_output(path):
    node = os.environ.get("NODE") or require_program("node")
    subprocess.run([node, "--check", path], check=True, capture_output=True)
    return json.loads(subprocess.run([node, path], check=True, capture_output=True, text=True).stdout)


def plain_addresses(text):
    return sorted(ADDRESS.findall(text))


class ScriptFiles(unittest.TestCase):
    def test_rewrite_keeps_each_string_and_hides_each_address(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, source in FILES:
                with self.subTest(name):
                    path = os.path.join(folder, name)
                    with open(path, "w", encoding="utf-8") as file:
                        file.write(source)
                    before = node_output(path)
                    run("-i", path)
                    with open(path, encoding="utf-8") as file:
                        rewritten = file.read()
                    self.assertEqual(node_output(path), before)
                    # Only the tagged template's and the comment's stay, and
                    # --check names them.
                    self.assertEqual(plain_addresses(rewritten), ["q@example.org", "t@example.org"])
                    check = run("--check", path, check=False)
                    self.assertEqual(check.returncode, 1)
                    self.assertEqual(check.stdout.decode().count(": script\n"), 2, check.stdout)
                    self.assertNotIn(b"script string", check.stdout)
                    run("-i", path)
                    with open(path, encoding="utf-8") as file:
                        self.assertEqual(file.read(), rewritten)

    def test_a_script_not_read_with_certainty_is_left_and_reported(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, source, where in UNREADABLE:
                with self.subTest(name):
                    path = os.path.join(folder, name)
                    with open(path, "wb") as file:
                        file.write(source.encode())
                    rewrite = run("-i", path)
                    with open(path, "rb") as file:
                        self.assertEqual(file.read(), source.encode())
                    self.assertIn(f"{name}: not read with certainty: ".encode(), rewrite.stderr)
                    self.assertIn(f"at {where}; left as it is".encode(), rewrite.stderr)
                    # --check names it on its report, with its addresses.
                    check = run("--check", path, check=False)
                    self.assertEqual(check.returncode, 1)
                    self.assertIn(f"{name}: not read with certainty: ".encode(), check.stdout)
                    self.assertIn(f"at {where}\n".encode(), check.stdout)
                    self.assertIn(b"p@example.org: text file", check.stdout)


    def test_a_script_without_an_address_is_clean_however_it_reads(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bundle.js")
            source = b"/** @license MIT */\nvar f = () => {}\n/a/g.exec(s)\n"
            with open(path, "wb") as file:
                file.write(source)
            check = run("--check", path, check=False)
            self.assertEqual((check.returncode, check.stdout, check.stderr), (0, b"", b""))


class InlineScripts(unittest.TestCase):
    def page(self):
        return ("<!doctype html><title>t</title><p>Hi</p>\n"
                "<script>window.strings = [];\n" + SCRIPT.replace("var out = [];", "var out = window.strings;") +
                "</script>\n<script type=module>\n" +
                "window.strings.push(\"module m@example.org\", `mod ${1 / 1 / 1} n@example.org`);\n"
                "</script>\n"
                "<script>var yield = 4; window.strings.push(yield /2/ 1, \"left l@example.org\")</script>\n"
                # "<!--" would put the tokenizer in its escaped states.
                "<script><!--\nwindow.strings.push(\"old h@example.org\")\n//--></script>\n")

    def test_inline_scripts_give_chromium_the_same_strings(self):
        from chromium import evaluate  # noqa: E402
        page = self.page()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "page.html")
            with open(path, "w", encoding="utf-8") as file:
                file.write(page)
            run("-i", path)
            with open(path, encoding="utf-8") as file:
                rewritten = file.read()
            # The unreadable script and what no rewrite hides stay.
            self.assertEqual(plain_addresses(rewritten), ["h@example.org", "l@example.org", "q@example.org",
                                                          "t@example.org"])
            self.assertIn('<script>var yield = 4; window.strings.push(yield /2/ 1, "left l@example.org")</script>',
                          rewritten)
            expression = "new Promise(r => setTimeout(() => r(JSON.stringify(window.strings)), 200))"
            self.assertEqual(json.loads(evaluate(rewritten, expression)), json.loads(evaluate(page, expression)))
            check = run("--check", path, check=False).stdout.decode()
            self.assertEqual(check.count(": script\n"), 4, check)
            run("-i", path)
            with open(path, encoding="utf-8") as file:
                self.assertEqual(file.read(), rewritten)


if __name__ == "__main__":
    unittest.main()
