"""Windows programs run under Wine.  One wineserver is kept alive for all the
runs of a test module: starting Wine is slow, running a program in it is
not.  A module calls start() in setUpModule and stop() in tearDownModule."""

import os
import subprocess

from fragment import require_program, run_captured

ENV = dict(os.environ,
           WINEPREFIX=os.environ["VEILMARK_WINEPREFIX"],
           WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=",
           # Wine reads the Unix arguments in the locale's character set and
           # hands them to the program in the ANSI code page, windows-1252.
           LC_ALL="C.UTF-8")
wine = None


def start():
    global wine
    wine = require_program("wine")
    wineserver = require_program("wineserver")
    os.makedirs(ENV["WINEPREFIX"], exist_ok=True)
    subprocess.run([wineserver, "-p"], env=ENV, check=True)
    # Boot the prefix first, with its background services on /dev/null:
    # started by a test run, they would hold that run's pipes open.
    subprocess.run([wine, "wineboot", "-i"], env=ENV, check=True, timeout=300,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop():
    if wine is not None:
        subprocess.run(["wineserver", "-k"], env=ENV)


def run(exe: str, *arguments: bytes, **options) -> subprocess.CompletedProcess:
    return run_captured([wine.encode(), exe.encode(), *arguments], env=ENV, timeout=120, **options)
