"""End-to-end case of the Debian package: built by CPack from this tree, installed by apt into a clean
Debian root that holds what the package depends on and nothing it only recommends, and the installed
maker, writer and player used in that root as on a fresh computer. Run through run_case.py."""
import glob
import json
import os
import re
import shutil
import subprocess

from desktop import bevelled, board_image, check, wait_for
from minimalroot import package_root
from player_cases import answer, dismiss_greeting, exit_card, find_board, marked_picture, read_arrangement, rgb_of
from portable_cases import SOURCE, RootCard

MAKER = "^Tilvaro Card Maker$"


def run(argv, **kwargs):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=600, **kwargs)
    check(r.returncode == 0, f"{' '.join(argv)} failed: {(r.stderr or r.stdout).strip()[-2000:]}")
    return r.stdout


def installed(root, package):
    r = subprocess.run(["chroot", root, "dpkg-query", "-W", "-f=${db:Status-Abbrev}", package],
                       capture_output=True, text=True)
    return r.returncode == 0 and r.stdout.startswith("ii")


def bwrap_in_root(d, root, files):
    """bubblewrap's arguments for a program in the root as a fresh desktop starts it, against the test's X
    server, with the folder files at /run/files."""
    home, xdg = d.path("home"), d.path("xdg")
    for folder in (home, xdg, files):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    return ["bwrap", "--die-with-parent", "--bind", root, "/", "--proc", "/proc", "--dev", "/dev",
            "--tmpfs", "/tmp", "--ro-bind", "/tmp/.X11-unix", "/tmp/.X11-unix",
            "--tmpfs", "/home", "--bind", home, "/home/friend", "--tmpfs", "/run", "--bind", xdg, "/run/xdg",
            "--bind", files, "/run/files", "--ro-bind", os.path.join(SOURCE, "tests", "lsan.supp"), "/run/lsan.supp"]


def root_env(d):
    return {"DISPLAY": d.display, "HOME": "/home/friend", "PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": "/run/xdg",
            "QT_QPA_PLATFORM": "xcb", "ASAN_OPTIONS": "detect_leaks=1:halt_on_error=1:abort_on_error=0",
            "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
            "LSAN_OPTIONS": "suppressions=/run/lsan.supp:print_suppressions=0"}


def start_in_root(d, root, files, program, name):
    info_read, info_write = os.pipe()
    argv = bwrap_in_root(d, root, files) + ["--info-fd", str(info_write), program]
    log = f"{name}-{len(d.processes)}.stderr"
    process = d._spawn(argv, log=log, env=root_env(d), pass_fds=(info_write,))
    os.close(info_write)
    with os.fdopen(info_read) as info:
        child = json.loads(info.read(4096).split("}", 1)[0] + "}")["child-pid"]
    return RootCard(d, process, os.path.join(d.work, log), child)


def case_installed_package_makes_and_plays_a_card(d):
    build = os.path.dirname(d.bin)
    out = d.path("package")
    run(["cpack", "-G", "DEB", "-B", out], cwd=build)
    [deb] = glob.glob(os.path.join(out, "*.deb"))
    depends = run(["dpkg-deb", "-f", deb, "Depends"]).strip()
    recommends = run(["dpkg-deb", "-f", deb, "Recommends"]).strip()
    for library in ("libqt6widgets6", "libfluidsynth3", "libjpeg62-turbo", "libcanberra0", "libheif1",
                    "qt6-image-formats-plugins"):
        check(library in depends, f"the package does not depend on {library}: {depends}")
    check("libcanberra-pulse" in recommends and "libcanberra-pulse" not in depends,
          f"libcanberra-pulse is not only recommended: Depends {depends}; Recommends {recommends}")

    # A copy of the kept root, where apt installs the package by its own resolution. The root holds what
    # Depends asks for and nothing the package only recommends; it keeps no package lists, so apt can
    # download nothing and a dependency the root lacks stops the install.
    root = d.path("root")
    run(["cp", "-a", package_root(depends), root])
    shutil.copy(deb, os.path.join(root, "tmp", "tilvaro.deb"))
    run(["chroot", root, "apt-get", "install", "--yes", "--no-install-recommends", "/tmp/tilvaro.deb"],
        env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    check(installed(root, "tilvaro"), "apt did not install the package")
    for package in ("libcanberra-pulse", "pulseaudio"):
        check(not installed(root, package), f"the root has {package}, which the package only recommends")
    listed = run(["chroot", root, "dpkg", "-L", "tilvaro"]).split()
    windows = os.path.exists(os.path.join(d.bin, "tilvaro.exe"))
    for path in ("/usr/bin/tilvaro-card", "/usr/bin/tilvaro-maker", "/usr/libexec/tilvaro/tilvaro",
                 "/usr/libexec/tilvaro/tilvaro-portable", "/usr/share/man/man1/tilvaro-card.1.gz",
                 "/usr/share/doc/tilvaro/copyright", "/usr/share/doc/tilvaro/changelog.gz",
                 "/usr/share/lintian/overrides/tilvaro", "/usr/share/applications/example.orvenda.TilvaroMaker.desktop",
                 "/usr/share/icons/hicolor/48x48/apps/tilvaro.png", "/usr/share/icons/hicolor/scalable/apps/tilvaro.svg",
                 *(["/usr/libexec/tilvaro/tilvaro.exe"] if windows else [])):
        check(path in listed, f"the package does not install {path}")

    # The installed maker opens its window.
    files = d.path("files")
    maker = start_in_root(d, root, files, "/usr/bin/tilvaro-maker", "maker")
    maker_window = maker.window(MAKER)
    d.keys(maker_window, "alt+F4")
    check(maker.wait_exit() == 0, f"the maker did not end cleanly:\n{maker.stderr()[-2000:]}")
    maker.check_clean()

    # The installed writer finds the installed executable parts: a portable card by default, and a small
    # card that plays on the root's own libraries.
    cols, rows, back = 3, 3, "#204060"
    # As wide as the game window needs and within the laptop's screen, so it goes on as it is.
    picture, pixels = marked_picture(d, 540, 360, cols, rows)
    shutil.copy(picture, os.path.join(files, "picture.bmp"))
    d.tool("tilvaro-gen-tune", os.path.join(files, "tune.mid"))
    writer = bwrap_in_root(d, root, files) + ["/usr/bin/tilvaro-card", "--picture", "/run/files/picture.bmp",
                                              "--tune", "/run/files/tune.mid", "--cols", str(cols), "--rows",
                                              str(rows), "--mode", "1", "--back-color", back]
    run(writer + ["-o", "/run/files/portable-card"], env=root_env(d))
    run(writer + ["--shared-runtime", "-o", "/run/files/card"], env=root_env(d))
    for card, part in (("portable-card", "tilvaro-portable"), ("card", "tilvaro")):
        with open(os.path.join(root, "usr/libexec/tilvaro", part), "rb") as f:
            player = f.read()
        with open(os.path.join(files, card), "rb") as f:
            check(f.read(len(player)) == player, f"the {card} does not start with the installed {part}")

    if windows:
        # The installed writer makes a card for Windows from the installed Windows player and reads it back.
        run(writer + ["--for", "windows", "--from", "Ann", "-o", "/run/files/windows-card"], env=root_env(d))
        shown = run(bwrap_in_root(d, root, files) + ["/usr/bin/tilvaro-card", "--show", "/run/files/windows-card.exe"],
                    env=root_env(d))
        check("Sender: Ann" in shown, f"--show does not read the Windows card:\n{shown}")

    # The installed writer makes a web page card from the installed player page, its tune rendered
    # with the installed synthesizer, and reads the card back out of the page.
    run(writer + ["--for", "web", "--from", "Ann", "-o", "/run/files/web-card"], env=root_env(d))
    shown = run(bwrap_in_root(d, root, files) + ["/usr/bin/tilvaro-card", "--show", "/run/files/web-card.html"],
                env=root_env(d))
    check("Sender: Ann" in shown, f"--show does not read the web card:\n{shown}")
    with open(os.path.join(files, "web-card.html"), encoding="utf-8") as f:
        tune = re.search(r'<script id="tilvaro-tune" type="audio/\w+">([^<]*)</script>', f.read())
    check(tune and len(tune.group(1)) > 1000, "the installed writer's web card carries no rendered tune")

    # The card plays without the sound server's plug-in: the board, a click that scrambles it, the tune.
    card = start_in_root(d, root, files, "/run/files/card", "card")
    game = card.game_window()
    dismiss_greeting(d, card)
    tiles = bevelled(pixels, cols, rows)
    solved = list(range(cols * rows - 1)) + [None]
    board = board_image(tiles, cols, rows, solved, bytes.fromhex(back[1:]))
    origin = find_board(d, card, game, board)
    d.click(origin[0] + 10, origin[1] + 10)
    answer(d, card, "^Tilvaro$", "alt+y")
    wait_for("a scrambled board after a click on it", lambda: (lambda a: a is not None and a != solved)(
        read_arrangement(d, origin, tiles, cols, rows, rgb_of(back))))
    exit_card(d, card, game)

    # A purge leaves nothing the package owned.
    run(["chroot", root, "apt-get", "purge", "--yes", "tilvaro"],
        env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    left = [p for p in listed if p.startswith("/usr/") and os.path.isfile(os.path.join(root, p[1:]))]
    check(not left, f"purging the package left {left}")
