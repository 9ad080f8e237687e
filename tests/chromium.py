"""Headless Chromium, started as its users would start it: a fresh profile,
no network, and --no-sandbox only where it must run as root."""

import os
import subprocess

from fragment import require_program
from page_file import page_in_folder


def chromium_command(profile: str, *arguments: str) -> list:
    chromium = os.environ.get("CHROMIUM") or require_program("chromium")
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-sync",
               "--disable-background-networking", "--disable-component-update", "--disable-quic",
               "--host-resolver-rules=MAP * ~NOTFOUND", f"--user-data-dir={profile}"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to start as root without it
    return command + list(arguments)


def open_page(page: str, *arguments: str, timeout: int = 120) -> str:
    """Chromium's standard output for one run on the page, from a file, with a
    new, empty profile."""
    with page_in_folder(page) as (folder, path):
        command = chromium_command(os.path.join(folder, "profile"), *arguments, "file://" + path)
        return subprocess.run(command, capture_output=True, text=True, check=True, timeout=timeout).stdout
