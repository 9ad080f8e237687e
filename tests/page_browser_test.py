"""Chromium shows a page that veilmark-page rewrote as it shows the
original: the same text, the same link targets, the same form values."""

import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_diff  # noqa: E402
from chromium import evaluate_at, open_page  # noqa: E402
from page_corpus import PAGES  # noqa: E402

# What a reader sees and what a click or a form sends, as JSON written in
# hexadecimal code units, so that the DOM's serialisation cannot change it.
READ_BACK = """<script>
// A noscript's raw text, which the rewrite writes as references where a
// reader with scripting off has text, read as a script that puts it back
// into the page reads it.
for (const noscript of document.querySelectorAll('noscript')) {
  const div = document.createElement('div');
  div.innerHTML = noscript.textContent;
  noscript.textContent = div.textContent;
}
const seen = {
  title: document.title,
  innerText: document.body.innerText,
  textContent: Array.from(document.querySelectorAll('*'), e => [e.localName, e.textContent]),
  links: Array.from(document.querySelectorAll('a'), a => a.href.baseVal ?? a.href),
  hrefs: Array.from(document.querySelectorAll('a'), a => a.getAttribute('href') ?? a.getAttribute('xlink:href')),
  titles: Array.from(document.querySelectorAll('[title]'), e => e.title),
  data: Array.from(document.querySelectorAll('*'), e => Object.assign({}, e.dataset)),
  values: Array.from(document.querySelectorAll('input, button, option, textarea, select'),
                     e => [e.localName, e.value, e.label ?? '', e.text ?? '']),
  form: Array.from(document.forms, f => Array.from(new FormData(f))),
};
const out = document.createElement('pre');
out.id = 'seen';
out.textContent = Array.from(JSON.stringify(seen), c => c.charCodeAt(0).toString(16)).join(' ');
document.body.append(out);
</script>"""

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Contact jane@example.org</title></head>
<body>
<h1 title="Write to jane@example.org" data-contact="sales@example.com">Contact</h1>
<p>Write to jane@example.org or <a href="mailto:sales@example.com?subject=Hello%20you&amp;cc=help@example.net">sales@example.com</a>.</p>
<p>jane&#64;example.org, &#x6a;ane@example.org, sales&commat;example.com</p>
<table><tr><td>office@example.org</td></tr>foster@example.org</table>
<svg width="10" height="10"><title>svg@example.org</title><text>text@example.org</text>
<a href="mailto:svg.link@example.org"><text>x</text></a></svg>
<math><mi>math@example.org</mi></math>
<form><input name="to" value="jane@example.org"><input type="email" name="cc" value=sales@example.com>
<select name="who"><option value="help@example.net">help@example.net</option>
<option label="office@example.org" value=office@example.org selected>x</option></select>
<textarea name="body">Dear jane@example.org,
</textarea><button name="b" value="b@example.org">b@example.org</button></form>
<noscript>noscript@example.org</noscript>
<script>document.write('<p>' + 'written@example.org' + '</p>');</script>
<!--email_off--><p>shown@example.org</p><!--/email_off-->
</body></html>
"""

FIXTURES = ["text.html", "attribute.html", "mailto.html", "title.html", "textarea.html", "svg_title.html",
            "references.html", "email_off.html", "math_mi.html"]


def seen(page: bytes) -> dict:
    dom = open_page(page.decode("utf-8") + READ_BACK, "--dump-dom")
    start = dom.index('<pre id="seen">') + len('<pre id="seen">')
    found = json.loads("".join(chr(int(code, 16)) for code in dom[start:dom.index("</pre>", start)].split()))
    # A script's text, in its element's and its ancestors', as the value of
    # its literals, which the rewrite may write as \u escapes.
    found["textContent"] = [[name, page_diff.read_back_script_escapes(text)] for name, text in found["textContent"]]
    return found


class Browser(unittest.TestCase):
    def test_rewritten_pages_look_the_same(self):
        pages = {"contact page": PAGE.encode()}
        for name in FIXTURES:
            with open(os.path.join(PAGES, name), "rb") as file:
                pages[name] = file.read()
        rewritten = dict(zip(pages, page_diff.rewrite_all(list(pages.values()))))
        for name, page in pages.items():
            with self.subTest(name):
                # The rewrite must have hidden something, or this compares a
                # page with itself.
                self.assertNotEqual(rewritten[name], page)
                original = seen(page)
                self.assertEqual(seen(rewritten[name]), original)
                if name == "contact page":
                    self.assertIn("Write to jane@example.org or sales@example.com.", original["innerText"])
                    self.assertIn("mailto:sales@example.com?subject=Hello%20you&cc=help@example.net",
                                  original["links"])
                    self.assertIn(["to", "jane@example.org"], original["form"][0])


# name: (the page's bytes, the encoding Chromium reads it in, the address
# as it shows it).  Without a declaration a page that is valid UTF-8 is
# UTF-8, and one that is not is windows-1252: "andr\xe9." is "andré.", where
# UTF-8 would have "andr\ufffd." and an address that starts after it.
UNDECLARED = {
    "windows-1252, declaring nothing": (b"<p>Write to andr\xe9.dupont@example.fr \x93now\x94.</p>",
                                        "windows-1252", "andré.dupont@example.fr"),
    "UTF-8 that could be windows-1252, declaring nothing": (
        b"<p>Write to andr\xc3\xa9.dupont@example.fr.</p>", "UTF-8", "andré.dupont@example.fr"),
    "windows-1252, declared": (b"<meta charset=windows-1252><p>Write to andr\xe9.dupont@example.fr.</p>",
                               "windows-1252", "andré.dupont@example.fr"),
    "declared UTF-8, not valid UTF-8": (b"<meta charset=utf-8><p>Write to andr\xe9.dupont@example.fr.</p>",
                                        "UTF-8", "dupont@example.fr"),
}

SHOWN = "document.characterSet + '\\n' + document.body.innerText"


def shown(folder: str, name: str, page: bytes) -> list:
    path = os.path.join(folder, name)
    with open(path, "wb") as file:
        file.write(page)
    return evaluate_at(pathlib.Path(path).as_uri(), SHOWN, folder=folder).split("\n")


class Encodings(unittest.TestCase):
    def test_the_encoding_that_chromium_reads_a_page_in(self):
        for name, (page, encoding, address) in UNDECLARED.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                before = shown(folder, "before.html", page)
                self.assertEqual(before[0], encoding)
                # The address that --check reports, in UTF-8, is the one
                # that Chromium shows.
                check = subprocess.run([page_diff.program(), "--check", "-"], input=page, capture_output=True,
                                       timeout=30, env=page_diff.ENVIRONMENT)
                self.assertEqual(check.returncode, 1, check)
                reported = check.stdout.decode("utf-8").split(": ")[1]
                self.assertEqual(reported, address)
                self.assertIn(reported, before[1])
                # Rewritten, it hides it, and Chromium shows the same text.
                # (Not always in the same encoding: a page that declares
                # none and whose bytes beyond ASCII are now references is
                # ASCII, and Chromium's guess from the bytes that are left
                # may be another with the same characters for them.)
                [after] = page_diff.rewrite_all([page])
                self.assertNotIn(b"dupont@example.fr", after)
                self.assertEqual(shown(folder, "after.html", after)[1], before[1])


if __name__ == "__main__":
    unittest.main()
