#!/usr/bin/env python3
"""Makes docs/screenshot.png: a page in headless Chromium that shows an
address as veilmark's fragment renders it, beside the fragment's source.

    tools/screenshot.py [path/to/veilmark]   (default: build/release/veilmark)
"""

import html
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from chromium import open_page  # noqa: E402

ADDRESS = "jane.doe@example.com"
STYLE = """
body { font: 16px/1.5 sans-serif; margin: 24px; color: #1d2733; background: #f6f7f9; }
.pane { background: #fff; border: 1px solid #d5dae1; border-radius: 8px; padding: 16px 20px; margin-bottom: 18px; }
h2 { font-size: 13px; text-transform: uppercase; letter-spacing: .06em; color: #5b6878; margin: 0 0 8px; }
.shown { font-size: 22px; }
pre { white-space: pre-wrap; word-break: break-all; margin: 0; font: 13px/1.45 monospace; color: #6b3f00; }
"""


def main() -> None:
    veilmark = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "veilmark")
    fragment = subprocess.run([veilmark, ADDRESS], capture_output=True, text=True, check=True).stdout
    page = f"""<!doctype html><html><head><meta charset="utf-8"><style>{STYLE}</style></head><body>
<div class="pane"><h2>What the browser shows</h2><p class="shown">Write to {fragment} for details.</p></div>
<div class="pane"><h2>What the page source holds</h2><pre>Write to {html.escape(fragment)} for details.</pre></div>
</body></html>"""
    out = os.path.join(ROOT, "docs", "screenshot.png")
    open_page(page, "--hide-scrollbars", "--window-size=900,330", f"--screenshot={out}")
    print(out)


if __name__ == "__main__":
    main()
