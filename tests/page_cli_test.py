"""The built veilmark-page program, run as a separate process: its command
line, its streams, and what --in-place does to files, failures included.
The tests run as root, whom permission bits do not stop: the failures come
from things that stop root too (a folder where a file is expected, a
file-size limit, a user namespace without privileges).

The same table runs against the npm package's veilmark-page on Node.js:
VEILMARK_PAGE is then a command line, "node .../bin/veilmark-page.js"."""

import errno
import os
import pty
import re
import resource
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import missing, require_program, run_captured  # noqa: E402
from page_diff import decode_text  # noqa: E402

PROGRAM = shlex.split(os.environ["VEILMARK_PAGE"])
VERSION = os.environ["VEILMARK_VERSION"]
ADDRESS = b"jane@example.org"
PAGE = b"<!DOCTYPE html>\r\n<p>Write to jane@example.org today.</p>\r\n"
# Bytes that are not ASCII, and ESC and DEL: control bytes that the other
# files of a site do not hold alone (a NUL would make the file binary data,
# refused when named).
OTHER = b"<ul><li>\xc3\xa9 bob@example.net\x7f</li></ul>\n"
PLAIN = b"<p>No address here: logo \xff\xfe\x1b 2x.</p>\n"
TRY_HELP = b"Try 'veilmark-page --help' for more information.\n"


def environment(**variables) -> dict:
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    env.update(variables)
    return env


def run(*arguments, env=None, **options) -> subprocess.CompletedProcess:
    return run_captured([*PROGRAM, *arguments], env=env or environment(), **options)


def limit_file_size(size: int):
    """For preexec_fn: writes past size bytes fail.  SIGXFSZ keeps its
    default action, which would end the program: it has to ignore it."""
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def split_around(page: bytes, address: bytes) -> tuple:
    before, found, after = page.partition(address)
    assert found, f"{address!r} is not in the page"
    return before, after


class Checks(unittest.TestCase):
    def assert_hidden(self, output: bytes, page: bytes, address: bytes = ADDRESS):
        """The output is the page with the address, and only it, written as
        references and a filler comment after the "@"."""
        before, after = split_around(page, address)
        self.assertTrue(output.startswith(before) and output.endswith(after), output)
        self.assertEqual(decode_text(output[len(before):len(output) - len(after)]), address)

    def assert_success(self, result: subprocess.CompletedProcess):
        self.assertEqual((result.returncode, result.stderr), (0, b""))


class Usage(unittest.TestCase):
    def test_bad_usage_exits_2_with_a_hint(self):
        cases = [
            (["--foo"], {}, b"unrecognized option '--foo'"),
            (["--seed"], {}, b"option '--seed' requires an argument"),
            (["--seed=x", "a.html"], {}, b"invalid seed 'x' (0 to 4294967295)"),
            (["--seed", "4294967296"], {}, b"invalid seed '4294967296' (0 to 4294967295)"),
            (["-j", "2000"], {}, b"invalid number of jobs '2000' (1 to 1024)"),
            (["--exlude=*.txt", "a.html"], {}, b"unrecognized option '--exlude'; did you mean '--exclude'?"),
            (["--chek"], {}, b"unrecognized option '--chek'; did you mean '--check'?"),
            (["--encoding=nonsense"], {}, b"unknown encoding 'nonsense'; labels are those of the Encoding "
             b"standard, such as utf-8, windows-1252, iso-8859-2, shift_jis, euc-kr: see ENCODING LABELS in "
             b"veilmark-page(1)"),
            (["-x"], {}, b"invalid option -- 'x'"),
            (["--check=1"], {}, b"option '--check' doesn't allow an argument"),
            (["-i"], {}, b"--in-place needs a FILE"),
            (["--in-place", "-"], {}, b"--in-place cannot rewrite standard input"),
            (["--check", "-i", "a.html"], {}, b"--check and --in-place cannot be used together"),
            ([], {"SOURCE_DATE_EPOCH": "yesterday"}, b"invalid SOURCE_DATE_EPOCH 'yesterday'"),
            (["--ver"], {}, b"option '--ver' is ambiguous"),
        ]
        for arguments, variables, message in cases:
            with self.subTest(arguments=arguments, env=variables):
                result = run(*arguments, env=environment(**variables), input=PAGE)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"veilmark-page: " + message + b"\n" + TRY_HELP)

    def test_the_manual_lists_every_label(self):
        """The labels that the unknown-encoding message points to, each
        under its encoding, as the program's table has them."""
        source = os.path.join(os.path.dirname(__file__), "..")
        with open(os.path.join(source, "src/html/encoding-labels.inc")) as f:
            table = re.findall(r'^\{"([^"]+)", "([^"]+)"\},$', f.read(), re.M)
        with open(os.path.join(source, "doc/veilmark-page.1.in")) as f:
            section = f.read().split(".SH ENCODING LABELS\n")[1].split("\n.SH ")[0]
        listed = {}
        for name, labels in re.findall(r"^\.TP\n\.B (.+)\n(.+)$", section.replace("\\-", "-"), re.M):
            listed[name] = {name} | ({*labels.split(", ")} if not labels.startswith("(") else set())
        self.assertGreater(len(table), 200)
        for label, name in table:
            self.assertIn(label, listed.get(name, set()), name)

    def test_help(self):
        for option in ["--help", "-h", "--he"]:
            with self.subTest(option=option):
                result = run(option, "--no-such-option")
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                text = result.stdout.decode()
                self.assertTrue(text.startswith("Usage: veilmark-page [OPTION]... [FILE]...\n"), text)
                for word in ["--in-place", "--output", "--check", "--verbose", "--seed", "SOURCE_DATE_EPOCH", "--version", "Exit status"]:
                    self.assertIn(word, text)
                self.assertLessEqual(max(len(line) for line in text.splitlines()), 79)

    def test_version(self):
        result = run("--version")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode(), f"veilmark-page {VERSION}\n"
                         "Copyright (c) 2026 the veilmark developers\nLicense: MIT.\n")

    def test_no_file_in_a_terminal_prints_the_usage(self):
        # Nobody types a page into a terminal: the usage, not a silent wait.
        for arguments in [[], ["-v"], ["--check", "--seed=1"]]:
            with self.subTest(arguments=arguments):
                controller, terminal = pty.openpty()
                try:
                    result = run(*arguments, stdin=terminal)
                finally:
                    os.close(terminal)
                    os.close(controller)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                lines = result.stderr.decode().splitlines()
                self.assertEqual(lines[0], "Usage: veilmark-page [OPTION]... [FILE]...")
                self.assertRegex(lines[2], r"^  veilmark-page -o OUT SITE +write the site")
                self.assertEqual(lines[-1], TRY_HELP.decode().strip())
        # Standard input named is read from the terminal as before: a page
        # typed, then Ctrl-D.
        page = b"<p>Write to jane@example.org today.</p>\n"
        controller, terminal = pty.openpty()
        try:
            os.write(controller, page + b"\x04")
            result = run("--seed=1", "-", stdin=terminal)
        finally:
            os.close(terminal)
            os.close(controller)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, run("--seed=1", input=page).stdout)

    def test_output_that_cannot_be_written(self):
        for arguments in [["--help"], ["--version"], ["--seed=1"], ["--check"]]:
            with self.subTest(arguments=arguments), open("/dev/full", "wb") as full:
                result = run(*arguments, input=PAGE, stdout=full)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, b"veilmark-page: write error: No space left on device\n")


class Streams(Checks):
    def test_standard_input_to_output(self):
        for arguments in [[], ["-"], ["--", "-"], ["--seed", "9"]]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, input=PAGE)
                self.assert_success(result)
                self.assert_hidden(result.stdout, PAGE)

    def test_pages_without_an_address_pass_through(self):
        for page in [b"", PLAIN, b"\xef\xbb\xbf<p>\r\n\r</p>\0\x80", b"x" * 300000]:
            with self.subTest(page=page[:20]):
                result = run(input=page)
                self.assert_success(result)
                self.assertEqual(result.stdout, page)

    def test_files_and_standard_input_in_order(self):
        with tempfile.TemporaryDirectory() as folder:
            first, second = os.path.join(folder, "first.html"), os.path.join(folder, "-x.html")
            with open(first, "wb") as f:
                f.write(PAGE)
            with open(second, "wb") as f:
                f.write(PLAIN)
            result = run("--seed=3", first, "-", "--", second, input=OTHER)
            self.assert_success(result)
            alone = [run("--seed=3", input=page).stdout for page in [PAGE, OTHER]]
            self.assertEqual(result.stdout, alone[0] + alone[1] + PLAIN)
            self.assert_hidden(alone[1], OTHER, b"bob@example.net")

    def test_check(self):
        with tempfile.TemporaryDirectory() as folder:
            plain = os.path.join(folder, "plain.html")
            with open(plain, "wb") as f:
                f.write(PLAIN)
            result = run("--check", plain)
            self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
            result = run("--check", plain, "-", input=PAGE)
            self.assertEqual((result.returncode, result.stderr), (1, b""))
            self.assertEqual(result.stdout, b"-:2:13: jane@example.org: text\n")
            # Trouble wins over a found address.
            result = run("--check", "-", os.path.join(folder, "missing.html"), input=PAGE)
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stdout, b"-:2:13: jane@example.org: text\n")


class Encodings(Checks):
    NOTE = b": not valid UTF-8 and no encoding declared: read as windows-1252\n"

    def test_a_page_that_declares_nothing_and_is_not_utf8_is_windows_1252(self):
        latin = b"<p>Write to andr\xe9.dupont@example.fr.</p>"
        # (page, options, the address that --check reports, whether -v says
        # the page was read as windows-1252)
        cases = [
            (latin, [], "andré.dupont@example.fr", True),
            (b"\xef\xbb\xbf" + latin, [], "dupont@example.fr", False),
            (b"<meta charset=utf-8>" + latin, [], "dupont@example.fr", False),
            (b"<meta charset=latin1>" + latin, [], "andré.dupont@example.fr", False),
            (latin, ["--encoding=utf-8"], "dupont@example.fr", False),
            (latin, ["--encoding=iso-8859-2"], "dupont@example.fr", False),
            ("<p>Write to andré.dupont@example.fr.</p>".encode(), [], "andré.dupont@example.fr", False),
        ]
        for page, options, address, note in cases:
            with self.subTest(page=page, options=options):
                result = run("--check", "-v", *options, input=page)
                self.assertEqual(result.returncode, 1)
                self.assertEqual([line.split(": ")[1] for line in result.stdout.decode().splitlines()], [address])
                self.assertEqual(b"-" + self.NOTE in result.stderr, note, result.stderr)
        # Rewritten, the address is hidden whole, in windows-1252's code
        # points, and the bytes around it are as they were.
        result = run("--seed=1", "-v", input=latin)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"-" + self.NOTE + b"-: 1 address hidden\n"
                         b"veilmark-page: 1 address hidden in 1 of 1 page\n")
        before, after = split_around(latin, b"andr\xe9.dupont@example.fr")
        output = result.stdout
        self.assertTrue(output.startswith(before) and output.endswith(after), output)
        self.assertEqual(decode_text(output[len(before):-len(after)]), "andré.dupont@example.fr".encode())
        # Named, without -v: nothing said.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "old.html")
            with open(path, "wb") as f:
                f.write(latin)
            self.assertEqual(run("--check", path).stderr, b"")
            self.assertIn(path.encode() + self.NOTE, run("--check", "-v", path).stderr)


class Seeds(unittest.TestCase):
    def test_fixed_seed_gives_the_same_output_every_run(self):
        with_option = run("--seed", "7", input=PAGE).stdout
        self.assertEqual(run("--seed=7", input=PAGE).stdout, with_option)
        for value in ["7", "0007", str(7 + 2 ** 32), str(7 + 5 * 2 ** 32)]:
            with self.subTest(SOURCE_DATE_EPOCH=value):
                self.assertEqual(run(env=environment(SOURCE_DATE_EPOCH=value), input=PAGE).stdout, with_option)
        # The option wins over the environment, and the seed matters.
        self.assertEqual(run("--seed=7", env=environment(SOURCE_DATE_EPOCH="8"), input=PAGE).stdout, with_option)
        self.assertNotEqual(run("--seed=8", input=PAGE).stdout, with_option)

    def test_without_a_seed_runs_differ(self):
        # An empty SOURCE_DATE_EPOCH is one not set.
        for env in [environment(), environment(SOURCE_DATE_EPOCH="")]:
            with self.subTest(env=env.get("SOURCE_DATE_EPOCH")):
                first = run(input=PAGE, env=env)
                time.sleep(0.005)
                self.assertEqual((first.returncode, first.stderr), (0, b""))
                self.assertNotEqual(run(input=PAGE, env=env).stdout, first.stdout)

    def test_a_files_output_depends_on_itself_alone(self):
        pages = {"a.html": PAGE, "b.html": OTHER, "c.html": PAGE + OTHER}
        with tempfile.TemporaryDirectory() as folder:
            for name, page in pages.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(page)
            alone = {name: run("--seed=11", name, cwd=folder).stdout for name in pages}
            for order in [["a.html", "b.html", "c.html"], ["c.html", "b.html", "a.html"]]:
                with self.subTest(order=order):
                    result = run("--seed=11", *order, cwd=folder)
                    self.assertEqual(result.stdout, b"".join(alone[name] for name in order))
            # A file named twice is one file of the run, written once, not
            # as cat writes it: the same as a folder's walk, which may
            # reach a file under two names.
            result = run("--seed=11", "-v", "b.html", "a.html", "./b.html", cwd=folder)
            self.assertEqual(result.stdout, alone["b.html"] + alone["a.html"])
            self.assertEqual(result.stderr.decode().splitlines()[-2:],
                             ["./b.html: same file as b.html", "veilmark-page: 2 addresses hidden in 2 of 2 pages"])
            # In place the files get the same bytes.
            self.assertEqual(run("--seed=11", "-i", *pages, cwd=folder).returncode, 0)
            for name in pages:
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(f.read(), alone[name])


class Files(Checks):
    """A folder of pages for each test."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name: str, content: bytes) -> str:
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def read(self, path: str) -> bytes:
        with open(path, "rb") as f:
            return f.read()

    def assert_untouched(self, path: str, content: bytes, before: os.stat_result):
        after = os.stat(path)
        self.assertEqual(self.read(path), content)
        self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))

    def assert_files(self, folder: str, names: set):
        """Nothing else in the folder: no temporary file left behind."""
        self.assertEqual(set(os.listdir(folder)), names)


class InPlace(Files):
    def test_several_files_where_some_fail(self):
        big_page = b"<p>" + b"x" * 60000 + b" jane@example.org</p>\n"
        good = [self.write("good1.html", PAGE), self.write("good2.html", OTHER)]
        big = self.write("big.html", big_page)
        binary = self.write("binary.html", b"<p>\0 jane@example.org</p>")
        absent = os.path.join(self.folder, "absent.html")
        before = os.stat(big), os.stat(binary)
        # The rewrite of the big page outgrows the limit, the others do not.
        result = run("-i", good[0], absent, big, binary, good[1],
                     preexec_fn=limit_file_size(len(big_page) + 10))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode().splitlines(), [
            f"veilmark-page: {absent}: No such file or directory",
            f"veilmark-page: {big}: write error: File too large",
            f"veilmark-page: {binary}: not an HTML page (binary data at byte 4)",
        ])
        self.assert_hidden(self.read(good[0]), PAGE)
        self.assert_hidden(self.read(good[1]), OTHER, b"bob@example.net")
        self.assert_untouched(big, big_page, before[0])
        self.assert_untouched(binary, b"<p>\0 jane@example.org</p>", before[1])
        self.assert_files(self.folder, {"good1.html", "good2.html", "big.html", "binary.html"})

    def test_full_disk(self):
        # The limit is the page's own size: a short page's rewrite reaches it
        # only when the stream is flushed at the end, a long one's while it
        # is written.
        for content in [PAGE, PAGE * 500]:
            with self.subTest(size=len(content)):
                path = self.write("page.html", content)
                before = os.stat(path)
                result = run("-i", path, preexec_fn=limit_file_size(len(content)))
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, f"veilmark-page: {path}: write error: {os.strerror(errno.EFBIG)}\n"
                                 .encode())
                self.assert_untouched(path, content, before)
                self.assert_files(self.folder, {"page.html"})

    def test_output_folder_never_half_written(self):
        # Past a file-size limit the rewrite of the big page and the copy of
        # the big image fail; what stood in the output folder under their
        # names stays, and no temporary file is left.
        big_page = b"<p>" + b"x" * 60000 + b" jane@example.org</p>\n"
        image = b"\x89PNG\r\n\x1a\n" + b"\0" * 70000
        self.write("site/big.html", big_page)
        self.write("site/img/big.png", image)
        self.write("site/good.html", PAGE)
        out = os.path.join(self.folder, "out")
        old = self.write("out/big.html", b"old")
        # Links are not followed: neither the one to nothing nor the one to
        # the process's own memory is copied, and the old copy stays.
        os.symlink("nowhere.png", os.path.join(self.folder, "site", "img", "gone.png"))
        os.symlink("/proc/self/mem", os.path.join(self.folder, "site", "img", "memory.png"))
        old_copy = self.write("out/img/memory.png", b"old copy")
        result = run("-o", out, os.path.join(self.folder, "site"), preexec_fn=limit_file_size(len(big_page) + 10))
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        too_large = os.strerror(errno.EFBIG)
        self.assertEqual(result.stderr.decode().splitlines(), [
            f"veilmark-page: {out}/big.html: write error: {too_large}",
            f"veilmark-page: {out}/img/big.png: write error: {too_large}",
        ])
        self.assertEqual(self.read(old), b"old")
        self.assertEqual(self.read(old_copy), b"old copy")
        self.assert_hidden(self.read(os.path.join(out, "good.html")), PAGE)
        self.assert_files(out, {"big.html", "good.html", "img"})
        self.assert_files(os.path.join(out, "img"), {"memory.png"})

    def test_symbolic_links_stay_links(self):
        target = self.write("pages/target.html", PAGE)
        os.symlink("pages/target.html", os.path.join(self.folder, "link.html"))
        os.symlink(os.path.join(self.folder, "link.html"), os.path.join(self.folder, "link-to-link.html"))
        for link in ["link.html", "link-to-link.html"]:
            with self.subTest(link=link):
                self.write("pages/target.html", PAGE)
                self.assert_success(run("-i", link, cwd=self.folder))
                self.assertTrue(os.path.islink(os.path.join(self.folder, link)))
                self.assertEqual(os.readlink(os.path.join(self.folder, "link.html")), "pages/target.html")
                self.assert_hidden(self.read(target), PAGE)
                self.assert_files(self.folder, {"pages", "link.html", "link-to-link.html"})
                self.assert_files(os.path.dirname(target), {"target.html"})

    def test_permissions_and_owner_kept(self):
        modes = [0o644, 0o600, 0o640, 0o604, 0o755, 0o444, 0o2755, 0o4750]
        owner = (1234, 5678) if os.geteuid() == 0 else (os.geteuid(), os.getegid())
        paths = {}
        for mode in modes:
            paths[mode] = self.write(f"{mode:o}.html", PAGE)
            os.chown(paths[mode], *owner)
            os.chmod(paths[mode], mode)
        # Under a umask that would take away every bit of a new file's.
        result = run("-i", *paths.values(), preexec_fn=lambda: os.umask(0o777))
        self.assert_success(result)
        for mode, path in paths.items():
            with self.subTest(mode=f"{mode:o}"):
                info = os.stat(path)
                self.assertEqual(stat.S_IMODE(info.st_mode), mode)
                self.assertEqual((info.st_uid, info.st_gid), owner)
                self.assert_hidden(self.read(path), PAGE)

    def test_unchanged_file_is_not_written(self):
        rewritten = run("--seed=1", input=PAGE).stdout
        pages = {"plain.html": PLAIN, "rewritten.html": rewritten, "empty.html": b""}
        paths = {name: self.write(name, page) for name, page in pages.items()}
        past = time.time_ns() - 10 ** 12
        for path in paths.values():
            os.utime(path, ns=(past, past))
        before = {name: os.stat(path) for name, path in paths.items()}
        self.assert_success(run("-i", *paths.values()))
        for name, path in paths.items():
            with self.subTest(name=name):
                self.assert_untouched(path, pages[name], before[name])

    def test_utf16_and_utf32_pages_refused(self):
        pages = {
            "le.html": "\ufeff<p>jane@example.org</p>".encode("utf-16-le"),
            "be.html": "\ufeff<p>jane@example.org</p>".encode("utf-16-be"),
            "no-bom.html": "<p>jane@example.org</p>".encode("utf-16-le"),
            "le32.html": "\ufeff<p>jane@example.org</p>".encode("utf-32-le"),
            "be32.html": "\ufeff<p>jane@example.org</p>".encode("utf-32-be"),
            "no-bom32.html": "<p>jane@example.org</p>".encode("utf-32-le"),
        }
        paths = {name: self.write(name, page) for name, page in pages.items()}
        good = self.write("good.html", PAGE)
        before = {name: os.stat(path) for name, path in paths.items()}
        for arguments in [["-i"], [], ["--check"]]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, *paths.values(), good)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode().splitlines(),
                                 [f"veilmark-page: {path}: UTF-{32 if '32' in name else 16} page, left as it is"
                                  for name, path in paths.items()])
                if arguments == ["-i"]:
                    self.assert_hidden(self.read(good), PAGE)
                elif arguments == []:
                    self.assert_hidden(result.stdout, PAGE)
                for name, path in paths.items():
                    self.assert_untouched(path, pages[name], before[name])


def renames_as_one(kinds: list) -> list:
    """System calls' names, renameat's and renameat2's as rename's: the
    native program renames through the folder's descriptor, Node.js by
    the paths."""
    return ["rename" if kind.startswith("rename") else kind for kind in kinds]


class InPlaceFaults(Files):
    """What --in-place must do that a rewrite which merely looks right would
    not: each case here fails if one step of the replacement goes."""

    def traced(self, *arguments: str, inject: str = "", folder: str = "") -> tuple:
        """The run, and the calls that touch the temporary file (or the
        folder, where it is given), as strace saw them (descriptors shown
        with their paths)."""
        strace = require_program("strace")
        log = os.path.join(tempfile.mkdtemp(), "trace")
        self.addCleanup(shutil.rmtree, os.path.dirname(log))
        command = [strace, "-f", "-y", "-o", log, "-e", "trace=fsync,fdatasync,close,rename,renameat,renameat2,unlink,unlinkat"]
        if inject:
            command += ["-e", inject]
        # The sanitize build's leak checker cannot work under ptrace.
        result = run_captured(command + [*PROGRAM, *arguments], env=environment(ASAN_OPTIONS="detect_leaks=0"))
        with open(log) as f:
            calls = [line.split(None, 1)[1] for line in f
                     if ".veilmark-page-" in line or "EBADF" in line or (folder and f"<{folder}>" in line)]
        return result, calls

    def test_flushed_to_disk_before_the_rename(self):
        path = self.write("page.html", PAGE)
        result, calls = self.traced("-i", path)
        self.assert_success(result)
        kinds = renames_as_one([call.split("(")[0] for call in calls])
        self.assertIn("fsync", kinds, calls)
        self.assertIn("rename", kinds, calls)
        self.assertLess(kinds.index("fsync"), kinds.index("close"), calls)
        self.assertLess(kinds.index("close"), kinds.index("rename"), calls)
        self.assert_hidden(self.read(path), PAGE)

    def test_folder_flushed_to_disk_after_the_rename(self):
        # Until its folder is, the rename may be lost in a crash after the
        # run has reported success: the old page comes back.
        path = self.write("page.html", PAGE)
        result, calls = self.traced("-i", path, folder=os.path.realpath(self.folder))
        self.assert_success(result)
        kinds = renames_as_one([call.split("(")[0] for call in calls])
        self.assertIn("rename", kinds, calls)
        folder_syncs = [i for i, call in enumerate(calls) if call.startswith("fsync(") and self.folder in call]
        self.assertTrue(folder_syncs and folder_syncs[-1] > kinds.index("rename"), calls)

    def changed_while_flushed(self, change) -> tuple:
        """-i on a page, its temporary file's flush held for a second and a
        half, during which change(path) writes the page as another program
        would; the run and the page's bytes after it."""
        strace = require_program("strace")
        path = self.write("page.html", PAGE)
        command = [strace, "-f", "-o", os.devnull, "-e", "trace=fsync", "-e", "inject=fsync:delay_exit=1500000"]
        process = subprocess.Popen(command + [*PROGRAM, "-i", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment(ASAN_OPTIONS="detect_leaks=0"))
        time.sleep(0.7)
        change(path)
        out, err = process.communicate(timeout=120)
        return process.returncode, err.decode(), self.read(path)

    def test_a_page_changed_while_it_is_rewritten_is_left(self):
        # The other program's data wins: the rewrite of the old content
        # would lose it.  Appended to; and a new file renamed over the page,
        # as long as the old and as old, told apart by its inode alone.
        def append(path):
            with open(path, "ab") as f:
                f.write(b"<p>more from the editor</p>\n")

        def renamed_over(path):
            new = path + ".new"
            with open(new, "wb") as f:
                f.write(PAGE.replace(b"<", b"[", 1))
            old = os.stat(path)
            os.utime(new, ns=(old.st_atime_ns, old.st_mtime_ns))
            os.rename(new, path)

        for change, expected in [(append, PAGE + b"<p>more from the editor</p>\n"),
                                 (renamed_over, PAGE.replace(b"<", b"[", 1))]:
            with self.subTest(change=change.__name__):
                status, err, content = self.changed_while_flushed(change)
                self.assertEqual((status, err), (2, f"veilmark-page: {self.folder}/page.html: changed while it was "
                                                    "being rewritten; left as it is\n"))
                self.assertEqual(content, expected)
                self.assert_files(self.folder, {"page.html"})

    def test_fsync_failing(self):
        path = self.write("page.html", PAGE)
        before = os.stat(path)
        result, calls = self.traced("-i", path, inject="inject=fsync:error=EIO")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, f"veilmark-page: {path}: cannot flush to disk: {os.strerror(errno.EIO)}\n"
                         .encode())
        self.assert_untouched(path, PAGE, before)
        self.assert_files(self.folder, {"page.html"})
        # Each descriptor of it (the stream's, and the one that holds its
        # lock) closed once, never twice: a second close could close a
        # descriptor that has been opened again since.
        closes = [call.split("<")[0] for call in calls if call.startswith("close(")]
        self.assertTrue(closes, calls)
        self.assertEqual(len(closes), len(set(closes)), calls)
        self.assertFalse([call for call in calls if "EBADF" in call], calls)

    def test_owner_kept_when_only_the_group_differs(self):
        if os.geteuid() != 0:
            missing("giving a file to another group needs root")
        path = self.write("page.html", PAGE)
        os.chown(path, 0, 5678)
        os.chmod(path, 0o640)
        self.assert_success(run("-i", path))
        info = os.stat(path)
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), (0, 5678, 0o640))
        self.assert_hidden(self.read(path), PAGE)

    def test_files_that_are_not_regular_refused(self):
        fifo = os.path.join(self.folder, "fifo.html")
        os.mkfifo(fifo)
        device = os.path.join(self.folder, "null.html")
        os.symlink("/dev/null", device)
        good = self.write("good.html", PAGE)
        # Read, a FIFO would wait for a writer: the run would never end.
        result = run("-i", fifo, device, good, timeout=10)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode().splitlines(), [
            f"veilmark-page: {fifo}: not a regular file", f"veilmark-page: {device}: not a regular file"])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(os.readlink(device), "/dev/null")
        self.assert_hidden(self.read(good), PAGE)
        self.assert_files(self.folder, {"fifo.html", "null.html", "good.html"})

    def test_write_error_seen_only_on_the_stream(self):
        # A rewrite of exactly two stream buffers: the second fills up with
        # the last byte, and its write fails past the limit while the page
        # is written, leaving nothing for the final flush to fail on.
        block = os.stat(self.folder).st_blksize
        rewritten = run("--seed=1", input=PAGE).stdout
        content = PAGE + b"x" * (2 * block - len(rewritten))
        self.assertEqual(len(run("--seed=1", input=content).stdout), 2 * block)
        path = self.write("page.html", content)
        before = os.stat(path)
        result = run("--seed=1", "-i", path, preexec_fn=limit_file_size(block))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, f"veilmark-page: {path}: write error: {os.strerror(errno.EFBIG)}\n".encode())
        self.assert_untouched(path, content, before)
        self.assert_files(self.folder, {"page.html"})


def unprivileged(command: list) -> list:
    """The command in a new user namespace that maps no user at all: its
    processes keep the caller's user ID for the permission bits, but even
    root's then has no power over files."""
    unshare = require_program("unshare")
    probe = subprocess.run([unshare, "--user", "true"], capture_output=True)
    if probe.returncode != 0:
        missing(f"no user namespace: {probe.stderr.decode().strip()}")
    return [unshare, "--user", "--", *command]


class ReadOnlyFolder(Files):
    def test_read_only_folder(self):
        locked = os.path.join(self.folder, "locked")
        path = self.write("locked/page.html", PAGE)
        elsewhere = self.write("open/page.html", PAGE)
        os.chmod(locked, 0o555)
        self.addCleanup(os.chmod, locked, 0o755)
        # The folder really is read-only to that process, root or not.
        probe = run_captured(unprivileged(["touch", os.path.join(locked, "probe")]))
        self.assertNotEqual(probe.returncode, 0)
        before = os.stat(path)
        result = run_captured(unprivileged([*PROGRAM, "-i", path, elsewhere]))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, f"veilmark-page: {path}: cannot create a temporary file in "
                         f"{os.path.realpath(locked)}: {os.strerror(errno.EACCES)}\n".encode())
        self.assert_untouched(path, PAGE, before)
        self.assert_files(locked, {"page.html"})
        self.assert_hidden(self.read(elsewhere), PAGE)

    def test_folder_that_cannot_be_listed(self):
        # The walk reports it and goes on with the rest of the site.
        site = os.path.join(self.folder, "site")
        self.write("site/a/page.html", PAGE)
        self.write("site/locked/page.html", PAGE)
        self.write("site/z.html", PAGE)
        locked = os.path.join(site, "locked")
        os.chmod(locked, 0)
        self.addCleanup(os.chmod, locked, 0o755)
        result = run_captured(unprivileged([*PROGRAM, "--check", site]))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, f"veilmark-page: {locked}: {os.strerror(errno.EACCES)}\n".encode())
        self.assertEqual(result.stdout, f"{site}/a/page.html:2:13: jane@example.org: text\n"
                         f"{site}/z.html:2:13: jane@example.org: text\n".encode())

    def test_link_in_a_read_only_folder(self):
        # The temporary file goes beside the target, not beside the link.
        target = self.write("open/page.html", PAGE)
        locked = os.path.join(self.folder, "locked")
        os.mkdir(locked)
        link = os.path.join(locked, "link.html")
        os.symlink(target, link)
        os.chmod(locked, 0o555)
        self.addCleanup(os.chmod, locked, 0o755)
        result = run_captured(unprivileged([*PROGRAM, "-i", link]))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertTrue(os.path.islink(link))
        self.assert_hidden(self.read(target), PAGE)


def as_nobody(command: list) -> list:
    """The command run by another user, who owns none of the files."""
    return [require_program("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups", "--", *command]


class OtherOwners(Files):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            missing("running as another user needs root")
        os.chmod(self.folder, 0o777)
        # A copy of the program where that user may run it: the build may
        # be in root's home.
        programs = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, programs)
        os.chmod(programs, 0o755)
        if PROGRAM[-1].endswith(".js"):
            package = os.path.join(programs, "package")
            shutil.copytree(os.path.dirname(os.path.dirname(PROGRAM[-1])), package)
            self.program = [*PROGRAM[:-1], os.path.join(package, "bin", os.path.basename(PROGRAM[-1]))]
        else:
            self.program = [shutil.copy(PROGRAM[0], programs), *PROGRAM[1:]]

    def test_owner_that_cannot_be_kept(self):
        # A page that another user may write, in a folder they may write:
        # its replacement would be theirs, and root's page no longer root's.
        path = self.write("page.html", PAGE)
        os.chmod(path, 0o666)
        before = os.stat(path)
        result = run_captured(as_nobody([*self.program, "-i", path]))
        self.assertEqual((result.returncode, result.stderr.decode()),
                         (2, f"veilmark-page: {path}: cannot keep its owner and group: "
                             f"{os.strerror(errno.EPERM)}\n"))
        self.assert_untouched(path, PAGE, before)
        self.assert_files(self.folder, {"page.html"})
        # Unless the runner says it may become the owner, as with sed -i.
        self.assert_success(run_captured(as_nobody([*self.program, "-i", "--take-ownership", path])))
        self.assert_hidden(self.read(path), PAGE)
        self.assertEqual((os.stat(path).st_uid, os.stat(path).st_gid), (65534, 65534))


# The npm package's program runs on node:fs, which has no calls for
# extended attributes.
if not PROGRAM[-1].endswith(".js"):
    class ExtendedAttributes(Files):
        def test_acl_and_attributes_kept(self):
            # Without its ACL the page's group would get the mask's rw-.
            path = self.write("page.html", PAGE)
            setfacl, getfacl = require_program("setfacl"), require_program("getfacl")
            acl = subprocess.run([setfacl, "-m", "u::rw-,g::r--,o::---,m::rw-,u:65534:rw-", path],
                                 capture_output=True)
            if acl.returncode != 0:
                missing(f"no ACLs here: {acl.stderr.decode().strip()}")
            os.setxattr(path, "user.origin", b"the site's build")
            before = run_captured([getfacl, "--absolute-names", path]).stdout
            mode = stat.S_IMODE(os.stat(path).st_mode)
            self.assert_success(run("-i", path))
            self.assert_hidden(self.read(path), PAGE)
            self.assertEqual(run_captured([getfacl, "--absolute-names", path]).stdout, before)
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), mode)
            self.assertEqual(os.getxattr(path, "user.origin"), b"the site's build")


if __name__ == "__main__":
    unittest.main()
