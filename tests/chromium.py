"""Headless Chromium, started as its users would start it: a fresh profile,
no network, and --no-sandbox only where it must run as root."""

import asyncio
import itertools
import json
import os
import pathlib
import re
import signal
import subprocess
import tempfile
import time

from fragment import missing, require_program
from page_file import page_in_folder

try:
    import websockets  # Debian's python3-websockets
except ImportError:
    websockets = None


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


LISTENING = re.compile(r"DevTools listening on (ws://127\.0\.0\.1:[0-9]+/\S+)")


class DevTools:
    """One connection to Chromium's DevTools protocol: a command and its
    answer at a time, the events that come between them kept."""

    def __init__(self, socket):
        self.socket = socket
        self.ids = itertools.count(1)
        self.events = []

    async def command(self, method: str, session: str = None, **params) -> dict:
        number = next(self.ids)
        message = {"id": number, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        await self.socket.send(json.dumps(message))
        while True:
            answer = json.loads(await self.socket.recv())
            if answer.get("id") == number:
                break
            self.events.append(answer)
        if "error" in answer:
            raise AssertionError(f"{method}: {answer['error']}")
        return answer["result"]

    async def event(self, method: str) -> dict:
        while not any(event.get("method") == method for event in self.events):
            self.events.append(json.loads(await self.socket.recv()))
        return next(event for event in self.events if event.get("method") == method)


async def drive(address: str, url: str, expression: str, first: str = "") -> str:
    async with websockets.connect(address, max_size=None, open_timeout=30) as socket:
        devtools = DevTools(socket)
        target = (await devtools.command("Target.createTarget", url="about:blank"))["targetId"]
        session = (await devtools.command("Target.attachToTarget", targetId=target, flatten=True))["sessionId"]
        await devtools.command("Page.enable", session)
        if first:
            await devtools.command("Page.addScriptToEvaluateOnNewDocument", session, source=first)
        await devtools.command("Page.navigate", session, url=url)
        await devtools.event("Page.loadEventFired")
        evaluated = await devtools.command("Runtime.evaluate", session, expression=expression, awaitPromise=True,
                                           returnByValue=True)
        if "exceptionDetails" in evaluated:
            raise AssertionError(f"the script failed: {evaluated['exceptionDetails']}")
        if evaluated["result"].get("type") != "string":
            raise AssertionError(f"the script gave {evaluated['result']}, not a string")
        return evaluated["result"]["value"]


def evaluate(page: str, expression: str, timeout: int = 120, name: str = "page.html") -> str:
    """The string that a script expression gives in the page once it has
    loaded (awaited, if it is a promise), loaded from a file of the name by
    a new Chromium with a new, empty profile, over its DevTools protocol."""
    with page_in_folder(page, name) as (folder, path):
        return evaluate_at(pathlib.Path(path).as_uri(), expression, timeout=timeout, folder=folder)


def evaluate_at(url: str, expression: str, first: str = "", timeout: int = 120, folder: str = None) -> str:
    """As evaluate, for the page at url (a server on 127.0.0.1 may serve
    it), with the script first run before the page's own in every
    document."""
    if websockets is None:
        missing("Python's websockets module is not installed (Debian: python3-websockets)")
    with tempfile.TemporaryDirectory(dir=folder) as work:
        log = os.path.join(work, "chromium.log")
        # The last rule list wins: no network still, but the loopback server.
        command = chromium_command(os.path.join(work, "profile"), "--remote-debugging-port=0",
                                   "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "about:blank")
        deadline = time.monotonic() + timeout
        with open(log, "w", encoding="utf-8") as output:
            browser = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                       start_new_session=True)
        try:
            while not (match := LISTENING.search(pathlib.Path(log).read_text(errors="replace"))):
                if browser.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError("Chromium did not start its DevTools protocol:\n"
                                         + pathlib.Path(log).read_text(errors="replace")[-2000:])
                time.sleep(0.1)
            return asyncio.run(asyncio.wait_for(drive(match.group(1), url, expression, first),
                                                deadline - time.monotonic()))
        finally:
            os.killpg(browser.pid, signal.SIGKILL)  # its other processes too
            browser.wait(timeout=30)
