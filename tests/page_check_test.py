"""veilmark-page --check on the fixtures in tests/pages/: every place, the
line and column of each address, the exit status, and that a rewritten page
passes unless an address stands where it cannot be hidden."""

import collections
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_diff  # noqa: E402
from page_corpus import PAGES  # noqa: E402

# Pages that veilmark-page rewrote before one comment after the "@" took the
# place of one after every character.
OLD_FORM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "old_form")

# FILE -> its report, written out by hand from the fixture.
REPORTS = {
    "text.html": """\
text.html:4:13: jane@example.org: text
text.html:5:13: sales@example.com: text
text.html:5:42: help.desk+web@mail.example.co.uk: text
""",
    "attribute.html": """\
attribute.html:4:11: jane@example.org: attribute
attribute.html:4:43: sales@example.com: attribute
attribute.html:5:38: help@example.net: attribute
attribute.html:6:37: office@example.org: attribute
""",
    "mailto.html": """\
mailto.html:4:20: jane@example.org: mailto link
mailto.html:5:17: sales@example.com: mailto link
mailto.html:5:64: boss@example.com: mailto link
mailto.html:6:17: help@example.net: mailto link
""",
    "title.html": "title.html:3:16: jane@example.org: title\n",
    "textarea.html": "textarea.html:5:10: jane@example.org: textarea\n",
    "script.html": """\
script.html:3:47: jane@example.org: JSON string
script.html:6:18: sales@example.com: script string
""",
    "style.html": """\
style.html:3:11: jane@example.org: style
style.html:3:52: sales@example.com: style
style.html:5:22: svg@example.org: style
""",
    "svg_script.html": """\
svg_script.html:3:29: jane@example.org: script
svg_script.html:4:14: sales@example.com: style
""",
    "rawtext.html": """\
rawtext.html:3:11: noscript@example.org: noscript, or text with scripting off
rawtext.html:5:6: xmp@example.org: xmp
rawtext.html:6:9: iframe@example.org: iframe
rawtext.html:7:10: noembed@example.org: noembed
rawtext.html:8:11: noframes@example.org: noframes
""",
    "plaintext.html": """\
plaintext.html:3:10: before@example.org: text
plaintext.html:4:12: jane@example.org: plaintext
plaintext.html:5:4: after@example.org: plaintext
""",
    "comment.html": """\
comment.html:3:12: jane@example.org: comment
comment.html:4:9: sales@example.com: comment
comment.html:6:6: help@example.net: comment
""",
    "cdata.html": """\
cdata.html:3:27: jane@example.org: CDATA section
cdata.html:4:20: sales@example.com: CDATA section
cdata.html:5:13: bogus@example.net: comment
""",
    "doctype.html": """\
doctype.html:1:36: jane@example.org: doctype
doctype.html:1:79: sales@example.com: doctype
""",
    "email_off.html": """\
email_off.html:4:12: jane@example.org: text
email_off.html:6:18: help@example.net: text
""",
    "svg_title.html": """\
svg_title.html:3:19: jane@example.org: text
svg_title.html:3:59: sales@example.com: text
svg_title.html:4:14: help@example.net: text
""",
    "references.html": """\
references.html:4:4: jane@example.org: text
references.html:5:4: jane@example.org: text
references.html:6:4: sales@example.com: text
references.html:7:11: help@example.net: attribute
references.html:8:20: office@example.org: mailto link
""",
    "tag.html": """\
tag.html:3:10: jane@example.org: tag
tag.html:4:2: sales@example.com: tag
tag.html:4:23: sales@example.com: tag
""",
    "table_space.html": "table_space.html:1:8: jane@example.org: text\n",
    "comment_dashes.html": "comment_dashes.html:1:5: jane@example.org: comment\n",
    "math_mi.html": "math_mi.html:1:11: jane@example.org: text\n",
}

# Places where the rewrite can hide an address: noscript's raw text too, where
# the reading with scripting off has text.
HIDDEN = {"text", "attribute", "mailto link", "title", "textarea", "JSON string", "script string",
          "noscript, or text with scripting off"}

# Where lines and columns are counted: bytes, with LF, CRLF and a lone CR
# each ending a line.
POSITIONS = {
    "CRLF lines": (b"<p>a</p>\r\n<p>b</p>\r\n<p>jane@example.org</p>\r\n", "3:4"),
    "lone CRs": (b"<p>\r\rjane@example.org", "3:1"),
    "CR, then CRLF": (b"<p>\r\r\n  jane@example.org", "3:3"),
    "a BOM": (b"\xef\xbb\xbf<p>jane@example.org", "1:7"),
    "UTF-8 before the address": ("<p>é ü «jane@example.org»".encode(), "1:12"),
    "windows-1252 before the address": (b"<p>caf\xe9 \x93jane@example.org\x94", "1:10"),
    "NUL bytes": (b"<p>\0\0\njane@example.org", "2:1"),
    "a tab": (b"<p>\tjane@example.org", "1:5"),
}


def check(*arguments, **options):
    return subprocess.run([page_diff.program(), "--check", *arguments], capture_output=True, timeout=30,
                          env=page_diff.ENVIRONMENT, **options)


def places(report: bytes) -> collections.Counter:
    """(address, place) of each line of a report."""
    return collections.Counter(tuple(line.split(b": ")[1:]) for line in report.splitlines())


# What to do about an address in a page that no rewrite can hide, by the
# place where browsers have it; raw text for any other.
REMEDIES = [
    ({"comment"}, "take it out of the comment, which browsers do not show but harvesters read"),
    ({"script", "style"}, "take it out of the code (a comment in a script or a style sheet, most often), or write "
     "it in the page's text or a mailto link, where -i hides it"),
    (None, "the parser decodes no character reference there: write it in the page's text or a mailto link instead, "
     "where -i hides it"),
    ({"doctype", "tag"}, "the markup around it is broken, most often by angle brackets (\"Jo <jo@example.org>\" "
     "makes the address a tag's name): write it as text, \"Jo (jo@example.org)\", where -i hides it"),
]
NAMED = set().union(*(places for places, _ in REMEDIES if places))


def advice(report: str) -> bytes:
    """The lines that follow a report with an address that no rewrite can
    hide: one for each cause, in the order of REMEDIES, then how to publish
    one on purpose."""
    reported = {line.rsplit(": ", 1)[1] for line in report.splitlines()}
    kept = sorted(reported - HIDDEN)
    if not kept:
        return b""
    lines = []
    for places, remedy in REMEDIES:
        mine = [p for p in kept if (re.split(r", or | between ", p)[0] in places if places else
                                    re.split(r", or | between ", p)[0] not in NAMED)]
        if mine:
            joined = ("; " if any("," in p for p in mine) else ", ").join(mine)
            lines.append(f"veilmark-page: no rewrite can hide an address in {joined}: {remedy}\n")
    others = "; veilmark-page -i hides the others" if reported & HIDDEN else ""
    lines.append("veilmark-page: to publish an address on purpose, pass --allow=ADDRESS, or in a page put "
                 f"<!--email_off--> before the element or comment that holds it and <!--/email_off--> after it"
                 f"{others}\n")
    return "".join(lines).encode()


class Check(unittest.TestCase):
    def test_fixtures(self):
        self.assertEqual(sorted(REPORTS), sorted(name for name in os.listdir(PAGES) if name.endswith(".html")))
        for name, report in REPORTS.items():
            with self.subTest(name):
                result = check(name, cwd=PAGES)
                self.assertEqual(result.stdout.decode(), report)
                self.assertEqual((result.returncode, result.stderr), (1, advice(report)))

    def test_lines_and_columns(self):
        for name, (page, position) in POSITIONS.items():
            with self.subTest(name):
                result = check(input=page)
                self.assertEqual(result.stdout, f"-:{position}: jane@example.org: text\n".encode())
                self.assertEqual(result.returncode, 1)

    def test_exit_status(self):
        self.assertEqual(check(input=b"<p>Nothing to see.</p>").returncode, 0)
        self.assertEqual(check(input=b"<p>a@b.org</p>").returncode, 1)
        # The markers hide nothing from the page, but the site owner chose to
        # show what is between them.
        self.assertEqual(check(input=b"<!--email_off--><p>a@b.org</p><!--/email_off-->").returncode, 0)
        with tempfile.TemporaryDirectory() as folder:
            utf16 = os.path.join(folder, "utf16.html")
            with open(utf16, "wb") as file:
                file.write("\ufeff<p>jane@example.org</p>".encode("utf-16-le"))
            result = check(utf16)
            self.assertEqual((result.returncode, result.stdout), (2, b""))
            self.assertIn(f"veilmark-page: {utf16}: ".encode(), result.stderr)
            # Trouble wins over an address found; the other files are still
            # checked.
            result = check(utf16, os.path.join(PAGES, "text.html"))
            self.assertEqual(result.returncode, 2)
            self.assertEqual(len(result.stdout.splitlines()), 3)

    def test_names_with_control_characters_quoted(self):
        # A name can hold a newline and forge a report line, or hold an
        # escape sequence for the terminal: such names are shown quoted.
        with tempfile.TemporaryDirectory() as folder:
            forged = os.path.join(folder, "x\nsite-a.html:9:9: forged@example.org: text.html")
            escape = os.path.join(folder, "x\033[2J.html")
            for path in (forged, escape):
                with open(path, "wb") as file:
                    file.write(b"<p>jane@example.org</p>")
            result = check(folder)
            self.assertEqual(result.stdout.decode().splitlines(), [
                f'"{folder}/x\\nsite-a.html:9:9: forged@example.org: text.html":1:4: jane@example.org: text',
                f'"{folder}/x\\033[2J.html":1:4: jane@example.org: text',
            ])
            result = subprocess.run([page_diff.program(), "-i", "-v", escape], capture_output=True, timeout=30,
                                    env=page_diff.ENVIRONMENT)
            self.assertNotIn(b"\033", result.stderr)
            self.assertIn(f'"{folder}/x\\033[2J.html": 1 address hidden'.encode(), result.stderr)

    def test_rewritten_pages_pass(self):
        names = list(REPORTS)
        before = [page_diff.read(os.path.join(PAGES, name)) for name in names]
        after = page_diff.rewrite_all(before)
        with tempfile.TemporaryDirectory() as folder:
            for name, page in zip(names, after):
                with self.subTest(name):
                    path = os.path.join(folder, name)
                    with open(path, "wb") as file:
                        file.write(page)
                    result = check(name, cwd=folder)
                    left = collections.Counter({key: count for key, count in places(REPORTS[name].encode()).items()
                                                if key[1].decode() not in HIDDEN})
                    self.assertEqual(places(result.stdout), left)
                    self.assertEqual(result.returncode, 1 if left else 0)

    def test_old_form_passes_and_is_left_as_it_is(self):
        names = sorted(os.listdir(OLD_FORM))
        self.assertTrue(names)
        for name in names:
            with self.subTest(name):
                page = page_diff.read(os.path.join(OLD_FORM, name))
                self.assertRegex(page, rb"&#[0-9]+;<!--[1-8B-Yb-y]+-->&#[0-9]+;<!--[1-8B-Yb-y]+-->&#[0-9]+;<!--")
                result = check(name, cwd=OLD_FORM)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
                self.assertEqual(page_diff.rewrite_all([page]), [page])


class MarkersInside(unittest.TestCase):
    """The markers inside an element whose contents are markup in some
    parse: <noscript>'s, when scripting is off, hold real comments, and with
    it on the tokenizer takes the markers out of noscript's raw text.  What
    every reading puts between them is left alone; they mark the bytes
    between them, as anywhere, not the element."""

    def test_markers_inside_noscript(self):
        for page in [b"<noscript><!--email_off-->a@b.org<!--/email_off--></noscript><p>c@d.org</p>",
                     b"<head><noscript><!--email_off--><p>a@b.org</p><!--/email_off--></noscript></head><p>c@d.org</p>",
                     b"<noscript><!--email_off-->a@b.org</noscript><p>x@y.org</p><!--/email_off--><p>c@d.org</p>",
                     ]:
            with self.subTest(page=page):
                result = check(input=page)
                self.assertEqual(result.stdout, b"-:1:" + str(page.index(b"c@d") + 1).encode() + b": c@d.org: text\n")
        # A style sheet with scripting off: no marker there, where noscript's
        # raw text has one; the report says so.
        page = b"<noscript><style><!--email_off--></style></noscript><p>c@d.org</p>"
        self.assertEqual(check(input=page).stdout,
                         b"-:1:56: c@d.org: text between the email_off markers, or text outside them with scripting off\n")

    def test_markers_are_text_where_no_parse_has_comments(self):
        for element in ["textarea", "title", "script", "style", "xmp", "iframe", "noembed", "noframes"]:
            with self.subTest(element=element):
                page = f"<{element}><!--email_off-->a@b.org<!--/email_off--></{element}>".encode()
                result = check(input=page)
                self.assertEqual(result.stdout, f"-:1:{page.index(b'a@b') + 1}: a@b.org: {element}\n".encode())

    def test_markers_around_any_element(self):
        for element in ["script", "style", "noscript", "iframe", "noembed", "noframes", "xmp"]:
            with self.subTest(element=element):
                page = f"<!--email_off--><{element}>a@b.org</{element}><!--/email_off--><p>c@d.org</p>".encode()
                result = check(input=page)
                self.assertEqual(result.stdout, b"-:1:" + str(page.index(b"c@d") + 1).encode() + b": c@d.org: text\n")


if __name__ == "__main__":
    unittest.main()
