"""The .debs as Debian judges them (the program's, the library's and the
nginx module's): built from a fresh release configuration
(with the default compiler, as a packager would) with a packager's name, by someone whose umask lets the group write, then
checked by lintian.  Also the hardening of every program the test build
made, packaged or not."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_program  # noqa: E402

SOURCE = os.environ["VEILMARK_SOURCE"]
BUILD = os.environ["VEILMARK_BUILD"]
CMAKE = os.environ["VEILMARK_CMAKE"]
CPACK = os.environ["VEILMARK_CPACK"]
COMPILER = os.environ["VEILMARK_CXX_ID"]
MAINTAINER = "Jo Packager <jo.packager@example.org>"

# Tags that may stand, and why.  lintian's hardening tags are info tags,
# which is why info and pedantic tags are shown at all.
ALLOWED = {
    # dh_strip removes the .comment section, which holds the compiler's
    # version string; CMake's strip leaves it, and it costs 39 bytes.
    "binary-has-unneeded-section",
    "static-library-has-unneeded-sections",
}
# lintian reads words in the module's machine code too: the bytes of one
# instruction spell "WhE1", which it takes for a misspelt "when".
ALLOWED_DETAILS = {("spelling-error-in-binary", " whe when [usr/lib/nginx/modules/ngx_http_veilmark_filter_module.so]")}
NGINX_PACKAGE = "libnginx-mod-http-veilmark"
PACKAGES = {"veilmark", "libveilmark-page1", "libveilmark-page-dev", NGINX_PACKAGE}
TAG = re.compile(r"^([EWIPX]): ([a-z0-9.+-]+)(?: [a-z]+)?: (\S+)(.*)$")


def run(command: list, **options) -> subprocess.CompletedProcess:
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError(f"{command[0]} failed:\n{result.stdout}{result.stderr}")
    return result


def nginx_layout(deb: str) -> tuple:
    """The nginx module's package as Debian lays out its own: its
    dependencies, its files' listing and its load line."""
    depends = [part.strip() for part in run(["dpkg-deb", "-f", deb, "Depends"]).stdout.split(",")]
    listing = run(["dpkg-deb", "-c", deb]).stdout
    with tempfile.TemporaryDirectory() as unpacked:
        run(["dpkg-deb", "-x", deb, unpacked])
        with open(os.path.join(unpacked, "usr/share/nginx/modules-available/mod-http-veilmark.conf")) as load:
            return depends, listing, load.read()


class Lintian(unittest.TestCase):
    def test_the_deb_is_lintian_clean(self):
        lintian = require_program("lintian")
        old_umask = os.umask(0o002)
        try:
            with tempfile.TemporaryDirectory() as out:
                build = os.path.join(out, "build")
                run([CMAKE, "--preset", "release", "-B", build, f"-DVEILMARK_MAINTAINER={MAINTAINER}"], cwd=SOURCE)
                run([CMAKE, "--build", build])
                run([CPACK, "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")], cwd=build)
                run([CMAKE, "--build", build, "--target", "nginx-deb"])
                [nginx_deb] = [os.path.join(build, name) for name in os.listdir(build)
                               if name.startswith(NGINX_PACKAGE + "_") and name.endswith(".deb")]
                depends, listing, load_line = nginx_layout(nginx_deb)
                debs = sorted(os.path.join(out, name) for name in os.listdir(out) if name.endswith(".deb"))
                debs.append(nginx_deb)
                packages = {run(["dpkg-deb", "-f", deb, "Package"]).stdout.strip() for deb in debs}
                maintainers = {run(["dpkg-deb", "-f", deb, "Maintainer"]).stdout.strip() for deb in debs}
                report = run([lintian, "--display-info", "--pedantic", "--display-experimental",
                              "--fail-on", "none", *debs]).stdout
        finally:
            os.umask(old_umask)
        self.assertEqual(packages, PACKAGES)
        self.assertEqual(maintainers, {MAINTAINER})
        # The ABI of the nginx the module was built for, as Debian's own
        # modules depend on it.
        with open("/usr/share/nginx/src/debian/libnginx-mod.abisubstvars", encoding="utf-8") as substvars:
            self.assertIn(re.search(r"^nginx:abi=(\S+)", substvars.read(), re.M).group(1), depends)
        self.assertRegex(listing, r"-rw-r--r-- root/root .* \./usr/lib/nginx/modules/ngx_http_veilmark_filter_module\.so\n")
        self.assertEqual(load_line, "load_module modules/ngx_http_veilmark_filter_module.so;\n")
        tags = [TAG.match(line) for line in report.splitlines()]
        self.assertNotIn(None, tags, f"lintian's output not understood:\n{report}")
        standing = [match.group(0) for match in tags
                    if match.group(3) not in ALLOWED and (match.group(3), match.group(4)) not in ALLOWED_DETAILS]
        self.assertEqual(standing, [], f"lintian:\n{report}")


    def test_the_apache_module_deb_is_lintian_clean(self):
        lintian = require_program("lintian")
        require_program("apxs")
        old_umask = os.umask(0o002)
        try:
            with tempfile.TemporaryDirectory() as out:
                build = os.path.join(out, "build")
                run([CMAKE, "--preset", "release", "-B", build, f"-DVEILMARK_MAINTAINER={MAINTAINER}"], cwd=SOURCE)
                run([CMAKE, "--build", build, "--target", "apache-deb"])
                folder = os.path.join(build, "apache-deb")
                [deb] = [os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".deb")]
                depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
                files = run(["dpkg-deb", "-c", deb]).stdout
                report = run([lintian, "--display-info", "--pedantic", "--display-experimental",
                              "--fail-on", "none", deb]).stdout
        finally:
            os.umask(old_umask)
        self.assertRegex(depends, r"\bapache2-api-\d+\b")
        self.assertIn("./usr/lib/apache2/modules/mod_veilmark.so", files)
        self.assertIn("./etc/apache2/mods-available/veilmark.load", files)
        tags = [TAG.match(line) for line in report.splitlines()]
        self.assertNotIn(None, tags, f"lintian's output not understood:\n{report}")
        # lintian reads the machine code of the library inside as text as
        # well, and takes printable bytes among its instructions (" whe")
        # for misspelt words.
        standing = [match.group(0) for match in tags if match.group(3) not in ALLOWED | {"spelling-error-in-binary"}]
        self.assertEqual(standing, [], f"lintian:\n{report}")


class Hardening(unittest.TestCase):
    def test_every_program_is_hardened(self):
        readelf = require_program("readelf")
        # The programs, and the test programs beside them in tests/.
        programs = []
        for folder in [BUILD, os.path.join(BUILD, "tests")]:
            for name in sorted(os.listdir(folder)):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and os.access(path, os.X_OK):
                    with open(path, "rb") as file:
                        if file.read(4) == b"\x7fELF":
                            programs.append(path)
        self.assertIn(os.path.join(BUILD, "veilmark"), programs)
        self.assertIn(os.path.join(BUILD, "tests", "veilmark-seed1"), programs)
        self.assertTrue(any(".so." in program for program in programs))
        for program in programs:
            with self.subTest(program=os.path.relpath(program, BUILD)):
                dynamic = run([readelf, "--wide", "--dynamic", program]).stdout
                segments = run([readelf, "--wide", "--program-headers", program]).stdout
                symbols = run([readelf, "--wide", "--dyn-syms", program]).stdout
                self.assertTrue(re.search(r"\(FLAGS\)\s+BIND_NOW", dynamic), "not linked with -z now")
                if ".so" not in os.path.basename(program):  # a shared library is no PIE
                    self.assertTrue(re.search(r"\(FLAGS_1\)\s+Flags:.* PIE", dynamic), "not a PIE")
                self.assertIn("GNU_RELRO", segments, "not linked with -z relro")
                self.assertIn("__stack_chk_fail", symbols, "no stack protector")
                # lintian's rule: a program that calls functions the C
                # library can check calls some through their _chk variants
                # (a call whose buffer size is unknown stays unchecked).
                # Clang cannot fortify glibc's variadic printf family, so
                # only GCC's builds are held to it.
                if COMPILER == "GNU":
                    unchecked = re.findall(r"\s(printf|fprintf|sprintf|snprintf|memcpy|memmove|strcpy|fread|read)@",
                                           symbols)
                    checked = re.findall(r"\s__\w+_chk@", symbols)
                    self.assertTrue(checked or not unchecked, f"not built with _FORTIFY_SOURCE: {unchecked}")


if __name__ == "__main__":
    unittest.main()
