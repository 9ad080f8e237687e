"""The built veilmark executable, run as a separate process with raw bytes."""

import errno
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import (close_stdout, decode, ignore_sigpipe, locale_environment, missing, references,  # noqa: E402
                      require_program, run_captured)
from model import fragment_for_seed  # noqa: E402

VEILMARK = os.environ["VEILMARK"]
VEILMARK_SEED1 = os.environ["VEILMARK_SEED1"]
ALL_BYTES = bytes(range(1, 256))


def run(*arguments: bytes, program: str = VEILMARK, **options) -> subprocess.CompletedProcess:
    """The program in the "C" locale, which writes every byte as it is,
    unless options give another environment."""
    options.setdefault("env", locale_environment(LC_ALL="C"))
    return run_captured([program.encode(), *arguments], **options)


class Output(unittest.TestCase):
    def test_encodes_the_joined_arguments(self):
        cases = [
            [b"me@example.com"],
            [b"a", b"", b"b"],
            [b"<a href=\"x\">&amp;</a>", b" ", b"'quoted'"],
            [b"--help"],
            ["caf\u00e9 \u2709".encode()],
            [ALL_BYTES],
            [bytes([b]) for b in ALL_BYTES],
            [ALL_BYTES[:100], ALL_BYTES[100:]],
            [b"x" * 100000],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments[:3]):
                result = run(*arguments)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(decode(result.stdout), b"".join(arguments))

    def test_no_arguments_write_nothing(self):
        for arguments in [(), (b"",), (b"", b"")]:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))

    def test_known_output_from_seed_one(self):
        result = run(b"a", b"b", program=VEILMARK_SEED1)
        self.assertEqual(result.stdout, b"&#97;<!--lR-->&#98;<!--I-->")
        self.assertEqual(result.returncode, 0)

    def test_runs_differ(self):
        first = run(b"me@example.com").stdout
        time.sleep(0.005)
        second = run(b"me@example.com").stdout
        self.assertEqual(decode(first), decode(second))
        self.assertNotEqual(first, second)


def compiled_locales(folder: str, *names: str) -> str:
    """A folder for LOCPATH with the locales named, such as de_DE.ISO-8859-1,
    made from the system's locale sources."""
    localedef = require_program("localedef")
    for name in names:
        territory, charmap = name.split(".")
        if not os.path.exists(f"/usr/share/i18n/locales/{territory}"):
            missing(f"the locale sources are not installed (Debian: locales): no {territory}")
        subprocess.run([localedef, "-i", territory, "-f", charmap, os.path.join(folder, name)],
                       check=True, capture_output=True, timeout=120)
    return folder


CHLOE = "Chlo\u00e9".encode()


class Locale(unittest.TestCase):
    """In a locale whose character set is UTF-8, one reference for each
    character; in any other, one for each byte, as ever."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.locpath = compiled_locales(cls.folder.name, "de_DE.ISO-8859-1", "de_DE.UTF-8")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def assert_seed_one_output(self, variables: dict, values):
        result = run(CHLOE, program=VEILMARK_SEED1, env=locale_environment(LOCPATH=self.locpath, **variables))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        # The generator draws one comment after each reference, whichever they are.
        self.assertEqual(result.stdout, fragment_for_seed(1, values))

    def test_utf8_locales(self):
        for variables in [{"LANG": "C.UTF-8"}, {"LC_ALL": "C.UTF-8"},
                          {"LC_ALL": "C.UTF-8", "LC_CTYPE": "C", "LANG": "C"},
                          {"LC_CTYPE": "C.UTF-8", "LANG": "C"}, {"LANG": "de_DE.UTF-8"}]:
            with self.subTest(**variables):
                self.assert_seed_one_output(variables, [67, 104, 108, 111, 233])

    def test_other_locales_byte_by_byte(self):
        for variables in [{}, {"LANG": "C"}, {"LANG": "POSIX"}, {"LANG": "de_DE.ISO-8859-1"},
                          {"LC_ALL": "C", "LANG": "C.UTF-8"}, {"LC_CTYPE": "C", "LANG": "C.UTF-8"},
                          # Only the character set's category counts.
                          {"LC_MESSAGES": "C.UTF-8", "LC_COLLATE": "C.UTF-8"},
                          # Not installed: the program runs in "C".
                          {"LANG": "xx_XX.UTF-8"}]:
            with self.subTest(**variables):
                self.assert_seed_one_output(variables, CHLOE)

    def test_characters_and_stray_bytes(self):
        cases = [
            (["Chlo\u00e9 M\u00fcller <chloe@example.org>".encode()],
             [ord(c) for c in "Chlo\u00e9 M\u00fcller <chloe@example.org>"]),
            (["\u2709 \U0001F600".encode()], [0x2709, 32, 0x1F600]),
            # Not UTF-8: lone bytes, an overlong "/", a surrogate, more than
            # U+10FFFF, a sequence cut short by the next.
            ([b"\xff\x80a\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82\xe2\x82\xac"],
             [0xFF, 0x80, 97, 0xC0, 0xAF, 0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80, 0xE2, 0x82, 0x20AC]),
            # Each argument is text of its own: a character cut between two
            # is its bytes.
            ([b"\xc3", b"\xa9", b"\xf0\x9f", b"\x98\x80", "\u00e9".encode()],
             [0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 233]),
        ]
        for arguments, values in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments, env=locale_environment(LC_ALL="C.UTF-8"))
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(references(result.stdout), values)

    def test_as_python_decodes_utf8(self):
        # Python's decoder, an independent one, on text made of valid and
        # broken sequences of every length; surrogateescape gives each byte
        # that it does not take as UTF-8 as U+DC80 to U+DCFF.
        generator = random.Random(15)
        pieces = [b"a", b"\xc3\xa9", b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b"\xf4\x8f\xbf\xbf", b"\xed\x9f\xbf"]
        text = bytearray()
        for _ in range(5000):
            piece = generator.choice(pieces + [bytes([generator.randrange(1, 256)])])
            if generator.random() < 0.3:
                cut = generator.randrange(len(piece) + 1)
                piece = piece[:cut] + bytes([generator.randrange(0x80, 0x100)]) + piece[cut + 1:]
            text += piece
        expected = [ord(c) - 0xDC00 if 0xDC80 <= ord(c) <= 0xDCFF else ord(c)
                    for c in bytes(text).decode("utf-8", "surrogateescape")]
        self.assertGreater(sum(value > 0x7F for value in expected), 1000)
        self.assertGreater(sum(value > 0xFF for value in expected), 1000)
        result = run(bytes(text), env=locale_environment(LC_ALL="C.UTF-8"))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(references(result.stdout), expected)


def image_base(pid: int, executable: str) -> int:
    """Where the kernel mapped the executable's first page (offset 0) in a
    running process, as /proc/PID/maps shows it."""
    executable = os.path.realpath(executable)
    # The list is read a page at a time, and a process still mapping its
    # libraries (for long under AddressSanitizer) can change it in between
    # and have lines left out: read it again.
    for _ in range(100):
        try:
            with open(f"/proc/{pid}/maps") as maps:
                lines = maps.readlines()
        except OSError as error:
            missing(f"the mappings of a process cannot be read here: {error}")
        for line in lines:
            fields = line.split(maxsplit=5)
            if len(fields) == 6 and fields[5].rstrip("\n") == executable and int(fields[2], 16) == 0:
                return int(fields[0].split("-")[0], 16)
        time.sleep(0.01)
    raise AssertionError(f"{executable} is not mapped in process {pid}")


class Seed(unittest.TestCase):
    def test_seed_is_load_address_plus_boot_milliseconds(self):
        # The address is read from the very process, so randomisation may stay
        # on.  Far more output than a pipe holds: the process cannot finish
        # until it is read, so its mappings are there to be read first.
        text = b"me@example.com" * 2000
        before = time.clock_gettime_ns(time.CLOCK_BOOTTIME) // 1000000
        with subprocess.Popen([VEILMARK.encode(), text], stdout=subprocess.PIPE) as process:
            try:
                base = image_base(process.pid, VEILMARK)
            finally:
                out = process.stdout.read()
        after = time.clock_gettime_ns(time.CLOCK_BOOTTIME) // 1000000
        self.assertEqual(process.returncode, 0)
        head = text[:4]
        seeds = [base + t for t in range(before, after + 1)
                 if out.startswith(fragment_for_seed(base + t, head))]
        self.assertTrue(seeds, f"no boot time from {before} to {after} ms gives this output "
                        f"with the load address {base:#x}")
        self.assertEqual(out, fragment_for_seed(seeds[0], text))


def traced(calls: str, text: bytes, environment: dict) -> tuple:
    """The program run under strace, tracing the system calls named; gives
    the run and the lines of the trace."""
    strace = require_program("strace")
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace")
        # The sanitize build's leak checker gives up under a tracer.
        environment = dict(environment, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        result = run_captured([strace, "-o", trace, "-e", f"trace={calls}", "--", VEILMARK, text],
                              timeout=120, env=environment)
        if result.returncode != 0 and result.stderr.startswith((b"strace: ", strace.encode() + b": ")):
            missing(f"strace cannot trace here: {result.stderr.decode(errors='replace').strip()}")
        with open(trace) as lines:
            return result, lines.readlines()


class SystemCalls(unittest.TestCase):
    def test_one_write_per_buffer(self):
        # Unbuffered, this is some 350,000 writes: the test still fails fast.
        text = b"x" * 20000
        result, lines = traced("write,writev", text, locale_environment(LC_ALL="C"))
        calls = sum(1 for line in lines if line.startswith(("write(", "writev(")))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(decode(result.stdout), text)
        # One write per 4096 bytes, the buffer glibc gives a pipe (its block
        # size; BUFSIZ is 8192), and a few to spare.
        allowed = -(-len(result.stdout) // 4096) + 4
        self.assertLessEqual(calls, allowed, f"{calls} writes for {len(result.stdout)} bytes")

    def test_locale_loaded_only_for_text_beyond_ascii(self):
        # Loading the locale adds a sixth or so to the time of a start; ASCII
        # reads the same in every locale.
        for text, loaded in [(b"me@example.com", False), (CHLOE, True)]:
            with self.subTest(text=text):
                result, lines = traced("open,openat", text, locale_environment(LC_ALL="C.UTF-8"))
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(any("/usr/lib/locale/" in line for line in lines), loaded, "".join(lines))


def text_for_fragment_length(length: int) -> bytes:
    """Text whose fragment from seed 1 is exactly length bytes long.  The
    comments do not depend on the text, so each "x" (&#120;) that becomes an
    "a" (&#97;) takes one byte off."""
    # Every reference and comment together take 14 bytes at least.
    ends = [m.end() for m in re.finditer(rb"-->", fragment_for_seed(1, b"x" * (length // 14 + 1)))]
    count, excess = next((i + 1, end - length) for i, end in enumerate(ends) if end >= length)
    text = b"a" * excess + b"x" * (count - excess)
    assert len(fragment_for_seed(1, text)) == length
    return text


class WriteErrors(unittest.TestCase):
    def assert_write_error(self, result, code):
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"veilmark: write error: {os.strerror(code)}\n".encode())

    def test_full_disk(self):
        # A short text fails at the final flush, a long one while it is written.
        for text in [b"me@example.com", b"x" * 50000]:
            with self.subTest(length=len(text)), open("/dev/full", "wb") as full:
                self.assert_write_error(run(text, stdout=full), errno.ENOSPC)

    def test_output_one_byte_past_the_buffer(self):
        # Its last byte makes stdio write the full buffer, which fails, and is
        # dropped: the final flush then has nothing to write and succeeds, so
        # only the stream's error flag still knows.  glibc sizes the buffer by
        # the block size of /dev/full (4096); BUFSIZ is 8192.
        for length in [4096 + 1, 8192 + 1]:
            text = text_for_fragment_length(length)
            with self.subTest(length=length), open("/dev/full", "wb") as full:
                self.assert_write_error(run(text, program=VEILMARK_SEED1, stdout=full), errno.ENOSPC)

    def test_closed_output(self):
        self.assert_write_error(run(b"me@example.com", stdout=None, preexec_fn=close_stdout), errno.EBADF)

    def test_broken_pipe(self):
        text = b"x" * 50000
        # With SIGPIPE ignored the write fails with EPIPE and is reported; with
        # the default disposition the signal ends the process, as for any tool.
        for ignore in [True, False]:
            with self.subTest(ignore_sigpipe=ignore):
                read_end, write_end = os.pipe()
                os.close(read_end)
                result = run(text, stdout=write_end, preexec_fn=ignore_sigpipe if ignore else None)
                os.close(write_end)
                if ignore:
                    self.assert_write_error(result, errno.EPIPE)
                else:
                    self.assertEqual(result.returncode, -signal.SIGPIPE)

    def test_nothing_to_write_succeeds_anywhere(self):
        with open("/dev/full", "wb") as full:
            result = run(stdout=full)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        result = run(stdout=None, preexec_fn=close_stdout)
        self.assertEqual((result.returncode, result.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
