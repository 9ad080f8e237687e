"""The .debs as Debian judges them, the program's and the nginx module's:
built from a fresh release configuration (with the default compiler, as a
packager would) with a packager's name, by someone whose umask lets the
group write, then checked by lintian.  Also the hardening of every program
the test build made, packaged or not."""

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
}
TAG = re.compile(r"^([EWIPX]): (?:veilmark|libnginx-mod-http-veilmark)(?: [a-z]+)?: (\S+)(.*)$")
NGINX_DEB = "libnginx-mod-http-veilmark"


def run(command: list, **options) -> subprocess.CompletedProcess:
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError(f"{command[0]} failed:\n{result.stdout}{result.stderr}")
    return result


def lintian_tags(lintian: str, deb: str) -> list:
    """lintian's tags for the .deb that no entry of ALLOWED stands for."""
    report = run([lintian, "--display-info", "--pedantic", "--display-experimental", "--fail-on", "none", deb]).stdout
    tags = [TAG.match(line) for line in report.splitlines()]
    if None in tags:
        raise AssertionError(f"lintian's output not understood:\n{report}")
    return [match.group(0) for match in tags if match.group(2) not in ALLOWED]


class Lintian(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lintian = require_program("lintian")
        cls.out = tempfile.TemporaryDirectory()
        old_umask = os.umask(0o002)
        try:
            build = os.path.join(cls.out.name, "build")
            run([CMAKE, "--preset", "release", "-B", build, f"-DVEILMARK_MAINTAINER={MAINTAINER}"], cwd=SOURCE)
            run([CMAKE, "--build", build])
            run([CPACK, "-G", "DEB", "-B", cls.out.name, "--config", os.path.join(build, "CPackConfig.cmake")],
                cwd=build)
            run([CMAKE, "--build", build, "--target", "nginx-deb"])
        finally:
            os.umask(old_umask)
        [cls.deb] = [os.path.join(cls.out.name, name) for name in os.listdir(cls.out.name) if name.endswith(".deb")]
        [cls.nginx_deb] = [os.path.join(build, name) for name in os.listdir(build)
                           if name.startswith(NGINX_DEB + "_") and name.endswith(".deb")]

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_the_deb_is_lintian_clean(self):
        maintainer = run(["dpkg-deb", "-f", self.deb, "Maintainer"]).stdout.strip()
        self.assertEqual(maintainer, MAINTAINER)
        self.assertEqual(lintian_tags(self.lintian, self.deb), [])

    def test_the_nginx_module_deb_is_lintian_clean_and_laid_out_as_debians(self):
        fields = {name: run(["dpkg-deb", "-f", self.nginx_deb, name]).stdout.strip()
                  for name in ("Package", "Maintainer", "Depends")}
        self.assertEqual((fields["Package"], fields["Maintainer"]), (NGINX_DEB, MAINTAINER))
        # The ABI of the nginx it was built for, as Debian's modules name it.
        with open("/usr/share/nginx/src/debian/libnginx-mod.abisubstvars", encoding="utf-8") as substvars:
            abi = re.search(r"^nginx:abi=(\S+)", substvars.read(), re.M).group(1)
        self.assertIn(abi, [part.strip() for part in fields["Depends"].split(",")])
        listing = run(["dpkg-deb", "-c", self.nginx_deb]).stdout
        self.assertRegex(listing, r"-rw-r--r-- root/root .* ./usr/lib/nginx/modules/ngx_http_veilmark_filter_module\.so\n")
        with tempfile.TemporaryDirectory() as unpacked:
            run(["dpkg-deb", "-x", self.nginx_deb, unpacked])
            with open(os.path.join(unpacked, "usr/share/nginx/modules-available/mod-http-veilmark.conf")) as load:
                self.assertEqual(load.read(), "load_module modules/ngx_http_veilmark_filter_module.so;\n")
        self.assertEqual(lintian_tags(self.lintian, self.nginx_deb), [])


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
        for program in programs:
            with self.subTest(program=os.path.relpath(program, BUILD)):
                dynamic = run([readelf, "--wide", "--dynamic", program]).stdout
                segments = run([readelf, "--wide", "--program-headers", program]).stdout
                symbols = run([readelf, "--wide", "--dyn-syms", program]).stdout
                self.assertTrue(re.search(r"\(FLAGS\)\s+BIND_NOW", dynamic), "not linked with -z now")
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
