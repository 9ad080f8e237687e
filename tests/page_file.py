"""A page in a file of its own, in a fresh folder that the browser may also
use for its profile and home, removed afterwards with all of it; and a
folder's files read whole."""

import contextlib
import os
import tempfile


@contextlib.contextmanager
def page_in_folder(page: str, name: str = "page.html"):
    """Yields the folder and the page's path in it, under the name, whose
    ending says how a browser reads it (.xhtml: as XML)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(page)
        yield folder, path


def files(folder: str) -> dict:
    """Every file in the folder and its folders, by its path in it, with its
    bytes."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as file:
                found[os.path.relpath(path, folder)] = file.read()
    return found
