"""A real browser reads veilmark's fragment back as exactly the text:
Chromium, which writes what it read into the page for --dump-dom."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from browser_cases import READ_PARAGRAPHS, ShowsExactlyTheText  # noqa: E402
from chromium import open_page  # noqa: E402

READ_BACK = f"""<script>
const out = document.createElement('pre');
out.id = 'read-back';
out.textContent = {READ_PARAGRAPHS};
document.body.append(out);
</script>"""


class Chromium(ShowsExactlyTheText, unittest.TestCase):
    after = READ_BACK

    def read_back(self, page: str) -> str:
        dom = open_page(page, "--dump-dom")
        start = dom.index('<pre id="read-back">') + len('<pre id="read-back">')
        return dom[start:dom.index("</pre>", start)]


if __name__ == "__main__":
    unittest.main()
