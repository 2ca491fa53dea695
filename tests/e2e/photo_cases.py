"""End-to-end cases of cards made from camera, phone and screen pictures: each picture of the table goes
through the real tilvaro-card and opens in the real player on a 1366 x 768 laptop screen, where the board
must show it upright, in its colours, at the fitted size, with the whole window on the screen. Run through
run_case.py."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import TestFailure, check, encode_trailer, wait_for  # noqa: E402
from player_cases import GREETING, STATUS_BAR, dismiss_greeting, exit_card, read_file  # noqa: E402

LAPTOP = (1366, 768)
# The writer's default fit: the picture whose game window fits a 1366 x 768 laptop's work area.
FIT_BOX = (1286, 630)
COLS, ROWS = 4, 4
# JPEG at quality 92 after an area filter, against the exact picture: a few levels either way.
TOLERANCE = 8


def colour_at(u, v):
    """The test pictures' colour at (u, v) of the picture as seen (tools/generators/photomaker.cpp)."""
    def clamp(x):
        return max(0, min(255, int(x + 0.5) if x >= 0 else 0))
    return clamp(30 + 200 * u), clamp(30 + 200 * v), clamp(220 - 90 * u - 90 * v)


def nearest_multiple(value, step, low, high):
    """The multiple of step closest to value from low to high, the smaller on a tie."""
    first, last = -(-max(low, step) // step) * step, high // step * step
    below = min(max(int(value // step) * step, first), last)
    above = min(max(below + step, first), last)
    return below if abs(value - below) <= abs(value - above) else above


def fitted(width, height, box=FIT_BOX):
    """The writer's size for a picture shrunk into the box, as a board of COLS x ROWS divides it."""
    scale = min(box[0] / width, box[1] / height)
    if scale >= 1.0:
        return width, height
    return (nearest_multiple(width * scale, COLS, 1, min(box[0], width)),
            nearest_multiple(height * scale, ROWS, 1, min(box[1], height)))


def make_photo(d, kind, width, height):
    path = d.path(f"{kind}-{width}x{height}.{'bmp' if kind == 'bmp' else 'jpg'}")
    d.tool("tilvaro-gen-photo", kind, width, height, path)
    return path


def write_card(d, name, picture, *options, cols=COLS, rows=ROWS):
    """Runs the writer; its exit code, what it printed and its errors."""
    out = d.path(name)
    r = subprocess.run([os.path.join(d.bin, "tilvaro-card"), "--shared-runtime", "--picture", picture, "--cols",
                        str(cols), "--rows", str(rows), "--mode", "1", *map(str, options), "-o", out],
                       capture_output=True, text=True, timeout=120)
    return out, r


def tile_means(shot, width, height):
    """The mean colour of every tile's inside (its bevel left out), sampled every other pixel."""
    tw, th = width // COLS, height // ROWS
    means = {}
    for r in range(ROWS):
        for c in range(COLS):
            x0, x1, y0, y1 = c * tw + 3, (c + 1) * tw - 3, r * th + 3, (r + 1) * th - 3
            sums, n = [0, 0, 0], 0
            for y in range(y0, y1, 2):
                row = shot.row(y, x0, x1 - x0)
                for k in range(3):
                    part = row[k::6]
                    sums[k] += sum(part)
                    if k == 0:
                        n += len(part)
            means[(c, r)] = tuple(s / n for s in sums), (x0, x1, y0, y1)
    return means


def mean_colour(colour_at, box, width, height, steps=16):
    """The picture's mean colour over a box of pixels, from a grid of points across it."""
    x0, x1, y0, y1 = box
    points = [colour_at((x0 + (x1 - x0) * (i + 0.5) / steps) / width, (y0 + (y1 - y0) * (j + 0.5) / steps) / height)
              for i in range(steps) for j in range(steps)]
    return tuple(sum(p[k] for p in points) / len(points) for k in range(3))


def check_card_on_screen(d, card_path, width, height, grey=False, colour_at=colour_at):
    """Starts the card and checks its window, size and board against the picture seen width x height."""
    card = d.run_card(card_path, d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)
    try:
        left, top, client_w, client_h = d.geometry(game)
        extents = d.frame_extents(game) or (0, 0, 0, 0)
        frame = (left - extents[0], top - extents[2], left + client_w + extents[1], top + client_h + extents[3])
        check(frame[0] >= 0 and frame[1] >= 0 and frame[2] <= d.screen_w and frame[3] <= d.screen_h,
              f"the window with its frame spans {frame}, off the {d.screen_w} x {d.screen_h} screen")
        check(client_w == width, f"the window is {client_w} wide for a picture {width} wide")
        menu = client_h - height - STATUS_BAR
        check(10 <= menu <= 40, f"the window is {client_h} high for a picture {height} high")
        def mismatch():
            shot = d.grab(left, top + menu, width, height)
            # The gap is the bottom-right cell in mode 1; every other tile sits at home on the solved board.
            for (c, r), (mean, box) in tile_means(shot, width, height).items():
                if (c, r) == (COLS - 1, ROWS - 1):
                    continue
                expected = mean_colour(colour_at, box, width, height)
                if grey:
                    luma = 0.299 * expected[0] + 0.587 * expected[1] + 0.114 * expected[2]
                    expected = (luma, luma, luma)
                if max(abs(a - b) for a, b in zip(mean, expected)) > TOLERANCE:
                    return (f"tile ({c}, {r}) shows {tuple(round(m) for m in mean)} on average where "
                            f"the picture has {tuple(round(e) for e in expected)}")
            return None

        # Read until the board is right or time is up: the part the greeting covered is repainted
        # a moment after it goes, later on a busy machine.
        try:
            wait_for("the board to show the picture", lambda: mismatch() is None, timeout=10)
        except TestFailure:
            check(False, mismatch() or "the board showed the picture only late")
        exit_card(d, card, game)
    except TestFailure as e:
        raise TestFailure(f"{os.path.basename(card_path)}: {e}\n{card.stderr()[-2000:]}")


def photo_case(kinds, width, height):
    def run(d):
        for kind in kinds:
            picture = make_photo(d, kind, width, height)
            card_path, r = write_card(d, f"card-{kind}", picture)
            check(r.returncode == 0, f"tilvaro-card refused the {kind} picture: {r.stderr.strip()}")
            check(r.stderr == "", f"tilvaro-card warned about the {kind} picture: {r.stderr.strip()}")
            shown = fitted(width, height)
            check(f"to {shown[0]} \u00d7 {shown[1]}" in r.stdout,
                  f"tilvaro-card did not say it scaled the {kind} picture to {shown}: {r.stdout.strip()}")
            check_card_on_screen(d, card_path, *shown, grey=kind == "grey")
    run.screen = LAPTOP
    return run


# Cases.

case_photo_orientations = photo_case([f"orient{o}" for o in range(1, 9)], 1200, 900)
case_photo_colour_layouts = photo_case(["cmyk", "cmyk-plain", "ycck", "grey", "progressive", "bmp"], 1400, 1050)
case_photo_camera_size = photo_case(["rgb"], 4000, 3000)


def case_photo_tiny(d):
    """A picture too narrow for the game window's menus and status panels is enlarged until they fit."""
    picture = make_photo(d, "rgb", 40, 30)
    card_path, r = write_card(d, "card-tiny", picture)
    check(r.returncode == 0, f"tilvaro-card refused a tiny picture: {r.stderr.strip()}")
    check(r.stderr == "", f"tilvaro-card warned about the enlarged picture: {r.stderr.strip()}")
    check("enlarged 40 \u00d7 30 to 528 \u00d7 392 so that the game window shows its menus and status bar whole"
          in r.stdout, f"tilvaro-card did not say it enlarged the picture: {r.stdout.strip()}")
    check_card_on_screen(d, card_path, 528, 392)


case_photo_tiny.screen = LAPTOP


def case_photo_sizes_divide_by_the_board(d):
    """A scaled picture takes the closest size that divides by the columns and the rows, so no strip of the
    background shows beside the tiles: a 946 x 1260 photo on 5 x 20 tiles, fitted to 630 rows, would be
    473 x 630, three columns and ten rows short of whole tiles."""
    cols, rows, back = 5, 20, (255, 0, 255)
    picture = make_photo(d, "rgb", 946, 1260)
    card_path, r = write_card(d, "card-board", picture, "--back-color", "#FF00FF", cols=cols, rows=rows)
    check(r.returncode == 0, f"tilvaro-card refused the picture: {r.stderr.strip()}")
    check("scaled 946 \u00d7 1260 to 475 \u00d7 620" in r.stdout, f"the writer's size: {r.stdout.strip()}")
    card = d.run_card(card_path, d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)
    try:
        left, top, client_w, client_h = d.geometry(game)
        check(client_w == 475, f"the window is {client_w} wide for a picture 475 wide")
        menu = client_h - 620 - STATUS_BAR
        shot = d.grab(left, top + menu, 475, 620)
        # The gap, in the bottom-right cell in mode 1, shows the background; nothing else may.
        tile_w, tile_h = 475 // cols, 620 // rows
        for y in range(0, 620 - tile_h):
            check(shot.pixel(474, y) != back, f"the background shows at the board's right edge, row {y}")
        for x in range(0, 475 - tile_w):
            check(shot.pixel(x, 619) != back, f"the background shows at the board's bottom edge, column {x}")
        exit_card(d, card, game)
    except TestFailure as e:
        raise TestFailure(f"{e}\n{card.stderr()[-2000:]}")


case_photo_sizes_divide_by_the_board.screen = LAPTOP


def seen_colour(kind, u, v, background):
    """The colour a card must show for a converted picture (tools/generators/convertedphotos.cpp): a GIF's
    cell of 16 x 15, then the -alpha kinds' transparency laid on the background."""
    if kind.startswith("gif"):
        col, row = min(int(u * 16), 15), min(int(v * 15), 14)
        u, v = (col + 0.5) / 16, (row + 0.5) / 15
    colour = colour_at(u, v)
    alpha = 255
    if kind.endswith("-alpha") and u < 0.5:
        alpha = 0 if u < 0.25 else 255 if kind.startswith("gif") else 128
    return tuple((c * alpha + b * (255 - alpha) + 127) // 255 for c, b in zip(colour, background))


def case_photo_phone_and_screen_kinds(d):
    """Screenshots, iPhone photos, stickers and animations: converted to the card's JPEG upright, in their
    colours, transparency laid on the card's background, an animation's first frame."""
    background = (0x20, 0x40, 0x80)
    kinds = [("png-alpha", "PNG"), ("gif-alpha", "GIF (the first of its 2 frames)"), ("webp-orient5", "WebP"),
             ("tiff-orient8", "TIFF"), ("heic-orient6", "HEIC"), ("heic-alpha", "HEIC")]
    for kind, said in kinds:
        picture = d.path(f"{kind}-photo")
        d.tool("tilvaro-gen-photo", kind, 1200, 900, picture)
        card_path, r = write_card(d, f"card-{kind}", picture, "--back-color", "#204080")
        check(r.returncode == 0, f"tilvaro-card refused the {kind} picture: {r.stderr.strip()}")
        check(r.stderr == "", f"tilvaro-card warned about the {kind} picture: {r.stderr.strip()}")
        check(r.stdout.startswith(f"converted from {said}, "), f"what the writer said for {kind}: {r.stdout.strip()}")
        check(" to 840 \u00d7 628" in r.stdout, f"tilvaro-card did not fit the {kind} picture: {r.stdout.strip()}")
        check_card_on_screen(d, card_path, 840, 628,
                             colour_at=lambda u, v, kind=kind: seen_colour(kind, u, v, background))


case_photo_phone_and_screen_kinds.screen = LAPTOP


def case_photo_ampersand_shows_as_typed(d):
    """An "&" the sender types shows on the card as typed: the writer's card greets exactly as a card that
    holds the escaped "&&", and not as one that holds a lone "&", which would hide itself and underline
    the next letter."""
    player = read_file(os.path.join(d.bin, "tilvaro"))

    def greeting_pixels(path):
        card = d.run_card(path, d.path("tmp"))
        game = card.game_window()
        greeting = card.window(GREETING)
        left, top, width, height = d.geometry(greeting)
        # Grabbed again until two grabs agree: the window is then painted.
        shots = [d.grab(left, top, width, height)]

        def settled():
            shots.append(d.grab(left, top, width, height))
            return shots[-1].first_difference(shots[-2]) is None
        wait_for("the greeting to be painted", settled, timeout=10, interval=0.2)
        dismiss_greeting(d, card)
        exit_card(d, card, game)
        return shots[-1]

    def hand_made(name, sender):
        path = d.path(name)
        with open(path, "wb") as f:
            f.write(player + encode_trailer(sender=sender, cols=4, rows=4, mode=1))
        os.chmod(path, 0o755)
        return path

    written = d.make_card("typed", "--from", "Tom & Jerry")
    shown = greeting_pixels(written)
    check(shown.first_difference(greeting_pixels(hand_made("escaped", b"Tom && Jerry"))) is None,
          "the writer's card does not greet as a card holding \"Tom && Jerry\"")
    check(shown.first_difference(greeting_pixels(hand_made("lone", b"Tom & Jerry"))) is not None,
          "a lone & looks the same as an escaped one, so the comparison shows nothing")


def case_photo_refusals(d):
    """Pictures the player could not show are refused by the writer with the reason, and nothing is written."""
    oversize = make_photo(d, "rgb", 6001, 4000)
    bomb = d.path("bomb.png")
    d.tool("tilvaro-gen-photo", "png-bomb", 20000, 20000, bomb)
    text = d.path("notes.txt")
    with open(text, "w") as f:
        f.write("not a picture\n")
    cases = [
        ("truncated", make_photo(d, "truncated", 800, 600), "truncated JPEG"),
        ("oversize", oversize, "larger than the player holds"),
        ("speck", make_photo(d, "bmp", 3, 3), "too small for 4 \u00d7 4 tiles"),
        ("bomb", bomb, "PNG of 20000 \u00d7 20000 pixels is larger than a card is made from"),
        ("text", text, "not a picture a card is made from (JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP)"),
    ]
    for name, picture, says in cases:
        card_path, r = write_card(d, f"card-{name}", picture, "--no-fit")
        check(r.returncode == 1, f"tilvaro-card ended with {r.returncode} for the {name} picture")
        check(says in r.stderr, f"tilvaro-card's reason for the {name} picture: {r.stderr.strip()}")
        check(not os.path.exists(card_path), f"a card was written for the {name} picture")
    leftovers = [n for n in os.listdir(d.work) if n.startswith(".card-")]
    check(not leftovers, f"the writer left {leftovers}")
