"""veilmark-page against links and races in a site: a page or folder
swapped for a symbolic link to a file outside the site after the walk
listed it, or a page replaced by another program while it is rewritten,
never has the rewrite land anywhere but on the page that was read; a link
that the walk meets is not followed; a tree deeper than PATH_MAX is walked
to its end, on few descriptors.

Each race is made certain, not likely: strace holds the program at one
system call (its "inject=...:delay_enter"), the test sees the call begin
in strace's log and swaps the file while the program waits."""

import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import run_captured  # noqa: E402

PROGRAM = [os.environ["VEILMARK_PAGE"]]
# The sanitize build's leak checker gives up under a tracer.
ENVIRONMENT = {**{name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"},
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
STRACE = shutil.which("strace")
PAGE = b"<!DOCTYPE html>\n<title>x</title>\n<p>Write to page@example.org.</p>\n"
SECRET = b"root:secret-hash:19000:0:99999:7:::\nWrite to secret@example.org.\n"
CHANGED = "changed while it was being rewritten; left as it is"
# Long enough for the test to do its swap while the program waits, on a
# busy machine too.
DELAY = 4000000


def run(*arguments, **options) -> subprocess.CompletedProcess:
    return run_captured([*PROGRAM, *arguments], env=ENVIRONMENT, **options)


def write(path: str, content: bytes, mode: int = 0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)
    os.chmod(path, mode)


def read(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def temporaries(root: str) -> list:
    return [os.path.join(folder, name) for folder, folders, names in os.walk(root)
            for name in folders + names if name.startswith(".veilmark-page-")]


class Races(unittest.TestCase):
    def setUp(self):
        if STRACE is None:
            if os.environ.get("CI") == "true":
                raise AssertionError("strace is needed for this test (CI=true)")
            self.skipTest("strace is not installed")
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.site = os.path.join(self.root, "site")
        # What a link swapped in leads to: a file only its owner may read
        # or write, outside the site.
        self.outside = os.path.join(self.root, "outside")
        self.secret = os.path.join(self.outside, "page.html")
        write(self.secret, SECRET, 0o600)
        os.chown(self.secret, 0, 0) if os.geteuid() == 0 else None
        self.secret_before = os.stat(self.secret)

    def held(self, call: str, when: int, swap, *arguments) -> subprocess.CompletedProcess:
        """The program run on arguments, held at the when-th call of call
        for DELAY microseconds, swap called while it is held."""
        log = os.path.join(self.root, "trace")
        command = [STRACE, "-f", "-qq", "-o", log, "-e", f"trace={call}", "-e",
                   f"inject={call}:delay_enter={DELAY}:when={when}", *PROGRAM, "-j1", *arguments]
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENVIRONMENT)
        # strace logs a call as it begins, before the delay.
        while not os.path.exists(log) or read(log).count(f" {call}(".encode()) < when:
            if process.poll() is not None:
                self.fail(f"the program ended before its call {when} of {call}: {process.stderr.read()!r}")
            time.sleep(0.01)
        swap()
        out, err = process.communicate()
        self.assertIn(b"(DELAYED)", read(log), "the swap was not made while the program was held")
        os.unlink(log)
        return subprocess.CompletedProcess(command, process.returncode, out, err)

    def assert_secret_untouched(self):
        after = os.stat(self.secret)
        self.assertEqual(read(self.secret), SECRET)
        self.assertEqual((after.st_ino, after.st_mtime_ns, after.st_mode, after.st_uid),
                         (self.secret_before.st_ino, self.secret_before.st_mtime_ns, self.secret_before.st_mode,
                          self.secret_before.st_uid))

    def swap_for_link(self, path: str, target: str):
        def swap():
            os.rename(path, path + ".moved")
            os.symlink(target, path)
        return swap

    def test_page_swapped_for_a_link_while_it_is_written(self):
        # Held as the temporary file is flushed, after the page was read:
        # the page's name now leads outside, where the rewrite must not go.
        page = os.path.join(self.site, "page.html")
        for operand in [page, self.site]:
            with self.subTest(operand=operand):
                write(page, PAGE)
                result = self.held("fsync", 1, self.swap_for_link(page, self.secret), "-i", operand)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr.decode(), f"veilmark-page: {page}: {CHANGED}\n")
                self.assert_secret_untouched()
                self.assertTrue(os.path.islink(page))
                self.assertEqual(read(page + ".moved"), PAGE)
                self.assertEqual(temporaries(self.root), [])
                os.unlink(page)
                os.unlink(page + ".moved")

    def test_page_replaced_by_rename_while_it_is_written(self):
        # Another program puts its own new page in place, as editors and
        # builders do: its content stays, not the rewrite of the old one.
        page = os.path.join(self.site, "page.html")
        write(page, PAGE)
        theirs = b"<p>Their new page, by newnew@example.org</p>\n"

        def replace():
            write(page + ".new", theirs)
            os.rename(page + ".new", page)
        result = self.held("fsync", 1, replace, "-i", self.site)
        self.assertEqual((result.returncode, result.stderr.decode()), (2, f"veilmark-page: {page}: {CHANGED}\n"))
        self.assertEqual(read(page), theirs)
        self.assertEqual(temporaries(self.root), [])

    def test_page_swapped_for_a_link_after_the_listing(self):
        # Held as the walk ends its listing of the site: the page is then
        # a link, which is not read, copied or reported as the page.
        page = os.path.join(self.site, "page.html")
        for arguments in [["--check"], ["-o", os.path.join(self.root, "out")], ["-i"]]:
            with self.subTest(arguments=arguments):
                write(page, PAGE)
                # The listing's second getdents64 is the one that finds no
                # more entries.
                result = self.held("getdents64", 2, self.swap_for_link(page, self.secret), *arguments, self.site)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertRegex(result.stderr.decode(), f"^veilmark-page: {page}: ")
                self.assertNotIn(b"secret", result.stderr)
                out = os.path.join(self.root, "out", "page.html")
                self.assertFalse(os.path.exists(out) and b"secret" in read(out))
                self.assert_secret_untouched()
                self.assertEqual(temporaries(self.root), [])
                os.unlink(page)
                os.unlink(page + ".moved")

    def test_folder_swapped_for_a_link_after_the_listing(self):
        # Held as the walk ends its listing of site/blog (the root's two
        # calls, then blog's): blog then leads to the folder outside, whose
        # page has the same name.
        blog = os.path.join(self.site, "blog")
        for arguments in [["-i"], ["--check"], ["-o", os.path.join(self.root, "out")]]:
            with self.subTest(arguments=arguments):
                write(os.path.join(blog, "page.html"), PAGE)
                result = self.held("getdents64", 4, self.swap_for_link(blog, self.outside), *arguments, self.site)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertRegex(result.stderr.decode(), f"^veilmark-page: {blog}/page.html: ")
                self.assertNotIn(b"secret", result.stderr)
                self.assert_secret_untouched()
                self.assertEqual(read(os.path.join(blog + ".moved", "page.html")), PAGE)
                self.assertEqual(temporaries(self.root), [])
                os.unlink(blog)
                shutil.rmtree(blog + ".moved")


class Links(unittest.TestCase):
    def test_a_link_in_the_site_is_not_followed(self):
        with tempfile.TemporaryDirectory() as root:
            site, secret = os.path.join(root, "site"), os.path.join(root, "outside", "notes.html")
            write(secret, SECRET, 0o600)
            write(os.path.join(site, "index.html"), PAGE)
            os.mkdir(os.path.join(site, "blog"))
            os.symlink("../../outside/notes.html", os.path.join(site, "blog", "notes.html"))
            os.symlink("../outside", os.path.join(site, "more"))
            before = os.stat(secret)
            for arguments in [["--check", "-v"], ["-i", "-v"], ["-v", "-o", os.path.join(root, "out")]]:
                with self.subTest(arguments=arguments):
                    result = run(*arguments, site)
                    lines = result.stderr.decode().splitlines()
                    self.assertEqual(result.returncode, 1 if "--check" in arguments else 0, lines)
                    self.assertEqual([line for line in lines if "symbolic" in line],
                                     [f"{site}/blog/notes.html: a symbolic link; not followed",
                                      f"{site}/more: a symbolic link; not followed"])
                    self.assertNotIn(b"secret", result.stdout + result.stderr)
                    self.assertEqual((read(secret), os.stat(secret).st_mtime_ns), (SECRET, before.st_mtime_ns))
            self.assertEqual(sorted(os.listdir(os.path.join(root, "out"))), ["blog", "index.html"])
            self.assertEqual(os.listdir(os.path.join(root, "out", "blog")), [])
            # Named, a link is followed: the user chose it.
            named = run("--check", os.path.join(site, "blog", "notes.html"))
            self.assertEqual(named.returncode, 1)
            self.assertIn(b"secret@example.org", named.stdout)


def make_deep(root: str, names: list, page_every: int) -> list:
    """A chain of folders under root named by names, a page in every
    page_every-th, made through descriptors, as no path to the deepest
    fits in PATH_MAX; the pages' paths."""
    pages, path = [], root
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    for depth, name in enumerate(names):
        os.mkdir(name, dir_fd=fd)
        below = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd, path = below, os.path.join(path, name)
        if depth % page_every == page_every - 1:
            page = os.open("page.html", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.write(page, PAGE.replace(b"page@", f"p{depth}@".encode()))
            os.close(page)
            pages.append(os.path.join(path, "page.html"))
    os.close(fd)
    return pages


def read_deep(root: str, path: str) -> bytes:
    """The file at path below root, read through descriptors."""
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    parts = os.path.relpath(path, root).split("/")
    for name in parts[:-1]:
        below = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = below
    file = os.open(parts[-1], os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    content = b""
    while chunk := os.read(file, 65536):
        content += chunk
    os.close(file)
    return content


def remove_deep(top: str):
    """The tree at top removed, however deep: each folder's folders moved
    up into top before it is removed, which neither rmtree's recursion nor
    a path's length allows for thousands of levels."""
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    moved = 0
    while True:
        folders = [name for name in os.listdir(fd)
                   if stat.S_ISDIR(os.stat(name, dir_fd=fd, follow_symlinks=False).st_mode)]
        if not folders:
            break
        below = os.open(folders[0], os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        for name in os.listdir(below):
            if stat.S_ISDIR(os.stat(name, dir_fd=below, follow_symlinks=False).st_mode):
                moved += 1
                os.rename(name, f"up{moved}", src_dir_fd=below, dst_dir_fd=fd)
            else:
                os.unlink(name, dir_fd=below)
        os.close(below)
        os.rmdir(folders[0], dir_fd=fd)
    os.close(fd)
    shutil.rmtree(top)


class DeepTrees(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(remove_deep, self.root)

    def test_deeper_than_path_max(self):
        site = os.path.join(self.root, "site")
        os.mkdir(site)
        limit = os.pathconf(self.root, "PC_PATH_MAX")
        # 48 folders of 200 letters: 24 pages, the last ten beyond PATH_MAX.
        pages = make_deep(site, [f"{depth:03}" + "d" * 197 for depth in range(48)], 2)
        self.assertGreater(len(pages[-1]), 2 * limit)
        check = run("--check", site)
        self.assertEqual(check.returncode, 1, check.stderr)
        reported = [line.split(":")[0] for line in check.stdout.decode().splitlines()]
        # In the walk's order: a folder's "page.html" after its folder.
        self.assertEqual(reported, sorted(pages, key=lambda path: path.split("/")))
        result = run("-i", site)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        for path in pages:
            self.assertNotIn(b"@example.org", read_deep(site, path), path)
        self.assertEqual(temporaries(self.root), [])

    def test_100000_deep_on_few_descriptors(self):
        # Neither a descriptor for each level nor a call's frame on the
        # stack for each would do.
        site = os.path.join(self.root, "site")
        os.mkdir(site)
        pages = make_deep(site, ["d"] * 100000, 25000)

        def few_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (256, 256))
        result = run("-i", site, preexec_fn=few_descriptors)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        for path in pages:
            self.assertNotIn(b"@example.org", read_deep(site, path), path)


if __name__ == "__main__":
    unittest.main()
