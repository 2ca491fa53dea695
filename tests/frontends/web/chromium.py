"""Headless Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe): no port,
no websocket and no client library, just NUL-separated JSON messages on descriptors 3 and 4."""
import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class BrowserError(Exception):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Chromium:
    def __init__(self, width=1280, height=1024):
        self.folder = tempfile.mkdtemp(prefix="tilvaro-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        argv = [find_chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-default-apps", "--disable-extensions", "--mute-audio", "--hide-scrollbars",
                f"--user-data-dir={os.path.join(self.folder, 'profile')}", f"--window-size={width},{height}",
                "--remote-debugging-pipe", "about:blank"]
        self.log = open(os.path.join(self.folder, "chromium.log"), "wb")

        def descriptors():
            # The protocol's pipe is descriptors 3 (to the browser) and 4 (from it); dup2 leaves them
            # open across exec, while every other descriptor of ours is closed there.
            # Copied out of the way first: either end may itself be descriptor 3 or 4.
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                        close_fds=False, preexec_fn=descriptors)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            # A deadline already past still takes what the browser has sent.
            left = max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                return None
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("the browser closed its end of the protocol")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=30):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply is None:
                raise BrowserError(f"no answer to {method} within {timeout} s")
            if reply.get("id") == self._next:
                if "error" in reply:
                    raise BrowserError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def pump(self, seconds=0.0):
        deadline = time.monotonic() + seconds
        while True:
            message = self._read_message(deadline)
            if message is None:
                return
            if "method" in message:
                self.events.append(message)

    def open_page(self):
        """A new tab, attached, with its network recorded from the start."""
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.call(domain + ".enable")
        # A headless page has no window to take the focus; this page behaves as the focused one.
        self.call("Emulation.setFocusEmulationEnabled", {"enabled": True})

    def navigate(self, url):
        # What was asked before belongs to the page before.
        self.pump()
        self.events.clear()
        self.call("Page.navigate", {"url": url})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression[:80]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def requests(self):
        self.pump()
        return [e["params"]["request"]["url"] for e in self.events if e["method"] == "Network.requestWillBeSent"]

    def console_errors(self):
        self.pump()
        return [e["params"] for e in self.events if e["method"] == "Runtime.exceptionThrown"]

    # Input, as the browser's own input pipeline delivers it.

    KEYS = {"ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40, "Enter": 13, "Escape": 27,
            "Tab": 9, "F2": 113, "F3": 114}

    def key(self, key, modifiers=0):
        code = self.KEYS.get(key, ord(key.upper()) if len(key) == 1 else 0)
        common = {"key": key, "code": key if key in self.KEYS else "Key" + key.upper(),
                  "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code, "modifiers": modifiers}
        text = {"text": "\r"} if key == "Enter" else ({"text": key} if len(key) == 1 and not modifiers else {})
        self.call("Input.dispatchKeyEvent", {"type": "keyDown" if text else "rawKeyDown", **common, **text})
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", **common})

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def tap(self, x, y):
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def hide_page(self, hidden):
        # Another tab in front, and the focus no longer emulated: the page is hidden and hears so.
        if hidden:
            self.other_tab = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
            self.call("Target.activateTarget", {"targetId": self.other_tab}, session=False)
            self.call("Emulation.setFocusEmulationEnabled", {"enabled": False})
        else:
            self.call("Target.closeTarget", {"targetId": self.other_tab}, session=False)
            self.call("Emulation.setFocusEmulationEnabled", {"enabled": True})

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])

    def phone(self, width, height, scale):
        self.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                         "deviceScaleFactor": scale, "mobile": True})
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
