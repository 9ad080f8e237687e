"""A page in a file of its own, in a fresh folder that the browser may also
use for its profile and home, removed afterwards with all of it."""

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
