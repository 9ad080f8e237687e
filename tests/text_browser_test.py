"""What a person reading with a text browser sees of the fragment, on a
braille display or over a slow link: lynx, w3m, links2 and elinks, each asked
for a dump of a page from a file."""

import html
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from browser_cases import CASES, fragment_of, page, shown_text  # noqa: E402
from fragment import require_program  # noqa: E402
from page_file import page_in_folder  # noqa: E402

# Text browsers show ASCII, and in a UTF-8 dump the characters beyond it;
# what they make of control bytes and of the windows-1252 range is their own
# affair.
SHOWN_CASES = ["an e-mail address", "HTML-significant characters and spaces",
               "a name beyond ASCII, in a UTF-8 locale", "characters of three and four bytes, in a UTF-8 locale"]

# Each one's options for a dump wide enough that no case wraps, in UTF-8 and
# without its user's files (the home folder is an empty one); the indent it
# gives a paragraph; and whether it folds a run of spaces written as
# references into one, as HTML does.  All four fold plain spaces; w3m, links2
# and elinks keep each space that a reference stands for.
BROWSERS = {
    "lynx": (["-dump", "-nolist", "-noreferer", "-width=200", "-display_charset=utf-8"], "   ", True),
    "w3m": (["-dump", "-no-cookie", "-cols", "200", "-O", "UTF-8", "-T", "text/html"], "", False),
    "links2": (["-dump", "-no-connect", "-width", "200", "-codepage", "utf-8"], "   ", False),
    "elinks": (["-dump", "-no-home", "-no-connect", "-dump-width", "200", "-dump-charset", "utf-8"], "   ", False),
}


def dump(program: str, options: list, source: str) -> str:
    with page_in_folder(source) as (folder, path):
        # Nothing from the caller's environment: no proxy, configuration
        # file or terminal width of theirs.
        environment = {"PATH": os.environ["PATH"], "HOME": folder, "LANG": "C.UTF-8", "TERM": "dumb"}
        return subprocess.run([program, *options, path], capture_output=True, check=True, timeout=60,
                              env=environment, stdin=subprocess.DEVNULL).stdout.decode("utf-8")


class TextBrowsers(unittest.TestCase):
    def test_dump_shows_the_text(self):
        texts = [shown_text(CASES[name]) for name in SHOWN_CASES]
        folded = [re.sub(" +", " ", text) for text in texts]
        pages = {"veilmark": page([fragment_of(CASES[name]) for name in SHOWN_CASES]),
                 "plain": page([html.escape(text) for text in texts])}
        for name, (options, indent, folds_spaces) in BROWSERS.items():
            expected = {"veilmark": folded if folds_spaces else texts, "plain": folded}
            for kind, source in pages.items():
                with self.subTest(browser=name, page=kind):
                    program = os.environ.get(name.upper()) or require_program(name)
                    shown = [line for line in dump(program, options, source).splitlines() if line.strip()]
                    self.assertEqual(shown, [indent + text for text in expected[kind]])


if __name__ == "__main__":
    unittest.main()
