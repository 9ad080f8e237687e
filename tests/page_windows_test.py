"""veilmark-page.exe, the 32-bit Windows program, run under Wine: with the
same seed it writes what the native program writes, byte for byte."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_file  # noqa: E402
import wine  # noqa: E402

PAGE_EXE = os.environ["VEILMARK_PAGE_EXE"]
VEILMARK_PAGE = os.environ["VEILMARK_PAGE"]
# CR LF must stay as it is, and a Ctrl-Z, which ends a text-mode stream on
# Windows, must not end the page.
PAGE = b"<p>Write to\r\njane@example.org\x1a and bob@example.net.</p>\r\n\0\xff"
# As a file, the same past the first 1445 bytes, where control bytes would
# make it binary data, refused.
PAGE_FILE = b"<p>" + b"Some text. " * 132 + b"</p>\r\n" + PAGE


def setUpModule():
    require_file(PAGE_EXE)
    wine.start()


def tearDownModule():
    wine.stop()


def native(*arguments: str, **options) -> bytes:
    return subprocess.run([VEILMARK_PAGE, *arguments], capture_output=True, check=True, **options).stdout


class Windows(unittest.TestCase):
    def test_standard_input_to_output(self):
        result = wine.run(PAGE_EXE, b"--seed=5", input=PAGE)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, native("--seed=5", input=PAGE))
        self.assertNotIn(b"jane@", result.stdout)

    def test_in_place(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        for name in ["a.html", "b.html"]:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(PAGE_FILE)
        os.symlink("b.html", os.path.join(folder, "link.html"))
        result = wine.run(PAGE_EXE, b"--seed=5", b"-i", b"a.html", b"missing.html", b"link.html", cwd=folder)
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr, rb"^veilmark-page: missing\.html: [^\r\n]+\r?\n$")
        expected = native("--seed=5", input=PAGE_FILE)
        self.assertNotIn(b"jane@", expected)
        for name in ["a.html", "b.html"]:
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), expected, name)
        self.assertEqual(os.readlink(os.path.join(folder, "link.html")), "b.html")
        self.assertEqual(set(os.listdir(folder)), {"a.html", "b.html", "link.html"})


if __name__ == "__main__":
    unittest.main()
