"""Addresses with characters beyond ASCII, in the page's encoding as a
browser determines it (a byte order mark, a <meta> within the first 1,024
bytes, --encoding, else UTF-8, or windows-1252 for bytes that are not
valid UTF-8): found and hidden whole in text, attributes
and mailto: links, each character one reference of its code point.  The
document that html5lib builds is the same, a harvester's regular expression
with Unicode letters finds none of them in the rewrite, and --check names
them in UTF-8."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_diff  # noqa: E402
from fragment import missing  # noqa: E402

try:
    import page_parse_test
    import html5lib  # noqa: F401
except ImportError:
    html5lib = None

ADDRESSES = ["jörg@example.de", "info@müller.de", "o'neil@example.ie", "andré.dupont@société.fr",
             "ǅemal@example.org", "用户@例子.中国", "почта@пример.рф", "δοκιμή@παράδειγμα.δοκιμή"]
# What a windows-1252 page can hold of them.
LATIN = ["jörg@example.de", "info@müller.de", "o'neil@example.ie", "andré.dupont@société.fr"]
HARVESTER = re.compile(r"[\w.!#$%&'*+/=?^`{|}~-]+@[\w-]+(?:\.[\w-]+)+")


def page_of(addresses: list, head: str = "") -> str:
    parts = [head, "<!doctype html><title>t</title><p>"]
    for address in addresses:
        parts.append(f"Write to {address}, or (<a href=\"mailto:{address}?subject=Grüße\" title=\"{address}\">"
                     f"{address}</a>).<br>\n")
    return "".join(parts)


def run(page: bytes, *arguments: str) -> subprocess.CompletedProcess:
    return subprocess.run([page_diff.program(), *arguments], input=page, capture_output=True, timeout=30,
                          env=page_diff.ENVIRONMENT)


# name: (page bytes, --encoding or None, the encoding the page is in, addresses)
PAGES = {
    "UTF-8, by default": (page_of(ADDRESSES).encode(), None, "utf-8", ADDRESSES),
    "UTF-8, by meta": (page_of(ADDRESSES, "<meta charset=utf-8>").encode(), "latin1", "utf-8", ADDRESSES),
    "UTF-8, by its byte order mark": (("\ufeff" + page_of(ADDRESSES, "<meta charset=latin1>")).encode(), None,
                                      "utf-8", ADDRESSES),
    "windows-1252, by meta": (page_of(LATIN, "<meta charset=windows-1252>").encode("cp1252"), None, "cp1252",
                              LATIN),
    "windows-1252, by http-equiv": (
        page_of(LATIN, '<meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1">').encode("cp1252"),
        None, "cp1252", LATIN),
    "windows-1252, by --encoding": (page_of(LATIN).encode("cp1252"), "us-ascii", "cp1252", LATIN),
    "windows-1252, not valid UTF-8 and declaring nothing": (page_of(LATIN).encode("cp1252"), None, "cp1252", LATIN),
}


class International(unittest.TestCase):
    def rewrite(self, page: bytes, label) -> bytes:
        result = run(page, "--seed", "1", *([f"--encoding={label}"] if label else []))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return result.stdout

    def test_hidden_whole(self):
        for name, (page, label, encoding, addresses) in PAGES.items():
            with self.subTest(name):
                out = self.rewrite(page, label)
                self.assertEqual(HARVESTER.findall(out.decode(encoding)), [])
                # Each character one reference of its code point, with or
                # without filler comments between them.
                shown = re.sub(r"<!--[1-8B-Yb-y]{1,8}-->", "", out.decode(encoding))
                for address in addresses:
                    spelled = "".join(f"&#{ord(c)};" for c in address)
                    self.assertEqual(shown.count(spelled), 4, address)
                page_diff.replacements(page, out, encoding)

    def test_same_document(self):
        if html5lib is None:
            missing("python3-html5lib is not installed (.ci/install-deps installs it)")
        for name, (page, label, encoding, _) in PAGES.items():
            with self.subTest(name):
                out = self.rewrite(page, label)
                # html5lib is given the encoding only where the page names
                # none: for it one given outranks the page's own, and its
                # own default is windows-1252.
                given = label if name.endswith("--encoding") else "utf-8" if name.endswith("default") else None
                before = page_parse_test.parse(page, given)
                self.assertEqual(before[0], ("encoding", "utf-8" if encoding == "utf-8" else "windows-1252"))
                self.assertEqual(page_parse_test.parse(out, given), before)

    def test_check_names_them_in_utf8(self):
        for name, (page, label, _, addresses) in PAGES.items():
            with self.subTest(name):
                result = run(page, "--check", *([f"--encoding={label}"] if label else []))
                self.assertEqual(result.returncode, 1)
                named = [line.split(": ")[1] for line in result.stdout.decode("utf-8").splitlines()]
                # The text, the link (named by its address), the title.
                self.assertEqual(named, [a for a in addresses for _ in range(4)])

    def test_other_encodings_keep_their_bytes(self):
        # Shift_JIS: the bytes beyond ASCII stay, and ASCII addresses are
        # still hidden.
        page = "<meta charset=shift_jis><p>連絡 jo@example.org メール@例え.jp</p>".encode("shift_jis")
        out = self.rewrite(page, None)
        self.assertNotIn(b"jo@example.org", out)
        self.assertIn("連絡".encode("shift_jis"), out)
        page_diff.replacements(page, out)

    def test_verbose_says_which_pages_keep_their_bytes(self):
        # With -v a page in an encoding that is not read gets a line saying
        # so; one in UTF-8 or windows-1252 does not.
        note = b"-: shift_jis page: non-ASCII bytes left as they are\n"
        cases = [("<meta charset=shift_jis>", [], note), ("<meta charset=shift_jis>", ["--check"], note),
                 ("", ["--encoding=sjis"], note),
                 ("<meta charset=latin1>", [], b""), ("", [], b"")]
        for head, arguments, expected in cases:
            with self.subTest(head=head, arguments=arguments):
                page = (head + "<p>jo@example.org</p>").encode()
                result = run(page, "-v", "--seed=1", *arguments)
                self.assertEqual(result.returncode, 1 if "--check" in arguments else 0)
                notes = [line for line in result.stderr.splitlines(keepends=True) if b"non-ASCII" in line]
                self.assertEqual(notes, [expected] if expected else [])


if __name__ == "__main__":
    unittest.main()
