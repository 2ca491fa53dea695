"""End-to-end cases of the player's life at its edges: ended from outside, the display gone, an odd
file name, a flood of keys. Run through run_case.py."""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import TestFailure, check, wait_for  # noqa: E402
from player_cases import GREETING, answer, dismiss_greeting, exit_card, picture_and_tune, unpacked_folder  # noqa: E402

ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT)


def tune_card(d):
    picture, tune = picture_and_tune(d)
    return d.make_card("card", "--picture", picture, "--tune", tune, "--cols", 3, "--rows", 3, "--mode", 1)


def check_nothing_left(tmp, what):
    left = os.listdir(tmp)
    check(left == [], f"{what} left {left} in the temporary folder")


def case_ended_by_signal(d):
    """Each signal that ends a session ends the card without a question and takes its files with it,
    the exit question open on the screen or not."""
    card_path = tune_card(d)
    running = []
    for sig in ENDING_SIGNALS:
        tmp = d.path(f"tmp-{sig.name}")
        running.append((sig, tmp, d.run_card(card_path, tmp, name=sig.name)))
    for sig, tmp, card in running:
        unpacked_folder(tmp)
        card.window(GREETING)
    # One of them is asked to end while it asks whether to exit.
    asking = running[0][2]
    d.keys(asking.game_window(), "alt+F4")
    asking.window("^Tilvaro$")

    for sig, tmp, card in running:
        os.kill(card.pid, sig)
    for sig, tmp, card in running:
        try:
            rc = card.wait_exit(timeout=30)
            check(rc == 128 + sig, f"the card ended with exit code {rc}, not {128 + sig}")
            check_nothing_left(tmp, "the card")
            card.check_clean()
        except TestFailure as e:
            raise TestFailure(f"{sig.name}: {e}\n{card.stderr()[-2000:]}")


def case_killed_card_leaves_nothing_behind(d):
    """kill -9 gives a card no chance to clean up: its folder stays until the next card starts,
    which removes it, and never the folder of a card still running."""
    card_path = tune_card(d)
    tmp = d.path("tmp")
    killed = d.run_card(card_path, tmp, name="killed")
    [killed_folder] = unpacked_folder(tmp)
    os.kill(killed.pid, signal.SIGKILL)
    killed.process.wait(timeout=30)
    check(os.path.isdir(killed_folder), "the killed card's folder went with it; nothing is left to test")

    running = d.run_card(card_path, tmp, name="running")
    running.window(GREETING)
    wait_for("the next card to remove the killed card's folder", lambda: not os.path.exists(killed_folder),
             timeout=20)
    folders = unpacked_folder(tmp)
    third = d.run_card(card_path, tmp, name="third")
    third.window(GREETING)
    check(folders[0] in unpacked_folder(tmp, 2), "a starting card removed the folder of one still running")
    for card in (third, running):
        dismiss_greeting(d, card)
        exit_card(d, card, card.game_window())
    check_nothing_left(tmp, "the cards")


def case_signal_during_a_start_up_error(d):
    """One ending signal is enough while a start-up error is on the screen, before the game has
    begun: the temporary folder cannot be written (mounted read-only), its message shows, and
    SIGTERM ends the card."""
    tmp = d.path("read-only-tmp")
    os.makedirs(tmp)
    card_path = tune_card(d)
    run = d._spawn(["bwrap", "--die-with-parent", "--dev-bind", "/", "/", "--ro-bind", tmp, tmp, card_path],
                   log="read-only-tmp.log", env=d.env(QT_QPA_PLATFORM="xcb", TMPDIR=tmp))
    box = d.window("^Tilvaro$")
    pid = int(d.x("xdotool", "getwindowpid", str(box), check_rc=True))
    os.kill(pid, signal.SIGTERM)
    rc = run.wait(timeout=10)
    with open(d.path("read-only-tmp.log")) as f:
        out = f.read()
    check(rc == 128 + signal.SIGTERM, f"the card ended with {rc}: {out[-2000:]}")
    check(not d.windows("^Tilvaro$"), "the message outlived the card")


def case_display_lost(d):
    """The X server going away (a log-out) ends the card, and its unpacked files go with it."""
    tmp = d.path("tmp")
    card = d.run_card(tune_card(d), tmp)
    unpacked_folder(tmp)
    card.window(GREETING)
    # Our own connection first: Xlib ends the process whose display dies under it.
    d.grabber.close()
    d.grabber = None
    xvfb = d.processes[0]
    xvfb.terminate()
    xvfb.wait(timeout=30)
    card.wait_exit(timeout=30)
    check_nothing_left(tmp, "the card that lost its display")
    # Qt ends the program from deep inside its event loop, so leaks of what it never tore down
    # are expected; memory errors are not.
    text = card.stderr()
    for mark in ("ERROR: AddressSanitizer", "runtime error:"):
        check(mark not in text, f"the card reported a sanitizer error:\n{text[-4000:]}")


def case_display_not_served(d):
    """A display nobody serves (a session that has ended) is said plainly, with a failing exit,
    not in the toolkit's abort; nothing is left behind."""
    tmp = d.path("tmp")
    os.makedirs(tmp)
    r = subprocess.run([tune_card(d)], env=d.env(DISPLAY=":97", QT_QPA_PLATFORM="xcb", TMPDIR=tmp),
                       capture_output=True, text=True, timeout=60)
    check(r.returncode == 1, f"the card ended with {r.returncode}: {r.stderr[-2000:]}")
    check("the display :97 does not answer" in r.stderr, f"the card said: {r.stderr[-2000:]}")
    check_nothing_left(tmp, "the card without a display")


def case_name_not_utf8(d):
    """A card whose file name is no UTF-8 still reads itself."""
    name = os.fsdecode(b"Gr\xfc\xdfe")
    card_path = d.path(name)
    shutil.copy2(tune_card(d), card_path)
    tmp = d.path("tmp")
    card = d.run_card(card_path, tmp)
    game = card.game_window()
    card.window(GREETING)
    check(not d.windows("^Tilvaro$", card.pid), "the card could not read itself")
    [folder] = unpacked_folder(tmp)
    check("tilvaro.jpg" in os.listdir(folder), "the picture was not unpacked")
    exit_card(d, card, game)


def case_key_flood(d):
    """An arrow key held down repeats faster than tiles slide; the repeats that wait too long are let
    go, so the close button answers at once, not after every repeat has had its slide."""
    picture, tune = picture_and_tune(d)
    card_path = d.make_card("card", "--picture", picture, "--tune", tune, "--cols", 20, "--rows", 3, "--mode", 1)
    card = d.run_card(card_path, d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)
    d.keys(game, "F2")
    time.sleep(0.5)
    # The server's own repeats, quick ones, as from a key held for a second: sixty repeats, far more
    # than the slides a second holds, on a board wide enough for them all to be slides.
    d.x("xset", "r", "rate", "100", "60", check_rc=True)
    d.x("xdotool", "keydown", "Left", check_rc=True)
    time.sleep(1)
    d.x("xdotool", "keyup", "Left", check_rc=True)
    d.x("xdotool", "key", "alt+F4", check_rc=True)
    sent = time.monotonic()
    card.window("^Tilvaro$", timeout=10)
    print(f"the exit question came {time.monotonic() - sent:.1f} s after the held key")
    answer(d, card, "^Tilvaro$", "alt+n")
    exit_card(d, card, game)
