"""veilmark-page on a site: a folder of pages in nested folders, beside
the other files that a site publishes (a feed, a sitemap, JSON files and
a web app manifest, a script, text files, images, a font, an archive,
names it does not know), a hidden folder, symbolic links and a FIFO.  The
pages, feeds, JSON files and scripts are each read by their kind, the text
files reported; every other file is left as it is, byte for byte and inode
for inode, and counted; a file that is not what its name says, named on the
command line, is refused.  A folder's run is its files' runs one by one, in
the order of their paths.

The same tests run against the npm package's veilmark-page on Node.js:
VEILMARK_PAGE is then a command line, "node .../bin/veilmark-page.js"."""

import os
import re
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from fragment import run_captured  # noqa: E402
from page_diff import decode_text  # noqa: E402
from page_file import files as tree  # noqa: E402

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
# The site's files of the other kinds that veilmark-page reads, each with
# an address: a feed, a sitemap, JSON files, a script, and text files whose
# addresses it can only report.
FILES = {
    "index.xml": b"<?xml version='1.0'?>\n<rss version='2.0'><channel><title>x</title>\n"
                 b"<managingEditor>feed@example.org (Jo)</managingEditor></channel></rss>\n",
    "sitemap.xml": b"<?xml version='1.0'?><urlset><url><loc>mailto:xml@example.org</loc></url></urlset>\n",
    "app.js": b"document.title = '<p>js@example.org</p>';\n",
    "data/contact.json": b'{"name": "Jo", "email": "data@example.org"}\n',
    "site.webmanifest": b'{"name": "x", "description": "Write to manifest@example.org"}\n',
    "humans.txt": b"Team: humans@example.org\n",
    "style.css": b"/* design: css@example.org */ body { color: red }\n",
    "_sources/index.rst.txt": b"Write to `source@example.org <mailto:source@example.org>`_.\n",
}
TEXT_FILES = ["humans.txt", "style.css", "_sources/index.rst.txt"]
# Beside them: what a folder walk leaves unread, whatever it holds, and
# counts (the hidden ones uncounted).
OTHERS = {
    "img/photo.png": png_with_text(b"png@example.org"),
    "img/Logo.PNG": png_with_text(b"logo@example.org"),
    "fonts/a.woff2": b"wOF2\0\1\0\0 font@example.org \0\0",
    "download.zip": b"PK\x03\x04\x14\0\0\0 zip@example.org",
    "page.html.bak": page("backup@example.org"),
    "index.php": page("php@example.org"),
    "README": b"Write to readme@example.org\n",
}
HIDDEN = {
    ".hidden.html": page("hidden@example.org"),
    ".git/description.html": page("git@example.org"),
    "a/.drafts/draft.html": page("draft@example.org"),
    ".well-known/security.txt": b"Contact: mailto:security@example.org\n",
}
# Named on the command line, each is refused for what it says it is.
REFUSED = {
    "img/photo.png": "not an HTML page (its name ends in .png)",
    "img/Logo.PNG": "not an HTML page (its name ends in .png)",
    "fonts/a.woff2": "not an HTML page (its name ends in .woff2)",
    "img/photo-png.html": "not an HTML page (a PNG image)",
    "binary.html": "not an HTML page (binary data at byte 16)",
    "data/binary.json": "not a JSON file (binary data at byte 3)",
    "logo.svg.txt": "not a text file (a PNG image)",
}


def path_order(paths) -> list:
    """Paths in the order of their names, folder by folder."""
    return sorted(paths, key=lambda path: path.split("/"))


# The -v total: "N addresses hidden in M of K pages" for pages alone, or
# "... of K files: 9 pages, 1 feed, ..." for more kinds, and what was left
# unread.
TOTAL = re.compile(r"^veilmark-page: (\d+) (?:exposed )?address(?:es)? (?:found|hidden) in (\d+) of (\d+) "
                   r"(?:pages?|files?)(?:: (.*?))?(?:; (\d+) other files? not read)?$")
KINDS = [("page", "pages"), ("feed", "feeds"), ("XML document", "XML documents"), ("JSON file", "JSON files"),
         ("script", "scripts"), ("text file", "text files")]


def total(line: str) -> tuple:
    """A -v total as (addresses, files counted, {kind: files}, others)."""
    match = TOTAL.match(line)
    if match is None:
        raise AssertionError(f"not a total: {line!r}")
    addresses, counted, files, kinds, others = match.groups()
    read = {}
    for part in kinds.split(", ") if kinds else [f"{files} pages"]:
        number, noun = part.split(" ", 1)
        read[next(one for one, many in KINDS if noun in (one, many))] = int(number)
    return int(addresses), int(counted), read, int(others or 0)


def spelled(read: dict, others: int) -> str:
    """What a -v total says was read, as its program spells it."""
    count = sum(read.values())
    if set(read) == {"page"}:
        text = f"{count} page" + ("s" if count != 1 else "")
    else:
        text = f"{count} file{'s' if count != 1 else ''}: " + ", ".join(
            f"{read[one]} {one if read[one] == 1 else many}" for one, many in KINDS if read.get(one))
    return text + (f"; {others} other file{'s' if others != 1 else ''} not read" if others else "")


class Site(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.site = os.path.join(self.root, "public")
        for name, content in {**PAGES, **FILES, **OTHERS, **HIDDEN}.items():
            self.write(name, content)
        # No link is followed by the walk: one to a page outside would have
        # it rewritten, and one to a folder would walk a/ twice (or for
        # ever, for a link up).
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

    def files_in_order(self) -> list:
        """What the walk reads, in its order, as the command line names it."""
        return [os.path.join("public", name) for name in path_order([*PAGES, *FILES])]

    def test_in_place_rewrites_what_it_reads_and_nothing_else(self):
        others = self.snapshot([*OTHERS, *HIDDEN, *TEXT_FILES])
        # Each file as the program writes it when it is named alone.
        expected = {name: run("--seed=3", os.path.join("public", name), cwd=self.root).stdout for name in FILES}
        result = run("-i", "--seed=3", "public", cwd=self.root)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        for name, content in PAGES.items():
            with self.subTest(page=name):
                rewritten = self.read(name)
                address = content.split(b"Write to ")[1].split(b".</p>")[0]
                self.assertNotIn(address, rewritten)
                before, after = content.split(address)
                self.assertTrue(rewritten.startswith(before))
                self.assertEqual(decode_text(rewritten[len(before):-len(after)]), address)
        for name in FILES:
            with self.subTest(file=name):
                self.assertEqual(self.read(name), expected[name])
        self.assertTrue(os.path.islink(os.path.join(self.site, "blog", "footer.html")))
        with open(os.path.join(self.root, "shared", "footer.html"), "rb") as f:
            self.assertEqual(f.read(), page("footer@example.org"))
        self.assert_as_before(others)
        # Nothing left behind, and the FIFO still a FIFO nobody read.
        leftovers = [name for _, _, names in os.walk(self.root) for name in names if name.startswith(".veilmark")]
        self.assertEqual(leftovers, [])
        self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(self.site, "a", "fifo.html")).st_mode))
        # A second run changes nothing at all.
        done = self.snapshot([*PAGES, *FILES, *OTHERS, *HIDDEN])
        result = run("-i", "public", cwd=self.root)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        self.assert_as_before(done)

    def test_check_on_the_folder_is_the_files_one_by_one(self):
        expected = b"".join(run("--check", name, cwd=self.root).stdout for name in self.files_in_order())
        self.assertIn(b"json@example.org: script", expected)
        for name in TEXT_FILES:
            self.assertIn(f"public/{name}:1:".encode(), expected)
        self.assertIn(b"public/humans.txt:1:7: humans@example.org: text file\n", expected)
        for operand in ["public", "public/", os.path.join(self.root, "public")]:
            with self.subTest(operand=operand):
                result = run("--check", operand, cwd=self.root)
                self.assertEqual(result.returncode, 1)
                prefix = operand.rstrip("/") + "/"
                self.assertEqual(result.stdout, expected.replace(b"public/", prefix.encode()))
                # A line for each cause, the text files' last, then how to
                # publish an address on purpose: the markers for a page's.
                advice = result.stderr.decode().splitlines()
                self.assertRegex(advice[-2], r"^veilmark-page: no rewrite can hide an address in a text file: .*"
                                 r"copy of a page's source.*html_copy_source = False.*made from$")
                self.assertRegex(advice[-1], r"^veilmark-page: to publish an address on purpose, pass "
                                 r"--allow=ADDRESS, or in a page put <!--email_off--> .*; veilmark-page -i hides "
                                 r"the others$")
                for line in advice[:-1]:
                    self.assertTrue(line.startswith("veilmark-page: no rewrite can hide an address in "), line)
                    self.assertNotIn("email_off", line)

    def test_a_file_reached_twice_is_read_once(self):
        """Hard links to the site's pages, a page named beside its folder,
        and a link named as an operand: each file is read, written out,
        reported and counted under the name that reaches it first.  The
        links that the walk meets it does not follow."""
        plain = {"--check": run("--check", "-v", "public", cwd=self.root),
                 "out": run("--seed=4", "-v", "-o", "plain", "public", cwd=self.root)}
        os.symlink("index.html", os.path.join(self.site, "a-index.html"))  # before index.html
        os.symlink("../../index.html", os.path.join(self.site, "blog", "2026", "home.html"))
        os.link(os.path.join(self.site, "a.html"), os.path.join(self.site, "z-hard.html"))
        os.link(os.path.join(self.site, "app.js"), os.path.join(self.site, "data", "app-again.js"))
        # Hidden, and so not counted: a file that -o copies, reached twice.
        os.link(os.path.join(self.site, "img", "photo.png"), os.path.join(self.site, ".well-known", "photo.png"))
        again = [("public/data/app-again.js", "public/app.js"), ("public/z-hard.html", "public/a.html"),
                 ("public/a.html", "public/a.html"), ("public/a-index.html", "public/index.html")]
        operands = ["public", "public/a.html", "public/a-index.html"]

        def notes(result):
            lines = result.stderr.decode().splitlines()
            return [tuple(line.split(": same file as ")) for line in lines if ": same file as " in line]

        check = run("--check", "-v", *operands, cwd=self.root)
        self.assertEqual(check.returncode, 1)
        # The report of the site alone, each line under the file's own name.
        self.assertEqual(sorted(check.stdout.splitlines()), sorted(plain["--check"].stdout.splitlines()))
        self.assertEqual(sorted(notes(check)), sorted(again))
        lines = check.stderr.decode().splitlines()
        for link in ["public/a-index.html", "public/blog/2026/home.html"]:
            self.assertIn(f"{link}: a symbolic link; not followed", lines)
        self.assertIn(total(next(line for line in plain["--check"].stderr.decode().splitlines() if TOTAL.match(line))),
                      [total(line) for line in lines if TOTAL.match(line)])
        # On standard output, each file named once, under the name that
        # reaches it first: a named link is followed.
        named = ["public/a-index.html", "public/index.html", "public/a.html", "public/z-hard.html", "public/a.html"]
        out = run("--seed=4", *named, cwd=self.root)
        self.assertEqual(out.returncode, 0)
        self.assertEqual(out.stdout, b"".join(run("--seed=4", name, cwd=self.root).stdout
                                              for name in ["public/a-index.html", "public/a.html"]))
        # -o writes each name of a file, as its own file, and counts each
        # file once; a link it meets it leaves out.
        out = run("--seed=4", "-v", "-o", "copy", "public", cwd=self.root)
        self.assertEqual(out.returncode, 0)
        self.assertEqual(out.stderr.decode().splitlines()[-1], plain["out"].stderr.decode().splitlines()[-1])
        copy = os.path.join(self.root, "copy")
        for name, first in [("z-hard.html", "a.html"), ("data/app-again.js", "app.js"),
                            (".well-known/photo.png", "img/photo.png")]:
            with self.subTest(copy=name), open(os.path.join(copy, name), "rb") as f, \
                    open(os.path.join(copy, first), "rb") as g:
                self.assertFalse(os.path.islink(os.path.join(copy, name)))
                self.assertEqual(f.read(), g.read())
        for link in ["a-index.html", "blog/2026/home.html", "blog/footer.html"]:
            self.assertFalse(os.path.lexists(os.path.join(copy, link)), link)
        with open(os.path.join(copy, "index.html"), "rb") as f:
            self.assertNotIn(b"index@example.org", f.read())
        # In place, every name is rewritten: the hard links too, which the
        # rewrite of the first name split; the symbolic links stay links.
        result = run("-i", "-v", *operands, cwd=self.root)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode().splitlines()[-1], plain["out"].stderr.decode().splitlines()[-1])
        for name, address in [("z-hard.html", b"a@example.org"), ("a.html", b"a@example.org"),
                              ("data/app-again.js", b"js@example.org"), ("blog/2026/home.html", b"index@example.org")]:
            self.assertNotIn(address, self.read(name), name)
        self.assertTrue(os.path.islink(os.path.join(self.site, "a-index.html")))
        self.assertIn(b": text\n", plain["--check"].stdout)
        self.assertNotIn(b": text\n", run("--check", *operands, cwd=self.root).stdout)

    def test_names_in_the_order_of_their_bytes(self):
        # U+FF01 comes before U+1F600 in UTF-8 (and in code points), after
        # it in UTF-16's code units, which JavaScript sorts by.
        folder = os.path.join(self.root, "order")
        os.mkdir(folder)
        names = ["\U0001F600.html", "\uFF01.html", "z.html", "\uFF01.txt"]
        for number, name in enumerate(names):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(page(f"p{number}@example.org"))
        result = run("--check", "order", cwd=self.root)
        self.assertEqual(result.returncode, 1)
        listed = [line.split(":")[0] for line in result.stdout.decode().splitlines()]
        self.assertEqual(listed, [f"order/{name}" for name in sorted(names, key=str.encode)])

    def test_standard_output_is_the_files_one_after_another(self):
        expected = b"".join(run("--seed=4", name, cwd=self.root).stdout for name in self.files_in_order())
        result = run("--seed=4", *self.files_in_order(), cwd=self.root)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, expected)

    def output_tree(self, root: str, links: bool = False) -> dict:
        """Every file under root by its path, as bytes, with its mode; and
        every folder with its mode.  A link is left out with links, and
        may not be there without."""
        tree = {}
        for folder, folders, names in os.walk(root):
            for name in folders + names:
                path = os.path.join(folder, name)
                info = os.lstat(path)
                if stat.S_ISLNK(info.st_mode) and links:
                    continue
                self.assertFalse(stat.S_ISLNK(info.st_mode), path)
                content = None
                if stat.S_ISREG(info.st_mode):
                    with open(path, "rb") as f:
                        content = f.read()
                tree[os.path.relpath(path, root)] = (content, stat.S_IMODE(info.st_mode))
        return tree

    def test_output_folder_is_what_in_place_makes_of_a_copy(self):
        # Modes of every kind, a read-only folder among them, which gets its
        # mode only once its files are in.
        modes = {"a.html": 0o640, "img/photo.png": 0o604, "humans.txt": 0o444, ".well-known/security.txt": 0o400,
                 "blog/2026/post.Htm": 0o755, "fonts": 0o750, "img": 0o555, "a/deep": 0o700}
        for name, mode in modes.items():
            os.chmod(os.path.join(self.site, name), mode)
        self.addCleanup(lambda: [os.chmod(os.path.join(top, name), 0o755) for top, names, _ in os.walk(self.root)
                                 for name in names])
        # What a rewrite cut short left behind is no file of the site's (one
        # of the Windows build's, which this build does not take for its own
        # and so neither names nor removes).
        self.write("a/.veilmark-page-1234-5678-9.tmp", b"half a page")
        names = [*PAGES, *FILES, *OTHERS, *HIDDEN]
        past = time.time_ns() - 10 ** 12
        for name in names:
            os.utime(os.path.join(self.site, name), ns=(past, past))
        # What -i makes of a copy (the FIFO left out, which nothing reads),
        # links to folders kept as links, the page outside copied beside it.
        copy = os.path.join(self.root, "copy")
        shutil.copytree(self.root, copy, symlinks=True, ignore=lambda _, found: [n for n in found if n == "fifo.html"])
        result = run("-i", "--seed=3", "public", cwd=copy)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        expected = {name: (content, mode) for name, (content, mode) in self.output_tree(os.path.join(copy, "public"), True)
                    .items() if name.split("/")[0] != ".git" and ".veilmark-page-" not in name}
        before = self.snapshot(names)
        out = os.path.join(self.root, "out")
        for arguments in [["-o", out], [f"--output={out}", "-j1"]]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, "--seed=3", "public", cwd=self.root)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
                self.assertEqual(self.output_tree(out), expected)
                self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), stat.S_IMODE(os.stat(self.site).st_mode))
                self.assert_as_before(before)
        # The files it does not read copied as they are, hidden ones too,
        # but not a version control system's folder.
        for name, content in [*OTHERS.items(), *HIDDEN.items(), ("humans.txt", FILES["humans.txt"])]:
            if not name.startswith(".git/"):
                self.assertEqual(expected[name][0], content, name)
        self.assertNotIn(".git", os.listdir(out))
        self.assertNotEqual(expected["index.html"][0], PAGES["index.html"])
        # An output folder that is there already is written into: what it
        # held beside the site's files stays, theirs are replaced.
        with open(os.path.join(out, "index.html"), "wb") as f:
            f.write(b"old")
        with open(os.path.join(out, "kept.txt"), "wb") as f:
            f.write(b"kept")
        self.assertEqual(run("-o", out, "--seed=3", "public", cwd=self.root).returncode, 0)
        self.assertEqual(self.output_tree(out), {**expected, "kept.txt": (b"kept", 0o644)})

    def test_output_folder_copies_what_the_run_leaves(self):
        # Excluded files, and the run's own veilmark.json, are the site's
        # files all the same: copied as they are.
        settings = b'{"exclude": ["a/deep/**"]}\n'
        self.write("veilmark.json", settings)
        for arguments, left in [([], ["a/deep/er/Page.HTML"]), (["--exclude=*.js", "--exclude=blog"],
                                                                ["app.js", "blog/2026/post.Htm", "blog/script.html"])]:
            with self.subTest(arguments=arguments):
                out = os.path.join(self.root, "out")
                shutil.rmtree(out, ignore_errors=True)
                result = run("-o", out, *arguments, "public", cwd=self.root)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                copied = self.output_tree(out)
                self.assertEqual(copied["veilmark.json"][0], settings)
                for name in left:
                    self.assertEqual(copied[name][0], {**PAGES, **FILES}[name], name)
                self.assertNotEqual(copied["a/z.html"][0], PAGES["a/z.html"])

    def test_usage_errors_leave_the_site(self):
        os.symlink("public", os.path.join(self.root, "alias"))
        self.write("../file.txt", b"a file\n")
        # A folder's pages run together on standard output are of no use:
        # the message says what to add.
        advice = ": a folder: add -i to rewrite its files in place, -o OUT to write the rewritten site to OUT, " \
                 "or --check to report"
        cases = [
            (["public"], "public" + advice),
            (["-v", "public/"], "public/" + advice),
            (["--seed=1", "public/index.html", "public/a"], "public/a" + advice),
            (["-", "public/blog/a-again"], "public/blog/a-again" + advice),
            # -o's own.
            (["-i", "-o", "out", "public"], "--output and --in-place cannot be used together"),
            (["--check", "--output=out", "public"], "--output and --check cannot be used together"),
            (["-o", "out"], "--output needs a FOLDER to copy"),
            (["-o", "out", "-"], "--output needs a FOLDER to copy, not standard input"),
            (["-oout", "public", "public/a"], "extra operand 'public/a' with --output: it takes one FOLDER"),
            (["-o", "out", "public/index.html"], "--output needs a FOLDER to copy: 'public/index.html' is not a folder"),
            (["-o", "out", "missing"], "--output needs a FOLDER to copy: 'missing' is not a folder"),
            (["-o", "file.txt", "public"], "--output 'file.txt' is not a folder"),
            (["-o", "public", "public"], "--output 'public' is the folder 'public' itself: -i rewrites it in place"),
            (["-o", "alias/", "public"], "--output 'alias/' is the folder 'public' itself: -i rewrites it in place"),
            (["-o", "public/a/new", "public"],
             "--output 'public/a/new' is inside the folder 'public', whose copy would hold itself"),
            (["-o", "alias/a", "public"], "--output 'alias/a' is inside the folder 'public', whose copy would hold itself"),
            (["-o", "public/blog/a-again/new", "public"],
             "--output 'public/blog/a-again/new' is inside the folder 'public', whose copy would hold itself"),
            (["-o", ".", "public"], "the folder 'public' is inside --output '.', where its copy could overwrite it"),
            (["-o", "..", "alias/a"], "the folder 'alias/a' is inside --output '..', where its copy could overwrite it"),
        ]
        before = self.snapshot([*PAGES, *FILES, *OTHERS, *HIDDEN])
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments, cwd=self.root, input=b"<p>in@example.org</p>")
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr.decode().splitlines(),
                                 [f"veilmark-page: {message}", "Try 'veilmark-page --help' for more information."])
                self.assertEqual(sorted(os.listdir(self.root)), ["alias", "file.txt", "public", "shared"])
                self.assertEqual(os.listdir(os.path.join(self.site, "a")).count("new"), 0)
        self.assert_as_before(before)

    def test_output_folder_that_cannot_be_written(self):
        out = os.path.join(self.root, "out")
        cases = [
            # Where a folder of the site's should go, a file: the folder's
            # files are named, each failing, and the rest is written.
            ({"img": b"a file"}, ["veilmark-page: out/img: cannot make the folder: Not a directory",
                                  "veilmark-page: out/img/Logo.PNG: cannot create a temporary file in out/img: "
                                  "Not a directory",
                                  "veilmark-page: out/img/photo.png: cannot create a temporary file in out/img: "
                                  "Not a directory"]),
            # A folder where a page should go: the rename fails, and no
            # temporary file is left.
            ({"index.html/x": b""}, ["veilmark-page: out/index.html: cannot rename the temporary file over it: "
                                     "Is a directory"]),
        ]
        for there, messages in cases:
            with self.subTest(there=list(there)):
                shutil.rmtree(out, ignore_errors=True)
                for name, content in there.items():
                    os.makedirs(os.path.dirname(os.path.join(out, name)) or out, exist_ok=True)
                    with open(os.path.join(out, name), "wb") as f:
                        f.write(content)
                result = run("-o", "out", "public", cwd=self.root)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr.decode().splitlines(), messages)
                with open(os.path.join(out, "a.html"), "rb") as f:
                    self.assertNotIn(b"a@example.org", f.read())
                leftovers = [name for _, _, found in os.walk(out) for name in found if name.startswith(".veilmark")]
                self.assertEqual(leftovers, [])
        # An output folder that cannot be made at all.
        result = run("-o", "missing/out", "public", cwd=self.root)
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertEqual(result.stderr.decode().splitlines(),
                         ["veilmark-page: missing/out: cannot make the folder: No such file or directory"])

    def test_files_that_are_not_what_their_names_say_refused_when_named(self):
        self.write("img/photo-png.html", OTHERS["img/photo.png"])
        self.write("logo.svg.txt", OTHERS["img/photo.png"])
        self.write("binary.html", b"<p>jane@example\0.org</p>")
        self.write("data/binary.json", b'{"\0": "jane@example.org"}')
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
                    f"veilmark-page: public/{name}: {reason}" for name, reason in REFUSED.items()])
                self.assertEqual(result.stdout, output)
                self.assert_as_before(refused)
        self.assertNotIn(b"good@example.org", self.read("good.html"))
        # Named, a name that the walk does not know is a page.
        result = run("--check", "public/index.php", cwd=self.root)
        self.assertEqual((result.returncode, result.stdout), (1, b"public/index.php:3:13: php@example.org: text\n"))
        # Standard input is taken whatever it holds, on purpose.
        result = run(input=OTHERS["img/photo.png"])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertNotIn(b"png@example.org", result.stdout)

    def test_one_bad_file_does_not_stop_the_rest(self):
        self.write("a/bad.html", b"\x1f\x8b\x08\0 not a page")
        self.write("a/bad.js", b"\x1f\x8b\x08\0 not a script")
        result = run("--check", "public", cwd=self.root)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"veilmark-page: public/a/bad.html: not an HTML page (a gzip file)\n", result.stderr)
        self.assertIn(b"veilmark-page: public/a/bad.js: not a script (a gzip file)\n", result.stderr)
        self.assertIn(b"public/index.html:3:13: index@example.org: text\n", result.stdout)
        self.assertIn(b"public/blog/script.html", result.stdout)
        self.assertIn(b"public/humans.txt", result.stdout)

    def test_verbose_ends_with_what_was_read(self):
        self.write("plain.html", b"<p>Nothing here.</p>\n")
        self.write("empty.json", b"{}\n")
        files = self.files_in_order() + ["public/empty.json", "public/plain.html"]
        for arguments in [["--check", "-v"], ["-v"]]:
            with self.subTest(arguments=arguments):
                # The folder's lines are its files' lines, and its total
                # their sum, with the files that it did not read.
                # What stays exposed comes after the total, file by file.
                lines, left, addresses, counted, read = [], [], 0, 0, {}
                for name in path_order(files):
                    one = run(*arguments, name, cwd=self.root).stderr.decode().splitlines()
                    lines += [line for line in one if not line.startswith("veilmark-page: ")
                              and not line.endswith(" left exposed")]
                    left += [line for line in one if line.endswith(" left exposed")]
                    got = total(next(line for line in one if TOTAL.match(line)))
                    addresses, counted = addresses + got[0], counted + got[1]
                    for kind, number in got[2].items():
                        read[kind] = read.get(kind, 0) + number
                self.assertEqual(sum(read.values()), len(files))
                self.assertEqual((read["page"], read["JSON file"], read["script"], read["text file"]), (8, 3, 1, 3))
                self.assertEqual(read.get("feed", 0) + read.get("XML document", 0), 2)
                # A folder's pages go to standard output only through -o.
                output = [] if "--check" in arguments else ["-o", os.path.join(self.root, "out")]
                result = run(*arguments, *output, "public", cwd=self.root)
                got = result.stderr.decode().splitlines()
                # Each link, in its place among the files, is named and not
                # followed: not read, not counted.
                links = [line for line in got if line.endswith(": a symbolic link; not followed")]
                self.assertEqual(links, [f"public/{name}: a symbolic link; not followed"
                                         for name in ["a/up", "blog/a-again", "blog/footer.html"]])
                got = [line for line in got if line not in links]
                self.assertEqual(got[:len(lines)], lines)
                words = ("exposed address", "found") if "--check" in arguments else ("address", "hidden")
                self.assertEqual(got[len(lines)], f"veilmark-page: {addresses} {words[0]}{'es' * (addresses != 1)} "
                                 f"{words[1]} in {counted} of {spelled(read, len(OTHERS))}")
                if "--check" in arguments:
                    self.assertEqual(left, [])
                else:
                    self.assertEqual(got[len(lines) + 2:], left)
                    self.assertEqual(len(left), 4)
        check = run("--check", "-v", "public", cwd=self.root).stderr.decode().splitlines()
        self.assertIn("public/plain.html: clean", check)
        self.assertIn("public/empty.json: clean", check)
        self.assertIn("; 7 other files not read", check[check.index("public/plain.html: clean") + 1])
        result = run("-iv", "public", cwd=self.root)
        self.assertEqual(result.returncode, 0)
        self.assertIn("public/index.html: 1 address hidden", result.stderr.decode().splitlines())
        # Done already: nothing hidden again, and still a total.
        result = run("--verbose", "-i", "public", cwd=self.root)
        self.assertRegex(result.stderr.decode(), r"^(public/\S+: a symbolic link; not followed\n){3}"
                         r"veilmark-page: 0 addresses hidden in 0 of 17 files: 8 pages, .*, "
                         r"3 JSON files, 1 script, 3 text files; 7 other files not read\n"
                         r"veilmark-page: 5 addresses left exposed, in 4 files; --check says where, and what to do\n"
                         r"(public/\S+: \d address(es)? left exposed\n){4}$")
        # Silent without it.
        self.assertEqual(run("-i", "public", cwd=self.root).stderr, b"")
        result = run("--check", "-v", input=b"<p>a@b.org</p><p>c@d.org</p>")
        self.assertEqual(result.stderr, b"veilmark-page: 2 exposed addresses found in 1 of 1 page\n")
        result = run("--check", "-v", "public/humans.txt", "public/index.php", cwd=self.root)
        self.assertEqual(result.stderr.decode().splitlines()[0],
                         "veilmark-page: 2 exposed addresses found in 2 of 2 files: 1 page, 1 text file")


class InPlaceForEveryKind(unittest.TestCase):
    """-i on a file of each kind, with an address and without one: the file
    becomes what the program writes for it on standard output, through a
    temporary file beside it that is flushed to disk and renamed over it,
    with its owner and mode; one whose rewrite changes nothing is not
    written at all."""

    FILES = {
        "page.html": page("page@example.org"),
        **{name: FILES[name] for name in ["index.xml", "app.js", "data/contact.json", "humans.txt"]},
        "clean.html": page("nobody"),
        "clean.xml": b"<?xml version='1.0'?><urlset/>\n",
        "clean.json": b'{"email": null}\n',
        "clean.js": b"let a = '@';\n",
        "clean.txt": b"nothing\n",
    }

    def test_each_kind_safe_in_place(self):
        owner = (1234, 5678) if os.geteuid() == 0 else (os.geteuid(), os.getegid())
        strace = shutil.which("strace")
        if strace is None and os.environ.get("CI") == "true":
            raise AssertionError("strace is needed for this test (CI=true)")
        with tempfile.TemporaryDirectory() as folder:
            past = time.time_ns() - 10 ** 12
            for name, content in self.FILES.items():
                path = os.path.join(folder, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as file:
                    file.write(content)
                os.chown(path, *owner)
                os.chmod(path, 0o640)
                os.utime(path, ns=(past, past))
            changed = set()
            for name, content in self.FILES.items():
                with self.subTest(name=name):
                    path = os.path.join(folder, name)
                    expected = run("--seed=9", path).stdout
                    before = os.stat(path)
                    trace = os.path.join(folder, "trace")
                    command = [strace, "-f", "-o", trace, "-e", "trace=fsync,rename,renameat,renameat2"] if strace else []
                    # The sanitize build's leak checker gives up under a tracer.
                    traced = dict(ENVIRONMENT, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
                    result = run_captured([*command, *PROGRAM, "-i", "--seed=9", path], env=traced)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    with open(path, "rb") as file:
                        self.assertEqual(file.read(), expected)
                    after = os.stat(path)
                    calls = []
                    if strace:
                        with open(trace) as file:
                            calls = [line.split(None, 1)[1].split("(")[0] for line in file
                                     if "fsync" in line or ".veilmark-page-" in line]
                        os.unlink(trace)
                    self.assertEqual((after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)), (*owner, 0o640))
                    if expected == content:
                        self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
                        self.assertNotIn("fsync", calls)
                        continue
                    changed.add(name)
                    self.assertNotEqual(after.st_ino, before.st_ino)
                    if strace:
                        renamed = [i for i, call in enumerate(calls) if call.startswith("rename")]
                        self.assertEqual(len(renamed), 1, calls)
                        self.assertIn("fsync", calls[:renamed[0]], calls)
                    again = run("-i", path)
                    self.assertEqual((again.returncode, again.stderr), (0, b""))
                    self.assertEqual(os.stat(path).st_ino, after.st_ino)
            self.assertEqual(sorted(os.listdir(folder)), sorted({name.split("/")[0] for name in self.FILES}))
            # A page always has something to hide, and a text file never is
            # written; what the others hide, their readings say.
            self.assertIn("page.html", changed)
            self.assertFalse({"humans.txt", "clean.html", "clean.xml", "clean.json", "clean.js", "clean.txt"} & changed)


class LinksReadByTheirTargets(unittest.TestCase):
    def test_a_link_is_read_as_its_target_is(self):
        # A page's name on a script or a text file, inside the site or out
        # of it, does not make it a page: rewritten as one, the script's
        # string would hold character references, and a text file, which
        # nothing rewrites, would change.
        with tempfile.TemporaryDirectory() as folder:
            site, outside = os.path.join(folder, "site"), os.path.join(folder, "outside")
            os.makedirs(site)
            os.makedirs(outside)
            script, notes = FILES["app.js"], b"Write to notes@example.org\n"
            for path, content in [(os.path.join(site, "app.js"), script), (os.path.join(outside, "notes.txt"), notes)]:
                with open(path, "wb") as file:
                    file.write(content)
            os.symlink("app.js", os.path.join(site, "x.html"))
            os.symlink("../outside/notes.txt", os.path.join(site, "y.html"))
            expected_script = run("--seed=9", os.path.join(site, "app.js")).stdout
            self.assertNotEqual(expected_script, script)
            for operands in [[site], [os.path.join(site, "x.html"), os.path.join(site, "y.html")]]:
                with self.subTest(operands=operands):
                    for path, content in [(os.path.join(site, "app.js"), script),
                                          (os.path.join(outside, "notes.txt"), notes)]:
                        with open(path, "wb") as file:
                            file.write(content)
                    result = run("-i", "--seed=9", *operands)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    with open(os.path.join(site, "app.js"), "rb") as file:
                        self.assertEqual(file.read(), expected_script)
                    with open(os.path.join(outside, "notes.txt"), "rb") as file:
                        self.assertEqual(file.read(), notes)
                    self.assertTrue(os.path.islink(os.path.join(site, "x.html")))


class NotRead(unittest.TestCase):
    """A file that its kind's syntax cannot read is left as it is, and its
    addresses reported as a text file's; --check names it with the reason
    and ends with status 1, -i leaves it with a message and goes on."""

    def test_malformed_files_left_and_reported(self):
        files = {
            "bad.json": b'{"email": "bad@example.org",}\n',
            "bad.xml": b"<?xml version='1.0'?><rss><channel><b>bad@example.org</channel></rss>\n",
        }
        with tempfile.TemporaryDirectory() as folder:
            for name, content in files.items():
                with open(os.path.join(folder, name), "wb") as file:
                    file.write(content)
            good = os.path.join(folder, "good.html")
            with open(good, "wb") as file:
                file.write(page("good@example.org"))
            before = {name: os.stat(os.path.join(folder, name)) for name in files}
            check = run("--check", folder)
            self.assertEqual(check.returncode, 1)
            report = check.stdout.decode().splitlines()
            reasons = {}
            for name in files:
                path = os.path.join(folder, name)
                self.assertIn(f"{path}:1:", check.stdout.decode())
                named = [line for line in report if line.startswith(f"{path}: ")]
                if named:
                    # The reason first, then the addresses, as a text file's.
                    self.assertEqual(report.index(named[0]) + 1, report.index(next(
                        line for line in report if line.startswith(f"{path}:1:"))))
                    self.assertTrue(all(line.endswith(": text file") for line in report
                                        if line.startswith(f"{path}:1:")))
                    reasons[name] = named[0].removeprefix(f"{path}: ")
            # -o copies them as they are, -i leaves them, each with a message.
            out = folder + "-out"
            self.addCleanup(shutil.rmtree, out, True)
            for arguments, written in [(["-o", out], out), (["-i"], folder)]:
                result = run(*arguments, folder)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr.decode().splitlines(),
                                 [f"veilmark-page: {os.path.join(folder, name)}: {reason}; left as it is"
                                  for name, reason in reasons.items()])
                for name, content in files.items():
                    with open(os.path.join(written, name), "rb") as file:
                        self.assertEqual(file.read(), content)
            for name in files:
                after = os.stat(os.path.join(folder, name))
                self.assertEqual((after.st_ino, after.st_mtime_ns), (before[name].st_ino, before[name].st_mtime_ns))
            with open(good, "rb") as file:
                self.assertNotIn(b"good@example.org", file.read())


class Settings(unittest.TestCase):
    """--exclude, --allow, --allow-file and veilmark.json over a small site
    with an address published on purpose in each kind of file."""

    SITE = {
        "index.html": b"<p>jo@example.org, press@Example.ORG</p>\n"
                      b"<a href='mailto:press@example.org'>x</a> <a href='mailto:press@example.org?cc=jo@example.org'>y</a>\n",
        "org.json": b'{"@type": "Organization", "email": "press@example.org", "other": "jo@example.org"}\n',
        "app.js": b'const a = "press@example.org", b = "jo@example.org";\n',
        "feed.xml": b"<?xml version='1.0'?>\n<rss version='2.0'><channel><title>x</title>\n"
                    b"<managingEditor>press@example.org</managingEditor>\n"
                    b"<description>&lt;p&gt;jo@example.org, press@example.org&lt;/p&gt;</description></channel></rss>\n",
        "humans.txt": b"press@example.org\n",
        "blog/drafts/a.html": b"<p>draft@example.org</p>\n",
        "blog/drafts/deep/b.html": b"<p>draft@example.org</p>\n",
        "blog/post.html": b"<p>post@example.org</p>\n",
        "js/app.js.map.json": b'{"sources": ["map@example.org"]}\n',
    }

    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.site = os.path.join(self.root, "project", "public")
        for name, content in self.SITE.items():
            self.write(name, content)

    def write(self, name: str, content: bytes, under: str = None):
        path = os.path.join(under or self.site, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)

    def addresses(self, *arguments) -> set:
        result = run("--check", *arguments)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        return {tuple(line.rsplit(": ", 2)[:2]) for line in result.stdout.decode().splitlines()}

    def reported(self, *arguments) -> set:
        return {address for _, address in self.addresses(*arguments)}

    def files_reported(self, *arguments) -> set:
        return {os.path.relpath(where.split(":")[0], self.site) for where, _ in self.addresses(*arguments)}

    def test_excluded_files_and_folders_are_not_read(self):
        everything = set(self.SITE)
        cases = [
            (["--exclude=**/drafts/**"], everything - {"blog/drafts/a.html", "blog/drafts/deep/b.html"}),
            (["--exclude=blog/drafts"], everything - {"blog/drafts/a.html", "blog/drafts/deep/b.html"}),
            (["--exclude=**/*.map.json"], everything - {"js/app.js.map.json"}),
            (["--exclude=*.json"], everything - {"org.json"}),
            (["--exclude=blog/*.html"], everything - {"blog/post.html"}),
            (["--exclude=blog/**/[ab].html"], everything - {"blog/drafts/a.html", "blog/drafts/deep/b.html"}),
            (["--exclude=?ndex.htm?", "--exclude=feed.*"], everything - {"index.html", "feed.xml"}),
            (["--exclude=[!a-z]*"], everything),
            (["--exclude=blog/drafts/*"], everything - {"blog/drafts/a.html", "blog/drafts/deep/b.html"}),
        ]
        for arguments, left in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.files_reported(*arguments, self.site), left)
        # Neither read nor counted.
        result = run("-v", "--check", "--exclude=blog/drafts", self.site)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertNotIn(b"drafts", result.stderr)
        self.assertIn(b"in 7 of 7 files", result.stderr)

    def test_named_file_matched_as_named(self):
        index = os.path.join(self.site, "index.html")
        post = os.path.join(self.site, "blog", "post.html")
        self.assertEqual(self.files_reported(f"--exclude={index}", index, post), {"blog/post.html"})
        self.assertEqual(self.files_reported("--exclude=**/post.html", index, post), {"index.html"})

    def test_allowed_addresses_stay_and_are_not_reported(self):
        self.assertEqual(self.reported("--allow=press@example.org", self.site),
                         {"jo@example.org", "draft@example.org", "post@example.org", "map@example.org"})
        # The domain in any case, the local part as written.
        self.assertIn("press@Example.ORG", self.reported("--allow=Press@example.org", self.site))
        self.assertEqual(self.reported("--allow=press@EXAMPLE.org", "--allow=jo@example.org",
                                       os.path.join(self.site, "index.html")), set())
        allow_file = os.path.join(self.root, "published.txt")
        with open(allow_file, "w") as f:
            f.write("# published on purpose\n\n  press@example.org  \r\ndraft@example.org\n")
        self.assertEqual(self.reported(f"--allow-file={allow_file}", self.site),
                         {"jo@example.org", "post@example.org", "map@example.org"})

    def test_in_place_with_allowed_addresses_then_again_changes_nothing(self):
        result = run("-i", "--allow=press@example.org", "--seed=3", self.site)
        self.assertEqual(result.returncode, 0, result.stderr)
        once = tree(self.site)
        self.assertEqual(once["humans.txt"], self.SITE["humans.txt"])
        for name in ["index.html", "org.json", "app.js", "feed.xml"]:
            with self.subTest(name=name):
                self.assertNotIn(b"jo@example.org", once[name])
                self.assertIn(b"press@", once[name])
        self.assertIn(b"href='mailto:press@example.org'", once["index.html"])
        self.assertNotIn(b"mailto:press@example.org?cc", once["index.html"])
        self.assertIn(b"<managingEditor>press@example.org<", once["feed.xml"])
        import json
        self.assertEqual(json.loads(once["org.json"])["email"], "press@example.org")
        result = run("-i", "--allow=press@example.org", "--seed=4", self.site)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(tree(self.site), once)
        self.assertEqual(self.reported("--allow=press@example.org", self.site), set())

    def test_configuration_file_of_the_folder_or_its_parents(self):
        project = os.path.dirname(self.site)
        self.write("veilmark.json", b'{"exclude": ["**/drafts/**", "js"],\n "allow": ["press@example.org"],\n'
                                    b' "allowFile": "allowed.txt"}\n', under=project)
        self.write("allowed.txt", b"post@example.org\n", under=project)
        self.assertEqual(self.reported(self.site), {"jo@example.org"})
        self.assertEqual(self.reported(os.path.join(self.site, "blog", "post.html")), set())
        # The nearest one wins; the command line's lists replace its lists.
        self.write("veilmark.json", b'{"allow": ["jo@example.org"]}')
        self.assertEqual(self.reported(self.site) & {"jo@example.org", "press@example.org"}, {"press@example.org"})
        self.assertEqual(self.reported("--allow=press@example.org", "--exclude=blog", "--exclude=js", self.site),
                         {"jo@example.org"})
        # The walk does not read it as one of the site's files.
        result = run("--check", "-v", self.site)
        self.assertIn(b" of 9 files: 4 pages, 1 feed, 2 JSON files, 1 script, 1 text file\n", result.stderr)

    def test_bad_settings_are_errors_that_say_where(self):
        allow_file = os.path.join(self.root, "none.txt")
        bad_allow_file = os.path.join(self.root, "bad.txt")
        with open(bad_allow_file, "w") as f:
            f.write("# published\npress\n")
        config = os.path.join(self.site, "veilmark.json")
        usage = "Try 'veilmark-page --help' for more information."
        cases = [
            (["--exclude=[ab"], None, "invalid --exclude pattern '[ab': a '[' that is not closed\n" + usage),
            (["--exclude="], None, "invalid --exclude pattern '': an empty pattern\n" + usage),
            (["--exclude=a\\"], None, "invalid --exclude pattern 'a\\': a '\\' at the end\n" + usage),
            (["--allow=press"], None, "invalid --allow address 'press': no '@'\n" + usage),
            ([f"--allow-file={allow_file}"], None, f"{allow_file}: No such file or directory"),
            ([f"--allow-file={bad_allow_file}"], None, f"{bad_allow_file}:2: invalid address 'press': no '@'"),
            ([], b'{"allow": [],\n "exlude": ["x"]}',
             f"{config}:2: unknown key 'exlude' (exclude, allow, allowFile, referencesOnly)"),
            ([], b'{\n\n "exclude": "drafts"}', f"{config}:3: 'exclude' must be an array of strings"),
            ([], b'{"exclude": ["a", 2]}', f"{config}:1: 'exclude' must be an array of strings"),
            ([], b'{"referencesOnly": "yes"}', f"{config}:1: 'referencesOnly' must be true or false"),
            ([], b'{"allowFile": 1}', f"{config}:1: 'allowFile' must be a string"),
            ([], b'["exclude"]', f"{config}:1: not a JSON object"),
            ([], b'{"exclude": ["a"],\n}', f"{config}:2:1: not valid JSON: expected a member's name"),
            ([], b'{"exclude": ["[a"]}', f"{config}: invalid 'exclude' pattern '[a': a '[' that is not closed"),
            ([], b'{"allow": ["press"]}', f"{config}: invalid 'allow' address 'press': no '@'"),
            ([], b'{"allowFile": "none.txt"}', f"{os.path.join(self.site, 'none.txt')}: No such file or directory"),
        ]
        for arguments, content, message in cases:
            with self.subTest(arguments=arguments, config=content):
                if content is None:
                    if os.path.exists(config):
                        os.remove(config)
                else:
                    self.write("veilmark.json", content)
                before = tree(self.site)
                result = run("-i", *arguments, self.site)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(), f"veilmark-page: {message}\n")
                self.assertEqual(tree(self.site), before)


if __name__ == "__main__":
    unittest.main()
