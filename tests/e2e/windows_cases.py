"""End-to-end cases of the Windows player: real cards made by the card writer on tilvaro.exe, run under
Wine on the private X desktop, driven with xdotool and read back from screenshots, the sound server and
the system's own window texts. Run through run_case.py."""
import gzip
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Image, TestFailure, board_image, bevelled, check, read_bmp, wait_for  # noqa: E402
from player_cases import (ARROW_FOR_GAP_MOVE, GREETING, MEMORY_LIMIT_MIB, NO_BOX, damaged_cards,  # noqa: E402
                          marked_picture, picture_and_tune, read_arrangement, read_file, rgb_of, solve)
from window_cases import above, stacking  # noqa: E402
from winedesktop import WINE, WineCard, WineDesktop  # noqa: E402

GAME = "^Tilvaro Lite$"


def windows_case(fn):
    fn.desktop = WineDesktop
    return fn


def start(d, card_path, **run):
    card = d.run_windows_card(card_path, **run)
    game = card.window(GAME)
    return card, game


def answer(d, card, title, key):
    """Answers the box titled title with key. All the Wine programs of a case share one wine server, which
    hands a key to the window it holds to be in front; when another card came forward without the
    window manager's knowing, the window manager's active window is not that one and the key goes
    astray. So the box's title bar is clicked first, which brings the box forward for both, and a key
    that was not taken all the same is pressed again."""
    box = card.window(title)
    for attempt in range(3):
        bring_forward(d, box)
        d.keys(box, key)
        try:
            d.wait_gone(title, card.pid, timeout=10)
            return
        except TestFailure as e:
            print(f"the box {title!r} did not take {key!r} at attempt {attempt + 1}")
            if attempt == 2 or box not in d.windows(title, card.pid):
                shown = [(w, d.x("xdotool", "getwindowname", str(w)).strip()) for w in d.windows(".", card.pid)]
                raise TestFailure(f"{e}; the card shows {shown}, the active window is "
                                  f"{d.x('xdotool', 'getactivewindow').strip()}")


def bring_forward(d, wid):
    """A click on the window's title bar: it brings the window forward for the window manager and for
    the wine server alike."""
    left, top, width, _ = d.geometry(wid)
    extents = d.frame_extents(wid) or (0, 0, 20, 0)
    d.click(left + width // 2, top - max(1, extents[2] // 2))


def command(d, game, keys, done, what):
    """Gives the game window a command by its keys (a menu's access keys, alt+F4) until done() holds;
    keys that went by, as on a loaded machine they now and then do, are given again."""
    for attempt in range(3):
        bring_forward(d, game)
        if len(keys) == 2 and keys[0].startswith("alt+") and keys[0] != "alt+F4":
            d.menu(game, *keys)
        else:
            d.keys(game, *keys)
        try:
            return wait_for(what, done, timeout=5)
        except TestFailure:
            if attempt == 2:
                raise
            print(f"{what}: {' '.join(keys)} not taken at attempt {attempt + 1}")
            d.keys(game, "Escape", "Escape")


def dismiss_greeting(d, card):
    answer(d, card, GREETING, "Return")


def exit_card(d, card, game):
    command(d, game, ("alt+g", "x"), lambda: d.windows("^Tilvaro$", card.pid), "the exit question")
    answer(d, card, "^Tilvaro$", "Return")
    rc = card.wait_exit()
    card.check_clean()
    check(rc == 0, f"the card ended with exit code {rc}")


def open_box(d, card, game, keys, title):
    """Opens a box by the game window's keys, given again while no box comes. Never Escape, as
    command() sends to undo a menu: with the greeting up, a box that came late would be gone after
    the first and the greeting put away by the second."""
    for attempt in range(3):
        bring_forward(d, game)
        if len(keys) == 2:
            d.menu(game, *keys)
        else:
            d.keys(game, *keys)
        try:
            return wait_for(f"the box {title!r}", lambda: d.windows(title, card.pid), timeout=10)
        except TestFailure:
            if attempt == 2:
                raise
            print(f"{' '.join(keys)} opened no box at attempt {attempt + 1}")


def check_above_greeting(d, card, title, greeting, what):
    """The box titled title is up, stacked above the greeting, which is still up."""
    box = card.window(title)
    try:
        wait_for(f"{what} above the greeting", lambda: above(d, box, greeting), timeout=10)
    except TestFailure:
        raise TestFailure(f"{what} lies beneath the greeting (stacking {stacking(d)}, box {box}, "
                          f"greeting {greeting})")
    check(greeting in d.windows(GREETING, card.pid), f"the greeting went away when {what} opened")
    return box


# The colours of the glyphs the player's buttons carry, as the icon generator draws them.
CLOSE_GLYPH = (196, 36, 36)
OK_GLYPH = (24, 150, 40)


def check_glyph(d, title, button, colour, what):
    """The button of the window titled title shows a glyph of that colour beside its text, as the
    Linux player's buttons do."""
    def seen():
        rows = d.window_texts(title)
        client = next((rect for kind, rect, _ in rows if kind == "#client"), None)
        found = next((rect for kind, rect, text in rows if kind == "Button" and text == button), None)
        if client is None or found is None:
            return None
        shot = d.grab(client[0] + found[0], client[1] + found[1], found[2], found[3])
        near = sum(1 for y in range(shot.height) for x in range(shot.width)
                   if all(abs(a - b) <= 24 for a, b in zip(shot.pixel(x, y), colour)))
        return near if near >= 12 else None
    try:
        wait_for(f"the {what} on {button!r}", seen, timeout=10)
    except TestFailure:
        raise TestFailure(f"{button!r} of {title!r} shows no {what}: {d.window_texts(title)}")


def find_board(d, card, game, expected):
    try:
        return wait_for("the board on screen to equal the expected picture",
                        lambda: card.board_origin(expected, game), timeout=20)
    except TestFailure:
        left, top, _, _ = d.geometry(game)
        best = min(range(0, 60), key=lambda dy: difference(d.grab(left, top + dy, expected.width, expected.height),
                                                           expected)[0])
        raise TestFailure(f"the board does not match; at its likeliest place {left},{top + best} the largest "
                          f"difference and where (difference, x, y) is "
                          f"{difference(d.grab(left, top + best, expected.width, expected.height), expected)}")


def difference(seen, expected):
    """The largest difference of one colour channel between two pictures of one size, and where."""
    worst = (0, 0, 0)
    a, b, width = seen.data, expected.data, expected.width
    for i in range(0, min(len(a), len(b))):
        delta = abs(a[i] - b[i])
        if delta > worst[0]:
            worst = (delta, (i // 3) % width, (i // 3) // width)
    return worst


@windows_case
def case_windows_greeting_exit_and_cleanup(d):
    picture, tune = picture_and_tune(d)
    temp = d.temp_folder()
    before = set(os.listdir(temp))
    # Windows-1252 on the card: the player shows the characters, never the system's code page.
    card_path = d.make_windows_card("card", "--from", "Zoë & Ann", "--to", "Bøb", "--message",
                                    "Line one\\nLine two — “quoted” €5", "--picture", picture, "--tune", tune,
                                    "--cols", 3, "--rows", 3, "--mode", 1)
    card, game = start(d, card_path)
    card.window(GREETING)
    texts = {rect[:2]: text for kind, rect, text in d.window_texts("Zentrafo Lite - Rendering Puzzle...")}
    # The writer stores the & doubled, so the label, which reads & as an access key, shows it as typed.
    check(texts.get((128, 16)) == "Zoë && Ann", f"the sender reads {texts.get((128, 16))!r}")
    check(texts.get((128, 32)) == "Bøb", f"the recipient reads {texts.get((128, 32))!r}")
    check(texts.get((48, 64)) == "Line one\nLine two — “quoted” €5", f"the message reads {texts.get((48, 64))!r}")
    check(texts.get((8, 248)) == "Start the game", f"the button reads {texts.get((8, 248))!r}")
    check_glyph(d, "Zentrafo Lite - Rendering Puzzle...", "Start the game", CLOSE_GLYPH, "close glyph")

    [folder] = wait_for("the private folder in %TEMP%", lambda: (lambda new: new if len(new) == 1 else None)(
        [os.path.join(temp, n) for n in set(os.listdir(temp)) - before]))
    unpacked = wait_for("the unpacked files", lambda: (lambda names: names if len(names) == 4 else None)(
        set(os.listdir(folder))))
    # The lock tells a later card that this folder is still in use.
    check(unpacked == {"click.wav", "tilvaro.jpg", "tilvaro.mid", "tilvaro.lock"}, f"unpacked {sorted(unpacked)}")
    check(read_file(os.path.join(folder, "tilvaro.mid")) == read_file(tune), "tilvaro.mid is not the tune")

    # The thumbnail at half the picture's size, and the About box, which its OK key closes.
    dismiss_greeting(d, card)
    thumb = command(d, game, ("alt+o", "s"), lambda: (d.windows("^Thumbnail$", card.pid) or [None])[0],
                    "the thumbnail")
    def client():
        return next((rect[2:] for kind, rect, _ in d.window_texts("Thumbnail") if kind == "#client"), None)
    try:
        wait_for("the thumbnail at half the picture's size", lambda: client() == (150, 100), timeout=10)
    except TestFailure:
        raise TestFailure(f"the thumbnail's client area is {client()}, not 150 x 100")
    # Wine draws a tool window's frame itself: the window's outer corner is the X window's.
    x, y, width, height = d.geometry(thumb)
    area_x, area_y, area_w, area_h = d.work_area()
    check((x + width, y + height) == (area_x + area_w - 1, area_y + area_h - 1),
          f"the thumbnail's corner is at {(x + width, y + height)}, not a pixel inside the work area's")
    command(d, game, ("alt+o", "s"), lambda: not d.windows("^Thumbnail$", card.pid), "the thumbnail gone")
    command(d, game, ("alt+h", "a"), lambda: d.windows("^About$", card.pid), "the About box")
    check_glyph(d, "About", "OK", OK_GLYPH, "OK glyph")
    answer(d, card, "^About$", "Return")

    command(d, game, ("alt+F4",), lambda: d.windows("^Tilvaro$", card.pid), "the exit question")
    answer(d, card, "^Tilvaro$", "alt+n")
    time.sleep(0.5)
    check(card.alive(), "the card ended although the exit was refused")
    check(set(os.listdir(folder)) == unpacked, "the unpacked files changed although the exit was refused")
    exit_card(d, card, game)
    check(set(os.listdir(temp)) <= before, f"the exit left {sorted(set(os.listdir(temp)) - before)} in %TEMP%")


def private_folder(d, temp, before, card):
    """The private folder a card made in %TEMP%, once it holds the three unpacked files."""
    [folder] = wait_for("the private folder in %TEMP%", lambda: (lambda new: new if len(new) == 1 else None)(
        [os.path.join(temp, n) for n in set(os.listdir(temp)) - before if n.startswith("tilvaro-")]))
    wait_for("the unpacked files", lambda: {"click.wav", "tilvaro.jpg", "tilvaro.mid"} <= set(os.listdir(folder)))
    return folder


@windows_case
def case_windows_killed_card_leaves_nothing_behind(d):
    """A card ended by the task manager leaves its folder; the next card to start removes it, and
    never the folder of a card that is still running."""
    picture, tune = picture_and_tune(d)
    temp = d.temp_folder()
    card_path = d.make_windows_card("card", "--picture", picture, "--tune", tune)
    before = set(os.listdir(temp))
    killed, _ = start(d, card_path)
    killed_folder = private_folder(d, temp, before, killed)
    os.kill(killed.pid, signal.SIGKILL)
    killed.process.wait(timeout=30)
    check(os.path.isdir(killed_folder), "the killed card's folder went with it; nothing is left to test")

    running, running_game = start(d, card_path)
    running_folder = private_folder(d, temp, before | {os.path.basename(killed_folder)}, running)
    wait_for("the killed card's folder removed", lambda: not os.path.exists(killed_folder), timeout=20)

    # A third card, started while the second runs, leaves the second's folder alone.
    third, third_game = start(d, card_path)
    private_folder(d, temp, before | {os.path.basename(running_folder)}, third)
    check({"click.wav", "tilvaro.jpg", "tilvaro.mid", "tilvaro.lock"} == set(os.listdir(running_folder)),
          f"the running card's folder holds {sorted(os.listdir(running_folder))}")
    # Both killed too, a fourth card sweeps their folders, and its own exit leaves nothing: one card
    # alone on the desktop, so its keys cannot reach another card's windows.
    third_folder = set(os.listdir(temp)) - before - {os.path.basename(running_folder)}
    for card in (third, running):
        os.kill(card.pid, signal.SIGKILL)
        card.process.wait(timeout=30)
    last, last_game = start(d, card_path)
    wait_for("the killed cards' folders removed",
             lambda: not ({os.path.basename(running_folder)} | third_folder) & set(os.listdir(temp)), timeout=20)
    dismiss_greeting(d, last)
    exit_card(d, last, last_game)
    check(set(os.listdir(temp)) <= before, f"the cards left {sorted(set(os.listdir(temp)) - before)} in %TEMP%")


@windows_case
def case_windows_boxes_above_the_greeting(d):
    # The greeting stays on top of the game window, but every box the game opens comes up above it:
    # a recipient's first click on the picture asks a question they must be able to see.
    picture, tune = picture_and_tune(d)
    card, game = start(d, d.make_windows_card("card", "--picture", picture, "--tune", tune, "--cols", 3,
                                              "--rows", 3))
    greeting = card.window(GREETING)
    wait_for("the greeting above the game window", lambda: above(d, greeting, game), timeout=10)

    # A click on the board where the greeting does not cover it asks to scramble.
    gx, gy, _, _ = d.geometry(game)
    d.click(gx + 5, gy + 30)
    check_above_greeting(d, card, "^Tilvaro$", greeting, "the scramble question")
    answer(d, card, "^Tilvaro$", "alt+n")
    wait_for("the greeting back above the game window", lambda: above(d, greeting, game), timeout=10)

    open_box(d, card, game, ("alt+h", "a"), "^About$")
    check_above_greeting(d, card, "^About$", greeting, "the About box")
    answer(d, card, "^About$", "Return")

    open_box(d, card, game, ("alt+F4",), "^Tilvaro$")
    check_above_greeting(d, card, "^Tilvaro$", greeting, "the exit question")
    answer(d, card, "^Tilvaro$", "alt+n")
    wait_for("the greeting back above the game window", lambda: above(d, greeting, game), timeout=10)

    # The greeting takes keys again: its button starts the game.
    dismiss_greeting(d, card)
    exit_card(d, card, game)


@windows_case
def case_windows_board_pixels(d):
    # A BMP card pixel for pixel against the picture with its bevels, as the Linux player draws it.
    cols, rows, back = 4, 3, "#2040a0"
    path, picture = marked_picture(d, 302, 203, cols, rows)
    card, game = start(d, d.make_windows_card("bmp", "--picture", path, "--cols", cols, "--rows", rows,
                                              "--mode", 1, "--back-color", back))
    dismiss_greeting(d, card)
    tiles = bevelled(picture, cols, rows)
    expected = board_image(tiles, cols, rows, list(range(cols * rows - 1)) + [None], rgb_of(back))
    x, _ = find_board(d, card, game, expected)
    left, _, width, _ = d.geometry(game)
    check(x == left and width == expected.width, f"the board at x {x} is not flush with the client area "
                                                 f"({left}, {width} wide)")
    exit_card(d, card, game)

    # JPEG cards pixel for pixel against the Linux decode (libjpeg-turbo through ImageMagick): both players
    # decode with libjpeg-turbo of one version, so the boards are the same, and a card for Windows carries
    # a JPEG of any coding that decoder reads as it is, arithmetic coding included.
    for kind in ("baseline", "arithmetic"):
        jpeg = d.path(f"{kind}.jpg")
        if kind == "baseline":
            d.tool("tilvaro-gen-picture", 320, 240, jpeg)
        else:
            d.tool("tilvaro-gen-photo", kind, 320, 240, jpeg)
        reference = d.path(f"{kind}.bmp")
        subprocess.run(["convert", jpeg, "-type", "TrueColor", "bmp3:" + reference], check=True, timeout=60)
        tiles = bevelled(read_bmp(reference), 3, 3)
        expected = board_image(tiles, 3, 3, list(range(8)) + [None], (128, 128, 128))
        card_path = d.make_windows_card(kind, "--picture", jpeg, "--cols", 3, "--rows", 3, "--mode", 1,
                                        "--back-color", "#808080")
        picture = read_file(jpeg)
        check(read_file(card_path)[-532 - len(picture):-532] == picture, f"the {kind} JPEG was not carried as it is")
        card, game = start(d, card_path)
        dismiss_greeting(d, card)
        find_board(d, card, game, expected)
        exit_card(d, card, game)


@windows_case
def case_windows_scramble_solve_and_click(d):
    cols, rows, back = 3, 3, "#402010"
    back_rgb = rgb_of(back)
    path, picture = marked_picture(d, 300, 201, cols, rows)
    card, game = start(d, d.make_windows_card("card", "--picture", path, "--cols", cols, "--rows", rows,
                                              "--mode", 1, "--back-color", back))
    # The greeting stays up, moved off the board, so that the congratulation is seen to open above it.
    greeting = card.window(GREETING)
    d.x("xdotool", "windowmove", str(greeting), "0", "0", check_rc=True)
    wait_for("the greeting in the screen's corner", lambda: max(d.geometry(greeting)[:2]) < 100, timeout=10)
    tiles = bevelled(picture, cols, rows)
    solved = list(range(cols * rows - 1)) + [None]
    origin = find_board(d, card, game, board_image(tiles, cols, rows, solved, back_rgb))

    arrangement = command(d, game, ("F2",), lambda: (lambda a: a if a and a != solved else None)(
        read_arrangement(d, origin, tiles, cols, rows, back_rgb)), "a scrambled board on screen")
    moves = solve(arrangement, cols, rows)
    print(f"solving {arrangement} in {len(moves)} moves")
    tw, th = tiles.width // cols, tiles.height // rows

    def send(i, dc, dr):
        gap = arrangement.index(None)
        target = gap + dr * cols + dc
        if i % 3 == 2:
            d.click(origin[0] + (target % cols) * tw + tw // 2, origin[1] + (target // cols) * th + th // 2)
        else:
            d.keys(game, ARROW_FOR_GAP_MOVE[(dc, dr)])
        return target

    def board():
        return read_arrangement(d, origin, tiles, cols, rows, back_rgb)

    def move(i, dc, dr, sent=False):
        """One move, sent again while the board still shows the arrangement before it: on a loaded
        machine Wine now and then lets a key or a click go by while its window comes forward."""
        before = list(arrangement)
        gap = arrangement.index(None)
        target = gap + dr * cols + dc
        want = list(arrangement)
        want[gap], want[target] = want[target], None
        last = i + 1 == len(moves)
        for attempt in range(3):
            if not sent or attempt > 0:
                send(i, dc, dr)
            try:
                if last:
                    # The last move completes the picture: the congratulation follows it.
                    wait_for("the congratulation", lambda: d.windows("^Zentrafo$", card.pid), timeout=5)
                else:
                    wait_for(f"move {i + 1} of {len(moves)} on screen", lambda: board() == want, timeout=5)
                break
            except TestFailure:
                if attempt == 2 or board() != before:
                    raise
                print(f"move {i + 1} was not taken at attempt {attempt + 1}")
        arrangement[:] = want

    # The first move is listened for: the click plays through the output device the player keeps
    # open for it, into the sound server.
    loudest = d.loudest_heard(1.0, lambda: send(0, *moves[0]))
    if board() == arrangement:
        print("the first move was not taken; listening again")
        loudest = d.loudest_heard(1.0, lambda: send(0, *moves[0]))
    check(loudest > 1000, f"no click heard on the sound server (loudest sample {loudest})")
    move(0, *moves[0], sent=True)
    for i, (dc, dr) in enumerate(moves[1:], start=1):
        move(i, dc, dr)

    check_above_greeting(d, card, "^Zentrafo$", greeting, "the congratulation")
    answer(d, card, "^Zentrafo$", "Return")
    dismiss_greeting(d, card)
    whole = board_image(tiles, cols, rows, list(range(cols * rows)), back_rgb)
    wait_for("the whole picture, gap piece included, after the solve",
             lambda: d.grab(origin[0], origin[1], whole.width, whole.height).data == whole.data, timeout=10)
    check(card.alive(), "the card ended after the solve")
    exit_card(d, card, game)


@windows_case
def case_windows_tune(d):
    picture, tune = picture_and_tune(d)
    card_path = d.make_windows_card("card", "--picture", picture, "--tune", tune, "--cols", 3, "--rows", 3)

    # The system's own sequencer: Wine's trace shows the tune opened by its file and played with a
    # notification to the window.
    card, game = start(d, card_path, debug="+mci")
    card.window(GREETING)
    trace = wait_for("the tune's MCI commands in Wine's trace",
                     lambda: (lambda t: t if "MCI_PLAY, 00000001" in t else None)(card.stderr()), timeout=20)
    check("tilvaro.mid" in trace and "MCI_OPEN" in trace, "the trace shows no opening of tilvaro.mid")
    exit_card(d, card, game)

    # A sequencer driver that ends every play after a quarter of a second: the tune starts again each
    # time, stops for good when music is switched off, and starts from its beginning when it is on.
    folder = d.path("fake")
    os.makedirs(folder)
    local = os.path.join(folder, "card.exe")
    os.link(card_path, local)
    with open(d.fixture("mciseq.dll"), "rb") as f, open(os.path.join(folder, "mciseq.dll"), "wb") as out:
        out.write(f.read())
    log = os.path.join(folder, "mci.log")
    card, game = start(d, local, overrides=";mciseq=n")
    dismiss_greeting(d, card)

    def events():
        with open(log) as f:
            return [line.split()[1:] for line in f if line.strip()]
    wait_for("the tune played to its end and started again three times",
             lambda: sum(1 for e in events() if e == ["end"]) >= 3, timeout=20)
    check(all(e == ["play", "notify"] for e in events() if e[0] == "play"), "a play asked for no notification")
    command(d, game, ("alt+o", "m"), lambda: ["stop"] in events(), "the tune stopped")
    stopped = len(events())
    time.sleep(1.0)
    later = events()[stopped:]
    check(["play", "notify"] not in later, f"the tune started again with music off: {later}")
    command(d, game, ("alt+o", "m"), lambda: ["play", "notify"] in events()[stopped:],
            "the tune started again with music on")
    exit_card(d, card, game)
    check(events()[-1] == ["close"] or ["close"] in events()[-3:], "the tune was not closed at the exit")


# A card whose picture's header claims a size no player holds.
FORGED_SIZE = "JPEG header claiming 65500 x 65500"


@windows_case
def case_windows_damaged_cards(d):
    cards = damaged_cards(d, "tilvaro.exe", lambda name, *o: d.make_windows_card(name, *o), ".exe")
    check(FORGED_SIZE in cards, f"no card named {FORGED_SIZE!r} among the damaged cards")
    # A few cards at a time: a dozen Wine programs starting at once on a loaded machine keep one
    # another from their windows and keys for longer than a case can wait.
    names = list(cards)
    for first in range(0, len(names), 4):
        check_damaged_cards(d, {name: cards[name] for name in names[first:first + 4]}, first)


def check_damaged_cards(d, cards, first):
    """Starts the cards together; each shows its box (title), greets with no box (NO_BOX) or has any
    outcome but a crash (None), and goes on running with its game window, within its memory, with
    nothing it was not given."""
    temp = d.temp_folder()
    before = set(os.listdir(temp))
    # Wine says why a card ended only with its errors on.
    running = {name: (d.run_windows_card(path, name=f"damaged{first + i}", debug="fixme-all"), title)
               for i, (name, (path, title)) in enumerate(cards.items())}
    # Every card's windows first, until no more come: under Wine they come up slowly, and one coming up
    # while another card's box is answered takes the key meant for that box.
    games = {}
    for name, (card, title) in running.items():
        try:
            games[name] = card.window(GAME)
            if title is not None:
                card.window(GREETING if title == NO_BOX else title)
        except TestFailure as e:
            raise TestFailure(f"{name}: {e}\n{card.stderr()[-2000:]}")
    seen = {"windows": None, "since": time.monotonic()}

    def settled():
        now = sorted(w for card, _ in running.values() for w in d.windows(".", card.pid))
        if now != seen["windows"]:
            seen["windows"], seen["since"] = now, time.monotonic()
        return time.monotonic() - seen["since"] > 1.5
    wait_for("the cards' windows to stop coming", settled, timeout=30)
    # The cards whose outcome is open go first, greetings included: a greeting stays above every box.
    order = sorted(running, key=lambda name: running[name][1] is not None)
    for name in order:
        card, title = running[name]
        try:
            if title == NO_BOX:
                for other in ("^Tilvaro$", "^Zentrafo$"):
                    check(not d.windows(other, card.pid), f"a box {other} came up")
            elif title is not None:
                answer(d, card, title, "Return")
                # The board failed, but the card was read: its greeting follows the box, and is put
                # away before it can come up over the next card's box.
                try:
                    wait_for("the greeting after the box", lambda: d.windows(GREETING, card.pid), timeout=5)
                except TestFailure:
                    pass
            for other in ("^Tilvaro$", "^Zentrafo$", GREETING):
                if d.windows(other, card.pid):
                    answer(d, card, other, "Return")
            time.sleep(0.3)
            ended = card.process.poll()
            # In hexadecimal, as Windows' own codes read (0xc0000005 an access violation).
            check(ended is None, f"the card ended with exit code {ended:#x}" if ended is not None else "")
            check(card.shows(games[name]), "the game window went away")
            rss = card.rss_mib()
            check(rss < MEMORY_LIMIT_MIB, f"the card holds {rss:.0f} MiB")
            card.check_clean()
        except TestFailure as e:
            raise TestFailure(f"{name}: {e}\n{card.stderr()[-2000:]}")

    # The forged size never reached a decoder: that card ends as any other and takes its folder with it.
    if FORGED_SIZE in running:
        card, _ = running[FORGED_SIZE]
        held = set(os.listdir(temp)) - before
        exit_card(d, card, games[FORGED_SIZE])
        left = set(os.listdir(temp)) - before
        check(len(held - left) == 1 and left <= held,
              f"{FORGED_SIZE}: %TEMP% held {sorted(held)} and now {sorted(left)}")
    for card, _ in running.values():
        card.process.kill()
        card.process.wait()


@windows_case
def case_windows_licences_and_version(d):
    """A card carries the notices of the runtime linked into it, from the copyright files of the
    packages that hold that runtime, and libjpeg-turbo's from its source package, and names its rights
    holder in its version information."""
    card_path = d.make_windows_card("card", "--picture", picture_and_tune(d)[0])
    # Redirected to a file, as "card.exe --licences > licences.txt" does. Not to a pipe: the Wine
    # services that the first program of a case starts would hold it open past the card's end.
    printed = d.path("printed.txt")
    with open(printed, "wb") as out:
        p = subprocess.Popen([WINE, card_path, "--licences"], env=d.wine_env(), stdout=out,
                             stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        rc = p.wait(timeout=120)
    check(rc == 0, f"--licences ended with exit code {rc}")
    with open(printed, encoding="utf-8") as f:
        text = f.read()
    notices = re.findall(r"^==== (/usr/share/doc/[^/]+/copyright) ====$", text, re.M)
    packages = {os.path.basename(os.path.dirname(n)) for n in notices}
    check(any(p.startswith("mingw-w64-") for p in packages) and any(p.startswith(("gcc-", "g++-")) for p in packages),
          f"the notices name {sorted(packages)}, not both MinGW-w64's runtime and GCC's")
    for notice in notices:
        with open(notice, encoding="utf-8") as f:
            check(f.read() in text, f"{notice} is not carried whole")
    for words in ("GCC RUNTIME LIBRARY EXCEPTION", "winpthreads", "mingw-w64-crt"):
        check(words in text, f"the notices never mention {words!r}")
    # libjpeg-turbo's two notices, each whole: the IJG's licence as the Linux player's libjpeg-turbo of
    # the same version ships it, and libjpeg-turbo's own, which names its BSD licence.
    jpeg = {name: text.partition(f"\n==== libjpeg-turbo: {name} ====\n\n")[2].partition("\n==== ")[0]
            for name in ("README.ijg", "LICENSE.md")}
    with gzip.open("/usr/share/doc/libjpeg62-turbo-dev/README.ijg.gz", "rt", encoding="utf-8") as f:
        check(jpeg["README.ijg"] == f.read(), "libjpeg-turbo's README.ijg is not carried whole")
    check(jpeg["LICENSE.md"].startswith("libjpeg-turbo Licenses\n") and
          "Redistribution and use in source and binary forms" in jpeg["LICENSE.md"] and
          jpeg["LICENSE.md"].rstrip().endswith("derived from their software."),
          "libjpeg-turbo's LICENSE.md is not carried whole")
    opening = " ".join(text.partition("\n==== ")[0].split())
    check("This software is based in part on the work of the Independent JPEG Group." in opening,
          "the notices' opening does not credit the Independent JPEG Group")

    # Started without a console or a redirected output, as from Explorer: the text goes to a file
    # beside the card, and a box says where.
    beside = d.path("Tilvaro licences.txt")
    log = d.path("beside.stderr")
    p = subprocess.Popen([WINE, card_path, "--licences"], env=d.wine_env(), stdout=subprocess.DEVNULL,
                         stderr=open(log, "wb"), stdin=subprocess.DEVNULL)
    try:
        card = WineCard(d, p, log)
        card.window("^Tilvaro$")
        wait_for("the box naming the file", lambda: any(
            "Tilvaro licences.txt" in text for kind, _, text in d.window_texts("Tilvaro") if kind == "Static"))
        answer(d, card, "^Tilvaro$", "Return")
        check(p.wait(timeout=30) == 0, "writing the licences beside the card failed")
    finally:
        if p.poll() is None:
            p.kill()
    with open(beside, encoding="utf-8") as f:
        check(f.read() == text, "the file beside the card differs from the printed notices")

    notice = os.environ.get("TILVARO_RIGHTS_NOTICE")
    check(notice, "the rights notice is not handed to the case")
    with open(card_path, "rb") as f:
        program = f.read()
    key = "LegalCopyright\0".encode("utf-16-le")
    at = program.find(key)
    check(at >= 0, "the version information has no LegalCopyright")
    # The value follows its key after padding to a 32-bit boundary, up to its terminating zero.
    i = at + len(key)
    while program[i:i + 2] == b"\0\0":
        i += 2
    end = i
    while program[end:end + 2] != b"\0\0":
        end += 2
    value = program[i:end].decode("utf-16-le", errors="replace")
    check(value == notice, f"LegalCopyright reads {value!r}, not {notice!r}")
