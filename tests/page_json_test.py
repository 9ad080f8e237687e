"""veilmark-page on JSON files (.json, .webmanifest, .jsonld) and on pages
with scripts of JSON types, run as a program: the strings' addresses
written as \\u escapes that Node's JSON.parse, Python's json and, in a
page, Chromium's JSON.parse of the script's text read back as the same
values; a second run changes nothing; a file that is no JSON is left
byte for byte and reported with its line and column."""

import json
import os
import random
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
                 ' "a\\njo@example.org", "caf\u00e9@example.org", "j\U0002000Bo@example.org", "\\ud800x@y.org",'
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
                self.assertIn(f"veilmark-page: {path}: not valid JSON: expected ':' at line 3, column 7;"
                              " left as it is\n".encode(), result.stderr)
            self.assertEqual(page_diff.read(path), BAD.encode())
            self.assertEqual(run(path).stdout, BAD.encode())
            check = run("--check", path)
            self.assertEqual(check.returncode, 1)
            self.assertEqual(check.stdout, f"{path}: not valid JSON: expected ':' at line 3, column 7\n"
                             f"{path}:2:9: jo@example.org: text file\n".encode())
            # No address in it: still trouble for --check.
            with open(path, "w", encoding="utf-8") as file:
                file.write("[1, 2,]")
            check = run("--check", path)
            self.assertEqual((check.returncode, check.stdout),
                             (1, f"{path}: not valid JSON: expected a value at line 1, column 7\n".encode()))


# What random texts are made of: JSON's own pieces, and what is not JSON.
PIECES = ['"jo@example.org"', '"a\\u0040b.io"', '"\\ud83d\\ude00x@y.org"', '"\\ud800"', '"caf\u00e9"', '"\\n\\t\\/"',
          "0", "-1.5e+3", "01", "1.", ".5", "true", "null", "nul", "[", "]", "{", "}", ",", ":", " ", "\r\n", "\f",
          '"', "\\", "\\x", "\\u12", "'a'", "NaN", "\ufeff", "\u00a0", "\t", "\x7f"]
# (NUL and the other control characters that mark binary data are the
# sniffing's, which refuses such a file before it is read as JSON.)


def random_value(rng: random.Random, depth: int = 0) -> str:
    kind = rng.randrange(6 if depth < 4 else 3)
    if kind == 0:
        return rng.choice(PIECES[:8])
    if kind == 1:
        return rng.choice(['"jo@example.org"', '"Mail x\\u0040y.org"', '"\\u00e9@b.io"', "1e2", "false"])
    if kind == 2:
        return json.dumps(rng.choice(["j\U0002A6D6@b.io", "é@x.org", "a\nb@c.de", "plain"]), ensure_ascii=rng.random() < 0.5)
    if kind == 3:
        return "[" + ", ".join(random_value(rng, depth + 1) for _ in range(rng.randrange(4))) + "]"
    members = (f"{random_value(rng, 3)}: {random_value(rng, depth + 1)}" for _ in range(rng.randrange(4)))
    return "{" + ",".join(members) + "}"


def random_text(rng: random.Random) -> bytes:
    text = random_value(rng)
    if rng.random() < 0.5:  # spoiled, mostly
        at = rng.randrange(len(text) + 1)
        text = text[:at] + rng.choice(PIECES + [""]) + text[at + rng.randrange(2):]
    data = text.encode("utf-8", "surrogatepass")
    if rng.random() < 0.1:
        at = rng.randrange(len(data) + 1)
        data = data[:at] + rng.choice([b"\xff", b"\xc0\xaf", b"\xed\xa0\x80", b"\xe2\x82"]) + data[at:]
    return data


class AgainstNode(unittest.TestCase):
    def test_random_texts(self):
        """Node's JSON.parse (after a strict UTF-8 decoder, which takes off
        one byte order mark) takes exactly the texts that veilmark-page
        reads as JSON, and reads each rewritten one as the original."""
        rng = random.Random(int(os.environ.get("VEILMARK_JSON_SEED", "8259")))
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for index in range(1500):
                paths.append(os.path.join(folder, f"{index:04}.json"))
                with open(paths[-1], "wb") as file:
                    file.write(random_text(rng))
            script = ("const fs = require('fs'); const decoder = new TextDecoder('utf-8', {fatal: true});"
                      "console.log(JSON.stringify(process.argv.slice(1).map(p => { try {"
                      " return [JSON.parse(decoder.decode(fs.readFileSync(p)))]; } catch (e) { return null; } })))")
            node = lambda: json.loads(subprocess.run([require_program("node"), "-e", script, *paths],
                                                     capture_output=True, check=True).stdout)
            before = node()
            result = run("-i", *paths)
            refused = {line.split(": ")[1] for line in result.stderr.decode().splitlines() if "not valid JSON" in line}
            self.assertEqual(refused, {path for path, value in zip(paths, before) if value is None})
            valid = sum(value is not None for value in before)
            self.assertGreater(valid, 300)
            self.assertGreater(len(paths) - valid, 300)
            self.assertEqual(node(), before)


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
