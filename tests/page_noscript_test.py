"""A noscript that veilmark-page rewrote reads as the original in Chromium,
with JavaScript off and on.  Off, noscript holds markup and the rewrite's
references are its text and attribute values: the document, every box,
the scroll size, the lines and innerText are the same (page_layout.js
measures them).  On, noscript holds raw text that is not rendered, and a
script that puts it back into the page (div.innerHTML =
noscript.textContent, which each page here runs) parses the references as
HTML: the same again, and the same text; page_layout.js reads the raw text
itself as that script does."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import chromium  # noqa: E402
import page_diff  # noqa: E402

HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_layout.js")

HTML = "http://www.w3.org/1999/xhtml"
HEAD = "<!doctype html><html><head><meta charset=\"utf-8\"><title>t</title>"

PAGES = {
    "in the head": HEAD + "<noscript>Enable JavaScript or write to jane@example.org.</noscript></head>"
                          "<body><p>x</p></body></html>",
    "in the body": HEAD + "</head><body><p>Contact</p><noscript><p>Write to <a href=\"mailto:jane@example.org"
                          "?subject=Hi%20there\" title=\"sales@example.com\">jane@example.org</a></p>"
                          "<table><tr><td style=\"width: 40px\">j_smith-4@mail.example.co.uk</td></tr></table>"
                          "</noscript></body></html>",
    "percent-encoded": HEAD + "</head><body><noscript><ul><li>jane%40example.org <li><a href=\"/write?to="
                              "jane%40example.org\">write</a></ul></noscript></body></html>",
    "referenced already": HEAD + "</head><body><noscript><p>jane&#64;example.org "
                                 "<span data-x=\"%6Aane@example.org\">x</span></p></noscript></body></html>",
}

# Run by every page with JavaScript on, as a site's own script would.
REINSERT = ("<script>for (const noscript of document.querySelectorAll('noscript')) {"
            " const div = document.createElement('div'); div.className = 'reinserted';"
            " div.innerHTML = noscript.textContent; document.body.append(div); }</script>")

MEASURE = """
globalThis.compared = (async () => {
  const found = [];
  for (const [name, original, rewrite] of PAIRS) {
    for (const scripts of [false, true]) {
      const first = await load(original, scripts), changed = await load(rewrite, scripts);
      found.push({ name, scripts, first, changed, differences: differences(first, changed) });
    }
  }
  return JSON.stringify(found);
})().catch((error) => JSON.stringify({ error: String(error && error.stack || error) }));
"""


def with_reinsert(page: str) -> str:
    return page.replace("</body>", REINSERT + "</body>")


def measured(pairs: list) -> list:
    with open(HARNESS, encoding="utf-8") as file:
        script = file.read()
    data = json.dumps(pairs).replace("<", "\\u003c")
    harness = (f"<!doctype html><html><head><meta charset=\"utf-8\"></head><body>\n<script>globalThis.PAGES = [];"
               f"globalThis.PAIRS = {data};</script>\n<script>{script}\n{MEASURE}</script>\n")
    found = json.loads(chromium.evaluate(harness, "globalThis.compared", timeout=600))
    if isinstance(found, dict):
        raise AssertionError(f"the harness failed: {found['error']}")
    return found


class Noscript(unittest.TestCase):
    def test_same_with_javascript_off_and_on(self):
        originals = [with_reinsert(page).encode() for page in PAGES.values()]
        rewrites = page_diff.rewrite_all(originals)
        for name, original, rewrite in zip(PAGES, originals, rewrites):
            # Each noscript's addresses hidden, or this compares a page with
            # itself.
            self.assertNotEqual(rewrite, original, name)
            self.assertNotIn(b"jane@example.org", rewrite, name)
            self.assertNotIn(b"jane%40example.org", rewrite, name)
            self.assertEqual(page_diff.check_all([rewrite]), [0], name)
        pairs = [[name, original.decode(), rewrite.decode()] for name, original, rewrite in
                 zip(PAGES, originals, rewrites)]
        results = measured(pairs)
        self.assertEqual(len(results), 2 * len(PAGES))
        for result in results:
            with self.subTest(page=result["name"], javascript=result["scripts"]):
                first, changed, differences = result["first"], result["changed"], result["differences"]
                for kind in ("dom", "boxes", "scroll", "lines", "innerText"):
                    self.assertEqual(differences[kind], 0, kind)
                self.assertLessEqual(differences["largest"], 0.5)
                # The page's own script ran with JavaScript on alone.
                reinserted = '[null,"class","reinserted"]' in first["dom"]
                self.assertEqual(reinserted, result["scripts"])
                self.assertIn("example", first["innerText"])


if __name__ == "__main__":
    unittest.main()
