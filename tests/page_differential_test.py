"""Random pages, rewritten by veilmark-page, read by html5lib (or parse5
where html5lib cannot, as for a template) and Chromium with scripting on
and off: each reading builds the same document from the
rewrite as from the original; an address that every reading puts in text
or in the same attribute value is hidden; a second run changes nothing.
Each page and its rewrite are read besides by page_scan_paths (beside
the tests' other programs in the build, or VEILMARK_PAGE_SCAN_PATHS), up
to the last place an address can begin as veilmark-page reads them and
whole, which must give the same findings, rewrite and --check report.

The pages come from tests/page_generator.py, from a fixed seed that
passes (seeds 1 to 30 but 24 did when it was chosen: html5lib 1.1 never
finishes one of seed 24's pages, whose core is
"<table><tr><math><mi></mi>x<thead><tr></table>", and grows without
bound), so that CI is not flaky; VEILMARK_DIFF_SEED sets another, "random" a new one
on each run, which a failure prints; VEILMARK_DIFF_COUNT sets the number
of pages.  A failing page is shrunk, a node at a time, to one that still
fails in the same way, and printed with what went wrong.

    VEILMARK_PAGE=build/test/veilmark-page python3 tests/page_differential_test.py -v

parse5 comes from the build's copy of tests/sites (VEILMARK_SITES, or
beside veilmark-page), whose packages the test sites_packages installs.
"""

import difflib
import html
import json
import os
import random
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_diff  # noqa: E402
import page_readings  # noqa: E402
from fragment import missing, require_file  # noqa: E402
from page_generator import Case, Generator, smaller_cases  # noqa: E402
from page_readings import HTML, READINGS, SCRIPTING  # noqa: E402

# Under three minutes on two cores, shrinking included.
COUNT = 4000
# For how many kinds of failure a page is shrunk and shown.
SHOWN = int(os.environ.get("VEILMARK_DIFF_SHOWN", "4"))


def fixed(page: str, *addresses: str) -> Case:
    return Case([page], {address: html.unescape(address) for address in addresses})


# Pages that today's model of tree construction got wrong: each reading
# must build the same document from the rewrite.
REGRESSIONS = [
    # An ancestor's end tag closes svg or math; what follows is HTML again.
    fixed('<div><svg></div><script>if (a<b) m = "x@y.org";</script>', "x@y.org"),
    fixed("<option><svg></option><iframe>a@l.ex", "a@l.ex"),
    fixed("<table><svg></table><style><b>x@y.co", "x@y.co"),
    # annotation-xml is an integration point by its first encoding
    # attribute, its references decoded.
    fixed('<math><annotation-xml encoding="text/html" encoding="x"><xmp>a@b.co', "a@b.co"),
    fixed('<math><annotation-xml encoding="text&#47;html"><xmp>a@b.co', "a@b.co"),
    # With scripting off, noscript holds markup: here a comment.
    fixed("<noscript><!--</noscript> jane.doe@example.org --></noscript>", "jane.doe@example.org"),
    # Text and attributes with scripting off, raw text with it on: hidden.
    fixed('<head><noscript>Write to a@b.co <a href="mailto:c@d.co" title=e@f.co>x</a></noscript>',
          "a@b.co", "c@d.co", "e@f.co"),
    fixed("<p><noscript><p>jo%40example.org</p></noscript> <a href=mailto:%6Ao@example.org>", "jo%40example.org",
          "%6Ao@example.org"),
    # The 2025 rules let select hold a style element, the older ones ignore it.
    fixed("<select><style><!--</style>e@e.or", "e@e.or"),
    # Found by the generator besides: "in frameset" ignores <math>, whose
    # noframes is raw text then; an ancestor's end tag that closes svg is
    # </select> or </template> too; with scripting off noembed's raw text
    # takes </noscript>; and xmp in math, after the integration point has
    # closed, is MathML with text to hide.
    fixed("<frameset><math><noframes> a@b.co ", "a@b.co"),
    fixed("<select><svg></select><xmp> a@b.co ", "a@b.co"),
    fixed("<template><svg></template><script><p title=a@b.co>", "a@b.co"),
    fixed("<noscript><noembed></noscript> a@b.co ", "a@b.co"),
    fixed('<math><annotation-xml encoding="text/html" encoding="x"></p></annotation-xml><xmp> a@b.co ', "a@b.co"),
    # "Any other end tag" looks for an HTML element and stops at a special
    # one (svg desc, annotation-xml), which html5lib alone got wrong; by
    # the rules of 2025 select bounds every scope and </select> closes it
    # as a block's end tag does; and a page is read with scripting off
    # by the select rules before 2025 too.
    fixed('<svg><a><Desc><font></a><xmp><!--<script></xmp><select name="u30@example.com">', "u30@example.com"),
    fixed("<nobr><math><annotation-XML></nobr><xmp> u11.doe&#64;y.co ", "u11.doe&#64;y.co"),
    fixed("<template><select></template><select><blockquote><svg></select><script><p title=u8@example.org>",
          "u8@example.org"),
    fixed("<div><select><svg></div><iframe><p title=u14@mail.example.net>\n U19&#x40;l.ex x",
          "u14@mail.example.net", "U19&#x40;l.ex"),
    fixed("<noscript><select><svg><script></noscript><p title=u3.doe&#64;l.ex>", "u3.doe&#64;l.ex"),
    # </br> acts as <br>, which keeps a frameset out of the body.
    fixed("</br><frameset><style><!--<script></style> &lt;p&gt; \n jo.u5&#x40;ex.org ", "jo.u5&#x40;ex.org"),
    # Chromium has older template rules: a template's title (or noframes,
    # base, basefont, bgsound) ends its head part, and the xmp the standard
    # ignores holds the text then.
    fixed("<template><noframes></noframes><col><xmp> U13@ex.org ", "U13@ex.org"),
    # Nor does a template in the head, or what it holds, keep a later
    # frameset out in Chromium.
    fixed("<template></template><tt><frameset><script><!--</noscript></script> jo.u19@mail.example.net ",
          "jo.u19@mail.example.net"),
    fixed("<template></template><noscript><noembed></noembed><frameset></NOSCRIPT><title>"
          "<!-- U3&commat;mail.example.net -->", "U3&commat;mail.example.net"),
    fixed("<template> u2.doe@y.co </template><tt><frameset><script><!--</noscript></script> jo.u19@mail.example.net ",
          "u2.doe@y.co", "jo.u19@mail.example.net"),
    # A template in the body keeps it out in Chromium too, and the text is
    # the template's, to hide.
    fixed("<small><template><frameset> jo.u5&#064;ex.org ", "jo.u5&#064;ex.org"),
    # An end tag that must not close the svg: one list entry each, which
    # the generator's pages did not reach.  object bounds the scope, section
    # is special, code is a formatting element (the adoption agency runs),
    # ol bounds the list item's scope, a </b> whose element is out of scope
    # is ignored, and Noah's Ark compares attributes by name, not by order.
    fixed("<div><object><svg></div><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<span><section><svg></span><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<code><svg></code><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<li><ol><svg></li><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<b><svg><desc></b></desc><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<p><b c=1 a=2><b a=2 c=1><b a=2 c=1><b a=2 c=1></p><p>x</b></b></b><svg></b><xmp>a@b.co</xmp>",
          "a@b.co"),
    # Formatting elements made again together, then taken apart: by </b>
    # one at a time, by the adoption agency around a div, by <nobr> and by
    # <a> beyond a table's scope.
    fixed("<p><b id=1>x</p><p><b id=2>x</p><p><b id=3>x</p><p>y</b></b><svg></b><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<p><b id=1>x</p><p><i id=2>x</p><p>x</p><p>y</i></b><svg></b><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<p><b id=1>x</p><p><i id=2>x</p><p>y<div></b><svg></i><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<p><nobr id=1>x</p><p><b id=2>x</p><p>y<nobr></nobr><svg></nobr><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<p><a id=1>x</p><p><b id=2>x</p><p>y<table><a></table></a><svg></a><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<p><b>x</p><p><b>x</p><p><b>x</p><p><b>x</p><p>y</b></b><svg></b><xmp>a@b.co</xmp>", "a@b.co"),
    fixed("<p><u id=1><u id=2><li><marquee><table><marquee></table></marquee></u><svg></u><xmp>a@b.co</xmp>",
          "a@b.co"),
    # A second <body> makes a frameset too late: the text stays the body's.
    fixed("<p><body><frameset>a@b.co", "a@b.co"),
    # Before 2025 a select ignores math and reads a template by the head's
    # rules: the iframe in its contents holds raw text, which stays as it
    # is; by the rules of 2025 all of it is MathML.  parse5 reads it.
    fixed("<select><math><template><iframe>c&#x40l.xa", "c&#x40l.xa"),
]

# In a CDATA section no reference can stand for a character, so the tool
# leaves its text alone.
CDATA = re.compile(rb"<!\[CDATA\[.*?(?:\]\]>|\Z)", re.S)
NUMERIC_REFERENCE = re.compile(rb"&#(?:[0-9]+|[xX][0-9A-Fa-f]+);")


def address_pattern(address: str):
    return re.compile(r"(?<![A-Za-z0-9._%+-])" + re.escape(address) + r"(?![A-Za-z0-9-]|\.[A-Za-z0-9])")


def text_kind(parents: list, scripting: bool) -> str:
    """Where text with these ancestors, innermost last, stands: "html",
    "foreign" or "rcdata" text, which the tool hides, or "code" (in a script
    or style element, whatever it holds) and "raw" text, which it leaves as
    it is."""
    if any(name in ("script", "style") for _, name in parents):
        return "code"
    # Text after <plaintext> can stand in formatting elements reconstructed
    # inside it.
    raw = ("xmp", "iframe", "noembed", "noframes", "plaintext") + (("noscript",) if scripting else ())
    if any(namespace == HTML and name in raw for namespace, name in parents):
        return "raw"
    # html5lib reconstructs formatting elements inside a textarea.
    if any(namespace == HTML and name in ("textarea", "title") for namespace, name in parents):
        return "rcdata"
    if parents and parents[-1][0] != HTML:
        return "foreign"
    return "html"


def places(document: list, pattern, scripting: bool) -> set:
    """Every place in the document that holds the address."""
    found = set()

    def walk(nodes, parents):
        for node in nodes:
            if isinstance(node, str):
                if pattern.search(node):
                    found.add(("text", text_kind(parents, scripting)))
            elif node[0] == "#comment":
                if pattern.search(node[1]):
                    found.add(("comment",))
            elif node[0] == "#doctype":
                if any(pattern.search(part or "") for part in node[1:]):
                    found.add(("doctype",))
            elif node[0] == "#reinserted":
                # A noscript's raw text as a script puts it back into the
                # page: in a div, wherever the noscript stood.
                walk(node[1], [])
            elif node[0] != "#other":
                for attribute in node[2]:
                    if pattern.search(attribute[2]):
                        found.add(("attribute", attribute[1]))
                walk(node[3], parents + [(node[0], node[1])])

    walk(document, [])
    return found


TOKENIZER_SWITCH = re.compile(rb"<(?:title|textarea|style|xmp|iframe|noembed|noframes|script|noscript|plaintext|svg"
                              rb"|math)", re.I)
HIDDEN_PLACES = {("text", "html"), ("text", "foreign"), ("text", "rcdata")}


def must_be_hidden(page: bytes, source: str, address: str, readings: list) -> bool:
    """Whether every reading puts the address in one place that the tool
    hides: text (ordinary, in svg or math, or RCDATA), or the same
    attribute value, noscript's raw text with scripting on counted as a
    script that reinserts it reads it.  Not where any reading puts it in a
    script or style element, raw text, a comment or nowhere
    (a dropped attribute or text), nor in places that the readings do not
    agree on; nor in a CDATA section or after an "email_off" marker, which
    the tool leaves alone."""
    at = page.find(source.encode())
    if at < 0 or b"email_off" in page[:at] or any(m.start() < at < m.end() for m in CDATA.finditer(page)):
        return False
    # From a tag in noscript's raw text that switches the tokenizer or
    # starts svg or math, a script's copy of it in a div may be read
    # otherwise than the page's context reads it, and the tool leaves it.
    lower = page.lower()
    noscript = lower.find(b"<noscript", lower.rfind(b"</noscript", 0, at) + 1, at)
    if noscript >= 0 and TOKENIZER_SWITCH.search(page, noscript + 1, at):
        return False
    pattern = address_pattern(address)
    # With scripting on, a noscript's raw text counts as a script that puts
    # it back reads it (page_readings.reinserted).
    found = [places(document, pattern, scripting) for document, scripting in readings]
    if any(where != found[0] for where in found) or len(found[0]) != 1:
        return False
    place = next(iter(found[0]))
    return place in HIDDEN_PLACES or place[0] == "attribute"


def show(document: list) -> list:
    """The document as lines, one node each, for a diff."""
    lines = []

    def walk(nodes, depth):
        for node in nodes:
            if isinstance(node, str) or node[0] in ("#comment", "#doctype", "#other"):
                lines.append("  " * depth + json.dumps(node))
            elif node[0] == "#reinserted":
                lines.append("  " * depth + "#reinserted")
                walk(node[1], depth + 1)
            else:
                namespace = "" if node[0] == HTML else "{" + node[0].rsplit("/", 1)[-1] + "}"
                lines.append("  " * depth + f"<{namespace}{node[1]}> {json.dumps(node[2]) if node[2] else ''}")
                walk(node[3], depth + 1)

    walk(document, 0)
    return lines


def document_difference(original: list, rewrite: list) -> str:
    diff = difflib.unified_diff(show(original), show(rewrite), "original", "rewrite", lineterm="", n=2)
    return "\n".join(list(diff)[:40])


def scan_paths_program() -> str:
    beside = os.path.join(os.path.dirname(page_diff.program()), "tests", "page_scan_paths")
    return require_file(os.environ.get("VEILMARK_PAGE_SCAN_PATHS", beside))


def scan_paths_differences(pages: list, seed: int) -> list:
    """For each page, what differs between its reading up to its last
    candidate and its reading whole, by page_scan_paths in one run over
    all of them, or None."""
    stream = b"".join(b"%d\n" % len(page) + page for page in pages)
    result = subprocess.run([scan_paths_program(), "--seed", str(seed)], input=stream, capture_output=True,
                            timeout=300)
    differences = [None] * len(pages)
    for line in result.stdout.decode().splitlines():
        index, what = re.fullmatch(r"page ([0-9]+): (.+)", line).groups()
        differences[int(index)] = what
    if result.returncode != (1 if any(differences) else 0):
        raise AssertionError(f"page_scan_paths exited {result.returncode}: {result.stderr[:2000]!r}")
    return differences


def failures(case: Case, after: bytes, again: bytes, documents: list, every_parser: bool,
             scan_paths: tuple = (None, None)) -> list:
    """[(kind, what went wrong)] for one page: its rewrite, the rewrite's
    rewrite, per reading [original, rewrite or None where the same], and
    what differs between the page's and its rewrite's two readings by
    page_scan_paths; which addresses must be hidden only where every
    parser was run."""
    before = case.page()
    found = []
    for which, difference in zip(("the page", "the rewrite"), scan_paths):
        if difference:
            found.append(("read up to the last candidate and read whole differ", f"{which}: {difference}"))
    for index, reading in enumerate(READINGS):
        original, rewrite = documents[2 * index], documents[2 * index + 1]
        # A script's literals may be written as \u escapes, which read back
        # as the same characters.
        if original is not None and rewrite is not None and page_readings.scripts_read_back(original) != page_readings.scripts_read_back(rewrite):
            found.append((f"document differs ({reading})", document_difference(original, rewrite)))
    if again != after:
        found.append(("second run changes the rewrite", f"second run: {again!r}"))
    try:
        spans = page_diff.replacements(before, after)
    except AssertionError as fault:
        found.append(("changed outside the addresses", str(fault)))
        return found
    if not every_parser:
        return found
    readings = [(document, scripting) for document, scripting in zip(documents[::2], SCRIPTING) if document]
    # Where neither html5lib nor parse5 reads the page, Chromium's readings
    # alone do not show what the select rules before 2025 make of it.
    before_2025 = [documents[0] or documents[8], documents[2] or documents[10]]
    if None in before_2025 and b"<select" in before.lower():
        return found
    for source, address in case.addresses.items():
        if not must_be_hidden(before, source, address, readings):
            continue
        begin = before.find(source.encode())
        end = begin + len(source.encode())
        # A character that the page writes as a reference already, the
        # rewrite may keep.
        kept = [m.span() for m in NUMERIC_REFERENCE.finditer(before, begin, end)]
        covered = [any(b <= byte < e for b, e in kept) or any(span.begin <= byte < span.end for span in spans)
                   for byte in range(begin, end)]
        if not all(covered):
            found.append(("address left in plain form",
                          f"{source} is in the same place in every reading, and the rewrite leaves "
                          f"{sum(not c for c in covered)} of its {end - begin} bytes as they are"))
    return found


def check(cases: list, seed: int, chromium: bool = True, html5lib_too: bool = True) -> list:
    """The failures of each case."""
    before = [case.page() for case in cases]
    after = page_diff.rewrite_all(before, seed=seed)
    again = page_diff.rewrite_all(after, seed=seed + 1)
    pairs = [(b, None if a == b else a) for b, a in zip(before, after)]
    documents = page_readings.read_all(pairs, chromium, html5lib_too)
    every_parser = chromium and html5lib_too
    differences = scan_paths_differences(before + after, seed)
    scan_paths = zip(differences[:len(cases)], differences[len(cases):])
    return [failures(case, a, g, d, every_parser, p)
            for case, a, g, d, p in zip(cases, after, again, documents, scan_paths)]


def signature(found: list) -> tuple:
    """The kinds of failure of one page: a page shrunk to one that fails in
    the same ways alone shows the same fault."""
    return tuple(sorted({kind for kind, _ in found}))


def shrink(case: Case, kinds: tuple, seed: int, rounds: int = 60) -> Case:
    """A smallest case one step away from which nothing fails in these ways:
    each round tries every case one step smaller, in one run of each
    parser (html5lib or Chromium alone where that shows the failure), and
    goes on from the smallest that still fails so."""
    parsers = {"chromium": any("html5lib" not in kind and "parse5" not in kind for kind in kinds),
               "html5lib_too": any("Chromium" not in kind for kind in kinds)}
    for _ in range(rounds):
        candidates = smaller_cases(case)
        if not candidates:
            break
        results = check(candidates, seed, **parsers)
        failing = [c for c, found in zip(candidates, results) if signature(found) == kinds]
        if not failing:
            break
        case = failing[0]
    return case


def report(case: Case, kinds: tuple, seed: int) -> str:
    page = case.page()
    after = page_diff.rewrite_all([page], seed=seed)[0]
    details = "\n".join(f"{kind}:\n{detail}" for kind, detail in check([case], seed)[0])
    return f"  page:    {page!r}\n  rewrite: {after!r}\n" + "\n".join("  " + line for line in details.splitlines())


DEFAULT_SEED = 1


def seed_and_count():
    seed = os.environ.get("VEILMARK_DIFF_SEED") or str(DEFAULT_SEED)
    seed = random.SystemRandom().randrange(2 ** 32) if seed == "random" else int(seed)
    return seed, int(os.environ.get("VEILMARK_DIFF_COUNT", COUNT))


class Differential(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if page_readings.html5lib is None:
            missing("python3-html5lib is not installed (.ci/install-deps installs it)")
        page_diff.program()
        scan_paths_program()
        page_readings.parse5_folder()

    def failures_shown(self, cases: list, seed: int, shrinking: bool = True) -> str:
        """What fails, with the pages shrunk (one for each kind of failure,
        for the SHOWN commonest) or as they are; empty if nothing does."""
        results = check(cases, seed)
        by_signature = {}
        for case, found in zip(cases, results):
            if found:
                by_signature.setdefault(signature(found), []).append(case)
        print(f"\n{len(cases)} pages, {sum(map(bool, results))} failing", file=sys.stderr)
        shown, pages = [], set()
        groups = sorted(by_signature.items(), key=lambda item: -len(item[1]))
        for kinds, failing in groups[:SHOWN] if shrinking else groups:
            if not shrinking:
                shown += [f"{'; '.join(kinds)}:\n" + report(case, kinds, seed) for case in failing]
                continue
            smallest = shrink(min(failing, key=lambda c: len(c.page())), kinds, seed)
            if smallest.page() not in pages:
                pages.add(smallest.page())
                shown.append(f"{len(failing)} pages fail with {'; '.join(kinds)}; shrunk:\n"
                             + report(smallest, kinds, seed))
        counts = {}
        for found in results:
            for kind in set(kind for kind, _ in found):
                counts[kind] = counts.get(kind, 0) + 1
        if not counts:
            return ""
        return (", ".join(f"{kind}: {count} pages" for kind, count in counts.items()) + "\n\n"
                + "\n\n".join(shown))

    def test_0_parse5_reads_templates_as_chromium(self):
        """parse5's reading stands in for html5lib's where a page holds a
        template: where the rules of both agree, it is Chromium's, template
        contents, namespaced attributes, merged text and reinserted
        noscripts included."""
        pages = [b'<!doctype html><template><p title=a@b.co>x<!--Bc-->y</p><noscript><b>q</b></noscript>'
                 b'<svg xlink:href=1 viewBox="0 0 1 1"><desc>d</desc></svg><!-- c --></template>'
                 b'<noscript><i>w</i></noscript><math><mi>m</mi></math>',
                 b'<table><template><tr><td>a<template><b>c</b></template></td></tr></template></table>',
                 # The svg template is no HTML template when </select>
                 # resets the insertion mode: the second desc is HTML, and
                 # the CDATA section in it a comment.
                 b'<svg><template><desc><select></select><desc><![CDATA[x]]> a@b.co']
        for page, documents in zip(pages, page_readings.read_all([(page, None) for page in pages])):
            for scripting in range(2):
                parse5, chromium = documents[8 + 2 * scripting], documents[4 + 2 * scripting]
                self.assertIsNotNone(parse5, page)
                self.assertEqual(parse5, chromium, page)

    def test_1_pages_that_tree_construction_got_wrong(self):
        failed = self.failures_shown(REGRESSIONS, 1, shrinking=False)
        if failed:
            self.fail(failed)

    def test_2_generated_pages(self):
        seed, count = seed_and_count()
        print(f"\nVEILMARK_DIFF_SEED={seed} VEILMARK_DIFF_COUNT={count}", file=sys.stderr)
        generator = Generator(random.Random(seed))
        failed = self.failures_shown([generator.case() for _ in range(count)], seed % 2 ** 31)
        if failed:
            self.fail(f"pages from VEILMARK_DIFF_SEED={seed} VEILMARK_DIFF_COUNT={count}: {failed}")

if __name__ == "__main__":
    unittest.main()
