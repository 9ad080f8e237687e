"""A page that veilmark-page rewrote lays out as the original, measured in
the browser and not only read back: the same document, every element's
border box within 0.5 px, the same scroll width and height, the same number
of lines for each element that holds an address, the same innerText.
Chromium measures the fixtures and a few hundred manual pages with
addresses planted in text, table cells, narrow cells, headings, links and
math; Firefox ESR the fixtures and a few of those pages.

Two loads of the same original are measured against each other first: the
noise, 0 for every page in both browsers on a quiet machine (the largest box
difference 0.000 px).  The rewrite is held to the noise of the same loads:
where there is none, 0 differences, every box within 0.5 px.  A page whose
loads differ is measured again, up to four times; a busy machine can still
leave noise in the last, and the rewrite may then differ by as much.  The default form is measured with the pages'
scripts off, since a highlighter that walks text nodes sees its comment;
--references-only with them on.  Measured on Chromium 156 and Firefox ESR
153 (README, "Layout"): the rewrite moves no box by more than 0.047 px,
where a comment after every character moved 48,619 boxes, by up to 395 px."""

import html
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import chromium  # noqa: E402
import firefox  # noqa: E402
import page_corpus  # noqa: E402
import page_diff  # noqa: E402

HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_layout.js")

# Planted before the end of the body: a narrow table, a narrow cell, and
# math, HTML inside <mi> included.  j_smith-4@mail.example.co.uk is the
# address whose min-content width grew when a comment followed every
# character (the break after "-" was lost).
BLOCK = (b"<table style=\"width: 1px\"><tr><td>j_smith-4@mail.example.co.uk</td><td>x</td></tr></table>"
         b"<table><tr><td style=\"width: 40px\">Mail jane.doe@example.org, j_smith-4@mail.example.co.uk</td>"
         b"<td>y</td></tr></table>"
         b"<p><math><mi>jane.doe@example.org</mi></math> <math><mtext>j_smith-4@mail.example.co.uk</mtext>"
         b"</math> <math><mi><span>jane.doe@example.org</span></mi></math></p>")

# What is planted after what, at most so many times a page.
PLANTED = [
    (rb"<p\b[^>]*>", b"Write to jane.doe@example.org or j_smith-4@mail.example.co.uk today. ", 3),
    (rb"<t[dh]\b[^>]*>", b"j_smith-4@mail.example.co.uk ", 6),
    (rb"<h[1-3]\b[^>]*>", b"jane.doe@example.org ", 2),
    (rb"<a\s+href=\"[^\"#]+\"[^>]*>", b"jane.doe@example.org ", 3),
    (rb"(?=</body>)", BLOCK, 1),
]


def planted(page: bytes) -> bytes:
    for pattern, text, count in PLANTED:
        page = re.sub(pattern, lambda match, text=text: match.group(0) + text, page, count=count,
                      flags=re.IGNORECASE)
    return page


def with_base(page: bytes, path: str) -> bytes:
    """The page with its folder as its base, so that a frame given its text
    still finds its style sheets and images."""
    base = b'<base href="file://' + html.escape(path).encode() + b'">'
    head = re.search(rb"<head\b[^>]*>", page, re.IGNORECASE)
    return page[:head.end()] + base + page[head.end():] if head else page


def harness(pages: list) -> str:
    """A page that measures pages [(name, original, rewrite, rewrite with
    references alone)], written as text."""
    data = json.dumps([[name, *(page.decode("utf-8", "replace") for page in versions)]
                       for name, *versions in pages]).replace("<", "\\u003c")
    with open(HARNESS, encoding="utf-8") as file:
        script = file.read()
    return (f"<!doctype html><html><head><meta charset=\"utf-8\"></head><body>\n<script>globalThis.PAGES = {data};"
            f"</script>\n<script>{script}</script>\n")


def measured_in_chromium(pages: list) -> list:
    return json.loads(chromium.evaluate(harness(pages), "globalThis.measured", timeout=900))


def measured_in_firefox(pages: list) -> list:
    return json.loads(firefox.evaluate(harness(pages), "globalThis.measured", timeout=600))


def corpus(per_manual: int) -> list:
    """[(name, original, rewrite, rewrite with references alone)] for the
    fixtures and so many pages of each manual, each page with its base."""
    named = [(name, os.path.join(page_corpus.PAGES, name), page) for name, page in page_corpus.fixtures().items()]
    for path in page_corpus.manual_files(per_manual) + [QUICK_REFERENCE]:
        named.append((path, path, planted(page_diff.read(path))))
    originals = [with_base(page, path) for _, path, page in named]
    rewrites = page_diff.rewrite_all(originals)
    references_only = page_diff.rewrite_all(originals, options=("--references-only",))
    return [(name, *versions) for (name, _, _), *versions in zip(named, originals, rewrites, references_only)]


# Pages from each manual: in Chromium, in Firefox.
MANUAL_PAGES = 120
FIREFOX_MANUAL_PAGES = 5
# Its table's column grew by 43 px when a comment followed every character.
QUICK_REFERENCE = os.path.join(page_corpus.MANUALS["apache"], "en", "mod", "quickreference.html")
KINDS = ("dom", "boxes", "scroll", "lines", "innerText")
FORMS = {"filler": "a comment after the @, scripts off", "referencesOnly": "--references-only, scripts on"}


def summary(browser: str, results: list) -> str:
    lines = []
    for form, title in FORMS.items():
        for kind in ("noise", "rewrite"):
            totals = {name: sum(result[form][kind][name] for result in results) for name in KINDS}
            largest = max(result[form][kind]["largest"] for result in results)
            lines.append(f"{browser}, {title}, {kind}: {len(results)} pages, "
                         f"{sum(r[form]['elements'] for r in results)} elements, "
                         f"{sum(r[form]['holders'] for r in results)} holding an address; differences: "
                         + ", ".join(f"{name} {count}" for name, count in totals.items())
                         + f"; largest box difference {largest:.3f} px; measured again: "
                         + str(sum(r[form]["measuredAgain"] for r in results)))
    return "\n".join(lines)


class Layout(unittest.TestCase):
    def assert_no_differences(self, browser: str, results, pages: list):
        if isinstance(results, dict):
            self.fail(f"{browser}: the harness failed: {results['error']}")
        self.assertEqual([result["name"] for result in results], [name for name, *_ in pages])
        print(summary(browser, results), file=sys.stderr)
        for result in results:
            for form in FORMS:
                with self.subTest(browser=browser, page=result["name"], form=form):
                    measured = result[form]
                    if result["name"].startswith("/"):
                        self.assertGreater(measured["holders"], 0)  # the planted addresses
                    # The rewrite is judged against the noise of the same
                    # loads: where the original loaded twice differs from
                    # itself, as it can on a busy machine, the rewrite may
                    # differ as much, and no more.
                    noise, rewrite = measured["noise"], measured["rewrite"]
                    self.assertEqual({name: max(0, rewrite[name] - noise[name]) for name in KINDS},
                                     dict.fromkeys(KINDS, 0), measured)
                    self.assertLessEqual(rewrite["largest"], max(0.5, noise["largest"]), measured)

    def test_chromium(self):
        pages = corpus(MANUAL_PAGES)
        results = []
        # A few sessions of Chromium, each over some ninety pages.
        for start in range(0, len(pages), 90):
            results += measured_in_chromium(pages[start:start + 90])
        self.assert_no_differences("Chromium", results, pages)

    def test_firefox(self):
        pages = corpus(FIREFOX_MANUAL_PAGES)
        self.assert_no_differences("Firefox", measured_in_firefox(pages), pages)


if __name__ == "__main__":
    unittest.main()
