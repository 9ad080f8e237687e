"""The 32-bit Windows program, run under Wine."""

import errno
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import close_stdout, decode, ignore_sigpipe, require_file  # noqa: E402
from pe import pe_header  # noqa: E402
from model import fragment_for_seed  # noqa: E402
import wine  # noqa: E402

VEILMARK_EXE = os.environ["VEILMARK_EXE"]


def setUpModule():
    require_file(VEILMARK_EXE)
    wine.start()


def tearDownModule():
    wine.stop()


def run(*arguments: bytes, **options) -> subprocess.CompletedProcess:
    return wine.run(VEILMARK_EXE, *arguments, **options)


class Output(unittest.TestCase):
    def test_encodes_the_arguments_bytes(self):
        cases = [
            ([b"me@example.com"], b"me@example.com"),
            ([b"<a href=\"x\">&amp;</a> 'q'"], b"<a href=\"x\">&amp;</a> 'q'"),
            (["caf\u00e9".encode()], b"caf\xe9"),  # one byte in windows-1252
            # Two bytes in windows-1252 that are also é in UTF-8: the Windows
            # program writes bytes, whatever the locale Wine runs in.
            (["\u00c3\u00a9".encode()], b"\xc3\xa9"),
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
