"""The manual pages as `man` shows them in an 80-column terminal, and the
version that the README, the manual pages and NEWS.md name."""

import gzip
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_program  # noqa: E402

SOURCE = os.environ["VEILMARK_SOURCE"]
VERSION = os.environ["VEILMARK_VERSION"]
MAN_PAGES = os.environ["VEILMARK_MAN_PAGES"].split(os.pathsep)
WIDTH = 80

# What must stand on one line as written, with single spaces: commands,
# options and messages that a reader types or searches for.  Every line of
# an example (.EX) and every phrase set with unbreakable spaces is added to
# these from the page's source.
PHRASES = {
    "veilmark.1": [
        "veilmark --help",
        "veilmark: write error: No space left on device",
        "$ printf '<p>Write to %s.</p>\\n' \"$(veilmark me@example.com)\" >>page.html",
    ],
}
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES", "SEE ALSO"]


# The special characters that the pages name, as a UTF-8 terminal shows them.
GLYPHS = {"'e": "\u00e9", "~A": "\u00c3", "co": "\u00a9", "ha": "^", ":u": "\u00fc"}


def unescape(roff: str) -> str:
    roff = re.sub(r"\\\((..)", lambda glyph: GLYPHS[glyph.group(1)], roff)
    return re.sub(r"\\f[BIRP]|\\&", "", roff).replace("\\-", "-").replace("\\ ", " ").replace("\\e", "\\")


def source_phrases(roff: str) -> list:
    phrases = []
    for block in re.findall(r"(?ms)^\.EX\n(.*?)^\.EE$", roff):
        phrases += [unescape(line) for line in block.splitlines() if line and not line.startswith(".")]
    for line in roff.splitlines():
        if line.startswith(".") and "\\ " in line:
            phrases += [unescape(words) for words in re.split(r"(?<!\\) ", line) if "\\ " in words]
    return phrases


def render(page: str, width: int) -> subprocess.CompletedProcess:
    """The page as man-db shows it on a terminal that wide, with groff's
    warnings on standard error."""
    environment = dict(os.environ, MANWIDTH=str(width), LC_ALL="C.UTF-8")
    environment.pop("MANOPT", None)
    return subprocess.run([require_program("man"), "--warnings=w", "-l", page], env=environment,
                          capture_output=True, text=True, check=True)


class ManualPages(unittest.TestCase):
    def test_80_columns(self):
        for page in MAN_PAGES:
            name = os.path.basename(page).removesuffix(".gz")
            with self.subTest(page=name):
                with gzip.open(page, "rt") as file:
                    roff = file.read()
                rendered = render(page, WIDTH)
                self.assertEqual(rendered.stderr, "", "groff's warnings")
                lines = rendered.stdout.splitlines()
                widest = max(lines, key=len)
                self.assertLessEqual(len(widest), WIDTH, f"too wide: {widest!r}")
                for section in SECTIONS:
                    self.assertIn(section, lines)

                # At 80 columns, and at the widths around it, where the lines
                # break elsewhere.
                wide = render(page, 1000).stdout
                for width in range(WIDTH - 10, WIDTH + 11):
                    lines = render(page, width).stdout.splitlines()
                    for phrase in PHRASES.get(name, []) + source_phrases(roff):
                        self.assertTrue(any(phrase in line for line in lines),
                                        f"split or spread out at {width} columns: {phrase!r}")
                    # A line that ends in a hyphen either breaks a word that
                    # has one, as the page set on long lines shows, or
                    # hyphenates.
                    for line, following in zip(lines, lines[1:]):
                        if re.search(r"\w[-\u2010]$", line) and following.split():
                            word = line.split()[-1].replace("\u2010", "-") + following.split()[0]
                            self.assertTrue(word in wide, f"hyphenated at {width} columns: {word!r}")


    def test_at_signs_survive_the_build(self):
        # The build fills in @PROJECT_VERSION@ and would as well eat any
        # other @word@ of the text, such as the handle @user@host.
        def words(roff: str) -> list:
            return sorted(word for word in unescape(roff).split() if "@" in word)
        for page in MAN_PAGES:
            name = os.path.basename(page).removesuffix(".gz")
            with self.subTest(page=name):
                with open(os.path.join(SOURCE, "doc", name + ".in"), encoding="utf-8") as file:
                    source = file.read().replace("@PROJECT_VERSION@", VERSION)
                with gzip.open(page, "rt") as file:
                    built = file.read()
                self.assertEqual(words(built), words(source))
                self.assertNotEqual(words(source), [])


class Version(unittest.TestCase):
    def test_readme_names_the_project_version(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        # The package names, and the Windows version record.
        named = re.findall(r"veilmark[-_ ]v?(\d+(?:\.\d+)+)", readme)
        named += re.findall(r"version record \((\d+(?:\.\d+)+)\)", readme)
        self.assertTrue(named, "the README names no version")
        self.assertEqual(set(named), {VERSION})

    def test_manual_pages_name_the_project_version(self):
        for page in MAN_PAGES:
            with self.subTest(page=os.path.basename(page)):
                text = render(page, WIDTH).stdout
                self.assertEqual(set(re.findall(r"(?<![\d.])\d+(?:\.\d+){2,}", text)), {VERSION})

    def test_news_starts_with_the_project_version(self):
        with open(os.path.join(SOURCE, "NEWS.md"), encoding="utf-8") as file:
            latest = re.search(r"(?m)^## (\S+)", file.read())
        self.assertEqual(latest.group(1), VERSION)


if __name__ == "__main__":
    unittest.main()
