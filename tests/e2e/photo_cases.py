"""End-to-end cases of cards made from camera-shaped photos: each picture of the table goes through the
real tilvaro-card and opens in the real player on a 1366 x 768 laptop screen, where the board must show
it upright, in its colours, at the fitted size, with the whole window on the screen. Run through
run_case.py."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import TestFailure, check  # noqa: E402
from player_cases import STATUS_BAR, dismiss_greeting, exit_card  # noqa: E402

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


def fitted(width, height, box=FIT_BOX):
    scale = min(box[0] / width, box[1] / height, 1.0)
    if scale >= 1.0:
        return width, height
    return max(1, min(box[0], round(width * scale))), max(1, min(box[1], round(height * scale)))


def make_photo(d, kind, width, height):
    path = d.path(f"{kind}-{width}x{height}.{'bmp' if kind == 'bmp' else 'jpg'}")
    d.tool("tilvaro-gen-photo", kind, width, height, path)
    return path


def write_card(d, name, picture, *options):
    """Runs the writer; its exit code, what it printed and its errors."""
    out = d.path(name)
    r = subprocess.run([os.path.join(d.bin, "tilvaro-card"), "--shared-runtime", "--picture", picture, "--cols", str(COLS),
                        "--rows", str(ROWS),
                        "--mode", "1", *map(str, options), "-o", out], capture_output=True, text=True, timeout=120)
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
            means[(c, r)] = tuple(s / n for s in sums), ((c + 0.5) * tw / width, (r + 0.5) * th / height)
    return means


def check_card_on_screen(d, card_path, width, height, grey=False):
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
        shot = d.grab(left, top + menu, width, height)
        # The gap is the bottom-right cell in mode 1; every other tile sits at home on the solved board.
        for (c, r), (mean, (u, v)) in tile_means(shot, width, height).items():
            if (c, r) == (COLS - 1, ROWS - 1):
                continue
            expected = colour_at(u, v)
            if grey:
                luma = 0.299 * expected[0] + 0.587 * expected[1] + 0.114 * expected[2]
                expected = (luma, luma, luma)
            worst = max(abs(a - b) for a, b in zip(mean, expected))
            check(worst <= TOLERANCE, f"tile ({c}, {r}) shows {tuple(round(m) for m in mean)} on average where "
                                      f"the picture has {tuple(round(e) for e in expected)}")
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
    picture = make_photo(d, "rgb", 60, 44)
    card_path, r = write_card(d, "card-tiny", picture)
    check(r.returncode == 0, f"tilvaro-card refused a tiny picture: {r.stderr.strip()}")
    check("tiles of 15 \u00d7 11 pixels are smaller than 24" in r.stderr, f"no warning about the tiles: {r.stderr}")
    check("appended as it is" in r.stdout, f"the tiny picture was changed: {r.stdout}")
    check_card_on_screen(d, card_path, 60, 44)


case_photo_tiny.screen = LAPTOP


def case_photo_refusals(d):
    """Pictures the player could not show are refused by the writer with the reason, and nothing is written."""
    oversize = make_photo(d, "rgb", 6001, 4000)
    cases = [
        ("truncated", make_photo(d, "truncated", 800, 600), "truncated JPEG"),
        ("oversize", oversize, "larger than the player holds"),
        ("speck", make_photo(d, "bmp", 3, 3), "too small for 4 \u00d7 4 tiles"),
    ]
    for name, picture, says in cases:
        card_path, r = write_card(d, f"card-{name}", picture, "--no-fit")
        check(r.returncode == 1, f"tilvaro-card ended with {r.returncode} for the {name} picture")
        check(says in r.stderr, f"tilvaro-card's reason for the {name} picture: {r.stderr.strip()}")
        check(not os.path.exists(card_path), f"a card was written for the {name} picture")
    leftovers = [n for n in os.listdir(d.work) if n.startswith(".card-")]
    check(not leftovers, f"the writer left {leftovers}")
