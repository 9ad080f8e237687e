"""veilmark-page on a site: a folder of pages in nested folders, with a
hidden folder, symbolic links and the files that sit beside pages (a
stylesheet, a script, a sitemap, an image whose metadata holds an address).
The pages are rewritten, and every other file is left as it is, byte for
byte and inode for inode; a file that is not HTML, named on the command
line, is refused.

The same tests run against the npm package's veilmark-page on Node.js:
VEILMARK_PAGE is then a command line, "node .../bin/veilmark-page.js"."""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from fragment import run_captured  # noqa: E402
from page_diff import decode_text  # noqa: E402

PROGRAM = shlex.split(os.environ["VEILMARK_PAGE"])
ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}


def run(*arguments, **options) -> subprocess.CompletedProcess:
    return run_captured([*PROGRAM, *arguments], env=ENVIRONMENT, **options)


def png_with_text(text: bytes) -> bytes:
    """A 1x1 PNG whose tEXt chunk holds text, checksums and all."""
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"tEXt", b"Author\0" + text)
            + chunk(b"IDAT", zlib.compress(b"\0\0")) + chunk(b"IEND", b""))


def page(address: str) -> bytes:
    return f"<!DOCTYPE html>\n<title>x</title>\n<p>Write to {address}.</p>\n".encode()


# The site's pages, by their path in it: each holds its own address in
# text, and script.html one in a script too, which no rewrite can hide.
PAGES = {
    "index.html": page("index@example.org"),
    "a.html": page("a@example.org"),
    "a-b.htm": page("ab@example.org"),
    "a/z.html": page("az@example.org"),
    "a/deep/er/Page.HTML": page("deep@example.org"),
    "blog/2026/post.Htm": page("post@example.org"),
    "blog/script.html": page("blog@example.org") + b"<script>// json@example.org\n</script>\n",
}
# Beside them: what a folder walk must leave alone, whatever it holds.
OTHERS = {
    "style.css": b"/* design: css@example.org */ body { color: red }\n",
    "app.js": b"document.title = '<p>js@example.org</p>';\n",
    "humans.txt": b"Team: humans@example.org\n",
    "sitemap.xml": b"<?xml version='1.0'?><urlset><url><loc>mailto:xml@example.org</loc></url></urlset>\n",
    "img/photo.png": png_with_text(b"png@example.org"),
    "img/Logo.PNG": png_with_text(b"logo@example.org"),
    "page.html.bak": page("backup@example.org"),
    ".hidden.html": page("hidden@example.org"),
    ".git/description.html": page("git@example.org"),
    "a/.drafts/draft.html": page("draft@example.org"),
}
# Named on the command line, each is refused for what it says it is.
REFUSED = {
    "style.css": "its name ends in .css",
    "app.js": "its name ends in .js",
    "humans.txt": "its name ends in .txt",
    "sitemap.xml": "its name ends in .xml",
    "img/photo.png": "its name ends in .png",
    "img/Logo.PNG": "its name ends in .png",
    "img/photo-png.html": "a PNG image",
    "binary.html": "binary data at byte 16",
}


def path_order(paths) -> list:
    """Paths in the order of their names, folder by folder."""
    return sorted(paths, key=lambda path: path.split("/"))


class Site(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.site = os.path.join(self.root, "public")
        for name, content in {**PAGES, **OTHERS}.items():
            self.write(name, content)
        # A link to a page outside is a page; a link to a folder is not
        # walked, or the walk would see a/ twice (or forever, for a link up).
        self.write("../shared/footer.html", page("footer@example.org"))
        os.symlink("../../shared/footer.html", os.path.join(self.site, "blog", "footer.html"))
        os.symlink("../a", os.path.join(self.site, "blog", "a-again"))
        os.symlink("..", os.path.join(self.site, "a", "up"))
        os.mkfifo(os.path.join(self.site, "a", "fifo.html"))

    def write(self, name: str, content: bytes):
        path = os.path.join(self.site, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)

    def read(self, name: str) -> bytes:
        with open(os.path.join(self.site, name), "rb") as f:
            return f.read()

    def snapshot(self, names) -> dict:
        return {name: (self.read(name), os.stat(os.path.join(self.site, name))) for name in names}

    def assert_as_before(self, snapshot: dict):
        for name, (content, before) in snapshot.items():
            with self.subTest(untouched=name):
                after = os.stat(os.path.join(self.site, name))
                self.assertEqual(self.read(name), content)
                self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))

    def pages_in_order(self) -> list:
        return [os.path.join("public", name) for name in path_order([*PAGES, "blog/footer.html"])]

    def test_in_place_rewrites_the_pages_and_nothing_else(self):
        others = self.snapshot(OTHERS)
        result = run("-i", "public", cwd=self.root)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        for name, content in [*PAGES.items(), ("blog/footer.html", page("footer@example.org"))]:
            with self.subTest(page=name):
                rewritten = self.read(name)
                address = content.split(b"Write to ")[1].split(b".</p>")[0]
                self.assertNotIn(address, rewritten)
                before, after = content.split(address)
                self.assertTrue(rewritten.startswith(before))
                self.assertEqual(decode_text(rewritten[len(before):-len(after)]), address)
        self.assertTrue(os.path.islink(os.path.join(self.site, "blog", "footer.html")))
        self.assert_as_before(others)
        # Nothing left behind, and the FIFO still a FIFO nobody read.
        leftovers = [name for _, _, names in os.walk(self.root) for name in names if name.startswith(".veilmark")]
        self.assertEqual(leftovers, [])

    def test_check_on_the_folder_is_the_files_one_by_one(self):
        expected = b"".join(run("--check", name, cwd=self.root).stdout for name in self.pages_in_order())
        self.assertIn(b"json@example.org: script", expected)
        for operand in ["public", "public/", os.path.join(self.root, "public")]:
            with self.subTest(operand=operand):
                result = run("--check", operand, cwd=self.root)
                self.assertEqual(result.returncode, 1)
                prefix = operand.rstrip("/") + "/"
                self.assertEqual(result.stdout, expected.replace(b"public/", prefix.encode()))
                advice = result.stderr.decode().splitlines()
                self.assertEqual(len(advice), 1, advice)
                self.assertRegex(advice[0], r"^veilmark-page: no rewrite can hide an address in script: .*"
                                 r"<!--email_off-->.*<!--/email_off-->.*-i hides the others$")

    def test_names_in_the_order_of_their_bytes(self):
        # U+FF01 comes before U+1F600 in UTF-8 (and in code points), after
        # it in UTF-16's code units, which JavaScript sorts by.
        folder = os.path.join(self.root, "order")
        os.mkdir(folder)
        names = ["\U0001F600.html", "\uFF01.html", "z.html"]
        for number, name in enumerate(names):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(page(f"p{number}@example.org"))
        result = run("--check", "order", cwd=self.root)
        self.assertEqual(result.returncode, 1)
        listed = [line.split(":")[0] for line in result.stdout.decode().splitlines()]
        self.assertEqual(listed, [f"order/{name}" for name in sorted(names, key=str.encode)])

    def test_standard_output_is_the_pages_one_after_another(self):
        expected = b"".join(run("--seed=4", name, cwd=self.root).stdout for name in self.pages_in_order())
        result = run("--seed=4", "public", cwd=self.root)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, expected)

    def test_files_that_are_not_pages_refused_when_named(self):
        self.write("img/photo-png.html", OTHERS["img/photo.png"])
        self.write("binary.html", b"<p>jane@example\0.org</p>")
        self.write("good.html", page("good@example.org"))
        names = [os.path.join("public", name) for name in REFUSED]
        good = os.path.join("public", "good.html")
        # The good page is still done: written out, checked, rewritten.
        outputs = [([], run("--seed=2", good, cwd=self.root).stdout),
                   (["--check"], b"public/good.html:3:13: good@example.org: text\n"),
                   (["-i"], b"")]
        for arguments, output in outputs:
            with self.subTest(arguments=arguments):
                refused = self.snapshot(REFUSED)
                result = run("--seed=2", *arguments, *names, good, cwd=self.root)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode().splitlines(), [
                    f"veilmark-page: public/{name}: not an HTML page ({reason})" for name, reason in REFUSED.items()])
                self.assertEqual(result.stdout, output)
                self.assert_as_before(refused)
        self.assertNotIn(b"good@example.org", self.read("good.html"))
        # Standard input is taken whatever it holds, on purpose.
        result = run(input=OTHERS["img/photo.png"])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertNotIn(b"png@example.org", result.stdout)

    def test_one_bad_page_does_not_stop_the_rest(self):
        self.write("a/bad.html", b"\x1f\x8b\x08\0 not a page")
        result = run("--check", "public", cwd=self.root)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"veilmark-page: public/a/bad.html: not an HTML page (a gzip file)\n", result.stderr)
        self.assertIn(b"public/index.html:3:13: index@example.org: text\n", result.stdout)
        self.assertIn(b"public/blog/script.html", result.stdout)

    def test_verbose(self):
        self.write("plain.html", b"<p>Nothing here.</p>\n")
        result = run("--check", "-v", "public", cwd=self.root)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(lines[0], "public/plain.html: clean")
        self.assertEqual(lines[1], "veilmark-page: 9 exposed addresses found in 8 of 9 pages")
        result = run("-v", "public", cwd=self.root)
        self.assertEqual(result.stderr.decode().splitlines(), [
            f"{name}: 1 address hidden" for name in self.pages_in_order()] + [
            "veilmark-page: 8 addresses hidden in 8 of 9 pages"])
        result = run("-iv", "public", cwd=self.root)
        self.assertEqual(result.returncode, 0)
        expected = [f"{name}: 1 address hidden" for name in self.pages_in_order()]
        self.assertEqual(result.stderr.decode().splitlines(),
                         expected + ["veilmark-page: 8 addresses hidden in 8 of 9 pages"])
        # Done already: nothing hidden again, and still a total.
        result = run("--verbose", "-i", "public", cwd=self.root)
        self.assertEqual(result.stderr, b"veilmark-page: 0 addresses hidden in 0 of 9 pages\n")
        # Silent without it.
        self.assertEqual(run("-i", "public", cwd=self.root).stderr, b"")
        result = run("--check", "-v", input=b"<p>a@b.org</p><p>c@d.org</p>")
        self.assertEqual(result.stderr, b"veilmark-page: 2 exposed addresses found in 1 of 1 page\n")


if __name__ == "__main__":
    unittest.main()
