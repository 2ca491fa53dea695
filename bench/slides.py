"""Slide times of a card on screen, for the Linux and the Windows player alike: a queue of clicks on a
scrambled board, timed until the gap shows where the queue leaves it."""
import math
import os
import signal
import statistics
import time

from desktop import wait_for

STATUS_BAR = 19


def end(p):
    if p.poll() is None:
        os.kill(p.pid, signal.SIGKILL)
    p.wait()


def slide_times(d, start, picture_size, n, repeat):
    """Milliseconds per slide of one tile and of a line of n - 1 tiles on an n x n board of a card in mode
    1 with the background #ff00ff, measured as the wall time of a queue of slides divided by their
    number, and the floor the game's pace sets. start() starts the card and returns its process."""
    width, height = picture_size
    p = start()
    try:
        game = d.window("^Tilvaro Lite$", p.pid)
        greeting = d.window(r"^Zentrafo Lite - Rendering Puzzle\.\.\.$", p.pid)
        d.keys(greeting, "Return")
        d.wait_gone(r"^Zentrafo Lite - Rendering Puzzle\.\.\.$", p.pid)
        left, top, _, client_h = d.geometry(game)
        bx, by = left, top + client_h - STATUS_BAR - height
        tw, th = width // n, height // n
        back = bytes([255, 0, 255])

        def gap_cells(only_row=None):
            rows = range(n) if only_row is None else [only_row]
            shot = d.grab(bx, by, width, height)
            return [(c, r) for r in rows for c in range(n)
                    if shot.crop(c * tw, r * th, tw, th).data == back * (tw * th)]

        d.keys(game, "F2")
        gap = wait_for("one gap after the scramble", lambda: (lambda g: g[0] if len(g) == 1 else None)(gap_cells()))
        row = gap[1]
        cy = by + row * th + th // 2
        cx = [bx + c * tw + tw // 2 for c in range(n)]
        if gap[0] != 0:
            d.click(cx[0], cy)
            wait_for("the gap at the row's left end", lambda: gap_cells() == [(0, row)])

        # A vertical move after each batch takes the gap out of its row: the one state no slide of the
        # batch passes through, so its appearance marks the end of the queue.
        off_row = row - 1 if row > 0 else row + 1
        back_key = "Up" if off_row < row else "Down"
        off_y = by + off_row * th + th // 2

        def click(x, y):
            # A chained click waits 100 ms by default, which would pace the queue instead of the program;
            # the short sleep lets the window manager replay the press before the pointer warps away.
            return ["mousemove", str(x), str(y), "click", "--delay", "0", "1", "sleep", "0.01"]

        def run(clicks, count):
            # Clicks, not arrow keys: the window lets go of keys that waited behind more than a few
            # slides, so a queue of keys would measure fewer slides than it sent.
            t0 = time.perf_counter()
            d.x("xdotool", *clicks, *click(cx[0], off_y), check_rc=True)
            wait_for("the queued slides", lambda: gap_cells(off_row) == [(0, off_row)], timeout=120, interval=0)
            elapsed = (time.perf_counter() - t0) * 1000
            d.keys(game, back_key)
            wait_for("the gap back at the row's left end", lambda: gap_cells() == [(0, row)])
            return elapsed, count

        singles, lines = [], []
        for _ in range(repeat):
            # The gap's neighbour and back: one tile a slide.
            ones = [a for i in range(20) for a in click(cx[1] if i % 2 == 0 else cx[0], cy)]
            total, count = run(ones, 21)
            single = total / count
            singles.append(single)
            # The row's far end and back: a whole line a slide.
            far = [a for i in range(10) for a in click(cx[n - 1] if i % 2 == 0 else cx[0], cy)]
            total, count = run(far, 10)
            lines.append((total - single) / count)
        step = tw // 15
        frames = math.ceil(tw / step)
        return statistics.median(singles), statistics.median(lines), frames * 3
    finally:
        end(p)
