"""End-to-end cases of portable cards: a card started in a minimal root that holds only what every
desktop has, and the launcher's cache and failures on this machine. Run through run_case.py."""
import fcntl
import json
import os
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
    card_path = portable_card(d, "card", "--from", "Ann", "--to", "Bob", "--picture", picture_path, "--no-fit",
                              "--cols", cols, "--rows", rows, "--mode", 1, "--back-color", back)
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
    check(os.listdir(cache) == [os.path.basename(runtime)], f"the cache holds {os.listdir(cache)}")
    check(stat.S_IMODE(os.stat(cache).st_mode) == 0o700, "the runtime cache is not private")
    check(os.path.isfile(os.path.join(runtime, "share", "sounds", "default.sf3")), "the soundfont was not unpacked")
    [private] = [n for n in leftovers(tmp)]
    check(set(os.listdir(os.path.join(tmp, private))) == {"click.wav", "tilvaro.bmp"},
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


def launcher_failure(d, card_path, expected, name, display=True, **extra):
    """Starts a card that cannot open: the reason in a window and on stderr, a failing exit, nothing left."""
    cache, tmp = d.path("cache-" + name), d.path("tmp-" + name)
    os.makedirs(cache)
    env = {"XDG_CACHE_HOME": cache, **extra}
    card = d.run_card(card_path, tmp, name, **env) if display else None
    if card is None:
        env_nodisplay = d.env(XDG_CACHE_HOME=cache, TMPDIR=tmp)
        env_nodisplay.pop("DISPLAY", None)
        os.makedirs(tmp, exist_ok=True)
        r = subprocess.run([card_path], env=env_nodisplay, capture_output=True, text=True, timeout=60)
        rc, stderr = r.returncode, r.stderr
    else:
        box = d.window("^Tilvaro$")
        d.keys(box, "Return")
        rc, stderr = card.wait_exit(), card.stderr()
    check(rc != 0, f"{name}: the launcher ended with 0")
    check(expected in stderr, f"{name}: stderr does not say {expected!r}: {stderr!r}")
    left = [os.path.join(root, n) for root in (cache, tmp) for n in os.listdir(root)]
    check(left == [], f"{name}: the failure left {left}")


def case_portable_failures(d):
    card_path = portable_card(d, "card", "--cols", 3, "--rows", 3)
    at, footer = footer_of(card_path)
    launcher_failure(d, card_path, "no display", "no-display", display=False)
    middle = footer["offset"] + footer["size"] // 2
    launcher_failure(d, patched(d, card_path, "damaged", middle, bytes(64)), "damaged", "damaged")
    launcher_failure(d, patched(d, card_path, "newer-libc", at + 104, b"9.99\0"), "9.99 or newer", "newer-libc")
    launcher_failure(d, patched(d, card_path, "no-footer", at, b"X"), "damaged", "no-footer")

    # No room: the cache and the temporary folder both on a 4 MiB file system; the shell lists what the
    # card left there before the file system goes away with the sandbox.
    script = 'mkdir -p /nospace/cache /nospace/tmp && "$0"; rc=$?; ls -A /nospace/cache /nospace/tmp; exit $rc'
    run = d._spawn(["bwrap", "--die-with-parent", "--dev-bind", "/", "/", "--size", str(4 << 20),
                    "--tmpfs", "/nospace", "sh", "-c", script, card_path],
                   log="no-room.log", env=d.env(XDG_CACHE_HOME="/nospace/cache", TMPDIR="/nospace/tmp"))
    d.keys(d.window("^Tilvaro$"), "Return")
    rc = run.wait(timeout=60)
    with open(d.path("no-room.log")) as f:
        out = f.read()
    check(rc != 0, "no room: the launcher ended with 0")
    check("no room to unpack" in out, f"no room: the reason is not given: {out!r}")
    listing = [line for line in out.splitlines() if line and not line.startswith(("/nospace/", "tilvaro: "))]
    check(listing == [], f"no room: the failure left {listing}")
