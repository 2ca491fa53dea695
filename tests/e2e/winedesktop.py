"""The private X desktop with Wine on it: the suite's own Wine prefix, made once and kept in the user's
cache like the minimal Debian root, a wine server kept for the whole case, and a private PulseAudio
whose null sink can be recorded."""
import fcntl
import glob
import os
import re
import shutil
import signal
import subprocess
import time

from desktop import Card, Desktop, TestFailure, check, wait_for

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
# No Mono or Gecko: nothing of .NET or HTML is used, and their installers would ask.
DLL_OVERRIDES = "mscoree,mshtml="
SKIPPED = 77


def wine_present():
    return os.access(WINE, os.X_OK) and os.access(WINESERVER, os.X_OK)


def wine_version():
    out = subprocess.run([WINE, "--version"], capture_output=True, text=True, timeout=60).stdout.strip()
    return re.sub(r"[^A-Za-z0-9.~+-]+", "_", out) or "unknown"


def cached_prefix():
    """The suite's Wine prefix for this Wine version, made on first use under a lock."""
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "tilvaro")
    os.makedirs(cache, exist_ok=True)
    prefix = os.path.join(cache, "wine-" + wine_version())
    with open(os.path.join(cache, "wine.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isdir(os.path.join(prefix, "drive_c", "windows")):
            return prefix
        building = prefix + ".building"
        shutil.rmtree(building, ignore_errors=True)
        env = dict(os.environ, WINEPREFIX=building, WINEARCH="win64", WINEDEBUG="-all",
                   WINEDLLOVERRIDES=DLL_OVERRIDES)
        env.pop("DISPLAY", None)
        started = time.monotonic()
        subprocess.run([WINE, "wineboot", "-i"], env=env, capture_output=True, timeout=600, check=True)
        # The registry reaches its files when the server ends.
        subprocess.run([WINESERVER, "-w"], env=env, capture_output=True, timeout=600)
        os.rename(building, prefix)
        print(f"made the Wine prefix {prefix} in {time.monotonic() - started:.1f} s")
    return prefix


def hold_prefix(prefix, timeout=240):
    """The kept prefix for this case alone, held until the returned file is closed. Every program of a
    prefix runs on one wine server, and a case ends that server with all that runs on it; the cases
    of two suites running at once on one machine (two build trees) would end each other's cards and
    find each other's folders in %TEMP%, so each waits for the other's case to end."""
    lock = open(prefix + ".inuse", "w")
    deadline = time.monotonic() + timeout
    waited = False
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return lock
        except BlockingIOError:
            if time.monotonic() > deadline:
                lock.close()
                raise TestFailure(f"the Wine prefix {prefix} stayed in use by another case for {timeout} s")
            if not waited:
                print(f"waiting for another case to finish with the Wine prefix {prefix}")
                waited = True
            time.sleep(0.5)


class WineDesktop(Desktop):
    """Xvfb and openbox as for every case, with Wine and a sound server beside them."""

    def __enter__(self):
        if not wine_present():
            shutil.rmtree(self.work, ignore_errors=True)
            raise SystemExit(f"SKIP: Wine is not installed ({WINE} is missing)")
        prefix = cached_prefix()
        self.prefix_lock = hold_prefix(prefix)
        super().__enter__()
        self.prefix = prefix
        self.pulse = self.path("pulse")
        os.makedirs(self.pulse, mode=0o700)
        self._spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                     f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.pulse}/native",
                     "--load=module-null-sink sink_name=tilvaro"],
                    log="pulseaudio.log", env=self.env(XDG_RUNTIME_DIR=self.pulse, PULSE_RUNTIME_PATH=self.pulse,
                                                       HOME=self.pulse))
        wait_for("the sound server", lambda: os.path.exists(os.path.join(self.pulse, "native")), timeout=15)
        # One server for every Wine program of the case, so none pays for starting it.
        self.wineserver = self._spawn([WINESERVER, "-f", "-p"], log="wineserver.log", env=self.wine_env())
        return self

    def __exit__(self, *exc):
        if getattr(self, "prefix", None):
            subprocess.run([WINESERVER, "-k"], env=self.wine_env(), capture_output=True, timeout=30)
        try:
            return super().__exit__(*exc)
        finally:
            self.prefix_lock.close()

    def wine_env(self, debug="-all", overrides="", **extra):
        env = self.env(WINEPREFIX=self.prefix, WINEDEBUG=debug, WINEDLLOVERRIDES=DLL_OVERRIDES + overrides,
                       PULSE_SERVER=f"unix:{self.pulse}/native", **extra)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def temp_folder(self):
        """The Windows user's %TEMP% inside the prefix."""
        found = [p for p in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "Temp"))
                 if os.path.basename(os.path.dirname(p)) != "Public"]
        check(len(found) == 1, f"cannot tell the Windows user's temporary folder among {found}")
        return found[0]

    def make_windows_card(self, name, *options):
        """A card for Windows as a sender makes one, its picture kept at its own size for the board checks."""
        self.tool("tilvaro-card", "--for", "windows", "--no-fit", *options, "-o", self.path(name))
        return self.path(name + ".exe")

    def run_windows_card(self, card, name="card", debug="-all", overrides=""):
        log = f"{name}-{len(self.processes)}.stderr"
        p = self._spawn([WINE, card], log=log, env=self.wine_env(debug, overrides))
        return WineCard(self, p, os.path.join(self.work, log))

    def windows_program(self, *argv):
        """Runs a Windows program of the fixtures to its end and returns what it printed."""
        r = subprocess.run([WINE, *argv], env=self.wine_env(), capture_output=True, timeout=60)
        check(r.returncode == 0, f"{' '.join(argv)} failed: {r.stderr.decode(errors='replace')[-2000:]}")
        return r.stdout.decode("utf-8", errors="replace")

    def fixture(self, name):
        return os.path.join(self.bin, "windows-fixtures", name)

    def window_texts(self, title):
        """(class, (x, y, w, h), text) of each control of the visible window titled title."""
        out = self.windows_program(self.fixture("windowtexts.exe"), title)
        rows = []
        for line in out.splitlines():
            kind, rect, text = line.split("\t", 2)
            rows.append((kind, tuple(int(v) for v in rect.split(",")), text.replace("\\n", "\n")))
        return rows

    def loudest_heard(self, seconds, during):
        """The loudest sample on the null sink while during() runs and for `seconds` after it."""
        path = self.path("heard.raw")
        rec = subprocess.Popen(["parec", "-d", "tilvaro.monitor", "--raw", "--format=s16le", "--rate=44100",
                                "--channels=2", "--latency-msec=20"],
                               stdout=open(path, "wb"), stderr=subprocess.DEVNULL,
                               env=self.env(PULSE_SERVER=f"unix:{self.pulse}/native"))
        try:
            # The monitor sends nothing for a moment after the recorder connects.
            wait_for("the recorder", lambda: os.path.getsize(path) > 0, timeout=10)
            during()
            time.sleep(seconds)
        finally:
            rec.send_signal(signal.SIGTERM)
            rec.wait(timeout=10)
        with open(path, "rb") as f:
            data = f.read()
        samples = memoryview(data[:len(data) // 2 * 2]).cast("h")
        return max((abs(s) for s in samples), default=0)


class WineCard(Card):
    """A card running under Wine. Its windows carry the process id of the Wine loader it was started as."""

    def check_clean(self):
        text = self.stderr()
        for mark in ("Unhandled exception", "unhandled exception", "wine: Call from", "Backtrace:"):
            check(mark not in text, f"the card crashed under Wine:\n{text[-4000:]}")

    def wait_exit(self, timeout=60):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the card did not end")
