"""The cases that every browser reads back, one paragraph each, and what a
browser must show for each of them."""

import html
import json
import os
import subprocess
import sys
from typing import NamedTuple

sys.path.insert(0, os.path.dirname(__file__))
from fragment import locale_environment  # noqa: E402

VEILMARK = os.environ["VEILMARK"]

# HTML reads the references 128 to 159 as the windows-1252 characters; the
# five that windows-1252 leaves undefined stay as they are.
C1_REPLACEMENTS = {
    0x80: 0x20AC, 0x82: 0x201A, 0x83: 0x0192, 0x84: 0x201E, 0x85: 0x2026, 0x86: 0x2020,
    0x87: 0x2021, 0x88: 0x02C6, 0x89: 0x2030, 0x8A: 0x0160, 0x8B: 0x2039, 0x8C: 0x0152,
    0x8E: 0x017D, 0x91: 0x2018, 0x92: 0x2019, 0x93: 0x201C, 0x94: 0x201D, 0x95: 0x2022,
    0x96: 0x2013, 0x97: 0x2014, 0x98: 0x02DC, 0x99: 0x2122, 0x9A: 0x0161, 0x9B: 0x203A,
    0x9C: 0x0153, 0x9E: 0x017E, 0x9F: 0x0178,
}


def as_html_reads_it(text: bytes) -> str:
    return "".join(chr(C1_REPLACEMENTS.get(byte, byte)) for byte in text)


class Case(NamedTuple):
    text: bytes
    # Whether veilmark runs in a UTF-8 locale (C.UTF-8), which writes a
    # reference for each character; else in "C", a reference for each byte.
    utf8: bool = False


CASES = {
    "every byte": Case(bytes(range(1, 256))),
    "HTML-significant characters and spaces": Case(b"<b>&amp; \"quoted\" 'single'</b>  --> <!-- x"),
    "an e-mail address": Case(b"jane.doe+news@example.com"),
    "a long argument": Case(bytes(b % 94 + 33 for b in range(60000))),
    "a name beyond ASCII, in a UTF-8 locale": Case("Chlo\u00e9 M\u00fcller <chloe@example.org>".encode(), utf8=True),
    "characters of three and four bytes, in a UTF-8 locale": Case("\u2709 \u20ac \U0001F600".encode(), utf8=True),
}


def shown_text(case: Case) -> str:
    """What a browser must show for a case: the characters of its UTF-8
    text, or a character for each byte."""
    return case.text.decode("utf-8") if case.utf8 else as_html_reads_it(case.text)

# Every paragraph's text as code points, so that no serialisation on the way
# back can change it.
READ_PARAGRAPHS = ("JSON.stringify(Array.from(document.querySelectorAll('p'),"
                   " p => Array.from(p.textContent, c => c.codePointAt(0))))")


def fragment_of(case: Case) -> str:
    environment = locale_environment(LC_ALL="C.UTF-8" if case.utf8 else "C")
    return subprocess.run([VEILMARK.encode(), case.text], capture_output=True, check=True,
                          env=environment).stdout.decode("ascii")


def page(paragraphs, after: str = "") -> str:
    """A page with each piece of markup in a paragraph of its own, and then
    the markup given."""
    return ("<!doctype html><html><head><meta charset=\"utf-8\"><title>veilmark</title></head><body>\n"
            + "\n".join(f"<p>{paragraph}</p>" for paragraph in paragraphs) + after + "\n</body></html>\n")


def shown_texts(read_back: str) -> list:
    """The paragraphs' texts, from READ_PARAGRAPHS's result."""
    return ["".join(map(chr, codes)) for codes in json.loads(read_back)]


class ShowsExactlyTheText:
    """The test for an engine: a TestCase with this mixed in and a method
    read_back(page) that gives READ_PARAGRAPHS's result in the loaded page,
    which ends with the markup in `after`."""

    after = ""

    def test_page_shows_exactly_the_text(self):
        # Last, the address as a page holds it without veilmark.
        address = CASES["an e-mail address"].text.decode("ascii")
        paragraphs = [fragment_of(case) for case in CASES.values()] + [html.escape(address)]
        *shown, plain = shown_texts(self.read_back(page(paragraphs, self.after)))
        self.assertEqual(plain, address)
        self.assertEqual(len(shown), len(CASES))
        for (name, case), paragraph in zip(CASES.items(), shown):
            with self.subTest(name):
                self.assertEqual(paragraph, shown_text(case))
