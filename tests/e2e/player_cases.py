"""End-to-end cases of the player: real cards on a private X desktop, driven with xdotool, read back
from screenshots. Run through run_case.py."""
import heapq
import itertools
import os
import random
import stat
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (Desktop, Image, TestFailure, board_image, bevelled, check, encode_trailer, read_bmp,  # noqa: E402
                     wait_for, write_bmp, SCREEN_H, SCREEN_W)

UNPACKED = {"click.wav", "tilvaro.jpg", "tilvaro.mid"}
# Beside them, the lock that tells a later card the folder is still in use.
HELD = UNPACKED | {"tilvaro.lock"}
GREETING = r"^Zentrafo Lite - Rendering Puzzle\.\.\.$"
MEMORY_LIMIT_MIB = 400
STATUS_BAR = 19


def rgb_of(hex_colour):
    return bytes.fromhex(hex_colour.lstrip("#"))


def private_folders(tmpdir):
    return sorted(os.path.join(tmpdir, n) for n in os.listdir(tmpdir)
                  if os.path.isdir(os.path.join(tmpdir, n)) and not os.path.islink(os.path.join(tmpdir, n)))


def unpacked_folder(tmpdir, expected_count=1):
    """Waits for the run's private folders to hold all their files and returns them."""
    def ready():
        folders = private_folders(tmpdir)
        if len(folders) == expected_count and all(set(os.listdir(f)) >= UNPACKED for f in folders):
            return folders
        return None
    return wait_for(f"{expected_count} private folder(s) with the unpacked files in {tmpdir}", ready)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def picture_and_tune(d):
    picture, tune = d.path("picture.jpg"), d.path("tune.mid")
    if not os.path.exists(picture):
        d.tool("tilvaro-gen-picture", 300, 200, picture)
        d.tool("tilvaro-gen-tune", tune)
    return picture, tune


def dismiss_greeting(d, card):
    greeting = card.window(GREETING)
    d.keys(greeting, "Return")
    d.wait_gone(GREETING, card.pid)


def answer(d, card, title, key):
    box = card.window(title)
    d.keys(box, key)
    d.wait_gone(title, card.pid)


def exit_card(d, card, game):
    d.menu(game, "alt+g", "x")
    answer(d, card, "^Tilvaro$", "Return")
    rc = card.wait_exit()
    card.check_clean()
    check(rc == 0, f"the card ended with exit code {rc}")


# Cases.

def case_startup_and_exit(d):
    picture, tune = picture_and_tune(d)
    card_path = d.make_card("card", "--from", "Ann", "--to", "Bob", "--picture", picture, "--no-fit", "--tune", tune,
                            "--cols", 3, "--rows", 3, "--mode", 1)
    tmp = d.path("tmp")
    card = d.run_card(card_path, tmp)
    card.window(GREETING)
    game = card.game_window()
    [folder] = unpacked_folder(tmp)
    info = os.stat(folder)
    check(stat.S_IMODE(info.st_mode) == 0o700, f"the private folder has mode {oct(stat.S_IMODE(info.st_mode))}")
    check(info.st_uid == os.getuid(), "the private folder belongs to someone else")
    check(set(os.listdir(folder)) == HELD, f"unexpected files: {sorted(os.listdir(folder))}")
    check(read_file(os.path.join(folder, "tilvaro.jpg")) == read_file(picture), "tilvaro.jpg is not the picture")
    check(read_file(os.path.join(folder, "tilvaro.mid")) == read_file(tune), "tilvaro.mid is not the tune")
    check(read_file(os.path.join(folder, "click.wav"))[:4] == b"RIFF", "click.wav is not a wave file")

    d.keys(game, "alt+F4")
    answer(d, card, "^Tilvaro$", "alt+n")
    time.sleep(0.5)
    check(card.alive(), "the card ended although the exit was refused")
    check(card.shows(game), "the game window went away although the exit was refused")
    check(set(os.listdir(folder)) == HELD, "the unpacked files changed although the exit was refused")

    exit_card(d, card, game)
    check(not os.path.exists(folder), "the private folder is still there after the exit")
    check(os.listdir(tmp) == [], f"the exit left {os.listdir(tmp)} in the temporary folder")


def marked_picture(d, width, height, cols, rows):
    """A generated picture as exact BMP pixels, each tile stamped with its own mark so no two look alike."""
    path = d.path("picture.bmp")
    d.tool("tilvaro-gen-picture", width, height, path)
    picture = read_bmp(path)
    tw, th = width // cols, height // rows
    for k in range(cols * rows):
        x0, y0 = (k % cols) * tw + 4, (k // cols) * th + 4
        for bit in range(8):
            picture.fill_rect(x0 + 2 * bit, y0, 2, 2, (255, 255, 255) if (k >> bit) & 1 else (0, 0, 0))
    write_bmp(path, picture)
    return path, picture


def start_board_card(d, width, height, cols, rows, back):
    path, picture = marked_picture(d, width, height, cols, rows)
    # Kept at its size, so the board holds the picture's very pixels.
    card_path = d.make_card("card", "--picture", path, "--no-fit", "--cols", cols, "--rows", rows, "--mode", 1,
                            "--back-color", back)
    card = d.run_card(card_path, d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)
    return card, game, bevelled(picture, cols, rows)


def find_board(d, card, game, expected):
    try:
        return wait_for("the board on screen to equal the expected picture",
                        lambda: card.board_origin(expected, game), timeout=20)
    except TestFailure:
        # The board sits at the bottom of the client area, right above the status bar.
        left, top, _, height = d.geometry(game)
        where = (left, top + height - STATUS_BAR - expected.height)
        diff = d.grab(*where, expected.width, expected.height).first_difference(expected)
        raise TestFailure(f"the board does not match; at {where} the first difference (x, y, seen, expected) "
                          f"is {diff}")


def case_solved_board_pixels(d):
    cols, rows, back = 4, 3, "#2040a0"
    card, game, tiles = start_board_card(d, 302, 203, cols, rows, back)
    expected = board_image(tiles, cols, rows, list(range(cols * rows - 1)) + [None], rgb_of(back))
    x, y = find_board(d, card, game, expected)
    left, top, width, _ = d.geometry(game)
    check(x == left and width == expected.width, f"the board at {x},{y} is not flush with the client area "
                                                 f"({left},{top}, {width} wide)")
    card.check_clean()


def solve(arrangement, cols, rows):
    """The shortest list of gap moves (dc, dr) that brings the arrangement home (A* on Manhattan distance)."""
    goal = tuple(list(range(cols * rows - 1)) + [None])
    start = tuple(arrangement)

    def cost(state):
        return sum(abs(i % cols - t % cols) + abs(i // cols - t // cols) for i, t in enumerate(state) if t is not None)

    order = itertools.count()
    frontier = [(cost(start), 0, next(order), start)]
    came = {start: None}
    while frontier:
        _, g, _, state = heapq.heappop(frontier)
        if state == goal:
            moves = []
            while came[state] is not None:
                state, move = came[state]
                moves.append(move)
            return moves[::-1]
        gap = state.index(None)
        for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c, r = gap % cols + dc, gap // cols + dr
            if 0 <= c < cols and 0 <= r < rows:
                nxt = list(state)
                nxt[gap], nxt[r * cols + c] = nxt[r * cols + c], None
                nxt = tuple(nxt)
                if nxt not in came:
                    came[nxt] = (state, (dc, dr))
                    heapq.heappush(frontier, (g + 1 + cost(nxt), g + 1, next(order), nxt))
    raise TestFailure("the scrambled board cannot be solved")


def read_arrangement(d, origin, tiles, cols, rows, back):
    """Which home tile each cell shows, None for the gap; None overall while a cell matches nothing."""
    tw, th = tiles.width // cols, tiles.height // rows
    shot = d.grab(origin[0], origin[1], tiles.width, tiles.height)
    pieces = {tiles.crop((k % cols) * tw, (k // cols) * th, tw, th).data.hex(): k for k in range(cols * rows)}
    gap = Image.filled(tw, th, back).data.hex()
    arrangement = []
    for cell in range(cols * rows):
        seen = shot.crop((cell % cols) * tw, (cell // cols) * th, tw, th).data.hex()
        if seen == gap:
            arrangement.append(None)
        elif seen in pieces:
            arrangement.append(pieces[seen])
        else:
            return None
    return arrangement


ARROW_FOR_GAP_MOVE = {(1, 0): "Left", (-1, 0): "Right", (0, 1): "Up", (0, -1): "Down"}


def case_scramble_and_solve(d):
    cols, rows, back = 3, 3, "#402010"
    back_rgb = rgb_of(back)
    card, game, tiles = start_board_card(d, 300, 201, cols, rows, back)
    solved = list(range(cols * rows - 1)) + [None]
    origin = find_board(d, card, game, board_image(tiles, cols, rows, solved, back_rgb))

    d.keys(game, "F2")
    arrangement = wait_for("a scrambled board on screen", lambda: (lambda a: a if a and a != solved else None)(
        read_arrangement(d, origin, tiles, cols, rows, back_rgb)))
    moves = solve(arrangement, cols, rows)
    print(f"solving {arrangement} in {len(moves)} moves")
    tw, th = tiles.width // cols, tiles.height // rows
    for i, (dc, dr) in enumerate(moves):
        gap = arrangement.index(None)
        target = gap + dr * cols + dc
        if i % 3 == 2:
            d.click(origin[0] + (target % cols) * tw + tw // 2, origin[1] + (target // cols) * th + th // 2)
        else:
            d.keys(game, ARROW_FOR_GAP_MOVE[(dc, dr)])
        arrangement[gap], arrangement[target] = arrangement[target], None
        if i + 1 < len(moves):
            want = list(arrangement)
            wait_for(f"move {i + 1} of {len(moves)} on screen", lambda: read_arrangement(
                d, origin, tiles, cols, rows, back_rgb) == want)

    answer(d, card, "^Zentrafo$", "Return")
    whole = board_image(tiles, cols, rows, list(range(cols * rows)), back_rgb)
    wait_for("the whole picture, gap piece included, after the solve",
             lambda: d.grab(origin[0], origin[1], whole.width, whole.height).data == whole.data,
             timeout=10)
    check(card.alive(), "the card ended after the solve")
    card.check_clean()


def case_numeric_card(d):
    cols, rows = 4, 4
    card = d.run_card(d.make_card("card", "--cols", cols, "--rows", rows, "--mode", 1), d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)
    cell = min(SCREEN_H // (rows + 3), SCREEN_W // (cols + 3))
    size = cols * cell
    left, top, width, _ = d.geometry(game)
    check(width == size, f"the game window is {width} wide, not {size} for {cols} numbered squares of {cell}")
    # The top-left square's corner pixel carries the doubled bevel on the first tile colour.
    corner = (255, 228, 255)

    # Read again while waiting: the window manager may still be placing the window.
    def corner_row():
        nonlocal left, top
        left, top, _, _ = d.geometry(game)
        column = d.grab(left, top, 1, 120)
        return next(([top + y] for y in range(120) if column.pixel(0, y) == corner), None)
    [y0] = wait_for("the numbered squares", corner_row)
    board = d.grab(left, y0, size, size)
    expected = {(0, 0): (255, 128, 255), (1, 0): (128, 128, 192), (0, 1): (128, 128, 192), (1, 1): (255, 128, 255),
                (3, 3): (128, 128, 128)}
    for (c, r), colour in expected.items():
        seen = board.pixel(c * cell + 5, r * cell + 5)
        check(seen == colour, f"square {c},{r} shows {seen}, expected {colour}")
    check((0, 0, 0) in {board.pixel(x, y) for x in range(cell) for y in range(cell)},
          "the first square carries no number")
    solved = board.data

    def board_now():
        return d.grab(left, y0, size, size).data

    d.keys(game, "F2")
    wait_for("the scrambled numbers", lambda: board_now() != solved)
    d.keys(game, "F3")
    wait_for("the numbers back in order after Unscramble", lambda: board_now() == solved)
    check(card.alive(), "the numeric card ended")
    card.check_clean()


def case_thumbnail_and_about(d):
    picture, _ = picture_and_tune(d)
    # Kept at its size, so the thumbnail is half the 300 x 200 picture.
    card = d.run_card(d.make_card("card", "--picture", picture, "--no-fit", "--cols", 3, "--rows", 3),
                      d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)

    d.menu(game, "alt+o", "s")
    thumb = card.window("^Thumbnail$")
    area_x, area_y, area_w, area_h = d.work_area()

    def placed():
        extents = d.frame_extents(thumb)
        x, y, w, h = d.geometry(thumb)
        if extents is None:
            return None
        left, right, top, bottom = extents
        return (w, h, x - left + w + left + right, y - top + h + top + bottom)

    want = (150, 100, area_x + area_w - 1, area_y + area_h - 1)
    try:
        wait_for("the thumbnail in the work area's corner", lambda: placed() == want, timeout=10)
        misplaced = None
    except TestFailure:
        # Checked to the end first, so one fault does not hide the others.
        misplaced = f"thumbnail (client width, height, frame right, frame bottom) = {placed()}, expected {want}"

    d.menu(game, "alt+o", "s")
    d.wait_gone("^Thumbnail$", card.pid)

    d.menu(game, "alt+h", "a")
    answer(d, card, "^About$", "Return")
    check(card.alive(), "the card ended after the About box")
    card.check_clean()
    check(misplaced is None, misplaced)


def png_bytes(width=8, height=8):
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in (x * 30, y * 30, 90)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


# The title a damaged card shows when it must show no box at all.
NO_BOX = "no box"


def damaged_cards(d, player_name="tilvaro", make_card=None, suffix=""):
    """Each damaged card by name, with the message box title it must show (None: any outcome but a crash;
    NO_BOX: the card starts and greets with no box). The cards are made on player_name by
    make_card(name, *options), d.make_card unless given."""
    picture, tune = picture_and_tune(d)
    player = read_file(os.path.join(d.bin, player_name))
    make_card = make_card or d.make_card
    cards = {}

    def save(name, blob):
        path = d.path(name + suffix)
        with open(path, "wb") as f:
            f.write(blob)
        os.chmod(path, 0o755)
        return path

    cards["bare player"] = (save("bare", player), None)

    # Sizes past the start of the file: what the file holds is read and unpacked, which is no picture
    # and no tune, so the picture does not open and the tune does not sound.
    whole = read_file(make_card("past-end", "--picture", picture, "--tune", tune))
    past_end = bytearray(whole)
    past_end[-532 + 512:-532 + 516] = (0xFFFFFF00).to_bytes(4, "little")
    cards["picture size past the file"] = (save("past-end", past_end), "^Tilvaro$")
    tune_past_end = bytearray(whole)
    tune_past_end[-532 + 516:-532 + 520] = (0xFFFFFF00).to_bytes(4, "little")
    cards["tune size past the file"] = (save("tune-past-end", tune_past_end), NO_BOX)

    # The writer refuses the pictures below, so these cards are put together by hand.
    def hand_made(name, blob, is_bmp=0, cols=3, rows=3):
        return save(name, player + blob + encode_trailer(picture_size=len(blob), is_bmp=is_bmp, cols=cols,
                                                         rows=rows))

    jpeg = read_file(picture)
    cards["truncated JPEG"] = (hand_made("cut-card", jpeg[:len(jpeg) // 2]), "^Tilvaro$")
    cards["truncated JPEG closed by an end marker"] = (hand_made("closed-card", jpeg[:len(jpeg) // 2] + b"\xff\xd9"),
                                                       "^Tilvaro$")
    cards["JPEG of garbage data"] = (hand_made("garbage-jpeg-card", jpeg_of_garbage(jpeg)), "^Tilvaro$")
    # Small files whose headers claim pictures the player would need a gigabyte for.
    cards["JPEG header claiming 16384 x 3000"] = (hand_made("wide-card", jpeg_claiming(jpeg, 16384, 3000)),
                                                  "^Tilvaro$")
    cards["JPEG header claiming 65500 x 65500"] = (hand_made("vast-card", jpeg_claiming(jpeg, 65500, 65500)),
                                                   "^Tilvaro$")
    cards["RLE8 BMP claiming 8190 x 8190"] = (hand_made("rle-card", rle8_claiming(8190, 8190), is_bmp=1),
                                              "^Tilvaro$")

    # Payloads of 1.5 GB that cost nothing on disk: a picture followed by a sparse run of zeros,
    # and a tune made of one. Neither is read, held or unpacked.
    def sparse(name, head, zeros, tail):
        path = d.path(name)
        with open(path, "wb") as f:
            f.write(player + head)
            f.seek(zeros, os.SEEK_CUR)
            f.write(tail)
        os.chmod(path, 0o755)
        return path

    huge = 1500 << 20
    cards["1.5 GB picture payload"] = (sparse("huge-picture", jpeg, huge - len(jpeg),
                                              encode_trailer(picture_size=huge, cols=3, rows=3)), "^Zentrafo$")
    cards["1.5 GB tune payload"] = (sparse("huge-tune", b"MThd", huge - 4,
                                           jpeg + encode_trailer(picture_size=len(jpeg), music_size=huge, cols=3,
                                                                 rows=3)),
                                    "^Zentrafo$")

    png = png_bytes()
    cards["PNG inside"] = (save("png", player + png + encode_trailer(picture_size=len(png))), "^Tilvaro$")

    garbage = b"BM" + bytes(random.Random(7).randrange(256) for _ in range(600))
    cards["garbage BMP"] = (hand_made("garbage-card", garbage, is_bmp=1), "^Tilvaro$")

    tiny = d.path("tiny.bmp")
    write_bmp(tiny, Image.filled(2, 2, (200, 10, 10)))
    cards["2 x 2 picture on 20 x 20"] = (hand_made("tiny-card", read_file(tiny), is_bmp=1, cols=20, rows=20),
                                         "^Tilvaro$")
    return cards


def jpeg_claiming(jpeg, width, height):
    """The JPEG with its frame header claiming another size, as a forged file would."""
    at = next(i for i in range(len(jpeg) - 9) if jpeg[i] == 0xFF and jpeg[i + 1] in (0xC0, 0xC2))
    return jpeg[:at + 5] + struct.pack(">HH", height, width) + jpeg[at + 9:]


def jpeg_of_garbage(jpeg):
    """The JPEG with its markers whole and the data of its first scan replaced by as many random bytes."""
    at = jpeg.index(b"\xff\xda")
    start = at + 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
    end = jpeg.rindex(b"\xff\xd9")
    rng = random.Random(27)
    garbage = bytes(rng.randrange(256) for _ in range(end - start))
    return jpeg[:start] + garbage + jpeg[end:]


def rle8_claiming(width, height):
    """A run-length BMP of a kilobyte whose header claims width x height, each row ended properly."""
    stream = b"\0\0" * 400 + b"\0\1"
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(stream), 0, 0, 2, 0)
    palette = b"\0\0\0\0\xff\xff\xff\0"
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(stream), 0, 0, offset) + info + palette + stream


def case_damaged_cards(d):
    running = {name: (d.run_card(path, d.path(f"tmp-{i}"), name=f"damaged{i}"), title)
               for i, (name, (path, title)) in enumerate(damaged_cards(d).items())}
    for name, (card, title) in running.items():
        try:
            game = card.game_window()
            if title == NO_BOX:
                # Any box of the start-up comes before the greeting.
                card.window(GREETING)
                for other in ("^Tilvaro$", "^Zentrafo$"):
                    check(not d.windows(other, card.pid), f"a box {other} came up")
            elif title is not None:
                answer(d, card, title, "Return")
            else:
                for other in ("^Tilvaro$", "^Zentrafo$"):
                    if d.windows(other, card.pid):
                        answer(d, card, other, "Return")
            time.sleep(0.3)
            check(card.alive(), "the card ended")
            check(card.shows(game), "the game window went away")
            rss = card.rss_mib()
            check(rss < MEMORY_LIMIT_MIB, f"the card holds {rss:.0f} MiB")
            card.check_clean()
        except TestFailure as e:
            raise TestFailure(f"{name}: {e}\n{card.stderr()[-2000:]}")


def case_two_cards_one_tmpdir(d):
    picture, tune = picture_and_tune(d)
    card_path = d.make_card("card", "--picture", picture, "--tune", tune, "--cols", 3, "--rows", 3)
    tmp = d.path("tmp")
    first = d.run_card(card_path, tmp, name="first")
    [first_folder] = unpacked_folder(tmp)
    first_game = first.game_window()
    first.window(GREETING)
    second = d.run_card(card_path, tmp, name="second")
    folders = unpacked_folder(tmp, 2)
    [second_folder] = [f for f in folders if f != first_folder]
    second.game_window()
    second.window(GREETING)
    before = {n: read_file(os.path.join(second_folder, n)) for n in HELD}

    exit_card(d, first, first_game)
    check(not os.path.exists(first_folder), "the first card's folder outlived it")
    check(second.alive(), "closing the first card ended the second")
    after = {n: read_file(os.path.join(second_folder, n)) for n in os.listdir(second_folder)}
    check(after == before, "closing the first card touched the second card's files")


def case_planted_symlink(d):
    picture, tune = picture_and_tune(d)
    tmp = d.path("tmp")
    os.makedirs(tmp)
    mine = d.path("mine.txt")
    with open(mine, "wb") as f:
        f.write(b"not yours to overwrite\n")
    for name in UNPACKED:
        os.symlink(mine, os.path.join(tmp, name))
    card = d.run_card(d.make_card("card", "--picture", picture, "--no-fit", "--tune", tune), tmp)
    game = card.game_window()
    # The greeting comes up after the board; keys sent before it shows could land in it.
    card.window(GREETING)
    [folder] = unpacked_folder(tmp)
    check(read_file(os.path.join(folder, "tilvaro.jpg")) == read_file(picture), "the picture was not unpacked")
    exit_card(d, card, game)
    check(read_file(mine) == b"not yours to overwrite\n", "the card wrote through a planted link")
    for name in UNPACKED:
        link = os.path.join(tmp, name)
        check(os.path.islink(link) and os.readlink(link) == mine, f"the planted link {name} was changed")
