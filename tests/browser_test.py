"""A real browser reads veilmark's fragment back as exactly the text."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from chromium import open_page  # noqa: E402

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


CASES = {
    "every byte": bytes(range(1, 256)),
    "HTML-significant characters and spaces": b"<b>&amp; \"quoted\" 'single'</b>  --> <!-- x",
    "an e-mail address": b"jane.doe+news@example.com",
    "a long argument": bytes(b % 94 + 33 for b in range(60000)),
}

# Every element's text, written back into the page as code points in hex,
# so that nothing in the DOM's serialisation can change it.
READ_BACK = """<script>
for (const p of document.querySelectorAll('p')) {
  const codes = Array.from(p.textContent, c => c.codePointAt(0).toString(16));
  const out = document.createElement('pre');
  out.id = 'read-' + p.id;
  out.textContent = codes.join(' ');
  document.body.append(out);
}
</script>"""


class Browser(unittest.TestCase):
    def test_page_shows_exactly_the_text(self):
        body = []
        for index, text in enumerate(CASES.values()):
            fragment = subprocess.run([VEILMARK.encode(), text], capture_output=True, check=True).stdout
            body.append(f"<p id=\"c{index}\">{fragment.decode('ascii')}</p>")
        page = ("<!doctype html><html><head><meta charset=\"utf-8\"><title>veilmark</title></head><body>"
                + "\n".join(body) + READ_BACK + "</body></html>")
        dom = open_page(page, "--dump-dom")
        for index, (name, text) in enumerate(CASES.items()):
            with self.subTest(name):
                start = dom.index(f'<pre id="read-c{index}">') + len(f'<pre id="read-c{index}">')
                codes = dom[start:dom.index("</pre>", start)].split()
                shown = "".join(chr(int(code, 16)) for code in codes)
                self.assertEqual(shown, as_html_reads_it(text))


if __name__ == "__main__":
    unittest.main()
