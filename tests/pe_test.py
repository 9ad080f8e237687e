"""The Windows program's file: its format, what it imports, its resources."""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(__file__))
from fragment import require_file, require_program  # noqa: E402
from pe import pe_header  # noqa: E402

VEILMARK_EXE = os.environ["VEILMARK_EXE"]
VERSION = os.environ["VEILMARK_VERSION"]
NAME = os.path.basename(VEILMARK_EXE)


def setUpModule():
    require_file(VEILMARK_EXE)


def resource(type_id: int) -> bytes:
    wrestool = require_program("wrestool")
    return subprocess.run([wrestool, "-x", f"--type={type_id}", "--raw", VEILMARK_EXE],
                          capture_output=True, check=True).stdout


def icon_images(ico: bytes) -> dict:
    """An icon file's images by width, each as its stored bytes (a bitmap
    without its file header, or a PNG)."""
    _, kind, count = struct.unpack_from("<3H", ico)
    assert kind == 1, "an icon, not a cursor"
    images = {}
    for entry in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<4B2H2I", ico, 6 + 16 * entry)
        images[width or 256] = ico[offset:offset + size]
    return images


class Format(unittest.TestCase):
    def test_32_bit_console_program(self):
        header = pe_header(VEILMARK_EXE)
        self.assertEqual(header["signature"], b"PE\0\0")
        self.assertEqual(header["machine"], 0x14C, "Intel 80386")
        self.assertEqual(header["magic"], 0x10B, "PE32")
        self.assertEqual(header["subsystem"], 3, "console subsystem")

    def test_imports_only_system_libraries(self):
        objdump = require_program("i686-w64-mingw32-objdump")
        listing = subprocess.run([objdump, "-p", VEILMARK_EXE], capture_output=True, text=True, check=True).stdout
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", listing)}
        self.assertIn("kernel32.dll", dlls)
        self.assertLessEqual(dlls, {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"})


class Resources(unittest.TestCase):
    def test_version(self):
        data = resource(16)
        fixed = data.index(struct.pack("<I", 0xFEEF04BD))
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, fixed + 8)
        numbers = [int(n) for n in VERSION.split(".")]
        expected = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
        self.assertEqual((file_ms, file_ls), expected)
        self.assertEqual((product_ms, product_ls), expected)

        # The string table: UTF-16 keys and values, each ended by a zero and
        # padded to four bytes.
        strings = dict(re.findall(r"([A-Za-z]+)\0+([^\0]+)\0", data.decode("utf-16-le", "replace")))
        self.assertEqual(strings.get("FileVersion"), VERSION)
        self.assertEqual(strings.get("ProductVersion"), VERSION)
        self.assertEqual(strings.get("ProductName"), "veilmark")
        self.assertEqual(strings.get("InternalName"), NAME.removesuffix(".exe"))
        self.assertEqual(strings.get("OriginalFilename"), NAME)
        self.assertRegex(strings.get("FileDescription", ""), r"^[A-Z][^.]+ HTML [^.]+\.$")
        self.assertEqual(strings.get("LegalCopyright"), "Copyright (c) 2026 the veilmark developers")

    def test_icon(self):
        wrestool, icotool = require_program("wrestool"), require_program("icotool")
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([wrestool, "-x", "--type=14", "-o", out, VEILMARK_EXE], check=True)
            [ico] = [os.path.join(out, name) for name in os.listdir(out)]
            listing = subprocess.run([icotool, "-l", ico], capture_output=True, text=True, check=True).stdout
            with open(ico, "rb") as file:
                images = icon_images(file.read())
        sizes = set(re.findall(r"--width=(\d+) --height=(\d+)", listing))
        self.assertEqual(sizes, {("16", "16"), ("32", "32"), ("48", "48"), ("256", "256")})
        self.assertEqual(sorted(images), [16, 32, 48, 256])
        self.assertEqual(images[256][:8], b"\x89PNG\r\n\x1a\n")

        # Drawn for 16x16, not scaled down: whole pixels in a few colours.
        # Scaled, the edges and the veil's dashes blend into in-between
        # colours and partly transparent pixels.
        header_size, width, height, _, bits = struct.unpack_from("<IiiHH", images[16])
        self.assertEqual((width, height, bits), (16, 32, 32), "a 32-bit image and its mask")
        pixels = images[16][header_size:header_size + 16 * 16 * 4]
        colours = {pixels[i:i + 4] for i in range(0, len(pixels), 4)}
        self.assertEqual({alpha for *_, alpha in colours}, {0, 255})
        self.assertLessEqual(len(colours), 6, sorted(colours))

    def test_manifest(self):
        root = ET.fromstring(resource(24))
        everything = list(root.iter())
        levels = [e.get("level") for e in everything if e.tag.endswith("requestedExecutionLevel")]
        self.assertEqual(levels, ["asInvoker"])
        systems = {e.get("Id") for e in everything if e.tag.endswith("supportedOS")}
        self.assertEqual(systems, {
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
        })
        # A UTF-8 code page would turn "é" into two argument bytes.
        self.assertFalse([e for e in everything if e.tag.endswith("activeCodePage")])


if __name__ == "__main__":
    unittest.main()
