"""Headless Firefox driven over WebDriver BiDi, the protocol built into it: started with
--remote-debugging-port 0 it names its websocket on stderr, and the session speaks JSON there."""
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from actions import as_json_expression, key_press, pointer_press
from chromium import BrowserError
from websocket import WebSocket

# A profile that keeps Firefox's own traffic (updates, studies, safe browsing) out of the way.
PREFERENCES = {
    "app.update.enabled": False, "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore", "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.enabled": False, "browser.safebrowsing.update.enabled": False,
    "network.captive-portal-service.enabled": False, "extensions.update.enabled": False,
    "browser.aboutwelcome.enabled": False, "media.autoplay.default": 0,
}


def find_firefox():
    for name in ("firefox-esr", "firefox"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Firefox:
    def __init__(self, width=1280, height=1024):
        self.folder = tempfile.mkdtemp(prefix="tilvaro-firefox-")
        profile = os.path.join(self.folder, "profile")
        os.mkdir(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in PREFERENCES.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.size = (width, height)
        self.log_path = os.path.join(self.folder, "firefox.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            [find_firefox(), "--headless", "--no-remote", "--profile", profile, "--width", str(width),
             "--height", str(height), "--remote-debugging-port", "0", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
        try:
            deadline = time.monotonic() + 120
            address = None
            while address is None:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise BrowserError("Firefox did not open its WebDriver BiDi socket")
                time.sleep(0.1)
                with open(self.log_path, "rb") as f:
                    found = re.search(rb"WebDriver BiDi listening on (ws://\S+)", f.read())
                address = found and found.group(1).decode()
            self.socket = WebSocket(address.rstrip("/") + "/session")
        except Exception:
            self._end()
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        self._next = 0
        self.events = []
        self.context = None

    def close(self):
        try:
            self.call("browser.close", timeout=10)
        except Exception:
            pass
        self._end()
        self.socket.close()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def _end(self):
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            # Its content processes share the session it was started in.
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def call(self, method, params=None, timeout=60):
        self._next += 1
        self.socket.send(json.dumps({"id": self._next, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        while True:
            text = self.socket.receive(max(0.0, deadline - time.monotonic()))
            if text is None:
                raise BrowserError(f"no answer to {method} within {timeout} s")
            reply = json.loads(text)
            if reply.get("id") == self._next:
                if reply.get("type") == "error":
                    raise BrowserError(f"{method}: {reply.get('error')}: {reply.get('message')}")
                return reply.get("result", {})
            if reply.get("type") == "event":
                self.events.append(reply)

    def pump(self):
        while True:
            text = self.socket.receive(0)
            if text is None:
                return
            reply = json.loads(text)
            if reply.get("type") == "event":
                self.events.append(reply)

    def open_page(self):
        self.call("session.new", {"capabilities": {}})
        self.context = self.call("browsingContext.getTree", {"maxDepth": 0})["contexts"][0]["context"]
        self.call("session.subscribe", {"events": ["network.beforeRequestSent", "log.entryAdded"]})
        self.call("browsingContext.setViewport", {"context": self.context, "viewport": {
            "width": self.size[0], "height": self.size[1]}})

    def navigate(self, url):
        self.pump()
        self.events.clear()
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression):
        result = self.call("script.evaluate", {"expression": as_json_expression(expression),
                                               "target": {"context": self.context}, "awaitPromise": True,
                                               "resultOwnership": "none"})
        if result.get("type") == "exception":
            raise BrowserError(f"{expression[:80]}: {result['exceptionDetails'].get('text')}")
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def _ours(self, event):
        return event["params"].get("context") in (None, self.context) or \
            event["params"].get("source", {}).get("context") == self.context

    def requests(self):
        self.pump()
        return [e["params"]["request"]["url"] for e in self.events
                if e["method"] == "network.beforeRequestSent" and self._ours(e)]

    def console_errors(self):
        self.pump()
        return [e["params"].get("text") for e in self.events if e["method"] == "log.entryAdded"
                and e["params"].get("type") == "javascript" and self._ours(e)]

    def _perform(self, actions):
        self.call("input.performActions", {"context": self.context, "actions": actions})

    def key(self, key, modifiers=0):
        self._perform(key_press(key, modifiers))

    def click(self, x, y):
        self._perform(pointer_press(x, y, "mouse"))

    def tap(self, x, y):
        self._perform(pointer_press(x, y, "touch"))

    def hide_page(self, hidden):
        # Another tab in front hides this one, as a person switching tabs would.
        if hidden:
            self.other_tab = self.call("browsingContext.create", {"type": "tab"})["context"]
            self.call("browsingContext.activate", {"context": self.other_tab})
        else:
            self.call("browsingContext.activate", {"context": self.context})
            self.call("browsingContext.close", {"context": self.other_tab})

    def screenshot(self):
        return base64.b64decode(self.call("browsingContext.captureScreenshot", {"context": self.context})["data"])

    def phone(self, width, height, scale):
        self.call("browsingContext.setViewport", {"context": self.context, "viewport": {
            "width": width, "height": height}, "devicePixelRatio": scale})
