"""End-to-end cases of portable cards: a card started in a minimal root that holds only what every
desktop has, and the launcher's cache and failures on this machine. Run through run_case.py."""
import fcntl
import hashlib
import json
import os
import signal
import stat
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Card, bevelled, board_image, check, wait_for  # noqa: E402
from minimalroot import minimal_root  # noqa: E402
from player_cases import (GREETING, dismiss_greeting, exit_card, find_board, marked_picture,  # noqa: E402
                          rgb_of)

SOURCE = os.environ.get("TILVARO_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LIST = os.path.join(SOURCE, "runtime", "desktop-libraries.txt")
FOOTER_SIZE, TRAILER_SIZE = 128, 532
HASH_LENGTH = 64
# What the minimal root must not have, so that a card playing there proves it carries them itself.
ABSENT_FROM_ROOT = ["usr/lib/x86_64-linux-gnu/libQt6Core.so.6", "usr/lib/x86_64-linux-gnu/libfluidsynth.so.3",
                    "usr/lib/x86_64-linux-gnu/libjpeg.so.62",
                    "usr/lib/x86_64-linux-gnu/libcanberra.so.0", "usr/share/sounds/sf2",
                    "usr/share/fonts/truetype/liberation2"]


def portable_card(d, name, *options):
    return d.make_card(name, *options, portable=True)


def footer_of(card_path):
    """(offset of the footer, the footer's fields) of a portable card."""
    with open(card_path, "rb") as f:
        blob = f.read()
    picture, tune = struct.unpack_from("<II", blob, len(blob) - TRAILER_SIZE + 512)
    at = len(blob) - TRAILER_SIZE - picture - tune - FOOTER_SIZE
    check(blob[at:at + 16] == b"TILVARO RUNTIME1", "the card has no runtime footer where the trailer says")
    offset, size, unpacked = struct.unpack_from("<QQQ", blob, at + 16)
    return at, {"offset": offset, "size": size, "unpacked": unpacked,
                "hash": blob[at + 40:at + 40 + HASH_LENGTH].decode(), "libc": blob[at + 104:at + 120].rstrip(b"\0")}


def patched(d, source, name, at, data):
    with open(source, "rb") as f:
        blob = bytearray(f.read())
    blob[at:at + len(data)] = data
    path = d.path(name)
    with open(path, "wb") as f:
        f.write(blob)
    os.chmod(path, 0o755)
    return path


def leftovers(folder):
    """What a run left in a folder it was given, besides the X socket folder bound into it."""
    return sorted(n for n in os.listdir(folder) if n != ".X11-unix")


def player_pid(launcher):
    """The player's process: the launcher itself once it has become the player, else its child."""
    try:
        with open(f"/proc/{launcher}/comm") as f:
            if f.read().strip() == "tilvaro":
                return launcher
        with open(f"/proc/{launcher}/task/{launcher}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else launcher
    except OSError:
        return launcher


class RootCard(Card):
    """A card running inside bubblewrap: its windows belong to the player, not to bwrap."""

    def __init__(self, desktop, process, log, child):
        super().__init__(desktop, process, log)
        self.child = child

    @property
    def pid(self):
        return player_pid(self.child)

    def window(self, title, timeout=60):
        # Asked afresh each time: a launcher that unpacks into a temporary folder starts the player later.
        return wait_for(f"a window named {title!r}", lambda: (self.desktop.windows(title, self.pid) or [None])[0],
                        timeout)


def run_in_root(d, root, card_path, home, tmp, home_writable=True):
    """Starts a card in the minimal root as a fresh desktop would, against the test's X server."""
    for folder in (home, tmp, d.path("xdg")):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    info_read, info_write = os.pipe()
    argv = ["bwrap", "--die-with-parent", "--info-fd", str(info_write),
            "--ro-bind", root, "/", "--proc", "/proc", "--dev", "/dev",
            "--bind", tmp, "/tmp", "--ro-bind", "/tmp/.X11-unix", "/tmp/.X11-unix",
            "--tmpfs", "/home", "--bind" if home_writable else "--ro-bind", home, "/home/friend",
            "--tmpfs", "/run", "--bind", d.path("xdg"), "/run/xdg",
            "--ro-bind", card_path, "/run/cards/card",
            "--ro-bind", os.path.join(SOURCE, "tests", "lsan.supp"), "/run/lsan.supp",
            "/run/cards/card"]
    env = {"DISPLAY": d.display, "HOME": "/home/friend", "PATH": "/usr/bin:/bin", "TMPDIR": "/tmp",
           "XDG_RUNTIME_DIR": "/run/xdg", "QT_QPA_PLATFORM": "xcb",
           "ASAN_OPTIONS": "detect_leaks=1:halt_on_error=1:abort_on_error=0",
           "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
           "LSAN_OPTIONS": "suppressions=/run/lsan.supp:print_suppressions=0"}
    log = f"root-card-{len(d.processes)}.stderr"
    process = d._spawn(argv, log=log, env=env, pass_fds=(info_write,))
    os.close(info_write)
    with os.fdopen(info_read) as info:
        child = json.loads(info.read(4096).split("}", 1)[0] + "}")["child-pid"]
    return RootCard(d, process, os.path.join(d.work, log), child)


def case_portable_in_minimal_root(d):
    root = minimal_root(LIST)
    for path in ABSENT_FROM_ROOT:
        check(not os.path.exists(os.path.join(root, path)), f"the minimal root has {path}")

    cols, rows, back = 4, 3, "#2040a0"
    picture_path, picture = marked_picture(d, 302, 203, cols, rows)
    tiles = bevelled(picture, cols, rows)
    tune = d.path("tune.mid")
    d.tool("tilvaro-gen-tune", tune)
    card_path = portable_card(d, "card", "--from", "Ann", "--to", "Bob", "--picture", picture_path, "--no-fit",
                              "--tune", tune, "--cols", cols, "--rows", rows, "--mode", 1, "--back-color", back)
    home, tmp = d.path("home"), d.path("tmp")

    # First start: the runtime is unpacked into the recipient's cache, and the card plays from it.
    card = run_in_root(d, root, card_path, home, tmp)
    card.window(GREETING)
    game = card.game_window()
    dismiss_greeting(d, card)
    expected = board_image(tiles, cols, rows, list(range(cols * rows - 1)) + [None], rgb_of(back))
    find_board(d, card, game, expected)
    cache = os.path.join(home, ".cache", "tilvaro")
    runtime = os.path.join(cache, footer_of(card_path)[1]["hash"])
    # The tune's synthesizer loads from the runtime, with the runtime's own libreadline.so.8 (the
    # stand-in) satisfying FluidSynth: a root without a sound server leaves it silent, not broken.
    def mapped():
        with open(f"/proc/{card.pid}/maps") as f:
            return {line.split()[-1].rsplit("/", 1)[-1] for line in f if "/lib/" in line}
    wait_for("the tune's synthesizer loaded", lambda: "libfluidsynth.so.3" in mapped())
    check("libreadline.so.8" in mapped(), "FluidSynth loaded without the runtime's libreadline.so.8")
    check(os.listdir(cache) == [os.path.basename(runtime)], f"the cache holds {os.listdir(cache)}")
    check(stat.S_IMODE(os.stat(cache).st_mode) == 0o700, "the runtime cache is not private")
    check(os.path.isfile(os.path.join(runtime, "share", "sounds", "default.sf3")), "the soundfont was not unpacked")
    [private] = [n for n in leftovers(tmp)]
    check(set(os.listdir(os.path.join(tmp, private))) == {"click.wav", "tilvaro.bmp", "tilvaro.mid", "tilvaro.lock"},
          f"the card's own files are not unpacked: {os.listdir(os.path.join(tmp, private))}")
    exit_card(d, card, game)
    check(leftovers(tmp) == [], f"the exit left {leftovers(tmp)} in the temporary folder")
    unpacked_once = os.stat(runtime).st_ino

    # Without a cache it can write, the card unpacks into a private temporary folder and removes it.
    card = run_in_root(d, root, card_path, d.path("home-ro"), tmp, home_writable=False)
    game = card.game_window()
    folders = [n for n in leftovers(tmp) if n.startswith("tilvaro-runtime-")]
    check(len(folders) == 1, f"no private runtime folder in the temporary folder: {leftovers(tmp)}")
    check(stat.S_IMODE(os.stat(os.path.join(tmp, folders[0])).st_mode) == 0o700, "the runtime folder is not private")
    dismiss_greeting(d, card)
    find_board(d, card, game, expected)
    exit_card(d, card, game)
    check(leftovers(tmp) == [], f"the exit left {leftovers(tmp)} in the temporary folder")
    check(os.stat(runtime).st_ino == unpacked_once, "the cached runtime changed")


def case_portable_cache(d):
    card_path = portable_card(d, "card", "--cols", 3, "--rows", 3)
    runtime_hash = footer_of(card_path)[1]["hash"]
    cache = d.path("cache")
    tilvaro = os.path.join(cache, "tilvaro")
    os.makedirs(tilvaro, mode=0o700)
    # A link planted under the runtime's own name must never be followed.
    decoy = d.path("decoy")
    os.makedirs(decoy)
    os.symlink(decoy, os.path.join(tilvaro, runtime_hash))
    # Runtimes of other cards: one unused for 40 days, one as old but in use, one recent, an unpack cut short.
    old, busy, recent = ("a" * HASH_LENGTH, "b" * HASH_LENGTH, "c" * HASH_LENGTH)
    month_and_more = time.time() - 40 * 24 * 3600
    for name in (old, busy, recent, ".unpack-1-1"):
        os.makedirs(os.path.join(tilvaro, name, "lib"))
        with open(os.path.join(tilvaro, name, "lib", "libQt6Core.so.6"), "w") as f:
            f.write("x")
        if name != recent:
            os.utime(os.path.join(tilvaro, name), (month_and_more, month_and_more))
    busy_lock = os.open(os.path.join(tilvaro, busy), os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(busy_lock, fcntl.LOCK_SH)
    try:
        # Two cards started at the same moment share one unpacked runtime.
        first = d.run_card(card_path, d.path("tmp1"), "first", XDG_CACHE_HOME=cache)
        second = d.run_card(card_path, d.path("tmp2"), "second", XDG_CACHE_HOME=cache)
        games = [first.game_window(), second.game_window()]
        check(os.listdir(decoy) == [], "the launcher followed a planted link")
        check(sorted(os.listdir(tilvaro)) == sorted([runtime_hash, busy, recent]),
              f"the cache holds {sorted(os.listdir(tilvaro))}, not the card's runtime, the one in use "
              "and the recent one")
        runtime = os.path.join(tilvaro, runtime_hash)
        check(not os.path.islink(runtime) and os.path.isfile(os.path.join(runtime, "tilvaro")),
              "the runtime is not unpacked in its place")
        for card, game in zip((first, second), games):
            dismiss_greeting(d, card)
            exit_card(d, card, game)
    finally:
        os.close(busy_lock)


def case_portable_licences(d):
    """A recipient asks a card for its licences on a terminal of a computer with only what every desktop
    has and no display at all: the card answers with the list its runtime carries and opens no window."""
    root = minimal_root(LIST)
    card_path = portable_card(d, "card")
    home, tmp = d.path("home"), d.path("tmp")
    for folder in (home, tmp):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    argv = ["bwrap", "--die-with-parent", "--ro-bind", root, "/", "--proc", "/proc", "--dev", "/dev",
            "--bind", tmp, "/tmp", "--tmpfs", "/home", "--bind", home, "/home/friend", "--tmpfs", "/run",
            "--ro-bind", card_path, "/run/cards/card",
            "--ro-bind", os.path.join(SOURCE, "tests", "lsan.supp"), "/run/lsan.supp",
            "/run/cards/card", "--licences"]
    env = {"HOME": "/home/friend", "PATH": "/usr/bin:/bin", "TMPDIR": "/tmp",
           "ASAN_OPTIONS": "detect_leaks=1:halt_on_error=1:abort_on_error=0",
           "LSAN_OPTIONS": "suppressions=/run/lsan.supp:print_suppressions=0"}
    r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, f"card --licences ended with {r.returncode}: {r.stderr[-2000:]!r}")
    text = r.stdout
    # Each entry: the Debian package, what of it the card carries, and a licence its copyright file names.
    for package, carried, licence in [("libqt6core6", "lib/libQt6Core.so.6", "LGPL-3"),
                                      ("libfluidsynth3", "lib/libfluidsynth.so.3", "LGPL-2.1"),
                                      ("timgm6mb-soundfont", "share/sounds/default.sf3", "GPL-2"),
                                      ("fonts-liberation2", "share/fonts/LiberationSans-Regular.ttf", "OFL")]:
        at = text.find("\n" + package + " ")
        check(at >= 0, f"the licences do not name {package}")
        entry = text[at:text.find("\n" + "=" * 60, at + 1)]
        check(carried in entry, f"{package}'s entry does not say the card carries {carried}")
        check(licence in entry or "as for " in entry, f"{package}'s entry does not hold the {licence} text")
        check("https://snapshot.debian.org/package/" in entry and "Debian source package: " in entry,
              f"{package}'s entry does not say where its sources are")
    check("Orvenda" in text.split("=" * 60, 2)[1], "the licences do not begin with the project's own notice")


def launcher_failure(d, card_path, expected, name, display=True, **extra):
    """Starts a card that cannot open: the reason in a window and on stderr, a failing exit, nothing left,
    not even the ~/.cache the launcher made on the way."""
    home, tmp = d.path("home-" + name), d.path("tmp-" + name)
    os.makedirs(home)
    env = {"HOME": home, "XDG_CACHE_HOME": "", **extra}
    card = d.run_card(card_path, tmp, name, **env) if display else None
    if card is None:
        env_nodisplay = d.env(HOME=home, XDG_CACHE_HOME="", TMPDIR=tmp)
        env_nodisplay.pop("DISPLAY", None)
        env_nodisplay.update(extra)
        os.makedirs(tmp, exist_ok=True)
        r = subprocess.run([card_path], env=env_nodisplay, capture_output=True, text=True, timeout=60)
        rc, stderr = r.returncode, r.stderr
    else:
        box = d.window("^Tilvaro$")
        d.keys(box, "Return")
        rc, stderr = card.wait_exit(), card.stderr()
    check(rc != 0, f"{name}: the launcher ended with 0")
    check(expected in stderr, f"{name}: stderr does not say {expected!r}: {stderr!r}")
    left = [os.path.join(root, n) for root in (home, tmp) for n in os.listdir(root)]
    check(left == [], f"{name}: the failure left {left}")


def run_in_small_fs(d, card_path, name, size=4 << 20):
    """Runs a card with its cache and temporary folder on a small file system of their own, answers the
    launcher's window, and returns its exit code, its output and what it left there."""
    script = 'mkdir -p /small/cache /small/tmp && "$0"; rc=$?; ls -A /small/cache /small/tmp; exit $rc'
    run = d._spawn(["bwrap", "--die-with-parent", "--dev-bind", "/", "/", "--size", str(size),
                    "--tmpfs", "/small", "sh", "-c", script, card_path],
                   log=name + ".log", env=d.env(XDG_CACHE_HOME="/small/cache", TMPDIR="/small/tmp"))
    d.keys(d.window("^Tilvaro$"), "Return")
    rc = run.wait(timeout=60)
    with open(d.path(name + ".log")) as f:
        out = f.read()
    listing = [line for line in out.splitlines() if line and not line.startswith(("/small/", "tilvaro: "))]
    return rc, out, listing


def case_portable_failures(d):
    card_path = portable_card(d, "card", "--cols", 3, "--rows", 3)
    at, footer = footer_of(card_path)
    launcher_failure(d, card_path, "no display", "no-display", display=False)
    # A display nobody serves any more: said plainly, not the toolkit's abort.
    launcher_failure(d, card_path, "the display :97 does not answer", "dead-display", display=False, DISPLAY=":97")
    middle = footer["offset"] + footer["size"] // 2
    launcher_failure(d, patched(d, card_path, "damaged", middle, bytes(64)), "damaged", "damaged")
    launcher_failure(d, patched(d, card_path, "newer-libc", at + 104, b"9.99\0"), "9.99 or newer", "newer-libc")
    launcher_failure(d, patched(d, card_path, "no-footer", at, b"X"), "damaged", "no-footer")
    # A runtime that is not the one its footer names is never unpacked under that name.
    launcher_failure(d, patched(d, card_path, "wrong-hash", at + 40, b"0" * HASH_LENGTH), "damaged", "wrong-hash")

    # On a 4 MiB file system: a real card finds no room; a footer that promises more than any runtime holds
    # is damage, said before anything is written, even when the room it asks for would wrap around.
    for name, unpacked, expected in (("no-room", None, "no room to unpack"),
                                     ("huge-runtime", 600 << 20, "damaged"),
                                     ("wrapping-runtime", 0xE38E38E38E38E390, "damaged")):
        path = card_path if unpacked is None else patched(d, card_path, name, at + 32, struct.pack("<Q", unpacked))
        rc, out, listing = run_in_small_fs(d, path, name)
        check(rc == 1, f"{name}: the launcher ended with {rc}: {out!r}")
        check(expected in out, f"{name}: the reason is not given: {out!r}")
        check(listing == [], f"{name}: the failure left {listing}")

    # The launcher's window goes with a launcher that is ended while it shows.
    card = d.run_card(patched(d, card_path, "damaged-ended", middle, bytes(64)), d.path("tmp-ended"), "ended",
                      XDG_CACHE_HOME=d.path("cache-ended"))
    d.window("^Tilvaro$")
    os.kill(card.pid, signal.SIGTERM)
    check(card.wait_exit() == -signal.SIGTERM, "the launcher did not end by its signal")
    d.wait_gone("^Tilvaro$", timeout=10)

    # A library the card expects of the desktop is missing: named in a window, before anything is unpacked.
    harfbuzz = os.path.realpath("/usr/lib/x86_64-linux-gnu/libharfbuzz.so.0")
    cache, tmp = d.path("cache-no-harfbuzz"), d.path("tmp-no-harfbuzz")
    os.makedirs(cache)
    os.makedirs(tmp)
    run = d._spawn(["bwrap", "--die-with-parent", "--dev-bind", "/", "/", "--ro-bind", "/dev/null", harfbuzz,
                    card_path], log="no-harfbuzz.log", env=d.env(XDG_CACHE_HOME=cache, TMPDIR=tmp))
    d.keys(d.window("^Tilvaro$"), "Return")
    rc = run.wait(timeout=60)
    with open(d.path("no-harfbuzz.log")) as f:
        out = f.read()
    check(rc == 1, f"no harfbuzz: the launcher ended with {rc}: {out!r}")
    check("the desktop library libharfbuzz.so.0" in out and "package libharfbuzz0b" in out,
          f"no harfbuzz: the library is not named: {out!r}")
    left = os.listdir(cache) + os.listdir(tmp)
    check(left == [], f"no harfbuzz: the failure left {left}")


def game_window_of(d, card):
    """The game window of a card started from this machine, whether the launcher became the player or
    started it from a temporary runtime."""
    return wait_for("the game window", lambda: (d.windows("^Tilvaro Lite$", player_pid(card.pid)) or [None])[0], 60)


def start_and_end(d, card_path, tmp, name, **env):
    """Starts a card, waits for its game window, and ends it as a session's end would."""
    card = d.run_card(card_path, tmp, name, **env)
    game_window_of(d, card)
    os.kill(card.pid, signal.SIGTERM)
    rc = card.wait_exit()
    card.check_clean()
    check(rc == 128 + signal.SIGTERM, f"{name}: the card ended with {rc}: {card.stderr()[-2000:]}")
    check(leftovers(tmp) == [], f"{name}: the card left {leftovers(tmp)} in the temporary folder")


def tree_of(folder):
    """Every entry below folder: relative path -> ("link", target), ("folder",) or ("file", mode, digest)."""
    found = {}
    for parent, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(parent, name)
            relative = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[relative] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                found[relative] = ("folder",)
            else:
                with open(path, "rb") as f:
                    found[relative] = ("file", stat.S_IMODE(os.stat(path).st_mode), hashlib.sha256(f.read()).digest())
    return found


def case_portable_cache_repairs_damage(d):
    """A cached runtime is trusted by its manifest, not its name: each damage a person, a crash or a
    clean-up can do to it is noticed at the next start, which unpacks the runtime again and plays."""
    card_path = portable_card(d, "card", "--cols", 3, "--rows", 3)
    tmp = d.path("tmp")
    # A cache whose parents are missing is made as mkdir -p would, every folder private.
    cache = d.path("new/parents/cache")
    start_and_end(d, card_path, tmp, "first", XDG_CACHE_HOME=cache)
    for folder in ("new", "new/parents", "new/parents/cache", "new/parents/cache/tilvaro"):
        check(os.path.isdir(d.path(folder)), f"{folder} was not made")
        mode = stat.S_IMODE(os.stat(d.path(folder)).st_mode)
        check(mode == 0o700, f"{folder} was made with mode {mode:o}")
    tilvaro = os.path.join(cache, "tilvaro")
    runtime = os.path.join(tilvaro, footer_of(card_path)[1]["hash"])
    whole = tree_of(runtime)
    check(".tilvaro-manifest" in whole, "the cached runtime has no manifest")
    decoy = d.path("decoy.so")
    with open(decoy, "wb") as f:
        f.write(b"\x7fELF not really")
    at = lambda relative: os.path.join(runtime, relative)

    def overwrite_start(relative):
        with open(at(relative), "r+b") as f:
            f.write(bytes(4096))

    def replace_by_link(relative):
        os.remove(at(relative))
        os.symlink(decoy, at(relative))

    def clean_away_old_files():
        # What `find ~/.cache -type f -mtime +30 -delete` leaves of a runtime unpacked long ago and used since.
        month_and_more = time.time() - 40 * 24 * 3600
        for relative, kind in whole.items():
            if kind[0] == "file":
                os.utime(at(relative), (month_and_more, month_and_more))
        subprocess.run(["find", cache, "-type", "f", "-mtime", "+30", "-delete"], check=True)

    damages = [
        ("the X11 plugin deleted", lambda: os.remove(at("plugins/platforms/libqxcb.so"))),
        ("a Qt library deleted", lambda: os.remove(at("lib/libQt6Gui.so.6"))),
        ("the player cut short", lambda: os.truncate(at("tilvaro"), os.path.getsize(at("tilvaro")) // 2)),
        ("a library overwritten at its start", lambda: overwrite_start("lib/libQt6Core.so.6")),
        ("a library replaced by a link", lambda: replace_by_link("lib/libQt6Widgets.so.6")),
        ("a link planted beside the plugin", lambda: os.symlink(decoy, at("plugins/platforms/libqdecoy.so"))),
        ("the manifest deleted", lambda: os.remove(at(".tilvaro-manifest"))),
        ("old files cleaned away", clean_away_old_files),
    ]
    for what, damage in damages:
        damage()
        start_and_end(d, card_path, tmp, what.replace(" ", "-"), XDG_CACHE_HOME=cache)
        check(tree_of(runtime) == whole, f"{what}: the cached runtime is not whole again")
        check(os.listdir(tilvaro) == [os.path.basename(runtime)], f"{what}: the cache holds {os.listdir(tilvaro)}")

    # Damaged while a card runs from it: the next card gets a whole runtime, the running one keeps its own
    # until it ends, and a start after that removes it.
    running = d.run_card(card_path, d.path("tmp-running"), "running", XDG_CACHE_HOME=cache)
    game_window_of(d, running)
    os.remove(at("lib/libQt6Gui.so.6"))
    start_and_end(d, card_path, tmp, "beside-a-running-card", XDG_CACHE_HOME=cache)
    check(tree_of(runtime) == whole, "the runtime damaged under a running card is not whole again")
    [held] = [n for n in os.listdir(tilvaro) if n != os.path.basename(runtime)]
    check(running.alive(), "the running card ended")
    os.kill(running.pid, signal.SIGTERM)
    check(running.wait_exit() == 128 + signal.SIGTERM, "the running card did not end by its signal")
    start_and_end(d, card_path, tmp, "after-the-running-card", XDG_CACHE_HOME=cache)
    check(os.listdir(tilvaro) == [os.path.basename(runtime)],
          f"the damaged runtime {held} is still in the cache: {os.listdir(tilvaro)}")


def caught_unpacking(d, card, folder, prefix):
    """Stops the launcher while its unpack piece is in folder, and returns the piece's name."""
    def piece():
        names = os.listdir(folder) if os.path.isdir(folder) else []
        return [n for n in names if n.startswith(prefix)]
    wait_for(f"a piece {prefix}* in {folder}", piece, timeout=30, interval=0.002)
    os.kill(card.pid, signal.SIGSTOP)
    found = piece()
    check(found, f"the unpack ended before it could be stopped: {os.listdir(folder)}")
    return found[0]


def case_portable_unpack_interrupted(d):
    """An unpack ended by a signal takes its pieces with it; one killed leaves them, and a later start
    removes them, but never the runtime of a card still running."""
    card_path = portable_card(d, "card", "--cols", 3, "--rows", 3)
    tmp = d.path("tmp")
    cache = d.path("cache")
    tilvaro = os.path.join(cache, "tilvaro")
    # A cache folder under a file cannot be made: such a card unpacks into the temporary folder.
    blocked = d.path("not-a-folder")
    open(blocked, "w").close()
    no_cache = os.path.join(blocked, "cache")
    places = {"cache": (cache, tilvaro, ".unpack-"), "temporary folder": (no_cache, tmp, "tilvaro-runtime-")}

    for sig, place in ((signal.SIGTERM, "cache"), (signal.SIGINT, "temporary folder"), (signal.SIGHUP, "cache")):
        xdg, folder, prefix = places[place]
        card = d.run_card(card_path, tmp, f"{sig.name}", XDG_CACHE_HOME=xdg)
        caught_unpacking(d, card, folder, prefix)
        os.kill(card.pid, sig)
        os.kill(card.pid, signal.SIGCONT)
        rc = card.wait_exit()
        check(rc == -sig, f"{sig.name} in the {place}: the launcher ended with {rc}")
        left = (os.listdir(tilvaro) if os.path.isdir(tilvaro) else []) + leftovers(tmp)
        check(left == [], f"{sig.name} in the {place}: the launcher left {left}")

    killed = {}
    for place in places:
        xdg, folder, prefix = places[place]
        card = d.run_card(card_path, tmp, f"killed-{place.replace(' ', '-')}", XDG_CACHE_HOME=xdg)
        killed[place] = os.path.join(folder, caught_unpacking(d, card, folder, prefix))
        os.kill(card.pid, signal.SIGKILL)
        card.wait_exit()
        check(os.path.isdir(killed[place]), f"the killed launcher's piece in the {place} is gone already")

    # A card running from the temporary folder, then one starting with the cache: the second removes what
    # the killed launchers left, and leaves the first card's runtime alone.
    running = d.run_card(card_path, tmp, "running", XDG_CACHE_HOME=no_cache)
    game_window_of(d, running)
    killed_piece = os.path.basename(killed["temporary folder"])
    [held] = [n for n in leftovers(tmp) if n.startswith("tilvaro-runtime-") and n != killed_piece]
    later = d.run_card(card_path, tmp, "later", XDG_CACHE_HOME=cache)
    game_window_of(d, later)
    for place, piece in killed.items():
        check(not os.path.exists(piece), f"the later start left the killed launcher's piece in the {place}")
    check(os.path.isdir(os.path.join(tmp, held)), "the later start removed the runtime of a running card")
    for card in (running, later):
        os.kill(card.pid, signal.SIGTERM)
        rc = card.wait_exit()
        check(rc == 128 + signal.SIGTERM, f"a card ended with {rc}: {card.stderr()[-2000:]}")
        card.check_clean()
    check(leftovers(tmp) == [], f"the cards left {leftovers(tmp)} in the temporary folder")


def run_with_noexec(d, card_path, name, cache_noexec, tmp_noexec, tmp):
    """Starts a card with its cache, its temporary folder or both on a file system mounted noexec (in a
    mount namespace of its own); returns the process and the log that ends with what was left there."""
    mount = d.path("noexec-" + name)
    os.makedirs(mount)
    script = ('mount -t tmpfs -o noexec,size=256m tmpfs "$1" && mkdir "$1/cache" "$1/tmp" && "$0"; rc=$?; '
              'echo "left: $(ls -A "$1/cache" "$1/tmp" | grep -v "^/\\|^$" | tr "\\n" " ")"; exit $rc')
    unshare = ["unshare", "-m", "--propagation", "private"] if os.geteuid() == 0 else ["unshare", "-rm"]
    os.makedirs(tmp, exist_ok=True)
    env = d.env(XDG_CACHE_HOME=os.path.join(mount, "cache") if cache_noexec else d.path("cache-" + name),
                TMPDIR=os.path.join(mount, "tmp") if tmp_noexec else tmp, QT_QPA_PLATFORM="xcb",
                XDG_RUNTIME_DIR=d.path("runtime"), ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0")
    os.makedirs(d.path("runtime"), mode=0o700, exist_ok=True)
    log = f"{name}.log"
    return d._spawn(unshare + ["sh", "-c", script, card_path, mount], log=log, env=env), d.path(log)


def case_portable_wasted_starts(d):
    """What would make every unpack useless is found before anything is unpacked: a cache folder of
    another user, and folders whose file system does not let programs run."""
    card_path = portable_card(d, "card", "--cols", 3, "--rows", 3)
    runtime_hash = footer_of(card_path)[1]["hash"]

    # Made by another user, perhaps by a start with sudo: said, with the folder's name, and nothing unpacked.
    if os.geteuid() == 0:
        for name, foreign in (("foreign-runtime", os.path.join("tilvaro", runtime_hash)), ("foreign-cache", "tilvaro")):
            cache, tmp = d.path("cache-" + name), d.path("tmp-" + name)
            os.makedirs(os.path.join(cache, foreign, "lib"))
            for parent, dirs, files in os.walk(os.path.join(cache, foreign)):
                os.chown(parent, 65534, 65534)
            before = tree_of(cache)
            card = d.run_card(card_path, tmp, name, XDG_CACHE_HOME=cache)
            d.keys(d.window("^Tilvaro$"), "Return")
            rc = card.wait_exit()
            check(rc == 1, f"{name}: the launcher ended with {rc}")
            folder = os.path.join(cache, foreign)
            check(f"{folder} belongs to another user" in card.stderr(), f"{name}: the folder is not named: "
                  f"{card.stderr()!r}")
            check(tree_of(cache) == before and leftovers(tmp) == [],
                  f"{name}: the launcher left {tree_of(cache)} and {leftovers(tmp)}")
    else:
        print("the cases of another user's cache folder need root to make one, and were skipped")

    # Cache and temporary folder both noexec: said at once; nothing unpacked in either.
    run, log = run_with_noexec(d, card_path, "both-noexec", True, True, d.path("tmp-both"))
    d.keys(d.window("^Tilvaro$"), "Return")
    rc = run.wait(timeout=60)
    with open(log) as f:
        out = f.read()
    check(rc == 1, f"both noexec: the launcher ended with {rc}: {out!r}")
    check("mounted noexec" in out and "temporary folder" in out, f"both noexec: the reason is not given: {out!r}")
    check("left: \n" in out, f"both noexec: the launcher left {out!r}")

    # Only the cache noexec: the card plays from the temporary folder, and the cache is left as it was.
    tmp = d.path("tmp-cache-noexec")
    run, log = run_with_noexec(d, card_path, "cache-noexec", True, False, tmp)
    game = wait_for("the game window", lambda: (d.windows("^Tilvaro Lite$") or [None])[0], 60)
    os.kill(int(d.x("xdotool", "getwindowpid", str(game)).strip()), signal.SIGTERM)
    rc = run.wait(timeout=60)
    with open(log) as f:
        out = f.read()
    check(rc == 128 + signal.SIGTERM, f"cache noexec: the card ended with {rc}: {out[-2000:]!r}")
    check("left: \n" in out, f"cache noexec: the launcher unpacked into the cache: {out[-2000:]!r}")
    check(leftovers(tmp) == [], f"cache noexec: the card left {leftovers(tmp)} in the temporary folder")
