"""--check's reports for machines, and what -v says stays exposed, from the
built veilmark-page run as a separate process: the JSON document checked
against doc/report.schema.json by python3-jsonschema and parsed back by
Python's json, the GitHub workflow commands by the grammar that GitHub
documents for them, both against the text report of the same run.

The same table runs against the npm package's veilmark-page on Node.js:
VEILMARK_PAGE is then a command line, "node .../bin/veilmark-page.js"."""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from fragment import missing, run_captured  # noqa: E402

try:
    import jsonschema
except ImportError:
    jsonschema = None

PROGRAM = shlex.split(os.environ["VEILMARK_PAGE"])
SCHEMA = os.path.join(os.path.dirname(__file__), os.pardir, "doc", "report.schema.json")

# A site with an address of each cause: one that -i hides, a mailto link's
# second address hidden with its first, code, a comment, broken markup, a
# text file, and a JSON file that its syntax cannot read.
SITE = {
    "a.html": b'<p>Write to jo@example.org</p>\n<a href="mailto:a@example.org,b@example.org">us</a>\n'
              b"<script>// old: code@example.org\n</script><!-- kept@example.org -->\n",
    "b/broken.html": b"<p>Jo <tag@example.org></p>\n",
    "b/notes.txt": b"line one\n  text@example.org\n",
    "c.json": b'{"contact": "json@example.org",\n',
    "d.json": b'{"contact": "fine@example.org"}\n',
}
# Names that the text form quotes or a workflow command's property escapes.
NAMES = ['q"uote.html', "new\nline.html", "caf\u00e9 \u65e5\u672c.html", "back\\slash.html", "per%cent,co:lon.html"]


def run(*arguments, **options):
    return run_captured([*PROGRAM, *arguments], env={k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"},
                        **options)


def write_site(folder: str, files: dict):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)


def text_report(stdout: bytes) -> list:
    """(file, line, column, address, place) of each finding line of the text
    report, for names without control characters."""
    found = []
    for line in stdout.decode().splitlines():
        match = re.fullmatch(r"(.*):(\d+):(\d+): ([^:]+): (.*)", line)
        if match:
            name, row, column, address, place = match.groups()
            found.append((name, int(row), int(column), address, place))
    return found


def json_findings(document: dict) -> list:
    return [(f["file"], f["line"], f["column"], f["address"], f["place"]) for f in document["findings"]]


# GitHub's grammar: "::COMMAND k=v,k=v::MESSAGE".  A property's value holds
# neither "," nor ":" nor CR/LF, a message no CR/LF, and "%" only in the
# escapes that each may have.
COMMAND = re.compile(r"::(error|warning|notice)(?: ([^\r\n]*?))?::([^\r\n]*)")
PROPERTY = re.compile(r"(file|line|endLine|col|endColumn|title)=((?:[^%,:\r\n]|%25|%0D|%0A|%3A|%2C)*)")
DATA = re.compile(r"(?:[^%\r\n]|%25|%0D|%0A)*")


def unescape(text: str) -> str:
    return urllib.parse.unquote(text)


def workflow_commands(stdout: bytes) -> list:
    """Each line parsed by the documented grammar, as (command, properties,
    message) with the escapes undone; fails on a line that breaks it."""
    commands = []
    for line in stdout.decode().split("\n")[:-1]:
        match = COMMAND.fullmatch(line)
        assert match, f"not a workflow command: {line!r}"
        command, properties, message = match.groups()
        assert DATA.fullmatch(message), f"badly escaped message: {message!r}"
        values = {}
        for item in properties.split(","):
            found = PROPERTY.fullmatch(item)
            assert found, f"badly escaped property: {item!r}"
            values[found.group(1)] = unescape(found.group(2))
        commands.append((command, values, unescape(message)))
    return commands


class InFolder(unittest.TestCase):
    """Each test with a folder of its own."""
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)


class JsonReport(InFolder):
    def setUp(self):
        super().setUp()
        if jsonschema is None:
            missing("python3-jsonschema is not installed")
        with open(SCHEMA, encoding="utf-8") as file:
            self.schema = json.load(file)
        jsonschema.Draft202012Validator.check_schema(self.schema)

    def report(self, *arguments, **options):
        """The run's JSON document, valid by the schema, and the run."""
        result = run("--check", "--format=json", *arguments, **options)
        document = json.loads(result.stdout.decode("utf-8"))
        jsonschema.validate(document, self.schema, cls=jsonschema.Draft202012Validator)
        return document, result

    def test_site_agrees_with_the_text_report_and_with_i(self):
        write_site(self.folder, SITE)
        for jobs in ["-j1", "-j4"]:
            with self.subTest(jobs=jobs):
                document, result = self.report(jobs, self.folder)
                text = run("--check", self.folder)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, text.stderr)
                self.assertEqual(json_findings(document), text_report(text.stdout))
                self.assertEqual(document["files"], [{
                    "file": os.path.join(self.folder, "c.json"),
                    "reason": "not valid JSON: expected a member's name at line 2, column 1"}])
                hideable = {f["address"] for f in document["findings"] if f["hideable"]}
                self.assertEqual(hideable, {"jo@example.org", "a@example.org", "b@example.org", "fine@example.org"})
                self.assertEqual(document["summary"], {"files": 5, "findings": 9, "hideable": 4, "exposed": 5})
                for finding in document["findings"]:
                    if not finding["hideable"]:
                        self.assertIn(f"--allow={finding['address']}", finding["reason"])
        # What -i leaves is what the report said no rewrite hides.
        copy = os.path.join(self.folder, "copy")
        shutil.copytree(self.folder, copy)
        run("-i", copy)
        after, _ = self.report(copy)
        self.assertEqual({f["address"] for f in after["findings"]},
                         {f["address"] for f in document["findings"] if not f["hideable"]})

    def test_no_findings_and_failed_files(self):
        write_site(self.folder, {"clean.html": b"<p>Nothing here.</p>", "x.html": b"<p>x@example.org</p>",
                                 "y.html": b"<p>y@example.org</p>",
                                 "wide.html": "\ufeff<p>w@example.org</p>".encode("utf-16-le")})
        clean = os.path.join(self.folder, "clean.html")
        x = os.path.join(self.folder, "x.html")
        y = os.path.join(self.folder, "y.html")
        wide = os.path.join(self.folder, "wide.html")
        missing_file = os.path.join(self.folder, "missing.html")
        cases = [
            ([clean], 0, [], {"files": 1, "findings": 0, "hideable": 0, "exposed": 0}),
            ([missing_file], 2, [], {"files": 0, "findings": 0, "hideable": 0, "exposed": 0}),
            # A file that fails in the middle: the others are still reported.
            ([x, missing_file, wide, y], 2, [x, y], {"files": 2, "findings": 2, "hideable": 2, "exposed": 0}),
            ([clean, x], 1, [x], {"files": 2, "findings": 1, "hideable": 1, "exposed": 0}),
        ]
        for files, status, found, summary in cases:
            with self.subTest(files=files):
                document, result = self.report(*files)
                self.assertEqual(result.returncode, status)
                self.assertEqual([f["file"] for f in document["findings"]], found)
                self.assertEqual(document["summary"], summary)
                self.assertEqual(result.stderr.count(b"missing.html: "), files.count(missing_file))

    def test_names_as_they_are(self):
        write_site(self.folder, {name: b"<p>n@example.org</p>" for name in NAMES})
        document, result = self.report(self.folder)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(sorted(f["file"] for f in document["findings"]),
                         sorted(os.path.join(self.folder, name) for name in NAMES))
        # Escaped, never raw: one line for each finding.
        self.assertEqual(len(result.stdout.splitlines()), len(NAMES) + 4)

    def test_standard_input(self):
        # The column in bytes, whatever they stand for.
        document, result = self.report(input=b"<p>\xc3\xa9 <!-- s@example.org --></p>")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(json_findings(document), [("-", 1, 12, "s@example.org", "comment")])


class GitHubReport(InFolder):
    def test_site_agrees_with_the_text_report(self):
        write_site(self.folder, SITE)
        result = run("--check", "--format=github", self.folder)
        text = run("--check", self.folder)
        self.assertEqual((result.returncode, result.stderr), (1, text.stderr))
        commands = workflow_commands(result.stdout)
        self.assertTrue(all(command == "error" for command, _, _ in commands))
        findings = [(values["file"], int(values["line"]), int(values["col"]), message.split(" in ", 1)[0])
                    for _, values, message in commands if "line" in values]
        self.assertEqual(findings, [found[:4] for found in text_report(text.stdout)])
        not_read = [(values["file"], message) for _, values, message in commands if "line" not in values]
        self.assertEqual(not_read, [(os.path.join(self.folder, "c.json"),
                                     "not valid JSON: expected a member's name at line 2, column 1")])
        for _, values, message in commands:
            if "line" in values and "hides it" not in message:
                self.assertIn("--allow=", message)

    def test_names_escaped(self):
        write_site(self.folder, {name: b"<p>n@example.org</p>" for name in NAMES})
        result = run("--check", "--format=github", "-j2", self.folder)
        self.assertEqual(result.returncode, 1)
        commands = workflow_commands(result.stdout)
        self.assertEqual(sorted(values["file"] for _, values, _ in commands),
                         sorted(os.path.join(self.folder, name) for name in NAMES))

    def test_nothing_found(self):
        result = run("--check", "--format=github", input=b"<p>Nothing.</p>")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))


class Usage(unittest.TestCase):
    def test_format_needs_check(self):
        for arguments in [["--format=json"], ["--format", "github", "-"], ["-i", "--format=text", "a.html"]]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, input=b"<p>a@example.org</p>")
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr, b"veilmark-page: --format needs --check\n"
                                 b"Try 'veilmark-page --help' for more information.\n")


class LeftExposed(InFolder):
    def test_verbose_ends_with_what_stays_exposed(self):
        write_site(self.folder, SITE)
        a, broken, notes, c, d = (os.path.join(self.folder, name) for name in SITE)
        tail = [
            "veilmark-page: 5 addresses left exposed, in 4 files; --check says where, and what to do",
            f"{a}: 2 addresses left exposed",
            f"{broken}: 1 address left exposed",
            f"{notes}: 1 address left exposed",
            f"{c}: 1 address left exposed",
        ]
        for arguments in [["-i", "-v"], ["-v", "-j3"]]:
            with self.subTest(arguments=arguments):
                site = os.path.join(self.folder, "-".join(arguments))
                shutil.copytree(self.folder, site, ignore=shutil.ignore_patterns("-*"))
                result = run(*arguments, site, stdout=subprocess.DEVNULL)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(lines[-len(tail):], [line.replace(self.folder, site, 1) for line in tail])
                self.assertRegex(lines[-len(tail) - 1], r"^veilmark-page: 3 addresses hidden in 2 of 5 files")
        # Once hidden, what -v says is left is what --check still reports.
        site = os.path.join(self.folder, "-i--v")
        self.assertEqual(len(text_report(run("--check", site).stdout)), 5)

    def test_nothing_left(self):
        result = run("-v", input=b"<p>jo@example.org</p>")
        self.assertEqual(result.stderr, b"-: 1 address hidden\nveilmark-page: 1 address hidden in 1 of 1 page\n")


class Advice(unittest.TestCase):
    def test_a_line_for_each_cause_then_allow(self):
        cases = [
            (b"<!-- c@example.org -->", ["take it out of the comment"]),
            (b"<script>// c@example.org\n</script>", ["take it out of the code"]),
            (b"<style>/* c@example.org */</style>", ["take it out of the code"]),
            (b"<xmp>c@example.org</xmp>", ["the parser decodes no character reference there"]),
            (b"<p>Jo <c@example.org></p>", ["the markup around it is broken"]),
            (b"<!-- c@example.org --><p>Jo <d@example.org> e@example.org</p>",
             ["take it out of the comment", "the markup around it is broken"]),
        ]
        allow = ("veilmark-page: to publish an address on purpose, pass --allow=ADDRESS, or in a page put "
                 "<!--email_off--> before the element or comment that holds it and <!--/email_off--> after it")
        for page, remedies in cases:
            with self.subTest(page=page):
                result = run("--check", input=page)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), len(remedies) + 1, lines)
                for line, remedy in zip(lines, remedies):
                    self.assertRegex(line, r"^veilmark-page: no rewrite can hide an address in [^:]+: " + re.escape(remedy))
                others = "; veilmark-page -i hides the others" if b"e@example.org" in page else ""
                self.assertEqual(lines[-1], allow + others)


if __name__ == "__main__":
    unittest.main()
