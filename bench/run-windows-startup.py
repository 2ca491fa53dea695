"""Start-up of the Windows player under Wine against a bare Win32 window of the same size.

Usage: python3 bench/run-windows-startup.py BUILD_DIR [--repeat N] [--whole-runs | --slides]
Needs a build with the Windows player (BUILD/bin/tilvaro.exe, windows-bench/bare_window.exe) and the
host tools tilvaro-card, tilvaro-gen-picture and tilvaro-gen-tune. Runs on a private Xvfb (1280 x 1024)
with openbox and the end-to-end suite's Wine prefix, one wine server kept for every run.

First painted: from the process start to the first screen read in which the middle band of the window
(a quarter to three quarters of its height) is no longer one colour.

Whole runs (--whole-runs): the player built to end once its first board is on screen
(windows-bench/tilvaro-first-paint.exe) against the bare window told to end the same way, each run
timed from its start to its end, the two taking turns; the ratio is each pair's, its median quoted. The ratio against the bare window
is the median of each round's ratio. Peak memory: VmHWM of the Wine process one second after the
first paint (tune started, greeting shown).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from winedesktop import WINE, WineDesktop  # noqa: E402

sys.path.insert(0, HERE)
from slides import slide_times  # noqa: E402


def first_paint(d, argv, title):
    temp = d.temp_folder()
    before = set(os.listdir(temp))
    log = d.path("program.stderr")
    started = time.monotonic()
    p = subprocess.Popen([WINE, *argv], env=d.wine_env(), stdout=subprocess.DEVNULL, stderr=open(log, "w"))
    try:
        wid = None
        while wid is None:
            found = d.windows(title, p.pid)
            wid = found[0] if found else None
            if time.monotonic() - started > 30:
                raise RuntimeError(f"no window {title!r}")
        # The window comes up at its final size and place, so only the screen is read from now on.
        left, top, width, height = d.geometry(wid)
        while True:
            band = d.grab(left, top + height // 4, width, max(1, height // 2))
            if len(band.colours()) > 1:
                painted = time.monotonic() - started
                break
            if time.monotonic() - started > 30:
                raise RuntimeError("never painted")
        time.sleep(1.0)
        with open(f"/proc/{p.pid}/status") as f:
            hwm = next((int(line.split()[1]) for line in f if line.startswith("VmHWM")), None)
        if hwm is None:
            with open(log, errors="replace") as f:
                raise RuntimeError(f"{argv[0]} ended within a second of its first paint:\n{f.read()[-3000:]}")
        return painted * 1000, hwm / 1024
    finally:
        p.kill()
        p.wait()
        # A killed card leaves its private folder behind.
        for name in set(os.listdir(temp)) - before:
            shutil.rmtree(os.path.join(temp, name), ignore_errors=True)


def whole_runs(d, bin_dir, picture, tune, repeat):
    first_paint_player = os.path.join(bin_dir, "windows-bench", "tilvaro-first-paint.exe")
    bare = [os.path.join(bin_dir, "windows-bench", "bare_window.exe"), "640", "480", "end"]
    cards = {"card 640 x 480": make_card(d, first_paint_player, "fp-card", "--picture", picture, "--tune", tune,
                                         "--cols", 4, "--rows", 4, "--mode", 1),
             "card 640 x 480 without a tune": make_card(d, first_paint_player, "fp-quiet", "--picture", picture,
                                                        "--cols", 4, "--rows", 4, "--mode", 1)}

    def timed(argv):
        started = time.monotonic()
        subprocess.run([WINE, *argv], env=d.wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60, check=True)
        return (time.monotonic() - started) * 1000

    timed(bare)  # warm-up
    for name, card in cards.items():
        timed([card])
        pairs = [(timed(bare), timed([card])) for _ in range(repeat)]
        ratio = statistics.median(c / b for b, c in pairs)
        print(f"whole run, {name:30} {statistics.median(c for _, c in pairs):5.0f} ms against the bare window's "
              f"{statistics.median(b for b, _ in pairs):5.0f} ms: x{ratio:4.2f} (pairs "
              f"{', '.join(f'{c / b:.2f}' for b, c in pairs)})")


def slides(d, player, repeat):
    # Square tiles, so vertical and horizontal slides have the same frames.
    picture = d.path("square.jpg")
    d.tool("tilvaro-gen-picture", 600, 600, picture)
    print("| Slide (600 x 600 picture, 15 frames) | ms per slide | Ratio to the floor | Target 1.1 x |")
    print("| --- | ---: | ---: | --- |")
    for n in (20, 4):
        card = make_card(d, player, f"slides{n}", "--picture", picture, "--cols", n, "--rows", n, "--mode", 1,
                         "--back-color", "#ff00ff")
        single, line, floor = slide_times(d, lambda: subprocess.Popen(
            [WINE, card], env=d.wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), (600, 600), n,
            repeat)
        for name, value in ((f"{n} x {n}: one tile", single), (f"{n} x {n}: a line of {n - 1} tiles", line)):
            print(f"| {name} | {value:.1f} | {value / floor:.2f} | {'met' if value <= 1.1 * floor else 'NOT met'} |")


def make_card(d, player, name, *options):
    path = d.path(name + ".exe")
    d.tool("tilvaro-card", "--player", player, *options, "-o", path)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--player", help="another tilvaro.exe to measure (default: the build's)")
    parser.add_argument("--whole-runs", action="store_true", help="time whole runs that end at the first paint")
    parser.add_argument("--slides", action="store_true", help="time slides on 20 x 20 and 4 x 4 boards")
    args = parser.parse_args()
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    player = os.path.abspath(args.player) if args.player else os.path.join(bin_dir, "tilvaro.exe")
    with WineDesktop(bin_dir) as d:
        picture, tune = d.path("picture.jpg"), d.path("tune.mid")
        d.tool("tilvaro-gen-picture", 640, 480, picture)
        d.tool("tilvaro-gen-tune", tune)
        if args.whole_runs:
            whole_runs(d, bin_dir, picture, tune, args.repeat)
            return
        if args.slides:
            slides(d, player, args.repeat)
            return
        card = make_card(d, player, "card", "--picture", picture, "--tune", tune, "--cols", 4, "--rows", 4, "--mode", 1)
        quiet = make_card(d, player, "quiet", "--picture", picture, "--cols", 4, "--rows", 4, "--mode", 1)
        bare = [os.path.join(bin_dir, "windows-bench", "bare_window.exe"), "640", "480"]
        print(f"tilvaro.exe {os.path.getsize(player) / 1024:.0f} KiB, "
              f"card with the demo tune {os.path.getsize(card) / 1024:.0f} KiB")
        runs = {"bare window 640 x 480": (bare, "^Bare window$"),
                "card 640 x 480": ([card], "^Tilvaro Lite$"),
                "card 640 x 480 without a tune": ([quiet], "^Tilvaro Lite$")}
        results = {name: [] for name in runs}
        first_paint(d, bare, "^Bare window$")  # warm-up: the prefix's files into the page cache
        for _ in range(args.repeat):
            for name, (argv, title) in runs.items():
                results[name].append(first_paint(d, argv, title))
        # The ratio is taken round by round, each program against the bare window started just before
        # it, so that a machine whose speed drifts between rounds still compares like with like.
        floors = [t for t, _ in results["bare window 640 x 480"]]
        for name, figures in results.items():
            painted = statistics.median(t for t, _ in figures)
            memory = statistics.median(m for _, m in figures)
            ratio = statistics.median(t / floor for (t, _), floor in zip(figures, floors))
            print(f"{name:32} first painted {painted:6.0f} ms ({', '.join(f'{t:.0f}' for t, _ in figures)})"
                  f"  x{ratio:4.2f}  VmHWM {memory:5.1f} MiB")


if __name__ == "__main__":
    main()
