"""veilmark-page.exe, the 32-bit Windows program, run under Wine: with the
same seed it writes what the native program writes, byte for byte."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_file  # noqa: E402
import wine  # noqa: E402
from page_jobs_test import site_files  # noqa: E402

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


def native_run(*arguments: str, **options) -> subprocess.CompletedProcess:
    return subprocess.run([VEILMARK_PAGE, *arguments], capture_output=True, **options)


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

    def test_read_only_page_refused_in_place(self):
        # As MoveFileExW refuses to replace it: the page stays, and so does
        # nothing of its rewrite.
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "ro.html")
        with open(path, "wb") as f:
            f.write(PAGE_FILE)
        os.chmod(path, 0o444)
        result = wine.run(PAGE_EXE, b"-i", b"ro.html", cwd=folder)
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr, rb"^veilmark-page: ro\.html: cannot rename the temporary file over it: [^\r\n]+\r?\n$")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), PAGE_FILE)
        self.assertEqual(os.listdir(folder), ["ro.html"])

    def site(self) -> str:
        """A folder with pages, a script, and a site folder in it."""
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        files = {
            "b.html": b"<p>b@example.org</p>\n", "a.html": b"<p>a@example.org</p>\n",
            "c.htm": b"<p>c@example.org</p>\n", "app.js": b"var who = 'js@example.org';\n",
            "site/index.html": b"<p>index@example.org</p>\n", "site/about/team.HTML": b"<p>team@example.org</p>\n",
            "site/about.html": b"<p>about@example.org</p>\n", "site/.git/x.html": b"<p>git@example.org</p>\n",
            "site/style.css": b"/* css@example.org */\n",
        }
        for name, content in files.items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        os.symlink("about", os.path.join(folder, "site", "again"))
        return folder

    def test_wildcards_expanded_by_the_program(self):
        folder = self.site()
        cases = [
            ([b"*.html"], ["a.html", "b.html"]),
            ([b"?.htm*", b"site\\*.html"], ["a.html", "b.html", "c.htm", "site/about.html", "site/index.html"]),
        ]
        for operands, names in cases:
            with self.subTest(operands=operands):
                result = wine.run(PAGE_EXE, b"--check", *operands, cwd=folder)
                self.assertEqual((result.returncode, result.stderr), (1, b""))
                expected = native_run("--check", *names, cwd=folder).stdout
                self.assertEqual(result.stdout.replace(b"\\", b"/"), expected)
        # An operand that matches nothing is not found; the others are done.
        result = wine.run(PAGE_EXE, b"--seed=3", b"-i", b"*.none", b"*.html", cwd=folder)
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr, rb"^veilmark-page: \*\.none: [^\r\n]+\r?\n$")
        for name in ["a.html", "b.html"]:
            with open(os.path.join(folder, name), "rb") as f:
                self.assertNotIn(b"@example.org", f.read())
        with open(os.path.join(folder, "c.htm"), "rb") as f:
            self.assertIn(b"c@example.org", f.read())

    def test_wildcards_match_what_a_walk_reads(self):
        """"*.*" is the folder's files as a walk takes them: an image or
        index.php beside the pages is counted as not read, where named it
        would be refused or read as a page."""
        folder = self.site()
        for name, content in {"logo.png": b"\x89PNG\r\n\x1a\n a@example.org", "index.php": b"<p>php@example.org</p>",
                              ".hidden.html": b"<p>hidden@example.org</p>"}.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        # The walk of "." reads the same files, named "./a.html".
        walk = native_run("--check", "-v", ".", cwd=folder)
        self.assertIn(b"; 2 other files not read", walk.stderr)
        # The native walk names the links it does not follow; on Windows a
        # link to a folder is a reparse point, left out without a word.
        walk.stderr = re.sub(rb"(?m)^\S+: a symbolic link; not followed\n", b"", walk.stderr)
        for operand in [b"*.*", b"*"]:
            with self.subTest(operand=operand):
                result = wine.run(PAGE_EXE, b"--check", b"-v", operand, cwd=folder)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout.replace(b"\\", b"/"), walk.stdout.replace(b"./", b""))
                self.assertEqual(result.stderr.replace(b"\r\n", b"\n").replace(b"\\", b"/"),
                                 walk.stderr.replace(b"./", b""))
        result = wine.run(PAGE_EXE, b"--check", b"-v", b"*.p*", cwd=folder)
        self.assertEqual((result.returncode, result.stdout), (0, b""), result.stderr)
        self.assertIn(b"; 2 other files not read", result.stderr)
        # A file that a wildcard and a name both reach is read once, as the
        # Windows file system's own identity of it tells.
        result = wine.run(PAGE_EXE, b"--check", b"-v", b"*.html", b".\\A.HTML", cwd=folder)
        self.assertEqual(result.stdout, native_run("--check", "a.html", "b.html", cwd=folder).stdout)
        self.assertIn(b".\\A.HTML: same file as a.html", result.stderr)

    def test_folder_operand(self):
        folder = self.site()
        for operand in [b"site", b"site\\", b"."]:
            with self.subTest(operand=operand):
                result = wine.run(PAGE_EXE, b"--check", operand, cwd=folder)
                expected = native_run("--check", operand.decode().replace("\\", "/"), cwd=folder)
                # The advice for the style sheet's address, in the console's
                # line ends.
                self.assertEqual((result.returncode, result.stderr.replace(b"\r\n", b"\n")),
                                 (expected.returncode, expected.stderr))
                self.assertIn(b"site/style.css:1:4: css@example.org: text file", expected.stdout)
                self.assertEqual(result.stdout.replace(b"\\", b"/"), expected.stdout)
                self.assertIn(b"site/about/team.HTML:1:4: team@example.org: text", expected.stdout)
                self.assertNotIn(b"git@", expected.stdout)
        result = wine.run(PAGE_EXE, b"--seed=5", b"-i", b"site", cwd=folder)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        for name in ["index.html", "about.html", "about/team.HTML"]:
            with self.subTest(name=name):
                with open(os.path.join(folder, "site", name), "rb") as f:
                    rewritten = f.read()
                address = name.split("/")[-1].split(".")[0].lower().encode() + b"@example.org"
                self.assertEqual(rewritten, native("--seed=5", input=b"<p>" + address + b"</p>\n"))
        with open(os.path.join(folder, "site", ".git", "x.html"), "rb") as f:
            self.assertEqual(f.read(), b"<p>git@example.org</p>\n")

    def test_output_folder(self):
        folder = self.site()
        extra = {"site/.well-known/security.txt": b"Contact: mailto:sec@example.org\n", "site/img/logo.png": b"\x89PNG",
                 "site/.htaccess": b"Deny from all\n", "site/read-only.html": b"<p>ro@example.org</p>\n"}
        for name, content in extra.items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        os.chmod(os.path.join(folder, "site", "read-only.html"), 0o444)
        before = self.tree(os.path.join(folder, "site"))
        native_run("--seed=5", "-o", "native", "site", cwd=folder, check=True)
        result = wine.run(PAGE_EXE, b"--seed=5", b"-o", b"out", b"site", cwd=folder)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        expected = self.tree(os.path.join(folder, "native"))
        self.assertEqual(self.tree(os.path.join(folder, "out")), expected)
        self.assertIn(".well-known/security.txt", expected)
        self.assertNotIn(".git/x.html", expected)
        self.assertNotIn(b"index@", expected["index.html"][0])
        # Read-only, as its source is.
        self.assertEqual(expected["read-only.html"][1] & 0o222, 0)
        self.assertEqual(self.tree(os.path.join(folder, "site")), before)
        cases = [
            ([b"site"], b"site: a folder: add -i to rewrite its files in place, -o OUT to write the rewritten site to "
                        b"OUT, or --check to report"),
            ([b"-o", b"site\\about\\new", b"site"],
             b"--output 'site\\about\\new' is inside the folder 'site', whose copy would hold itself"),
            ([b"-o", b".\\site\\", b"site"], b"--output '.\\site\\' is the folder 'site' itself: -i rewrites it in place"),
            ([b"-o", b".", b"site\\about"], b"the folder 'site\\about' is inside --output '.', where its copy could "
                                           b"overwrite it"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = wine.run(PAGE_EXE, *arguments, cwd=folder)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr.replace(b"\r\n", b"\n").splitlines()[0], b"veilmark-page: " + message)

    @staticmethod
    def tree(root: str) -> dict:
        """Each file and folder under root, with its bytes and mode."""
        found = {}
        for top, folders, names in os.walk(root):
            for name in folders + names:
                path = os.path.join(top, name)
                content = None
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        content = f.read()
                found[os.path.relpath(path, root)] = (content, os.lstat(path).st_mode)
        return found

    def test_settings_as_on_posix(self):
        """veilmark.json found from a folder or a file named with
        backslashes, and patterns matched with folders split by "/"."""
        folder = self.site()
        with open(os.path.join(folder, "veilmark.json"), "w") as f:
            f.write('{"exclude": ["**/about/**"], "allow": ["index@example.org"]}')
        for operands in [[b"site"], [b"site\\about\\team.HTML", b"site\\index.html"], [b".\\site\\"]]:
            with self.subTest(operands=operands):
                result = wine.run(PAGE_EXE, b"--check", *operands, cwd=folder)
                expected = native_run("--check", *[o.decode().replace("\\", "/") for o in operands], cwd=folder)
                self.assertEqual(result.returncode, expected.returncode)
                self.assertEqual(result.stdout.replace(b"\\", b"/"), expected.stdout)
                self.assertNotIn(b"team@", expected.stdout)
                self.assertNotIn(b"index@", expected.stdout)

    def test_jobs_as_with_one(self):
        # Threads of the Win32 API, and each one's own generator: pages done
        # at once come out, and are rewritten, as one after another.
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        for copy in ["one", "many"]:
            for name, content in site_files().items():
                path = os.path.join(folder, copy, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(content)
        # A folder's pages go to standard output only named one by one.
        pages = [b"one\\" + name.replace("/", "\\").encode() for name in sorted(site_files())]
        for mode in [[b"--check", b"-v", b"one"], [b"-v", *pages]]:
            expected = wine.run(PAGE_EXE, b"--seed=5", b"-j1", *mode, cwd=folder)
            self.assertEqual(expected.returncode, 2)
            for jobs in [[], [b"-j2"], [b"--jobs=8"]]:
                with self.subTest(mode=mode[:2], jobs=jobs):
                    result = wine.run(PAGE_EXE, b"--seed=5", *jobs, *mode, cwd=folder)
                    self.assertEqual((result.returncode, result.stderr), (expected.returncode, expected.stderr))
                    self.assertTrue(result.stdout == expected.stdout, "standard output differs")
        one = wine.run(PAGE_EXE, b"--seed=5", b"-j1", b"-i", b"-v", b"one", cwd=folder)
        many = wine.run(PAGE_EXE, b"--seed=5", b"-j8", b"-i", b"-v", b"many", cwd=folder)
        self.assertEqual((many.returncode, many.stderr.replace(b"many", b"one")), (one.returncode, one.stderr))
        for name in site_files():
            with open(os.path.join(folder, "one", name), "rb") as f, open(os.path.join(folder, "many", name), "rb") as g:
                self.assertTrue(f.read() == g.read(), name)



# A page that takes its rewrite a while to write, and that rewrite's size.
BIG_PAGE = b"<p>Some text and jo@example.org.</p>\n" * 400000


class StoppedWhileWriting(unittest.TestCase):
    """A rewrite in place stopped (SIGSTOP to the Wine process) while its
    temporary file is still shorter than the rewrite: it has not yet looked
    at the page again, nor renamed anything."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.page = os.path.join(self.folder, "big.html")
        self.rewrite_size = len(native("--seed=5", input=BIG_PAGE))

    def stopped_writer(self) -> tuple:
        """The stopped process and its temporary file's path."""
        for attempt in range(20):
            with open(self.page, "wb") as f:
                f.write(BIG_PAGE)
            writer = subprocess.Popen([wine.wine, PAGE_EXE, "--seed=5", "-i", "big.html"], cwd=self.folder,
                                      env=wine.ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.addCleanup(writer.kill)
            self.addCleanup(writer.stderr.close)
            temporary = None
            while writer.poll() is None and temporary is None:
                temporary = next((os.path.join(self.folder, name) for name in os.listdir(self.folder)
                                  if name.startswith(".veilmark-page-")), None)
            writer.send_signal(signal.SIGSTOP)
            if temporary is not None and os.path.exists(temporary) and os.path.getsize(temporary) < self.rewrite_size:
                return writer, temporary
            writer.send_signal(signal.SIGCONT)
            writer.communicate(timeout=120)
        self.fail("the rewrite was never stopped while it wrote")

    def test_a_page_changed_meanwhile_is_left_as_it_is(self):
        def appended():
            with open(self.page, "ab") as f:
                f.write(b"<p>more from the editor</p>\n")

        def renamed_over():
            # Of the same size and time: only the file index tells.
            old = os.stat(self.page)
            new = self.page + ".new"
            with open(new, "wb") as f:
                f.write(BIG_PAGE.replace(b"<", b"[", 1))
            os.utime(new, ns=(old.st_atime_ns, old.st_mtime_ns))
            os.rename(new, self.page)

        for change, expected in [(appended, BIG_PAGE + b"<p>more from the editor</p>\n"),
                                 (renamed_over, BIG_PAGE.replace(b"<", b"[", 1))]:
            with self.subTest(change=change.__name__):
                writer, temporary = self.stopped_writer()
                change()
                writer.send_signal(signal.SIGCONT)
                _, stderr = writer.communicate(timeout=120)
                self.assertEqual((writer.returncode, stderr.replace(b"\r\n", b"\n")),
                                 (2, b"veilmark-page: big.html: changed while it was being rewritten; left as it is\n"))
                with open(self.page, "rb") as f:
                    self.assertTrue(f.read() == expected)
                self.assertEqual(os.listdir(self.folder), ["big.html"])

    def test_a_live_runs_temporary_file_is_kept_and_a_dead_runs_removed(self):
        writer, temporary = self.stopped_writer()
        dead = os.path.join(self.folder, ".veilmark-page-12-34-56.tmp")
        alike = os.path.join(self.folder, ".veilmark-page-12-34.tmp")
        for name in [dead, alike]:
            with open(name, "wb") as f:
                f.write(b"half a page")
        try:
            check = wine.run(PAGE_EXE, b"--check", b".", cwd=self.folder)
            self.assertEqual(check.stderr.replace(b"\r\n", b"\n"),
                             b"veilmark-page: .\\.veilmark-page-12-34-56.tmp: left by an earlier run that was "
                             b"stopped; veilmark-page -i removes it\n")
            self.assertTrue(os.path.exists(dead))
            result = wine.run(PAGE_EXE, b"-i", b"--seed=5", b"big.html", cwd=self.folder)
            self.assertEqual((result.returncode, result.stderr.replace(b"\r\n", b"\n")),
                             (0, b"veilmark-page: .\\.veilmark-page-12-34-56.tmp: left by an earlier run that was "
                                 b"stopped; removed\n"))
            self.assertEqual(sorted(os.listdir(self.folder)), sorted(["big.html", os.path.basename(alike),
                                                                      os.path.basename(temporary)]))
        finally:
            writer.send_signal(signal.SIGCONT)
        # The second run rewrote the page: the first one's rewrite is left.
        _, stderr = writer.communicate(timeout=120)
        self.assertEqual(writer.returncode, 2, stderr)
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(["big.html", os.path.basename(alike)]))


if __name__ == "__main__":
    unittest.main()
