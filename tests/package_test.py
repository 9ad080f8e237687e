"""The packages as users get them: the .deb, the tarball, the Windows zip,
and the manual page inside them."""

import gzip
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
from fragment import decode, require_file, require_program  # noqa: E402

BUILD = os.environ["VEILMARK_BUILD"]
WINDOWS_BUILD = os.environ["VEILMARK_WINDOWS_BUILD"]
VERSION = os.environ["VEILMARK_VERSION"]
CPACK = os.environ["VEILMARK_CPACK"]


def make_package(build: str, generator: str, out: str) -> str:
    subprocess.run([CPACK, "-G", generator, "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")],
                   cwd=build, check=True, capture_output=True)
    suffix = {"DEB": ".deb", "TGZ": ".tar.gz", "ZIP": ".zip"}[generator]
    [package] = [name for name in os.listdir(out) if name.endswith(suffix)]
    return os.path.join(out, package)


def assert_manual_page(test: unittest.TestCase, path: str) -> None:
    groff = require_program("groff")
    with gzip.open(path) as page:
        rendered = subprocess.run([groff, "-man", "-ww", "-Tutf8"], input=page.read(), capture_output=True, check=True)
    test.assertEqual(rendered.stderr, b"", "groff warnings")
    # Bold is each character, a backspace and the character again; a
    # character, not a byte, since a letter beyond ASCII takes several.
    text = re.sub(r".\x08", "", rendered.stdout.decode())
    for section in ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES", "NOTES"]:
        test.assertRegex(text, rf"(?m)^{section}$")
    test.assertIn(f"veilmark {VERSION}", text)
    # The examples' output is real output: it decodes to the example's text.
    examples = re.findall(r"\$ veilmark (\S+)\n\s*(&#\S+)", text)
    test.assertTrue(examples)
    for argument, fragment in examples:
        test.assertEqual(decode(fragment.encode()), argument.encode())


class Native(unittest.TestCase):
    def test_deb(self):
        dpkg_deb = require_program("dpkg-deb")
        with tempfile.TemporaryDirectory() as out:
            deb = make_package(BUILD, "DEB", out)

            def field(name):
                return subprocess.run([dpkg_deb, "-f", deb, name], capture_output=True, text=True,
                                      check=True).stdout.strip()

            self.assertEqual(field("Package"), "veilmark")
            self.assertEqual(field("Version"), VERSION)
            architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                          check=True).stdout.strip()
            self.assertEqual(field("Architecture"), architecture)
            # veilmark-page needs the C++ runtime, veilmark the C library alone.
            self.assertRegex(field("Depends"),
                             r"^libc6 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\)$")

            listing = subprocess.run([dpkg_deb, "-c", deb], capture_output=True, text=True, check=True).stdout
            files = {line.split()[-1]: line.split()[0] for line in listing.splitlines() if not line.startswith("d")}
            self.assertEqual(files, {"./usr/bin/veilmark": "-rwxr-xr-x", "./usr/bin/veilmark-page": "-rwxr-xr-x",
                                     "./usr/share/man/man1/veilmark.1.gz": "-rw-r--r--",
                                     "./usr/share/man/man1/veilmark-page.1.gz": "-rw-r--r--",
                                     "./usr/share/doc/veilmark/copyright": "-rw-r--r--",
                                     "./usr/share/doc/veilmark/changelog.gz": "-rw-r--r--"})

            root = os.path.join(out, "root")
            subprocess.run([dpkg_deb, "-x", deb, root], check=True)
            result = subprocess.run([os.path.join(root, "usr/bin/veilmark"), "me@example.com"],
                                    capture_output=True, check=True)
            self.assertEqual(decode(result.stdout), b"me@example.com")
            assert_manual_page(self, os.path.join(root, "usr/share/man/man1/veilmark.1.gz"))

    def test_tarball_has_the_install_layout(self):
        with tempfile.TemporaryDirectory() as out:
            with tarfile.open(make_package(BUILD, "TGZ", out)) as tarball:
                files = {re.sub(r"^[^/]+/", "", member.name) for member in tarball.getmembers() if member.isfile()}
        self.assertEqual(files, {"bin/veilmark", "bin/veilmark-page", "share/man/man1/veilmark.1.gz",
                                 "share/man/man1/veilmark-page.1.gz",
                                 "share/doc/veilmark/LICENSE", "share/doc/veilmark/NEWS.md"})


class Windows(unittest.TestCase):
    def test_zip(self):
        require_file(os.path.join(WINDOWS_BUILD, "CPackConfig.cmake"))
        with tempfile.TemporaryDirectory() as out:
            package = make_package(WINDOWS_BUILD, "ZIP", out)
            self.assertIn(VERSION, os.path.basename(package))
            with zipfile.ZipFile(package) as archive:
                files = {re.sub(r"^[^/]+/", "", name): archive.read(name)
                         for name in archive.namelist() if not name.endswith("/")}
        self.assertEqual(set(files), {"veilmark.exe", "veilmark-page.exe", "README.txt", "LICENSE.txt"})
        programs = [name for name in files if name.endswith(".exe")]
        for program in programs:
            self.assertEqual(files[program][:2], b"MZ", program)

        # Plain text for Notepad: CRLF only, and ASCII, which reads the
        # same in every code page.
        for name in ["README.txt", "LICENSE.txt"]:
            with self.subTest(name):
                text = files[name]
                self.assertTrue(text.endswith(b"\r\n"))
                self.assertNotRegex(text, rb"[^\r]\n|\r[^\n]")
                text.decode("ascii")
        with open(os.path.join(os.path.dirname(__file__), os.pardir, "LICENSE"), "rb") as licence:
            self.assertEqual(files["LICENSE.txt"], licence.read().replace(b"\n", b"\r\n"))

        readme = files["README.txt"].decode("ascii")
        self.assertIn(f"Version {VERSION}.", readme)
        for program in programs:
            self.assertTrue(re.search(rf"(?m)^{re.escape(program)}\r\n-+\r\n", readme), f"no section for {program}")


if __name__ == "__main__":
    unittest.main()
