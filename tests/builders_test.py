"""Sites built by Debian's site builders (Hugo, Jekyll, MkDocs with the
Material theme, Sphinx, Pelican) from their starter sites in
tests/builders/, each with addresses where its users put them, and then
run through veilmark-page -i as the README's recipes say.  For each:

- no address stands plain in any file of the output (the addresses of the
  site's sources searched for byte by byte, and any address by a regular
  expression) except where veilmark-page --check reports it, and --check
  reports nothing that is not there; what it reports is only where no
  rewrite can hide an address (a text file, a script's comment);
- every consumer reads the same as before: Chromium the DOM and layout of
  each page (scripting off and on), each inline script's tokens and string
  values (V8's own reading of each literal) and each JSON script's
  JSON.parse;
  python3-feedparser each feed's entries (HTML values read by html5lib),
  Python's XML parser every XML file, JSON.parse every JSON file, the
  lexer every script file, and MkDocs' search worker finds the same pages;
  every other file is left byte for byte;
- a second veilmark-page -i changes nothing, bytes and time stamps.

Each builder is a test of its own (Builders.test_hugo, ...), CTest's
builders_hugo and so on, labelled "builders"."""

import fnmatch
import functools
import html
import http.server
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import xml.etree.ElementTree

sys.path.insert(0, os.path.dirname(__file__))
import chromium  # noqa: E402
from fragment import missing, require_program  # noqa: E402
from page_file import files  # noqa: E402
from page_readings import html5lib, html5lib_children  # noqa: E402

try:
    import feedparser  # Debian's python3-feedparser
except ImportError:
    feedparser = None

HERE = os.path.dirname(os.path.abspath(__file__))
SITES = os.path.join(HERE, "builders")
PROGRAM = shlex.split(os.environ["VEILMARK_PAGE"])
ACORN = "/usr/share/nodejs/acorn/dist/acorn.js"  # Debian's node-acorn

# Any address, as a harvester's regular expression over the bytes finds
# one; the top-level domain of letters, so that "mermaid@8.13.3" is none.
ADDRESS = re.compile(rb"[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}")
# A line of --check: FILE:LINE:COLUMN: ADDRESS: PLACE.
REPORT = re.compile(r"(.+?):([0-9]+):([0-9]+): (\S+): ([a-z ]+)")

PAGE_NAMES = (".html", ".htm")
XML_NAMES = (".xml", ".rss", ".atom")
JSON_NAMES = (".json", ".webmanifest", ".jsonld", ".map")
SCRIPT_NAMES = (".js", ".mjs", ".cjs")
# What page_layout.js counts as a page's differences.
LAYOUT = ("dom", "boxes", "scroll", "lines", "innerText")


def sphinx(source: str, out: str) -> list:
    # As its Makefile's "make html" runs it: the pickled doctrees elsewhere.
    return ["sphinx-build", "-q", "-b", "html", "-d", out + ".doctrees", source, out]


# The files in which each site keeps an address after -i, where no rewrite
# can hide one: the copies of Sphinx's sources, which are text, and the
# comment of a segmenter that the Material theme ships.
LEFT = {
    "hugo": (),
    "jekyll": (),
    "mkdocs": ("assets/javascripts/lunr/tinyseg.js",),
    "sphinx": ("_sources/*.txt",),
    "pelican": (),
}

BUILDERS = {
    "hugo": lambda source, out: ["hugo", "--quiet", "--source", source, "--destination", out],
    "jekyll": lambda source, out: ["jekyll", "build", "--quiet", "--source", source, "--destination", out],
    "mkdocs": lambda source, out: ["mkdocs", "build", "--quiet", "--config-file",
                                   os.path.join(source, "mkdocs.yml"), "--site-dir", out],
    "sphinx": sphinx,
    "pelican": lambda source, out: ["pelican", "--quiet", "--settings", os.path.join(source, "pelicanconf.py"),
                                    "--output", out, os.path.join(source, "content")],
}


def stats(folder: str) -> dict:
    """Every file's bytes, time stamp, mode and inode."""
    seen = {}
    for path, content in files(folder).items():
        status = os.stat(os.path.join(folder, path))
        seen[path] = (content, status.st_mtime_ns, status.st_mode, status.st_ino)
    return seen


def planted(source: str) -> set:
    """The addresses that the site's own sources hold."""
    return {match.group(0) for content in files(source).values() for match in ADDRESS.finditer(content)}


def plain_addresses(tree: dict, addresses: set) -> set:
    """(file, line, address) for each address in plain form: each planted
    one wherever its bytes stand, and whatever the regular expression
    matches."""
    found = set()
    for path, content in tree.items():
        spans = [(match.start(), match.group(0)) for match in ADDRESS.finditer(content)]
        for address in addresses:
            start = content.find(address)
            while start >= 0:
                spans.append((start, address))
                start = content.find(address, start + 1)
        for start, address in spans:
            found.add((path, content.count(b"\n", 0, start) + 1, address.decode().lower()))
    return found


def run(arguments: list, cwd: str) -> subprocess.CompletedProcess:
    return subprocess.run(PROGRAM + arguments, cwd=cwd, capture_output=True, timeout=300)


def check_reports(work: str) -> set:
    """(file, line, address, place) of each line of veilmark-page --check out."""
    result = run(["--check", "out"], work)
    if result.returncode not in (0, 1):
        raise AssertionError(f"--check failed ({result.returncode}): {result.stderr.decode()}")
    reports = set()
    for line in result.stdout.decode().splitlines():
        match = REPORT.fullmatch(line)
        if match is None:
            raise AssertionError(f"--check wrote {line!r}")
        path = os.path.relpath(match.group(1), "out")
        reports.add((path, int(match.group(2)), match.group(4).lower(), match.group(5)))
    if result.returncode != (1 if reports else 0):
        raise AssertionError(f"--check exited with {result.returncode} after {len(reports)} reports")
    return reports


def unreported(plain: set, reports: set) -> list:
    """The plain addresses that no report on their line names; a report
    names a planted address that the regular expression reads longer or
    shorter when either holds the other."""
    by_line = {}
    for path, line, address, _ in reports:
        by_line.setdefault((path, line), []).append(address)
    return sorted((path, line, address) for path, line, address in plain
                  if not any(address in named or named in address for named in by_line.get((path, line), [])))


def html_reading(value: str) -> list:
    """An HTML value of a feed as html5lib reads it: the tree, text merged
    and veilmark-page's filler comments left out."""
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"))
    return html5lib_children(parser.parseFragment(value))


HTML_TYPES = ("text/html", "application/xhtml+xml")


def feed_reading(content: bytes) -> dict:
    """What feedparser reads of a feed: the feed's fields and its entries,
    each HTML value as html5lib reads it."""
    parsed = feedparser.parse(content, sanitize_html=False, resolve_relative_uris=False)

    def reading(value):
        if isinstance(value, dict):
            if value.get("type") in HTML_TYPES and isinstance(value.get("value"), str):
                return dict(value, value=html_reading(value["value"]))  # a detail, as of an entry's content
            return html_values(value)
        if isinstance(value, list):
            return [reading(item) for item in value]
        return value

    def html_values(fields: dict) -> dict:
        read = {}
        for key, value in fields.items():
            detail = fields.get(key + "_detail")
            if key == "summary" and detail is None and fields.get("content"):
                detail = fields["content"][0]  # feedparser's summary of an entry with content alone
            if isinstance(detail, dict) and detail.get("type") in HTML_TYPES and isinstance(value, str):
                value = html_reading(value)  # as "summary" beside its "summary_detail"
            read[key] = reading(value)
        return read

    return {"bozo": parsed.bozo, "version": parsed.version, "feed": html_values(parsed.feed),
            "entries": [html_values(entry) for entry in parsed.entries]}


ATOM = "{http://www.w3.org/2005/Atom}"
# The elements whose text is HTML: RSS's description and content:encoded,
# and Atom's text constructs of type "html".
RSS_HTML = ("description", "{http://purl.org/rss/1.0/modules/content/}encoded")
ATOM_TEXT = tuple(ATOM + name for name in ("content", "summary", "title", "subtitle", "rights"))


def xml_reading(content: bytes) -> list:
    """An XML file as Python's XML parser reads it: each element's name,
    attributes, text and tail, the text of an element that holds HTML as
    html5lib reads that HTML."""
    def element(node) -> list:
        text = node.text or ""
        if node.tag in RSS_HTML or (node.tag in ATOM_TEXT and node.get("type") == "html"):
            text = html_reading(text)
        return [node.tag, sorted(node.attrib.items()), text, [element(child) for child in node], node.tail or ""]

    return element(xml.etree.ElementTree.fromstring(content))


def is_feed(content: bytes) -> bool:
    root = xml.etree.ElementTree.fromstring(content).tag
    return root in ("rss", ATOM + "feed", "{http://www.w3.org/1999/02/22-rdf-syntax-ns#}RDF")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def read_in_chromium(work: str, job: dict) -> dict:
    """builders_readings.js over the trees before/ and out/ of work, served
    on the loopback, with job's pages, scripts, JSON files and searches."""
    for name in ("page_layout.js", "builders_readings.js"):
        shutil.copy(os.path.join(HERE, name), work)
    shutil.copy(ACORN, os.path.join(work, "acorn.js"))
    with open(os.path.join(work, "readings.html"), "w", encoding="utf-8") as file:
        file.write("<!doctype html><meta charset=\"utf-8\"><body><script>globalThis.PAGES = []; globalThis.JOB = "
                   + json.dumps(job).replace("<", "\\u003c") + ";</script><script src=\"page_layout.js\"></script>"
                   "<script src=\"acorn.js\"></script><script src=\"builders_readings.js\"></script>\n")
    handler = functools.partial(QuietHandler, directory=work)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            answer = chromium.evaluate_at(f"http://127.0.0.1:{server.server_address[1]}/readings.html",
                                          "globalThis.compared", timeout=600)
        finally:
            server.shutdown()
    read = json.loads(answer)
    if "error" in read:
        raise AssertionError(f"the readings failed in Chromium: {read['error']}")
    return read


def search_job(tree: dict, addresses: set) -> dict:
    """MkDocs Material's search: its worker, its index, and queries for
    every planted address that its pages' text holds and a word of each
    page."""
    workers = [path for path in tree if re.fullmatch(r"assets/javascripts/workers/search\.[0-9a-f]+\.min\.js", path)]
    if not workers or "search/search_index.json" not in tree:
        raise AssertionError("the Material theme's search worker or index was not built")
    docs = json.loads(tree["search/search_index.json"])["docs"]
    indexed = {address.decode() for address in addresses if any(address.decode() in doc["text"] for doc in docs)}
    queries = sorted(indexed) + ["terns", "setup", "coordinator"]
    return {"worker": workers[0], "index": "search/search_index.json", "queries": queries}


def kind(path: str) -> str:
    name = path.lower()
    for names, kind_name in ((PAGE_NAMES, "page"), (XML_NAMES, "xml"), (JSON_NAMES, "json"),
                             (SCRIPT_NAMES, "script")):
        if name.endswith(names):
            return kind_name
    return "other"


class Builders(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        if html5lib is None:
            missing("html5lib is not installed (Debian: python3-html5lib)")
        if feedparser is None:
            missing("feedparser is not installed (Debian: python3-feedparser)")
        if not os.path.exists(ACORN):
            missing(f"{ACORN} is not installed (Debian: node-acorn)")
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name

    def build(self, name: str) -> dict:
        """The site built into out/ and copied to before/; its files."""
        require_program(BUILDERS[name]("", "")[0])
        source = shutil.copytree(os.path.join(SITES, name), os.path.join(self.work, "source"))
        out = os.path.join(self.work, "out")
        result = subprocess.run(BUILDERS[name](source, out), cwd=source, capture_output=True, timeout=300)
        if result.returncode != 0:
            self.fail(f"{name} failed:\n{result.stdout.decode()}{result.stderr.decode()}")
        shutil.copytree(out, os.path.join(self.work, "before"))
        return dict(sorted(files(out).items()))

    def check_site(self, name: str):
        before = self.build(name)
        addresses = planted(os.path.join(SITES, name))
        self.assertTrue(addresses, "the site's sources plant no address")
        for address in addresses:  # the builder published each, some behind references
            self.assertTrue(any(address.decode() in html.unescape(content.decode("utf-8", "replace"))
                                for content in before.values()), address)

        result = run(["-i", "out"], self.work)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        after = files(os.path.join(self.work, "out"))
        self.assertEqual(sorted(after), sorted(before), "files came or went")
        self.assertTrue(any(after[path] != before[path] for path in before), "-i changed nothing")

        self.check_plain(name, after, addresses)
        self.check_readings(name, before, after, addresses)
        self.check_second_run()

    def check_plain(self, name: str, after: dict, addresses: set):
        plain = plain_addresses(after, addresses)
        reports = check_reports(self.work)
        with self.subTest("only what no rewrite can hide is left"):
            self.assertEqual(sorted(report for report in reports
                                    if not any(fnmatch.fnmatch(report[0], kept) for kept in LEFT[name])), [])
        with self.subTest("every plain address is reported"):
            self.assertEqual(unreported(plain, reports), [])
        with self.subTest("--check reports only plain addresses"):
            lines = {(path, line) for path, line, _ in plain}
            self.assertEqual(sorted(report for report in reports if report[:2] not in lines), [])

    def check_readings(self, name: str, before: dict, after: dict, addresses: set):
        changed = [path for path in before if after[path] != before[path]]
        for path in changed:
            if kind(path) == "other":
                with self.subTest("a file of no known kind is left", file=path):
                    self.fail("changed")
            elif kind(path) == "xml":
                with self.subTest("XML reads the same", file=path):
                    self.assertEqual(xml_reading(after[path]), xml_reading(before[path]))
                if is_feed(before[path]):
                    with self.subTest("the feed reads the same in feedparser", file=path):
                        self.assertEqual(feed_reading(after[path]), feed_reading(before[path]))
        job = {"pages": [path for path in before if kind(path) == "page"],
               "scripts": [path for path in changed if kind(path) == "script"],
               "json": [path for path in before if kind(path) == "json"],
               "search": search_job(before, addresses) if name == "mkdocs" else None}
        read = read_in_chromium(self.work, job)
        print(f"{name}: {len(before)} files, {len(changed)} changed by -i; Chromium read {len(read['pages'])} pages "
              f"({sum(page['elements'] for page in read['pages'])} elements, "
              f"{sum(page['holders'] for page in read['pages'])} holding an address), "
              f"{len(read['files'])} script and JSON files, {len(read['search'] or [])} searches", file=sys.stderr)
        for page in read["pages"]:
            for scripting in ("off", "on"):
                with self.subTest("the page reads and lays out the same in Chromium", page=page["path"],
                                  scripting=scripting):
                    for reading in ("noise", "rewrite"):  # the original loaded again, the rewrite
                        measured = page[scripting][reading]
                        self.assertEqual({name: measured[name] for name in LAYOUT}, dict.fromkeys(LAYOUT, 0), reading)
                        self.assertLessEqual(measured["largest"], 0.5, reading)
            with self.subTest("the page's scripts read the same in Chromium", page=page["path"]):
                self.assertEqual(page["scripts"], [])
        for file in read["files"]:
            with self.subTest("the file reads the same", file=file["path"]):
                self.assertEqual(file["difference"], "")
        for search in read["search"] or []:
            with self.subTest("the search finds the same", query=search["query"]):
                self.assertTrue(search["same"], f"{search['before']}\nbecame\n{search['after']}")
        if read["search"]:
            self.assertTrue(all(search["found"] for search in read["search"]), read["search"])

    def check_second_run(self):
        out = os.path.join(self.work, "out")
        first = stats(out)
        result = run(["-i", "out"], self.work)
        with self.subTest("a second -i changes nothing"):
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            second = stats(out)
            self.assertEqual([path for path in first if second.get(path) != first[path]], [])

    def test_hugo(self):
        self.check_site("hugo")

    def test_jekyll(self):
        self.check_site("jekyll")

    def test_mkdocs(self):
        self.check_site("mkdocs")

    def test_sphinx(self):
        self.check_site("sphinx")

    def test_pelican(self):
        self.check_site("pelican")


if __name__ == "__main__":
    unittest.main()
