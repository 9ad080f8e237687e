"""Headless Firefox, driven through its own remote protocol (WebDriver BiDi
over a WebSocket): a fresh profile that keeps it off the network, a port of
its own choosing on 127.0.0.1, and nothing left running or on disk after."""

import asyncio
import contextlib
import itertools
import json
import os
import pathlib
import re
import signal
import subprocess
import time

from fragment import missing, require_program
from page_file import page_in_folder

try:
    import websockets  # Debian's python3-websockets; 10.4 has only the asyncio client
except ImportError:
    websockets = None

# Updates, telemetry, studies, remote settings, first-run and start pages
# all reach out or wait for the network; a dead proxy catches what is left.
PREFERENCES = {
    "app.update.disabledForTesting": True,
    "app.update.auto": False,
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.ping-centre.telemetry": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.search.update": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.firstRunURL": "",
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 1,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 1,
    "services.settings.server": "data:,",
    "startup.homepage_welcome_url": "about:blank",
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "toolkit.telemetry.server": "data:,",
    "toolkit.telemetry.unified": False,
}

LISTENING = re.compile(r"WebDriver BiDi listening on (ws://127\.0\.0\.1:[0-9]+)")


def write_profile(profile: str) -> None:
    os.mkdir(profile)
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as file:
        for name, value in PREFERENCES.items():
            file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")


def wait_for_address(firefox: subprocess.Popen, log: str, deadline: float) -> str:
    """The WebSocket address that Firefox prints once it listens."""
    while time.monotonic() < deadline:
        with open(log, encoding="utf-8", errors="replace") as file:
            match = LISTENING.search(file.read())
        if match:
            return match.group(1)
        if firefox.poll() is not None:
            break
        time.sleep(0.1)
    with open(log, encoding="utf-8", errors="replace") as file:
        raise AssertionError(f"Firefox did not start its remote protocol (exit status {firefox.poll()}):\n"
                             + file.read()[-2000:])


class Session:
    """One WebDriver BiDi connection: a command and its answer at a time."""

    def __init__(self, socket):
        self.socket = socket
        self.ids = itertools.count(1)

    async def command(self, method: str, **params) -> dict:
        number = next(self.ids)
        await self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            message = json.loads(await self.socket.recv())
            if message.get("id") == number:
                break  # anything else is an event
        if message.get("type") != "success":
            raise AssertionError(f"{method}: {message.get('error')}: {message.get('message')}")
        return message["result"]


async def drive(address: str, url: str, expression: str) -> str:
    async with websockets.connect(address + "/session", max_size=None, open_timeout=30) as socket:
        session = Session(socket)
        await session.command("session.new", capabilities={})
        contexts = (await session.command("browsingContext.getTree"))["contexts"]
        if contexts:
            context = contexts[0]["context"]
        else:
            context = (await session.command("browsingContext.create", type="tab"))["context"]
        await session.command("browsingContext.navigate", context=context, url=url, wait="complete")
        evaluated = await session.command("script.evaluate", expression=expression,
                                          target={"context": context}, awaitPromise=True)
        if evaluated["type"] != "success":
            raise AssertionError(f"the script failed: {evaluated.get('exceptionDetails')}")
        if evaluated["result"]["type"] != "string":
            raise AssertionError(f"the script gave {evaluated['result']}, not a string")
        try:
            await session.command("browser.close")
        except websockets.ConnectionClosed:
            pass  # the browser may close before it answers
        return evaluated["result"]["value"]


def evaluate(page: str, expression: str, timeout: int = 120) -> str:
    """The string that a script expression gives in the page (awaited, if it
    is a promise), loaded from a file by a new Firefox with a new, empty
    profile."""
    firefox = os.environ.get("FIREFOX") or require_program("firefox-esr")
    if websockets is None:
        missing("Python's websockets module is not installed (Debian: python3-websockets)")
    with page_in_folder(page) as (folder, path):
        profile = os.path.join(folder, "profile")
        write_profile(profile)
        log = os.path.join(folder, "firefox.log")
        environment = dict(os.environ, HOME=folder, MOZ_CRASHREPORTER_DISABLE="1")
        command = [firefox, "--headless", "--no-remote", "--profile", profile, "--remote-debugging-port=0",
                   "about:blank"]
        deadline = time.monotonic() + timeout
        with open(log, "w", encoding="utf-8") as output:
            browser = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                       env=environment, start_new_session=True)
        try:
            address = wait_for_address(browser, log, deadline)
            value = asyncio.run(asyncio.wait_for(drive(address, pathlib.Path(path).as_uri(), expression),
                                                 deadline - time.monotonic()))
            with contextlib.suppress(subprocess.TimeoutExpired):
                browser.wait(timeout=30)  # it was told to close
            return value
        finally:
            if browser.poll() is None:
                os.killpg(browser.pid, signal.SIGKILL)  # its content processes too
            browser.wait(timeout=30)
