"""End-to-end case of the Debian package: built by CPack from this tree, installed into a clean root,
and the installed writer making a card that the installed player opens. Run through run_case.py."""
import glob
import os
import subprocess

from desktop import check
from player_cases import dismiss_greeting, exit_card, find_board, marked_picture
from desktop import bevelled, board_image


def run(argv, **kwargs):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=600, **kwargs)
    check(r.returncode == 0, f"{' '.join(argv)} failed: {r.stderr.strip()[-2000:]}")
    return r.stdout


def case_installed_package_makes_and_plays_a_card(d):
    build = os.path.dirname(d.bin)
    out = d.path("package")
    run(["cpack", "-G", "DEB", "-B", out], cwd=build)
    [deb] = glob.glob(os.path.join(out, "*.deb"))
    depends = run(["dpkg-deb", "-f", deb, "Depends"])
    for library in ("libqt6widgets6", "libfluidsynth3", "libjpeg62-turbo", "libcanberra0"):
        check(library in depends, f"the package does not depend on {library}: {depends}")

    # A root with nothing but an empty package database; the libraries the package depends on are
    # this machine's, so the installed programs run from the root in place.
    root = d.path("root")
    for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
        os.makedirs(os.path.join(root, folder))
    open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
    dpkg = ["dpkg", f"--root={root}", "--log=/dev/null", "--force-depends", "--force-script-chrootless"]
    run(dpkg + ["-i", deb])
    listed = run(["dpkg", f"--root={root}", "-L", "tilvaro"]).split()
    windows = os.path.exists(os.path.join(d.bin, "tilvaro.exe"))
    for path in ("/usr/bin/tilvaro-card", "/usr/libexec/tilvaro/tilvaro", "/usr/share/man/man1/tilvaro-card.1.gz",
                 "/usr/share/icons/hicolor/48x48/apps/tilvaro.png", "/usr/share/icons/hicolor/scalable/apps/tilvaro.svg",
                 *(["/usr/libexec/tilvaro/tilvaro.exe"] if windows else [])):
        check(path in listed, f"the package does not install {path}")

    cols, rows, back = 3, 3, "#204060"
    picture, pixels = marked_picture(d, 240, 180, cols, rows)
    card = d.path("installed-card")
    run([os.path.join(root, "usr/bin/tilvaro-card"), "--shared-runtime", "--picture", picture, "--cols", str(cols),
         "--rows", str(rows), "--mode", "1", "--back-color", back, "-o", card])
    with open(os.path.join(root, "usr/libexec/tilvaro/tilvaro"), "rb") as f:
        player = f.read()
    with open(card, "rb") as f:
        check(f.read(len(player)) == player, "the card does not start with the installed player")

    if windows:
        # The installed Windows player takes a card too, and the writer reads that card back.
        windows_card = d.path("installed-card.exe")
        run([os.path.join(root, "usr/bin/tilvaro-card"), "--player", os.path.join(root, "usr/libexec/tilvaro/tilvaro.exe"),
             "--from", "Ann", "--picture", picture, "-o", windows_card])
        shown = run([os.path.join(root, "usr/bin/tilvaro-card"), "--show", windows_card])
        check("Ann" in shown, f"--show does not read the Windows card:\n{shown}")

    running = d.run_card(card, d.path("tmp"))
    game = running.game_window()
    dismiss_greeting(d, running)
    expected = board_image(bevelled(pixels, cols, rows), cols, rows, list(range(cols * rows - 1)) + [None],
                           bytes.fromhex(back[1:]))
    find_board(d, running, game, expected)
    exit_card(d, running, game)

    run(dpkg + ["-r", "tilvaro"])
    left = [p for p in glob.glob(os.path.join(root, "usr", "**"), recursive=True) if os.path.isfile(p)]
    check(not left, f"removing the package left {left}")
