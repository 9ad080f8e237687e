"""The 32-bit Windows program, run under Wine.  One wineserver is kept alive
for all the runs: starting Wine is slow, running a program in it is not."""

import errno
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import close_stdout, decode, ignore_sigpipe, require_file, require_program, run_captured  # noqa: E402
from pe import pe_header  # noqa: E402
from model import fragment_for_seed  # noqa: E402

VEILMARK_EXE = os.environ["VEILMARK_EXE"]
ENV = dict(os.environ,
           WINEPREFIX=os.environ["VEILMARK_WINEPREFIX"],
           WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=",
           # Wine reads the Unix arguments in the locale's character set and
           # hands them to the program in the ANSI code page, windows-1252.
           LC_ALL="C.UTF-8")
wine = None


def setUpModule():
    global wine
    wine = require_program("wine")
    wineserver = require_program("wineserver")
    require_file(VEILMARK_EXE)
    os.makedirs(ENV["WINEPREFIX"], exist_ok=True)
    subprocess.run([wineserver, "-p"], env=ENV, check=True)
    # Boot the prefix first, with its background services on /dev/null:
    # started by a test run, they would hold that run's pipes open.
    subprocess.run([wine, "wineboot", "-i"], env=ENV, check=True, timeout=300,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tearDownModule():
    if wine is not None:
        subprocess.run(["wineserver", "-k"], env=ENV)


def run(*arguments: bytes, **options) -> subprocess.CompletedProcess:
    return run_captured([wine.encode(), VEILMARK_EXE.encode(), *arguments], env=ENV, timeout=120, **options)


class Output(unittest.TestCase):
    def test_encodes_the_arguments_bytes(self):
        cases = [
            ([b"me@example.com"], b"me@example.com"),
            ([b"<a href=\"x\">&amp;</a> 'q'"], b"<a href=\"x\">&amp;</a> 'q'"),
            (["caf\u00e9".encode()], b"caf\xe9"),  # one byte in windows-1252
            ([b"a", b"", b"b"], b"ab"),
            ([], b""),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(decode(result.stdout), text)

    def test_seed_is_module_handle_plus_tick_count(self):
        text = b"me@example.com"
        clocks = [time.CLOCK_MONOTONIC, time.CLOCK_MONOTONIC_RAW, time.CLOCK_BOOTTIME]
        before = [int(time.clock_gettime(c) * 1000) for c in clocks]
        out = run(text).stdout
        after = [int(time.clock_gettime(c) * 1000) for c in clocks]
        base = pe_header(VEILMARK_EXE)["image_base"]
        ticks = [t for start, end in zip(before, after) for t in range(start - 2000, end + 2000)
                 if fragment_for_seed(base + t, text) == out]
        self.assertTrue(ticks, f"no tick count near {before} ms gives this output with base {base:#x}")


class WriteErrors(unittest.TestCase):
    def assert_write_error(self, result, reason=None):
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, rb"^veilmark: write error: [^\n]+\r?\n$")
        if reason is not None:
            self.assertIn(reason.encode(), result.stderr)

    def test_full_disk_and_closed_output(self):
        with open("/dev/full", "wb") as full:
            self.assert_write_error(run(b"me@example.com", stdout=full), os.strerror(errno.ENOSPC))
        self.assert_write_error(run(b"me@example.com", stdout=None, preexec_fn=close_stdout),
                                os.strerror(errno.EBADF))

    def test_broken_pipe(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        result = run(b"x" * 20000, stdout=write_end, preexec_fn=ignore_sigpipe)
        os.close(write_end)
        self.assert_write_error(result)
        self.assertEqual(result.stderr.rstrip(b"\r\n"), b"veilmark: write error: Broken pipe")

    def test_nothing_to_write_succeeds(self):
        with open("/dev/full", "wb") as full:
            result = run(stdout=full)
        self.assertEqual((result.returncode, result.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
