"""WebKitGTK, Safari's engine family, driven over classic WebDriver: WebKitWebDriver on a local port
starts the MiniBrowser in automation mode on a private Xvfb display, and urllib speaks its HTTP.
Classic WebDriver reports no network traffic and no page errors: the browser's proxy is a recorder of
ours that answers every request it is asked to pass on with an error, and an error listener in the
page collects what it throws after its load."""
import base64
import json
import os
import shutil
import signal
import socket
import socketserver
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

from actions import as_json_expression, key_press, pointer_press
from chromium import BrowserError

MINIBROWSER_FOLDERS = ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1", "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1",
                       "/usr/libexec/webkit2gtk-4.1")

# Errors thrown after the page has loaded, kept where the cases read them.
ERROR_LISTENER = """window.__tilvaroErrors = window.__tilvaroErrors || [];
window.addEventListener('error', (e) => window.__tilvaroErrors.push(String(e.message)));
window.addEventListener('unhandledrejection', (e) => window.__tilvaroErrors.push(String(e.reason)));"""


def find_webkit():
    driver = shutil.which("WebKitWebDriver")
    browser = next((os.path.join(f, "MiniBrowser") for f in MINIBROWSER_FOLDERS
                    if os.access(os.path.join(f, "MiniBrowser"), os.X_OK)), None)
    return (driver, browser) if driver and browser and shutil.which("Xvfb") else None


class RecordingProxy(socketserver.ThreadingTCPServer):
    """Takes the first line of every request the browser sends through it and refuses it: a page that
    asks the network for anything (http, https or a websocket) is on its list."""
    daemon_threads = True

    def __init__(self):
        self.asked = []
        self.lock = threading.Lock()

        class Handler(socketserver.StreamRequestHandler):
            def handle(handler):
                line = handler.rfile.readline(8192).decode("latin-1").split()
                if len(line) >= 2:
                    with self.lock:
                        self.asked.append(("https://" + line[1]) if line[0] == "CONNECT" else line[1])
                handler.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def take(self):
        with self.lock:
            asked, self.asked = self.asked, []
        return asked


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit:
    def __init__(self, width=1280, height=1024):
        self.driver, self.browser = find_webkit()
        self.folder = tempfile.mkdtemp(prefix="tilvaro-webkit-")
        self.size = (width, height)
        self.processes = []
        self.session = None
        self.env = None
        self.proxy = RecordingProxy()
        self.asked = []
        # A screen larger than the window, so the window is never cut to fit it.
        self._start_display(1920, 1200, 1)

    def _start_display(self, width, height, scale):
        read_end, write_end = os.pipe()
        self.env = None
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                    "xvfb.log", pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 60
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise BrowserError("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise BrowserError("Xvfb closed its display pipe")
            number += chunk
        os.close(read_end)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), GDK_BACKEND="x11", GDK_SCALE=str(scale))
        self.env.pop("WAYLAND_DISPLAY", None)
        # The port is free when asked; nothing else of ours takes ports between that and the start.
        port = free_port()
        self.base = f"http://127.0.0.1:{port}"
        self._spawn([self.driver, f"--port={port}"], "webkitwebdriver.log")
        deadline = time.monotonic() + 60
        while True:
            try:
                self._request("GET", "/status", timeout=5)
                break
            except (OSError, BrowserError):
                if time.monotonic() > deadline:
                    raise BrowserError("WebKitWebDriver did not answer on its port")
                time.sleep(0.2)

    def _spawn(self, argv, log, pass_fds=()):
        with open(os.path.join(self.folder, log), "ab") as out:
            p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                 env=self.env, pass_fds=pass_fds, start_new_session=True)
        self.processes.append(p)
        return p

    def close(self):
        self._stop()
        self.proxy.shutdown()
        self.proxy.server_close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def _stop(self):
        if self.session:
            try:
                self._request("DELETE", f"/session/{self.session}", timeout=30)
            except Exception:
                pass
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
                except ProcessLookupError:
                    pass
        self.processes = []
        self.session = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as reply:
                return json.loads(reply.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            detail = json.loads(e.read() or b"{}").get("value", {})
            raise BrowserError(f"{method} {path}: {detail.get('error')}: {detail.get('message')}")

    def call(self, method, path, body=None, timeout=60):
        return self._request(method, f"/session/{self.session}{path}", body, timeout)

    def open_page(self, *options):
        capabilities = {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": self.browser,
            "args": ["--automation", f"--proxy=http://127.0.0.1:{self.proxy.server_address[1]}", *options]}}}
        self.session = self._request("POST", "/session", {"capabilities": capabilities}, timeout=120)["sessionId"]
        if not options:
            self._window(*self.size)

    def _window(self, width, height):
        self.call("POST", "/window/rect", {"x": 0, "y": 0, "width": width, "height": height})

    def navigate(self, url):
        self.proxy.take()
        self.asked = []
        self.call("POST", "/url", {"url": url}, timeout=120)
        self.evaluate(f"(() => {{ {ERROR_LISTENER} }})()")

    def evaluate(self, expression):
        value = self.call("POST", "/execute/sync", {"script": f"return {as_json_expression(expression)};", "args": []})
        return None if value is None else json.loads(value)

    def requests(self):
        # What reached the proxy, and what the page lists as fetched by address (file: ones too).
        fetched = self.evaluate("performance.getEntriesByType('resource').map(e => e.name)")
        self.asked += self.proxy.take()
        return sorted(set(self.asked + fetched))

    def console_errors(self):
        return self.evaluate("window.__tilvaroErrors || []")

    def key(self, key, modifiers=0):
        self.call("POST", "/actions", {"actions": key_press(key, modifiers)})

    def click(self, x, y):
        self.call("POST", "/actions", {"actions": pointer_press(x, y, "mouse")})

    def tap(self, x, y):
        self.call("POST", "/actions", {"actions": pointer_press(x, y, "touch")})

    def hide_page(self, hidden):
        # A minimized window's page is hidden and loses the focus; brought back, it has both again.
        if hidden:
            self.call("POST", "/window/minimize", {})
        else:
            self._window(*self.size)

    def screenshot(self):
        return base64.b64decode(self.call("GET", "/screenshot"))

    def phone(self, width, height, scale):
        # A browser window cannot be narrower than the MiniBrowser's toolbar, which full-screen mode
        # hides: the phone is a browser of its own on a screen of the phone's pixels, its GDK scale the
        # phone's density.
        self._stop()
        self._start_display(width * scale, height * scale, scale)
        self.open_page("--full-screen")
        self._window(width, height)
