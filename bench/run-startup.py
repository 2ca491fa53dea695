#!/usr/bin/env python3
"""Whole-program timings under a private Xvfb and openbox: start-up to the first painted board, peak memory
and slide times of real cards, next to a bare Qt window, a bare libjpeg decode and two peer puzzle programs.

Builds nothing: give it a Release build made with
  cmake --preset release && cmake --build --preset release
Usage: bench/run-startup.py [BUILD_DIR] [--repeat N] [--no-peers] [--slides-only] [--photo-only] [--portable-only]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, TestFailure, wait_for  # noqa: E402
from slides import end, slide_times  # noqa: E402

PICTURES = [(640, 480), (1920, 1080), (4000, 3000)]
PEERS = [("sgt-puzzles fifteen", "/usr/games/sgt-fifteen", "sgt-puzzles"),
         ("gnome-taquin", "/usr/games/gnome-taquin", "gnome-taquin")]


def hwm_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def painted(d, wid):
    """True once the middle band of the window (between a quarter and three quarters of its height, where
    the board or the painted area lies) holds more than one colour."""
    left, top, width, height = d.geometry(wid)
    try:
        band = d.grab(left, top + height // 4, width, height // 2)
    except TestFailure:  # the window is still being sized and placed: the band lies off the screen
        return False
    return band.data != band.data[:3] * (len(band.data) // 3)


def start_up(d, argv, title=None, env=None, settle=1.0):
    """Seconds from the process start to its first visible window and to its first painted content, and
    the peak memory in MiB a moment after."""
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, env=env or d.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    try:
        wid = wait_for("a window", lambda: (d.windows(title or ".*", p.pid) or [None])[0], timeout=60,
                       interval=0.002)
        mapped = time.perf_counter() - t0
        wait_for("painted content", lambda: painted(d, wid), timeout=60, interval=0)
        first_paint = time.perf_counter() - t0
        time.sleep(settle)
        return mapped, first_paint, hwm_mib(p.pid)
    finally:
        end(p)


def bare_decode(bin_dir, picture):
    t0 = time.perf_counter()
    out = subprocess.run([os.path.join(bin_dir, "startup_bare_decode"), picture], capture_output=True, text=True,
                         check=True).stdout.split()
    return time.perf_counter() - t0, int(out[3]) / 1024


def median_of(repeat, measure):
    runs = [measure() for _ in range(repeat)]
    return tuple(statistics.median(r[i] for r in runs) for i in range(len(runs[0])))


def photo_cards(d, bin_dir, repeat, card_env):
    """A 4000 x 3000 camera JPEG through the writer with its default fit and with --no-fit: the writer's
    time, the card's size, and the player's start-up and peak memory for each card."""
    photo = d.path("camera.jpg")
    d.tool("tilvaro-gen-photo", "camera", 4000, 3000, photo)
    rows = []
    for name, options in (("fitted (default)", []), ("unfitted (--no-fit)", ["--no-fit"])):
        card = d.path(f"photo-{len(rows)}")

        def write():
            t0 = time.perf_counter()
            subprocess.run([os.path.join(bin_dir, "tilvaro-card"), "--shared-runtime", "--picture", photo, *options, "--cols", "4",
                            "--rows", "4", "--mode", "1", "-o", card], check=True, stdout=subprocess.DEVNULL)
            return (time.perf_counter() - t0,)
        (write_s,) = median_of(repeat, write)
        mapped, first, mem = median_of(repeat, lambda: start_up(d, [card], "^Tilvaro Lite$", card_env))
        rows.append((name, write_s, os.path.getsize(card) - os.path.getsize(os.path.join(bin_dir, "tilvaro")),
                     os.path.getsize(card), first, mem))
    print(f"Photo cards from a 4000 x 3000 camera JPEG ({os.path.getsize(photo) / 2**20:.1f} MiB, 4:2:0), "
          f"median of {repeat}, without a tune:\n")
    print("| Card | Writer (ms) | Picture in the card (KiB) | Card file (MiB) | First painted (ms) "
          "| Peak memory VmHWM (MiB) |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for name, write_s, picture_bytes, card_bytes, first, mem in rows:
        print(f"| {name} | {write_s * 1000:.0f} | {(picture_bytes - 532) / 1024:.0f} | {card_bytes / 2**20:.1f} "
              f"| {first * 1000:.0f} | {mem:.1f} |")


def portable_startup(d, bin_dir, repeat):
    """The demo card's size portable and shared, and its start-up to the first painted board: the portable
    card's first start (its runtime unpacked into an empty cache), its later starts (the runtime reused),
    and the shared card against the installed player."""
    picture, tune = d.path("demo.jpg"), d.path("demo.mid")
    d.tool("tilvaro-gen-picture", 800, 600, picture)
    d.tool("tilvaro-gen-tune", tune)
    demo = ["--picture", picture, "--tune", tune, "--cols", 4, "--rows", 3, "--mode", 1]
    shared = d.make_card("demo-shared", *demo)
    portable = d.make_card("demo-portable", *demo, portable=True)
    tmp = tempfile.mkdtemp(dir=d.work)
    cache = d.path("cache")

    def first_start():
        shutil.rmtree(cache, ignore_errors=True)
        return start_up(d, [portable], "^Tilvaro Lite$", d.env(QT_QPA_PLATFORM="xcb", TMPDIR=tmp,
                                                                 XDG_CACHE_HOME=cache))

    installed = median_of(repeat, lambda: start_up(d, [shared], "^Tilvaro Lite$",
                                                    d.env(QT_QPA_PLATFORM="xcb", TMPDIR=tmp)))
    first = median_of(repeat, first_start)
    later = median_of(repeat, lambda: start_up(d, [portable], "^Tilvaro Lite$",
                                                d.env(QT_QPA_PLATFORM="xcb", TMPDIR=tmp, XDG_CACHE_HOME=cache)))
    size = lambda path: os.path.getsize(path) / 1e6
    print(f"Demo card (800 x 600 JPEG, demo tune, 4 x 3): portable {size(portable):.1f} MB "
          f"(target < 25 MB: {'met' if size(portable) < 25 else 'NOT met'}), shared {size(shared):.2f} MB\n")
    print(f"Start-up to the first painted board (median of {repeat}):\n")
    print("| Card | Window mapped (ms) | First painted (ms) | Peak memory VmHWM (MiB) | Target (ms) |")
    print("| --- | ---: | ---: | ---: | --- |")
    base = installed[1]
    for name, (mapped, paint, mem), target in (
            ("shared card, installed player", installed, None),
            ("portable card, first start (unpacking included)", first, base + 0.5),
            ("portable card, later start", later, 1.1 * base)):
        verdict = "" if target is None else f"{target * 1000:.0f} {'met' if paint <= target else 'NOT met'}"
        print(f"| {name} | {mapped * 1000:.0f} | {paint * 1000:.0f} | {mem:.1f} | {verdict} |")
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--slides-only", action="store_true")
    parser.add_argument("--photo-only", action="store_true")
    parser.add_argument("--portable-only", action="store_true")
    args = parser.parse_args()
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    for program in ("tilvaro", "tilvaro-card", "tilvaro-gen-picture", "tilvaro-gen-photo", "tilvaro-gen-tune",
                    "startup_bare_window", "startup_bare_decode"):
        if not os.access(os.path.join(bin_dir, program), os.X_OK):
            sys.exit(f"{bin_dir}/{program} is missing; build with: cmake --preset release && "
                     f"cmake --build --preset release")
    peers = [] if args.no_peers or args.slides_only or args.photo_only or args.portable_only else PEERS
    missing = [pkg for _, path, pkg in peers if not os.path.exists(path)]
    if missing:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *missing], check=True,
                       stdout=subprocess.DEVNULL)

    if args.portable_only:
        if not os.access(os.path.join(bin_dir, "tilvaro-portable"), os.R_OK):
            sys.exit(f"{bin_dir}/tilvaro-portable is missing; build with: cmake --build --preset release")
        with Desktop(bin_dir) as d:
            portable_startup(d, bin_dir, args.repeat)
        return 0

    rows, slides = [], []
    with Desktop(bin_dir) as d:
        tmp = tempfile.mkdtemp(dir=d.work)
        card_env = d.env(QT_QPA_PLATFORM="xcb", TMPDIR=tmp)
        tune = d.path("tune.mid")
        d.tool("tilvaro-gen-tune", tune)
        if args.photo_only:
            photo_cards(d, bin_dir, args.repeat, card_env)
            return 0
        if not args.slides_only:
            bare_w, bare_p, bare_mem = median_of(args.repeat, lambda: start_up(
                d, [os.path.join(bin_dir, "startup_bare_window"), "640", "480"]))
            rows.append(("bare Qt window 640 x 480", bare_w, bare_p, bare_mem, "", ""))
            for width, height in PICTURES:
                picture = d.path(f"p{width}.jpg")
                d.tool("tilvaro-gen-picture", width, height, picture)
                decode_s, decode_mem = median_of(args.repeat, lambda: bare_decode(bin_dir, picture))
                rows.append((f"bare libjpeg decode {width} x {height}", decode_s, decode_s, decode_mem, "", ""))
                # The memory floor of a window this size: its backing store holds every pixel once.
                sized_mem = bare_mem
                if (width, height) != (640, 480):
                    sized_w, sized_p, sized_mem = median_of(args.repeat, lambda: start_up(
                        d, [os.path.join(bin_dir, "startup_bare_window"), str(width), str(height)]))
                    rows.append((f"bare Qt window {width} x {height}", sized_w, sized_p, sized_mem, "", ""))
                # At the picture's own size: the writer would otherwise shrink the larger ones to fit a laptop.
                card = d.make_card(f"card{width}", "--picture", picture, "--no-fit", "--tune", tune, "--cols", 4,
                                   "--rows", 4, "--mode", 1)
                mapped, first, mem = median_of(args.repeat, lambda: start_up(d, [card], "^Tilvaro Lite$", card_env))
                # A picture that fits a desktop opens within 15 % of a bare window and a bare decode; a
                # camera-sized one, whose window is several screens large, within 30 %.
                time_target = (1.3 if width * height > 4_000_000 else 1.15) * (bare_p + decode_s)
                rows.append((f"tilvaro card {width} x {height}", mapped, first, mem,
                             f"{time_target * 1000:.0f} {'met' if first <= time_target else 'NOT met'}", ""))
                # The synthesizer's memory is accounted apart from the memory target, so the target is
                # checked on the same card without a tune.
                quiet = d.make_card(f"quiet{width}", "--picture", picture, "--no-fit", "--cols", 4, "--rows", 4,
                                    "--mode", 1)
                mapped, first, mem = median_of(args.repeat, lambda: start_up(d, [quiet], "^Tilvaro Lite$", card_env))
                # A camera-sized picture: the window of its size plus three times its RGB bytes. A small one
                # is dwarfed by the program's own memory, which the older allowance covers.
                if width * height > 4_000_000:
                    mem_target = sized_mem + 3 * width * height * 3 / 2**20
                else:
                    mem_target = bare_mem + 5 * width * height * 3 / 2**20 + 16
                rows.append((f"tilvaro card {width} x {height} without a tune", mapped, first, mem, "",
                             f"{mem_target:.0f} {'met' if mem <= mem_target else 'NOT met'}"))
            peer_rows = []
            for name, path, _ in peers:
                env = d.env(NO_AT_BRIDGE="1")
                try:
                    mapped, first, mem = median_of(args.repeat, lambda: start_up(d, [path], None, env))
                    peer_rows.append((name, mapped, first, mem, "", ""))
                except Exception as e:  # a peer that will not start here is reported, not fatal
                    peer_rows.append((f"{name} (failed: {e})", float("nan"), float("nan"), float("nan"), "", ""))
            # The numbered card is held against the numbered puzzle a user would otherwise open, sgt-puzzles'
            # fifteen; without the peers, against the bare window.
            fifteen = [r[2] for r in peer_rows if r[0].startswith("sgt-puzzles fifteen") and r[2] == r[2]]
            numeric_target = fifteen[0] if fifteen else bare_p
            numeric = d.make_card("numeric", "--tune", tune, "--cols", 4, "--rows", 4, "--mode", 1)
            mapped, first, mem = median_of(args.repeat, lambda: start_up(d, [numeric], "^Tilvaro Lite$", card_env))
            rows.append(("tilvaro numeric card 4 x 4", mapped, first, mem,
                         f"{numeric_target * 1000:.0f} {'met' if first < numeric_target else 'NOT met'}", ""))
            numeric = d.make_card("numeric-quiet", "--cols", 4, "--rows", 4, "--mode", 1)
            mapped, first, mem = median_of(args.repeat, lambda: start_up(d, [numeric], "^Tilvaro Lite$", card_env))
            rows.append(("tilvaro numeric card 4 x 4 without a tune", mapped, first, mem, "",
                         f"{bare_mem + 16:.0f} {'met' if mem <= bare_mem + 16 else 'NOT met'}"))
            rows += peer_rows

        # Square tiles, so vertical and horizontal slides have the same frames.
        slide_picture = d.path("square.jpg")
        d.tool("tilvaro-gen-picture", 600, 600, slide_picture)
        for n in (20, 4):
            slide_card = d.make_card(f"slides{n}", "--picture", slide_picture, "--cols", n, "--rows", n,
                                     "--mode", 1, "--back-color", "#ff00ff")
            env = d.env(QT_QPA_PLATFORM="xcb", TMPDIR=tempfile.mkdtemp(dir=d.work))
            slides.append((n, *slide_times(d, lambda: subprocess.Popen(
                [slide_card], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True),
                (600, 600), n, args.repeat)))

    if rows:
        print(f"Start-up and memory (median of {args.repeat}; times from process start):\n")
        print("| Program | Window mapped (ms) | First painted (ms) | Peak memory VmHWM (MiB) | Start-up target (ms) "
              "| Memory target (MiB) |")
        print("| --- | ---: | ---: | ---: | --- | --- |")
        for name, mapped, first, mem, t_target, m_target in rows:
            print(f"| {name} | {mapped * 1000:.0f} | {first * 1000:.0f} | {mem:.1f} | {t_target} | {m_target} |")
    print(f"\nSlides of a 600 x 600 picture on 20 x 20 (tiles 30 x 30) and 4 x 4 (tiles 150 x 150), 15 frames "
          f"each; median of {args.repeat} batches:\n")
    print("| Slide | ms per slide | Sleep floor (ms) | Ratio to the floor | Target (1.1 x the floor) |")
    print("| --- | ---: | ---: | ---: | --- |")
    for n, single, line, floor in slides:
        for name, value in ((f"{n} x {n}: one tile (clicks)", single),
                            (f"{n} x {n}: a line of {n - 1} tiles (clicks)", line)):
            verdict = "met" if value <= 1.1 * floor else "NOT met"
            print(f"| {name} | {value:.1f} | {floor} | {value / floor:.2f} | {1.1 * floor:.1f} {verdict} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
