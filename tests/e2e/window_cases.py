"""End-to-end cases of how the card's windows sit on a real desktop: stacking under a window manager,
placement inside the work area, minimising together."""
import os
import re

from desktop import Image, TestFailure, check, encode_trailer, wait_for, write_bmp
from player_cases import GREETING, answer, dismiss_greeting, exit_card, picture_and_tune, read_file


def stacking(d):
    """The managed windows' ids, bottom to top, as the window manager stacks them."""
    out = d.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]


def above(d, upper, lower):
    order = stacking(d)
    return upper in order and lower in order and order.index(upper) > order.index(lower)


def outer_rect(d, wid):
    """The window with its frame: left, top, right, bottom (exclusive)."""
    extents = d.frame_extents(wid)
    if extents is None:
        return None
    left, right, top, bottom = extents
    x, y, w, h = d.geometry(wid)
    return x - left, y - top, x + w + right, y + h + bottom


def check_modal_on_top(d, card, title, greeting, what):
    box = card.window(title)

    try:
        wait_for(f"{what} above the greeting", lambda: above(d, box, greeting), timeout=10)
    except TestFailure:
        raise TestFailure(f"{what} lies beneath the greeting (stacking {stacking(d)}, box {box}, "
                          f"greeting {greeting})")
    return box


def case_modal_windows_above_the_greeting(d):
    picture, tune = picture_and_tune(d)
    card = d.run_card(d.make_card("card", "--picture", picture, "--tune", tune, "--cols", 3, "--rows", 3),
                      d.path("tmp"))
    game = card.game_window()
    greeting = card.window(GREETING)
    wait_for("the greeting above the game window", lambda: above(d, greeting, game), timeout=10)

    # A click on the board where the greeting does not cover it asks to scramble.
    gx, gy, _, _ = d.geometry(game)
    d.click(gx + 5, gy + 30)
    box = check_modal_on_top(d, card, "^Tilvaro$", greeting, "the scramble question")
    d.keys(box, "alt+n")
    d.wait_gone("^Tilvaro$", card.pid)
    wait_for("the greeting back above the game window", lambda: above(d, greeting, game), timeout=10)

    d.menu(game, "alt+h", "a")
    box = check_modal_on_top(d, card, "^About$", greeting, "the About box")
    d.keys(box, "Return")
    d.wait_gone("^About$", card.pid)

    d.keys(game, "alt+F4")
    box = check_modal_on_top(d, card, "^Tilvaro$", greeting, "the exit question")
    d.keys(box, "alt+n")
    d.wait_gone("^Tilvaro$", card.pid)

    # The greeting takes clicks again: its button starts the game.
    wait_for("the greeting back above the game window", lambda: above(d, greeting, game), timeout=10)
    x, y, _, _ = d.geometry(greeting)
    d.click(x + 8 + 176, y + 248 + 12)
    d.wait_gone(GREETING, card.pid)
    exit_card(d, card, game)


def hand_made_card(d, name, picture, is_bmp):
    """A card put together here, so that the writer's own fitting of pictures stays out of the way."""
    path = d.path(name)
    with open(path, "wb") as f:
        f.write(read_file(os.path.join(d.bin, "tilvaro")) + picture +
                encode_trailer(picture_size=len(picture), is_bmp=is_bmp, cols=3, rows=3))
    os.chmod(path, 0o755)
    return path


def bmp_card(d, name, width, height):
    path = d.path(f"{name}.bmp")
    write_bmp(path, Image.filled(width, height, (40, 120, 200)))
    return hand_made_card(d, name, read_file(path), is_bmp=1)


def case_large_and_tall_windows_stay_on_the_work_area(d):
    # The tall window would fit if centred, but the window stays where it started unless it is
    # tested with its frame, menu bar and status bar; the large one cannot fit at all.
    for name, width, height in (("tall", 300, 712), ("large", 1600, 1200)):
        card = d.run_card(bmp_card(d, name, width, height), d.path(f"tmp-{name}"), name=name)
        game = card.game_window()
        area_x, area_y, area_w, area_h = d.work_area()
        greeting = card.window(GREETING)
        d.keys(greeting, "Return")
        d.wait_gone(GREETING, card.pid)

        def placed():
            rect = outer_rect(d, game)
            if rect is None or d.geometry(game)[3] < height:
                return None
            left, top, right, bottom = rect
            fits = right - left <= area_w and bottom - top <= area_h
            inside = left >= area_x and top >= area_y
            if fits:
                inside = inside and right <= area_x + area_w and bottom <= area_y + area_h
            return rect if inside else None
        try:
            wait_for(f"the {name} window on the work area", placed, timeout=10)
        except TestFailure:
            raise TestFailure(f"the {width} x {height} card's window (with frame) is at {outer_rect(d, game)}, "
                              f"the work area is {area_x},{area_y} {area_w} x {area_h}")
        exit_card(d, card, game)


def case_greeting_goes_and_comes_with_the_game_window(d):
    picture, _ = picture_and_tune(d)
    card = d.run_card(d.make_card("card", "--picture", picture), d.path("tmp"))
    game = card.game_window()
    greeting = card.window(GREETING)
    d.x("xdotool", "windowminimize", "--sync", str(game))
    wait_for("the greeting to go with the minimised game window", lambda: not card.shows(greeting), timeout=10)
    d.x("xdotool", "windowactivate", str(game))
    wait_for("the game window back", lambda: card.shows(game), timeout=10)
    wait_for("the greeting back with it", lambda: card.shows(greeting), timeout=10)
    dismiss_greeting(d, card)
    exit_card(d, card, game)


def case_thumbnail_without_picture_in_the_corner(d):
    broken = b"\xff\xd8" + bytes(range(256)) * 2
    card = d.run_card(hand_made_card(d, "broken", broken, is_bmp=0), d.path("tmp"))
    game = card.game_window()
    answer(d, card, "^Tilvaro$", "Return")
    dismiss_greeting(d, card)

    d.menu(game, "alt+o", "s")
    thumb = card.window("^Thumbnail$")
    area_x, area_y, area_w, area_h = d.work_area()
    want = (area_x + area_w - 1, area_y + area_h - 1)

    def corner():
        rect = outer_rect(d, thumb)
        return rect and (rect[2], rect[3])
    try:
        wait_for("the empty thumbnail in the work area's corner", lambda: corner() == want, timeout=10)
    except TestFailure:
        raise TestFailure(f"the empty thumbnail's frame ends at {corner()}, expected {want}")
    exit_card(d, card, game)
