"""End-to-end cases of the card maker window: a card made through the window with the keyboard and
the mouse, tried from the window, saved, and then played. Run through run_case.py."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import board_image, check, wait_for  # noqa: E402
from player_cases import (GREETING, answer, dismiss_greeting, exit_card, find_board, marked_picture,  # noqa: E402
                          read_arrangement, rgb_of)
from desktop import bevelled  # noqa: E402

MAKER = "^Tilvaro Card Maker$"
TRAILER = 532


class Maker:
    """The maker running on the private desktop with settings and temporary files of its own."""

    def __init__(self, d):
        self.d = d
        self.tmp = d.path("maker-tmp")
        os.makedirs(self.tmp, exist_ok=True)
        runtime = d.path("runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = d.env(QT_QPA_PLATFORM="xcb", TMPDIR=self.tmp, XDG_RUNTIME_DIR=runtime,
                    XDG_CONFIG_HOME=d.path("config"), HOME=d.work,
                    ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0",
                    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
        # The maker uses the desktop's own file dialogs where the desktop has them; this desktop is a
        # bare window manager, so Qt shows its own, whatever desktop the suite itself runs on.
        for name in ("XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME",
                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"):
            env.pop(name, None)
        self.log = os.path.join(d.work, "maker.stderr")
        self.process = d._spawn([os.path.join(d.bin, "tilvaro-maker")], log="maker.stderr", env=env)
        self.wid = d.window(MAKER, self.process.pid)

    def keys(self, *keys):
        self.d.keys(self.wid, *keys)

    def type(self, text):
        self.d.x("xdotool", "type", "--delay", "15", text, check_rc=True)

    def field(self, access_key, text):
        """Puts text into the field an access key leads to, replacing what it held."""
        self.keys(access_key, "ctrl+a")
        self.type(text)

    def stderr(self):
        with open(self.log, errors="replace") as f:
            return f.read()


def mean_of(image, x0, y0, x1, y1):
    """The mean colour of a box of an image."""
    sums, n = [0, 0, 0], 0
    for y in range(y0, y1):
        row = image.row(y, x0, x1 - x0)
        for k in range(3):
            sums[k] += sum(row[k::3])
        n += x1 - x0
    return tuple(v / n for v in sums)


def board_in_preview(d, wid, board, back, cols, rows):
    """True when the maker window shows the board shrunk into its preview: the preview is found by the gap, the
    one flat rectangle of the background colour there, and each tile's middle must show the board's colours
    there on average (a shrunk picture is never the same pixel for pixel)."""
    left, top, width, height = d.geometry(wid)
    shot = d.grab(left, top, width, height)
    colour = bytes(back)
    gap = []
    for y in range(height):
        row, at = shot.row(y), -1
        while (at := row.find(colour * 30, at + 1)) >= 0 and at % 3:
            pass
        if at >= 0:
            end = at
            while row[end:end + 3] == colour:
                end += 3
            gap.append((y, at // 3, end // 3))
    if not gap:
        return False
    # The gap's flat middle; the rows of its edges are blended with the tiles around it.
    gy0, gy1 = gap[0][0], gap[-1][0] + 1
    gx0, gx1 = max(g[1] for g in gap), min(g[2] for g in gap)
    tw, th = board.width // cols, board.height // rows
    scale = (gx1 - gx0 + 1) / tw
    right, bottom = gx1 + 0.5, gy1 + 0.5
    for r in range(rows):
        for c in range(cols):
            if (c, r) == (cols - 1, rows - 1):
                continue
            box = (c * tw + tw // 4, r * th + th // 4, (c + 1) * tw - tw // 4, (r + 1) * th - th // 4)
            want = mean_of(board, *box)
            seen = mean_of(shot, *(round(right - (board.width - box[0]) * scale),
                                   round(bottom - (board.height - box[1]) * scale),
                                   round(right - (board.width - box[2]) * scale),
                                   round(bottom - (board.height - box[3]) * scale)))
            if max(abs(a - b) for a, b in zip(want, seen)) > 12:
                return False
    return True


def trailer_of(path):
    with open(path, "rb") as f:
        f.seek(-TRAILER, os.SEEK_END)
        t = f.read()
    text = lambda at, size: t[at:at + size].split(b"\0", 1)[0]
    return {"sender": text(0, 128), "recipient": text(128, 128), "message": text(256, 256),
            "mode": t[521], "cols": t[522], "rows": t[523], "back": int.from_bytes(t[528:532], "little")}


def case_card_made_in_the_maker_window(d):
    cols, rows, back = 4, 3, "#203040"
    # Wide enough for the game window, so the card carries it as it is.
    picture, pixels = marked_picture(d, 540, 300, cols, rows)
    tune = d.path("tune.mid")
    d.tool("tilvaro-gen-tune", tune)
    maker = Maker(d)

    maker.field("alt+i", picture)
    maker.keys("Return")
    maker.field("alt+u", tune)
    maker.keys("Return")
    maker.field("alt+f", "Anna")
    maker.field("alt+o", "Ben")
    maker.field("alt+m", "Happy birthday!")
    maker.field("alt+z", str(cols))
    maker.keys("Tab", "ctrl+a")
    maker.type(str(rows))
    # The mode list: down to the next mode and back up to the gap in the corner.
    maker.keys("alt+g", "Down", "Up")

    # The colour dialog: its HTML field takes the colour, Return accepts it.
    maker.keys("alt+b")
    colour = d.window("^Background colour$", maker.process.pid)
    d.keys(colour, "alt+h", "ctrl+a")
    maker.type(back)
    d.keys(colour, "Return")
    d.wait_gone("^Background colour$", maker.process.pid)

    # The preview is the board the card will show, shrunk to the preview.
    tiles = bevelled(pixels, cols, rows)
    solved = list(range(cols * rows - 1)) + [None]
    board = board_image(tiles, cols, rows, solved, rgb_of(back))
    wait_for("the board preview in the maker window",
             lambda: board_in_preview(d, maker.wid, board, rgb_of(back), cols, rows), timeout=20)

    # Tried first: the card runs from a private folder that goes when the card ends.
    maker.keys("alt+t")
    tried = d.window("^Tilvaro Lite$")
    greeting = d.window(GREETING)
    d.keys(greeting, "Return")
    d.wait_gone(GREETING)
    folders = [n for n in os.listdir(maker.tmp) if os.path.exists(os.path.join(maker.tmp, n, "card"))]
    check(len(folders) == 1, f"the tried card is not in one private folder: {os.listdir(maker.tmp)}")
    d.menu(tried, "alt+g", "x")
    d.keys(d.window("^Tilvaro$"), "Return")
    d.wait_gone("^Tilvaro Lite$")
    wait_for("the tried card and its folder to be removed", lambda: os.listdir(maker.tmp) == [], timeout=20)

    # Saved through the save dialog: the file name typed, Return to write.
    card_path = d.path("made-card")
    maker.keys("alt+a")
    dialog = d.window("^Save card$", maker.process.pid)
    d.keys(dialog, "ctrl+a")
    maker.type(card_path)
    d.keys(dialog, "Return")
    wait_for("the saved card", lambda: os.path.exists(card_path) and os.access(card_path, os.X_OK))
    fields = trailer_of(card_path)
    check(fields == {"sender": b"Anna", "recipient": b"Ben", "message": b"Happy birthday!", "mode": 1,
                     "cols": cols, "rows": rows, "back": 0x403020}, f"the card holds {fields}")
    check(not [n for n in os.listdir(d.work) if n.startswith(".made-card")], "a temporary file was left")

    # Played: the board as the maker showed it, then scrambled with a click on it.
    card = d.run_card(card_path, d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)
    origin = find_board(d, card, game, board)
    d.click(origin[0] + 10, origin[1] + 10)
    answer(d, card, "^Tilvaro$", "alt+y")
    wait_for("a scrambled board after a click on it", lambda: (lambda a: a is not None and a != solved)(
        read_arrangement(d, origin, tiles, cols, rows, rgb_of(back))))
    exit_card(d, card, game)

    # Saved, the card closes without a question; changed since, it asks first.
    maker.field("alt+o", "Ben and Co")
    d.keys(maker.wid, "alt+F4")
    question = d.window("^Unsaved card$", maker.process.pid)
    d.keys(question, "Escape")
    d.wait_gone("^Unsaved card$", maker.process.pid)
    check(maker.process.poll() is None, "the maker closed though the question was cancelled")
    d.keys(maker.wid, "alt+F4")
    question = d.window("^Unsaved card$", maker.process.pid)
    d.keys(question, "alt+d")
    check(maker.process.wait(timeout=30) == 0, "the maker did not end cleanly")
    text = maker.stderr()
    for mark in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
        check(mark not in text, f"the maker reported a sanitizer error:\n{text[-4000:]}")
