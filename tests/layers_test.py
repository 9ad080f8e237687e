"""The layers of src/: each folder includes only the headers of its own and
of the folders below it, so that the HTML parser knows nothing of
addresses, and nothing but the programs knows the command line.  And the
README's map of the folders names each folder that the tree has."""

import os
import re
import tempfile
import unittest

SOURCE = os.environ.get("VEILMARK_SOURCE", os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# What each folder of src/ may include besides its own headers.
LAYERS = {
    "core": set(),
    "platform": {"core"},
    "html": {"core"},
    "json": {"core"},
    "script": {"core"},
    "xml": {"core"},
    "find": {"core", "html", "json", "script", "xml"},
    "program": {"core", "platform", "html", "json", "script", "xml", "find"},
    "veilmark": {"core", "platform"},
    "wasm": {"core", "platform", "html", "json", "script", "xml", "find", "program"},
    "capi": {"core", "html", "json", "script", "xml", "find"},
    "nginx": {"capi"},
    "apache": {"capi"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(folder: str) -> list:
    return sorted(name for name in os.listdir(folder) if name.endswith((".h", ".c", ".cc", ".inc")))


def layer_faults(src: str) -> list:
    """Each include in src/ that reaches a folder its layer may not, or that
    names another folder's header without its folder, as "FILE: INCLUDE"."""
    faults = []
    for layer in sorted(os.listdir(src)):
        folder = os.path.join(src, layer)
        if not os.path.isdir(folder):
            continue
        if layer not in LAYERS:
            faults.append(f"src/{layer}: a folder that tests/layers_test.py does not place")
            continue
        own = set(os.listdir(folder))
        for name in sources(folder):
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                parts = included.split("/")
                if len(parts) == 1:
                    fault = None if included in own else "names no header of its folder"
                elif len(parts) == 2 and parts[0] in LAYERS:
                    fault = None if parts[0] in LAYERS[layer] else f"src/{layer} may not include src/{parts[0]}"
                else:
                    fault = "names no folder of src/"
                if fault:
                    faults.append(f"src/{layer}/{name}: {included}: {fault}")
    return faults


def mapped_folders(readme: str) -> set:
    """The folders that the README's map names, one a line: "- `src/html/`: ..."."""
    return set(re.findall(r"^- `((?:src|tests|js)/[a-z_]+)/`", readme, re.M))


class Layers(unittest.TestCase):
    def test_each_layer_includes_only_those_below_it(self):
        self.assertEqual(layer_faults(os.path.join(SOURCE, "src")), [])

    def test_a_header_from_above_is_found(self):
        # The check itself, on a tree of its own: html including find's
        # header, a bare name from another folder, and a folder not placed.
        with tempfile.TemporaryDirectory() as src:
            for folder, name, text in [
                ("html", "tokenizer.h", '#include "find/place.h"\n#include "core/ascii.h"\n'),
                ("find", "place.h", '#include "tokenizer.h"\n'),
                ("core", "ascii.h", ""),
                ("extra", "x.h", ""),
            ]:
                os.makedirs(os.path.join(src, folder), exist_ok=True)
                with open(os.path.join(src, folder, name), "w", encoding="utf-8") as out:
                    out.write(text)
            self.assertEqual(layer_faults(src), [
                "src/extra: a folder that tests/layers_test.py does not place",
                "src/find/place.h: tokenizer.h: names no header of its folder",
                "src/html/tokenizer.h: find/place.h: src/html may not include src/find",
            ])

    def test_the_readme_maps_every_folder(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
            mapped = mapped_folders(readme.read())
        tree = {f"src/{name}" for name in os.listdir(os.path.join(SOURCE, "src"))}
        tree |= {"tests/tools", "js/lib"}
        self.assertEqual(sorted(tree - mapped), [], "folders the README's map leaves out")
        self.assertEqual(sorted(mapped - tree - {"tests/pages"} - set(self.other_mapped())), [],
                         "folders the README's map names that the tree does not have")

    def other_mapped(self):
        # Folders of tests/ and js/ that the map may name besides.
        for top in ("tests", "js"):
            for name in os.listdir(os.path.join(SOURCE, top)):
                if os.path.isdir(os.path.join(SOURCE, top, name)):
                    yield f"{top}/{name}"


if __name__ == "__main__":
    unittest.main()
