"""A private X desktop (Xvfb and openbox) that runs real cards and reads back what they show."""
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 1280, 1024
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(what, probe, timeout=30.0, interval=0.05):
    """Polls probe until it returns something truthy; fails with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Image:
    """An RGB picture: width, height and rows of 3 bytes a pixel from the top."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, bytearray(data)

    @staticmethod
    def filled(width, height, rgb):
        return Image(width, height, bytes(rgb) * (width * height))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, y, x=0, width=None):
        width = self.width - x if width is None else width
        i = (y * self.width + x) * 3
        return bytes(self.data[i:i + width * 3])

    def crop(self, x, y, width, height):
        return Image(width, height, b"".join(self.row(y + r, x, width) for r in range(height)))

    def paste(self, other, x, y):
        for r in range(other.height):
            i = ((y + r) * self.width + x) * 3
            self.data[i:i + other.width * 3] = other.row(r)

    def fill_rect(self, x, y, width, height, rgb):
        self.paste(Image.filled(width, height, rgb), x, y)

    def colours(self):
        return {bytes(self.data[i:i + 3]) for i in range(0, len(self.data), 3)}

    def first_difference(self, other):
        for y in range(min(self.height, other.height)):
            if self.row(y) != other.row(y):
                for x in range(self.width):
                    if self.pixel(x, y) != other.pixel(x, y):
                        return x, y, self.pixel(x, y), other.pixel(x, y)
        return None


def read_bmp(path):
    """Reads a 24-bit uncompressed Windows BMP into an Image."""
    with open(path, "rb") as f:
        blob = f.read()
    check(blob[:2] == b"BM", f"{path} is not a BMP file")
    offset = int.from_bytes(blob[10:14], "little")
    width = int.from_bytes(blob[18:22], "little", signed=True)
    height = int.from_bytes(blob[22:26], "little", signed=True)
    check(int.from_bytes(blob[28:30], "little") == 24, f"{path} is not a 24-bit BMP")
    stride = (width * 3 + 3) & ~3
    rows = []
    for r in range(abs(height)):
        src = r if height < 0 else abs(height) - 1 - r
        line = blob[offset + src * stride:offset + src * stride + width * 3]
        rows.append(bytes(b for i in range(0, len(line), 3) for b in (line[i + 2], line[i + 1], line[i])))
    return Image(width, abs(height), b"".join(rows))


def write_bmp(path, image):
    """Writes an Image as a bottom-up 24-bit BMP."""
    stride = (image.width * 3 + 3) & ~3
    body = bytearray()
    for y in range(image.height - 1, -1, -1):
        row = image.row(y)
        body += bytes(b for i in range(0, len(row), 3) for b in (row[i + 2], row[i + 1], row[i]))
        body += b"\0" * (stride - image.width * 3)
    header = b"BM" + (54 + len(body)).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + image.width.to_bytes(4, "little") + image.height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + b"\0" * 24
    with open(path, "wb") as f:
        f.write(header + info + body)


def bevelled(picture, cols, rows):
    """The picture with every tile's one-pixel bevel drawn in, as the board cuts it."""
    out = Image(picture.width, picture.height, picture.data)
    tw, th = picture.width // cols, picture.height // rows

    def shift(x, y, delta):
        i = (y * out.width + x) * 3
        for k in range(3):
            out.data[i + k] = max(0, min(255, out.data[i + k] + delta))

    for r in range(rows):
        for c in range(cols):
            x0, x1, y0, y1 = c * tw, (c + 1) * tw - 1, r * th, (r + 1) * th - 1
            for x in range(x0, x1 + 1):
                shift(x, y0, 50)
                if x > x0:
                    shift(x, y1, -50)
            for y in range(y0, y1 + 1):
                shift(x0, y, 50)
                if y > y0:
                    shift(x1, y, -50)
    return out


def board_image(tiles, cols, rows, arrangement, back):
    """The board as drawn: arrangement[r*cols+c] is the home index of the tile in that cell, None the gap;
    remainder pixels right and below the tiles keep the back colour."""
    out = Image.filled(tiles.width, tiles.height, back)
    tw, th = tiles.width // cols, tiles.height // rows
    for cell, home in enumerate(arrangement):
        if home is not None:
            piece = tiles.crop((home % cols) * tw, (home // cols) * th, tw, th)
            out.paste(piece, (cell % cols) * tw, (cell // cols) * th)
    return out


def encode_trailer(sender=b"", recipient=b"", message=b"", picture_size=0, music_size=0, is_bmp=0,
                   mode=1, cols=3, rows=3, back_color=0x808080):
    """The card's 532-byte trailer, written here without the card writer to build odd cards."""
    def slot(text, size):
        return text + b"\0" * (size - len(text))

    return (slot(sender, 128) + slot(recipient, 128) + slot(message, 256) +
            picture_size.to_bytes(4, "little") + music_size.to_bytes(4, "little") +
            bytes([is_bmp & 0xFF, mode & 0xFF, cols & 0xFF, rows & 0xFF]) + b"\0" * 4 +
            back_color.to_bytes(4, "little"))


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class ScreenGrabber:
    """Reads the screen's pixels straight from the X server: ImageMagick's import takes most of a second
    a shot on a busy machine, XGetImage a few milliseconds."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        check(self.display, f"cannot open the display {display}")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def grab(self, x, y, width, height):
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height, all_planes, z_pixmap)
        check(image, "XGetImage failed")
        try:
            info = image.contents
            check(info.bits_per_pixel == 32, f"the screen has {info.bits_per_pixel} bits a pixel, not 32")
            raw = ctypes.string_at(info.data, info.bytes_per_line * height)
        finally:
            self.x11.XDestroyImage(image)
        if info.bytes_per_line != width * 4:
            raw = b"".join(raw[r * info.bytes_per_line:r * info.bytes_per_line + width * 4] for r in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return Image(width, height, rgb)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Desktop:
    """Xvfb with openbox; every process it starts is ended by its id when the desktop closes."""

    def __init__(self, bin_dir, screen=(SCREEN_W, SCREEN_H)):
        self.bin = bin_dir
        self.screen_w, self.screen_h = screen
        self.work = tempfile.mkdtemp(prefix="tilvaro-e2e-")
        self.processes = []
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.screen_w}x{self.screen_h}x24",
                            "-nolisten", "tcp"],
                           pass_fds=(write_end,), log="xvfb.log")
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            check(time.monotonic() < deadline and xvfb.poll() is None, "Xvfb did not start")
            chunk = os.read(read_end, 16)
            check(chunk, "Xvfb closed its display pipe")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self._spawn(["openbox", "--sm-disable"], log="openbox.log")
        # A loaded machine can take long to start it; nothing else waits meanwhile.
        wait_for("the window manager", lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                 timeout=120)
        self.grabber = ScreenGrabber(self.display)
        return self

    def __exit__(self, *exc):
        if getattr(self, "grabber", None):
            self.grabber.close()
        for p in reversed(self.processes):
            self._end(p)
        if exc[0] is None:
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print(f"the failed run's files are kept in {self.work}", file=sys.stderr)
        return False

    def _spawn(self, argv, log, env=None, pass_fds=()):
        out = open(os.path.join(self.work, log), "ab")
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, env=env or self.env(),
                             pass_fds=pass_fds, start_new_session=True)
        out.close()
        self.processes.append(p)
        return p

    @staticmethod
    def _end(p):
        if p.poll() is None:
            try:
                os.kill(p.pid, signal.SIGTERM)
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.kill(p.pid, signal.SIGKILL)
                p.wait()
            except ProcessLookupError:
                pass

    def env(self, **extra):
        env = dict(os.environ)
        if self.display:
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def x(self, *argv, check_rc=False):
        r = subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=30)
        if check_rc and r.returncode != 0:
            raise TestFailure(f"{' '.join(argv)} failed: {r.stderr.strip()}")
        return r.stdout

    def tool(self, name, *args):
        r = subprocess.run([os.path.join(self.bin, name), *map(str, args)], capture_output=True, text=True,
                           timeout=60)
        check(r.returncode == 0, f"{name} {' '.join(map(str, args))} failed: {r.stderr.strip()}")
        return r.stdout

    def path(self, name):
        return os.path.join(self.work, name)

    # Windows and input.

    def windows(self, title, pid=None):
        argv = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            argv += ["--pid", str(pid)]
        return [int(w) for w in self.x(*argv, "--name", title).split()]

    def window(self, title, pid=None, timeout=60):
        return wait_for(f"a window named {title!r}", lambda: (self.windows(title, pid) or [None])[0], timeout)

    def wait_gone(self, title, pid=None, timeout=30):
        wait_for(f"the window {title!r} to close", lambda: not self.windows(title, pid), timeout)

    def geometry(self, wid):
        """The client window's left, top, width and height on the screen."""
        info = self.x("xwininfo", "-id", str(wid))
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def frame_extents(self, wid):
        """Left, right, top and bottom of the frame the window manager draws around the window."""
        out = self.x("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS")
        found = re.findall(r"\d+", out.split("=", 1)[1]) if "=" in out else []
        return tuple(int(v) for v in found) if len(found) == 4 else None

    def work_area(self):
        values = [int(v) for v in re.findall(r"\d+", self.x("xprop", "-root", "_NET_WORKAREA").split("=", 1)[1])]
        return tuple(values[:4])

    def activate(self, wid):
        # Asked again while waiting: a window that maps meanwhile may take the focus first.
        def active():
            if self.x("xdotool", "getactivewindow").strip() == str(wid):
                return True
            self.x("xdotool", "windowactivate", str(wid))
            return False
        wait_for(f"the window {wid} to take the focus", active, timeout=10, interval=0.1)

    def keys(self, wid, *keys):
        """Types keys into a window as a person would: the window is brought forward first."""
        self.activate(wid)
        for k in keys:
            self.x("xdotool", "key", "--clearmodifiers", k, check_rc=True)

    def menu(self, wid, menu_key, item_key):
        """Opens a menu by its access key and picks an item by its own."""
        self.activate(wid)
        self.x("xdotool", "key", "--clearmodifiers", menu_key, check_rc=True)
        time.sleep(0.3)
        self.x("xdotool", "key", item_key, check_rc=True)

    def click(self, x, y):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1", check_rc=True)
        self.x("xdotool", "mousemove", "--sync", "0", "0")

    def screenshot(self):
        return self.grabber.grab(0, 0, self.screen_w, self.screen_h)

    def grab(self, x, y, width, height):
        """The pixels of a rectangle of the screen, clipped to the screen."""
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + width, self.screen_w), min(y + height, self.screen_h)
        check(x1 > x0 and y1 > y0, f"the rectangle {x},{y} {width}x{height} lies off the screen")
        return self.grabber.grab(x0, y0, x1 - x0, y1 - y0)

    # Cards.

    def make_card(self, name, *options, portable=False):
        """A card made by the writer; a shared-runtime one unless asked otherwise, since the cases run the
        player of this build and check what it leaves in its temporary folder."""
        path = self.path(name)
        self.tool("tilvaro-card", *options, *([] if portable else ["--shared-runtime"]), "-o", path)
        return path

    def run_card(self, card, tmpdir, name="card", **extra_env):
        os.makedirs(tmpdir, exist_ok=True)
        # Qt makes a runtime folder inside TMPDIR when it has none, which would blur what the card leaves.
        runtime = self.path("runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = self.env(QT_QPA_PLATFORM="xcb", TMPDIR=tmpdir, XDG_RUNTIME_DIR=runtime,
                       ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0",
                       UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1", **extra_env)
        log = f"{name}-{len(self.processes)}.stderr"
        p = self._spawn([card], log=log, env=env)
        return Card(self, p, os.path.join(self.work, log))


class Card:
    """One running card: its process, its stderr and its windows."""

    def __init__(self, desktop, process, log):
        self.desktop, self.process, self.log = desktop, process, log

    @property
    def pid(self):
        return self.process.pid

    def alive(self):
        return self.process.poll() is None

    def window(self, title, timeout=60):
        return self.desktop.window(title, self.pid, timeout)

    def game_window(self):
        return self.window("^Tilvaro Lite$")

    def shows(self, wid):
        return "IsViewable" in self.desktop.x("xwininfo", "-id", str(wid))

    def rss_mib(self):
        with open(f"/proc/{self.pid}/status") as f:
            kb = int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
        return kb / 1024

    def stderr(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def check_clean(self):
        text = self.stderr()
        for mark in SANITIZER_MARKS:
            check(mark not in text, f"the card reported a sanitizer error:\n{text[-4000:]}")

    def wait_exit(self, timeout=60):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the card did not end")

    def board_origin(self, expected, wid):
        """Where `expected` lies on the screen inside the game window (below the menu bar), or None."""
        left, top, width, height = self.desktop.geometry(wid)
        if width < expected.width or height < expected.height:
            return None
        shot = self.desktop.grab(left, top, width, height)
        first = expected.row(0)
        for dy in range(0, min(120, height - expected.height + 1)):
            for dx in range(0, width - expected.width + 1):
                if shot.row(dy, dx, expected.width) == first:
                    if shot.crop(dx, dy, expected.width, expected.height).data == expected.data:
                        return left + dx, top + dy
        return None


def closeness(seen, expected):
    """The mean difference of the colour channels of two pictures of one size, and its 99th percentile."""
    deltas = sorted(abs(a - b) for a, b in zip(seen.data, expected.data))
    return sum(deltas) / len(deltas), deltas[int(len(deltas) * 0.99)]
