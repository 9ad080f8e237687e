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
# The multiarch folder that the library is installed in.
ARCHITECTURE = os.environ["VEILMARK_LIBRARY_ARCHITECTURE"]


def make_packages(build: str, generator: str, out: str) -> dict:
    """The packages that CPack makes, by the first word of their names."""
    subprocess.run([CPACK, "-G", generator, "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")],
                   cwd=build, check=True, capture_output=True)
    suffix = {"DEB": ".deb", "TGZ": ".tar.gz", "ZIP": ".zip"}[generator]
    return {re.split(r"[_-][0-9]", name)[0]: os.path.join(out, name)
            for name in os.listdir(out) if name.endswith(suffix)}


def make_package(build: str, generator: str, out: str) -> str:
    [package] = make_packages(build, generator, out).values()
    return package


def deb_field(deb: str, name: str) -> str:
    return subprocess.run([require_program("dpkg-deb"), "-f", deb, name], capture_output=True, text=True,
                          check=True).stdout.strip()


def deb_files(deb: str) -> dict:
    """Each file's path and mode string; a link's path and target."""
    listing = subprocess.run([require_program("dpkg-deb"), "-c", deb], capture_output=True, text=True,
                             check=True).stdout
    files = {}
    for line in listing.splitlines():
        if line.startswith("d"):
            continue
        words = line.split()
        files[words[5]] = words[0] if words[0].startswith("-") else words[-1]
    return files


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
            debs = make_packages(BUILD, "DEB", out)
            self.assertEqual(set(debs), {"veilmark", "libveilmark-page1", "libveilmark-page-dev"})
            deb = debs["veilmark"]

            def field(name):
                return deb_field(deb, name)

            self.assertEqual(field("Package"), "veilmark")
            self.assertEqual(field("Version"), VERSION)
            architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                          check=True).stdout.strip()
            self.assertEqual(field("Architecture"), architecture)
            # veilmark-page needs the C++ runtime, veilmark the C library alone.
            self.assertRegex(field("Depends"),
                             r"^libc6 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\)$")

            self.assertEqual(deb_files(deb), {"./usr/bin/veilmark": "-rwxr-xr-x", "./usr/bin/veilmark-page": "-rwxr-xr-x",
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

    def test_library_debs_build_a_filter(self):
        """The C library's packages as a server's module is built against
        them: the header and the static library link a C program, the shared
        library runs it, and Debian's control files are there."""
        dpkg_deb = require_program("dpkg-deb")
        compiler = require_program("cc")
        architecture = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                                      text=True, check=True).stdout.strip()
        lib = f"./usr/lib/{architecture}"
        with tempfile.TemporaryDirectory() as out:
            debs = make_packages(BUILD, "DEB", out)
            runtime, development = debs["libveilmark-page1"], debs["libveilmark-page-dev"]
            self.assertEqual(deb_files(runtime), {
                f"{lib}/libveilmark-page.so.1": f"libveilmark-page.so.{VERSION}",
                f"{lib}/libveilmark-page.so.{VERSION}": "-rw-r--r--",
                "./usr/share/doc/libveilmark-page1/copyright": "-rw-r--r--",
                "./usr/share/doc/libveilmark-page1/changelog.gz": "-rw-r--r--"})
            self.assertEqual(deb_files(development), {
                "./usr/include/veilmark_page.h": "-rw-r--r--",
                f"{lib}/libveilmark-page.a": "-rw-r--r--",
                f"{lib}/libveilmark-page.so": "libveilmark-page.so.1",
                "./usr/share/doc/libveilmark-page-dev/copyright": "-rw-r--r--",
                "./usr/share/doc/libveilmark-page-dev/changelog.gz": "-rw-r--r--"})
            self.assertEqual(deb_field(development, "Depends"), f"libveilmark-page1 (= {VERSION})")
            control = os.path.join(out, "control")
            subprocess.run([dpkg_deb, "-e", runtime, control], check=True)
            self.assertEqual(sorted(os.listdir(control)), ["control", "md5sums", "shlibs", "symbols", "triggers"])
            with open(os.path.join(control, "triggers")) as triggers:
                self.assertEqual(triggers.read().split(), ["activate-noawait", "ldconfig"])

            root = os.path.join(out, "root")
            for deb in (runtime, development):
                subprocess.run([dpkg_deb, "-x", deb, root], check=True)
            source = os.path.join(os.path.dirname(__file__), "capi", "page_filter.c")
            include, libraries = os.path.join(root, "usr/include"), os.path.join(root, lib)
            page = b"<p>Write to jo@example.org</p>"
            expected = subprocess.run([os.path.join(BUILD, "veilmark-page"), "--seed=8"], input=page,
                                      capture_output=True, check=True).stdout
            for linking, flags in (("shared", ["-lveilmark-page"]),
                                   ("static", ["-l:libveilmark-page.a", "-lstdc++", "-lm"])):
                with self.subTest(linking=linking):
                    program = os.path.join(out, f"filter-{linking}")
                    subprocess.run([compiler, "-std=c99", "-I", include, source, "-L", libraries, *flags,
                                    "-pthread", "-o", program], check=True)
                    environment = dict(os.environ, LD_LIBRARY_PATH=libraries)
                    result = subprocess.run([program, "--seed=8"], input=page, capture_output=True, check=True,
                                            env=environment)
                    self.assertEqual(result.stdout, expected)

    def test_tarball_has_the_install_layout(self):
        with tempfile.TemporaryDirectory() as out:
            with tarfile.open(make_package(BUILD, "TGZ", out)) as tarball:
                files = {re.sub(r"^[^/]+/", "", member.name) for member in tarball.getmembers() if member.isfile()}
        self.assertEqual(files, {"bin/veilmark", "bin/veilmark-page", "share/man/man1/veilmark.1.gz",
                                 "share/man/man1/veilmark-page.1.gz",
                                 "share/doc/veilmark/LICENSE", "share/doc/veilmark/NEWS.md",
                                 f"lib/{ARCHITECTURE}/libveilmark-page.so.{VERSION}",
                                 f"lib/{ARCHITECTURE}/libveilmark-page.a", "include/veilmark_page.h"})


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
