"""veilmark-page on JSON files (.json, .webmanifest, .jsonld) and on pages
with scripts of JSON types, run as a program: the strings' addresses
written as \\u escapes that Node's JSON.parse, Python's json and, in a
page, Chromium's JSON.parse of the script's text read back as the same
values; a second run changes nothing; a file that is no JSON is left
byte for byte and reported with its line and column."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_diff  # noqa: E402
from chromium import evaluate  # noqa: E402
from fragment import require_program  # noqa: E402

# What a harvester's regular expression over the bytes reads.
HARVESTER = re.compile(rb"[\w.!#$%&'*+/=?^`{|}~-]+@[\w-]+(?:\.[\w-]+)+")

FILES = {
    "data.json": '{"name": "Jo", "email": "jo@example.org", "jo.doe@example.org": ["Write to jo@example.org.",'
                 ' "a\\njo@example.org", "caf\u00e9@example.org", "j\U00020000o@example.org", "\\ud800x@y.org",'
                 ' "jo\\u0040example.org", 1.5e3, null, true, {"nested": [[["deep@example.org"]]]}]}\n',
    "site.webmanifest": '\ufeff{\r\n  "name": "Jo\'s site",\r\n  "description": "Mail jo@example.org",\r\n'
                        '  "icons": []\r\n}\r\n',
    "person.jsonld": '{"@context": "https://schema.org", "@type": "Person", "email": "mailto:jo@example.org",'
                     ' "sameAs": ["https://example.org/~jo"]}',
}
# Not JSON: the "b" member lacks its ":".
BAD = '{\n  "a": "jo@example.org",\n  "b" 1\n}\n'

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Jo</title>
<script type="application/ld+json">
{"@context": "https://schema.org", "@type": "Organization", "email": "jo@example.org",
 "contactPoint": {"@type": "ContactPoint", "email": "sales@example.org", "name": "Z\u00fcrich \U0001F600 desk"}}
</script>
<script type="importmap">{"imports": {"jo": "./jo@example.org.js"}}</script>
<script type="application/json" id="data">["\\n", "\\ud83d\\ude00", "x@y.org\\u0022"]</script>
</head><body><p>Hi</p></body></html>
"""

# Each script's text as JSON.parse reads it, or null.
READ_SCRIPTS = ("JSON.stringify([...document.scripts].map(s => { try { return JSON.parse(s.textContent); }"
                " catch (e) { return 'not JSON'; } }))")


def run(*arguments):
    return subprocess.run([page_diff.program(), *arguments], capture_output=True, timeout=60,
                          env=page_diff.ENVIRONMENT)


def node_values(paths: list) -> list:
    """The value of each file as Node's JSON.parse reads it (a byte order
    mark taken off first, as fetch's json() does), written again."""
    script = ("const fs = require('fs'); console.log(JSON.stringify(process.argv.slice(1).map(p =>"
              " JSON.parse(fs.readFileSync(p, 'utf8').replace(/^\\uFEFF/, '')))))")
    result = subprocess.run([require_program("node"), "-e", script, *paths], capture_output=True, check=True)
    return json.loads(result.stdout)


def python_value(path: str):
    with open(path, encoding="utf-8-sig") as file:
        return json.load(file)


class JsonFiles(unittest.TestCase):
    def test_rewritten_files_read_the_same(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in FILES.items():
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "w", encoding="utf-8", newline="") as file:
                    file.write(text)
            before = [page_diff.read(path) for path in paths]
            values, node_before = [python_value(path) for path in paths], node_values(paths)
            check = run("--check", *paths)
            self.assertEqual(check.returncode, 1)
            self.assertIn(f"{paths[0]}:1:26: jo@example.org: JSON string\n".encode(), check.stdout)
            self.assertIn(f"{paths[1]}:3:24: jo@example.org: JSON string\n".encode(), check.stdout)
            self.assertEqual(run("-i", *paths).returncode, 0)
            after = [page_diff.read(path) for path in paths]
            for path, old, new in zip(paths, before, after):
                with self.subTest(path):
                    self.assertNotEqual(old, new)
                    self.assertEqual(HARVESTER.findall(new), [])
            self.assertTrue(after[1].startswith(b"\xef\xbb\xbf{\r\n"))
            self.assertEqual([python_value(path) for path in paths], values)
            self.assertEqual(node_values(paths), node_before)
            check = run("--check", *paths)
            self.assertEqual((check.returncode, check.stdout, check.stderr), (0, b"", b""))
            self.assertEqual(run("-i", *paths).returncode, 0)
            self.assertEqual([page_diff.read(path) for path in paths], after)

    def test_not_json_left_and_reported(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bad.json")
            with open(path, "w", encoding="utf-8") as file:
                file.write(BAD)
            for arguments in (["-i"], []):
                result = run(*arguments, path)
                self.assertEqual(result.returncode, 0)
                self.assertIn(f"veilmark-page: {path}: not valid JSON: expected ':' at line 3, column 7\n".encode(),
                              result.stderr)
            self.assertEqual(page_diff.read(path), BAD.encode())
            self.assertEqual(run(path).stdout, BAD.encode())
            check = run("--check", path)
            self.assertEqual(check.returncode, 1)
            self.assertEqual(check.stdout, f"{path}:2:9: jo@example.org: text file\n".encode())
            self.assertIn(b"not valid JSON: expected ':' at line 3, column 7", check.stderr)
            # No address in it: still trouble for --check.
            with open(path, "w", encoding="utf-8") as file:
                file.write("[1, 2,]")
            check = run("--check", path)
            self.assertEqual((check.returncode, check.stdout), (1, b""))
            self.assertIn(b"not valid JSON: expected a value at line 1, column 7", check.stderr)


class JsonScripts(unittest.TestCase):
    def test_chromium_reads_the_same_values(self):
        page = PAGE.encode()
        rewritten = subprocess.run(
            [page_diff.program(), "--seed", "1"], input=page, capture_output=True, env=page_diff.ENVIRONMENT,
            check=True).stdout
        scripts = re.findall(rb"<script[^>]*>(.*?)</script>", rewritten, re.S)
        self.assertEqual(len(scripts), 3)
        for text in scripts:
            self.assertEqual(HARVESTER.findall(text), [])
        self.assertIn(rb'"email": "\u006a\u006f\u0040', rewritten)
        before = json.loads(evaluate(PAGE, READ_SCRIPTS))
        self.assertEqual(before[0]["email"], "jo@example.org")
        self.assertEqual(json.loads(evaluate(rewritten.decode("utf-8"), READ_SCRIPTS)), before)
        # And Python's json reads each script's text the same.
        originals = re.findall(rb"<script[^>]*>(.*?)</script>", page, re.S)
        self.assertEqual([json.loads(text) for text in scripts], [json.loads(text) for text in originals])
        again = subprocess.run([page_diff.program(), "--seed", "2"], input=rewritten, capture_output=True,
                               env=page_diff.ENVIRONMENT, check=True).stdout
        self.assertEqual(again, rewritten)
        page_diff.replacements(page, rewritten)


if __name__ == "__main__":
    unittest.main()
