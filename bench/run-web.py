#!/usr/bin/env python3
"""The web card in real browsers: the page's size, its first paint of the board against a bare page that
decodes and draws the same picture, the memory it holds after that paint, and the time of a slide against
its floor of 15 beats of 3 ms.

Builds nothing: give it a Release tree with tilvaro-card, the web player page (target tilvaro_web),
tilvaro-gen-picture and tilvaro-gen-tune built. The browsers are driven by the web tests' own clients
(tests/frontends/web); an engine that is not installed is left out.
Usage: bench/run-web.py [BUILD_DIR] [--repeat N] [--browsers chromium,firefox,webkit] [--settle SECONDS]
                        [--player PAGE] [--size-only] [--paint-only] [--slides-only]
"""
import argparse
import base64
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "frontends", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import chromium  # noqa: E402
import firefox  # noqa: E402
import webkit  # noqa: E402
from chromium import BrowserError  # noqa: E402
from desktop import TestFailure, wait_for  # noqa: E402

ENGINES = {
    "chromium": (chromium.find_chromium, chromium.Chromium),
    "firefox": (firefox.find_firefox, firefox.Firefox),
    "webkit": (webkit.find_webkit, webkit.WebKit),
}
PICTURES = [(640, 480), (1920, 1080)]
SLIDE_BACK = (255, 0, 255)
BEAT_MS = 3
KIB = 1024

# Put into a copy of the card's page, before the page's own script, to time its start without a
# change to the page: when the wasm is instantiated, when the picture's decode was asked for and when
# it was done (the first createImageBitmap is the card's picture), when the board canvas last took a
# whole frame, when the greeting entered the page, and the task after the next rendering opportunity
# once it had: the frame that shows the greeting over the drawn board. The bare page marks its drawing
# the same way.
CARD_MARKS = """<script>
(() => {
  'use strict';
  const marks = window.benchMarks = {};
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (...args) {
    marks.wasmStart = performance.now();
    return instantiate.apply(this, args).then((result) => { marks.wasm = performance.now(); return result; });
  };
  const decode = window.createImageBitmap;
  window.createImageBitmap = function (...args) {
    const decoding = decode.apply(this, args);
    if (marks.decodeStart === undefined) {
      marks.decodeStart = performance.now();
      decoding.then(() => { marks.decoded = performance.now(); }, () => {});
    }
    return decoding;
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const result = put.call(this, image, ...rest);
    if (this.canvas.id === 'board' && image.width === this.canvas.width && image.height === this.canvas.height
        && marks.greeting === undefined) marks.drawn = performance.now();
    return result;
  };
  new MutationObserver((records, observer) => {
    if (!document.querySelector('.greeting')) return;
    observer.disconnect();
    marks.greeting = performance.now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { marks.painted = performance.now(); };
      channel.port2.postMessage(0);
    });
  }).observe(document, { childList: true, subtree: true });
})();
</script>
"""
NAVIGATION = """(() => { const n = performance.getEntriesByType('navigation')[0];
  return n ? {domInteractive: n.domInteractive} : null; })()"""
# The board canvas at points inside its tiles (away from the bevels; the last tile, where mode 1 leaves
# its gap, skipped), for holding the card's board against the bare page's picture.
SAMPLES = """((cols, rows) => { const c = document.getElementById('board'); if (!c || !c.width) return null;
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; const out = [];
  const tw = Math.floor(c.width / cols), th = Math.floor(c.height / rows);
  for (let r = 0; r < rows; ++r) for (let k = 0; k < cols; ++k) { if (r === rows - 1 && k === cols - 1) continue;
    for (const fy of [0.3, 0.5, 0.7]) for (const fx of [0.3, 0.5, 0.7]) {
      const i = (Math.floor(r * th + fy * th) * c.width + Math.floor(k * tw + fx * tw)) * 4;
      out.push([d[i], d[i + 1], d[i + 2]]); } }
  return {width: c.width, height: c.height, samples: out}; })"""
MEMORY = """(() => ({wasm: typeof HEAPU8 !== 'undefined' && HEAPU8 ? HEAPU8.buffer.byteLength : 0,
  heap: performance.memory ? performance.memory.usedJSHeapSize : null}))()"""

# Slides, driven from inside the page: the board's whole-frame and partial puts timed as they happen,
# the gap found on the canvas, a queue of presses on the board dispatched in one go.
SLIDE_TOOLS = """(() => { window.benchPuts = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    if (this.canvas.id === 'board') window.benchPuts.push(performance.now());
    return result; };
  window.benchGaps = (n, back) => { const c = document.getElementById('board');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const tw = Math.floor(c.width / n), th = Math.floor(c.height / n); const gaps = [];
    for (let r = 0; r < n; ++r) for (let k = 0; k < n; ++k) { let all = true;
      for (let y = r * th; y < (r + 1) * th && all; ++y) for (let x = k * tw; x < (k + 1) * tw; ++x) {
        const i = (y * c.width + x) * 4;
        if (d[i] !== back[0] || d[i + 1] !== back[1] || d[i + 2] !== back[2]) { all = false; break; } }
      if (all) gaps.push([k, r]); }
    return gaps; };
  window.benchPress = (n, cells) => { const c = document.getElementById('board'); const b = c.getBoundingClientRect();
    window.benchPuts = []; const t0 = performance.now();
    for (const [k, r] of cells) c.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, cancelable: true,
      pointerType: 'mouse', isPrimary: true, button: 0,
      clientX: b.left + (k + 0.5) * b.width / n, clientY: b.top + (r + 0.5) * b.height / n}));
    return t0; };
  return true; })()"""


def tool(bin_dir, name, *args):
    subprocess.run([os.path.join(bin_dir, name), *map(str, args)], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


# The page the cards are made from: the build's own unless --player names another (an older build's, say).
PLAYER = []


def make_card(bin_dir, out, *options):
    tool(bin_dir, "tilvaro-card", "--for", "web", *PLAYER, *options, "-o", out)
    return out + ".html"


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def load():
    return "load average " + ", ".join(f"{x:.1f}" for x in os.getloadavg())


# ---- Page size ----------------------------------------------------------------------------------

def element_text(page, element_id):
    """The text of the page's element with this id, and where it lies."""
    found = re.search(r'<script id="%s"[^>]*>([^<]*)</script>' % element_id, page)
    return found.group(1), found.span(1)


def page_parts(path):
    """What each part of a page weighs, in bytes of the page (base64 as it is inlined)."""
    with open(path, encoding="utf-8") as f:
        page = f.read()
    total = len(page.encode())
    card_text, _ = element_text(page, "tilvaro-card")
    tune_text, _ = element_text(page, "tilvaro-tune")
    card = base64.b64decode(card_text)
    picture = int.from_bytes(card[-532 + 512:-532 + 516], "little") if len(card) >= 532 + 24 else 0
    music = int.from_bytes(card[-532 + 516:-532 + 520], "little") if len(card) >= 532 + 24 else 0
    scripts = "".join(m.group(1) for m in re.finditer(r"<script>(.*?)</script>", page, re.S))
    wasm = re.search(r'data:application/octet-stream;base64,([A-Za-z0-9+/=]+)', scripts).group(1)
    js = len(scripts.encode()) - len(wasm)
    parts = {
        "wasm": len(wasm), "wasm binary": len(base64.b64decode(wasm)), "js": js,
        "card": len(card_text), "picture": picture * 4 / 3, "midi": music * 4 / 3, "tune": len(tune_text),
    }
    parts["html and css"] = total - parts["wasm"] - js - parts["card"] - parts["tune"]
    parts["total"] = total
    # The page's own bytes: all but the picture and the tune (the MIDI in the card and its Opus rendering).
    parts["own"] = total - parts["picture"] - parts["midi"] - parts["tune"]
    return parts


def page_sizes(bin_dir, work, tune):
    player = PLAYER[1] if PLAYER else os.path.join(bin_dir, "tilvaro-web.html")
    rows = [("player page as built (an empty card)", page_parts(player))]
    for width, height in PICTURES:
        picture = os.path.join(work, f"p{width}.jpg")
        card = make_card(bin_dir, os.path.join(work, f"size{width}"), "--picture", picture, "--no-fit", "--tune",
                         tune, "--cols", 4, "--rows", 4, "--mode", 1)
        rows.append((f"card {width} x {height} with the demo tune", page_parts(card)))
    print("Page size (KiB of the page as written; base64 counted as inlined):\n")
    print("| Page | wasm | js | html and css | card payload (picture) | tune (Opus) | total | own | Target |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |")
    for name, p in rows:
        verdict = f"< 400 KiB: {'met' if p['own'] < 400 * KIB else 'NOT met'}"
        print(f"| {name} | {p['wasm'] / KIB:.1f} ({p['wasm binary'] / KIB:.1f} binary) | {p['js'] / KIB:.1f} "
              f"| {p['html and css'] / KIB:.1f} | {p['card'] / KIB:.1f} ({p['picture'] / KIB:.1f}) "
              f"| {p['tune'] / KIB:.1f} | {p['total'] / KIB:.1f} | {p['own'] / KIB:.1f} | {verdict} |")
    print()


# ---- Browsers and their processes ---------------------------------------------------------------

def start_browser(engine):
    return ENGINES[engine][1]()


def roots(browser):
    if isinstance(browser, webkit.WebKit):
        return [p.pid for p in browser.processes]
    return [browser.process.pid]


def descendants(pids):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], list(pids)
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo += children.get(pid, [])
    return found


def resident_mib(pid):
    """VmRSS (every resident page, the shared libraries' too) and RssAnon (the process's own memory)."""
    found = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "RssAnon"):
                    found[key] = int(value.split()[0]) / 1024
    except OSError:
        pass
    return found.get("VmRSS", 0.0), found.get("RssAnon", 0.0)


def page_process_memory(browser):
    """Resident memory of the process that renders the page: the largest of the engine's content
    processes (a spare renderer Chromium keeps, or Firefox's preallocated one, holds far less)."""
    def is_content(pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read()
        except OSError:
            return False
        # Chromium's zygote children rewrite their command line as one string: look for the words in it.
        if isinstance(browser, chromium.Chromium):
            return b"--type=renderer" in line
        if isinstance(browser, firefox.Firefox):
            return b"-contentproc" in line and b"-isForBrowser" in line
        return os.path.basename(line.split(b"\0")[0]) == b"WebKitWebProcess"
    sizes = [resident_mib(pid) for pid in descendants(roots(browser)) if is_content(pid)]
    return max(sizes) if sizes else (None, None)


def evaluate_soon(browser, expression):
    """The expression's value, or None while a navigation has the page's context in between."""
    try:
        return browser.evaluate(expression)
    except BrowserError:
        return None


# ---- First paint and memory ---------------------------------------------------------------------

def bare_page(work, picture):
    with open(os.path.join(HERE, "web", "bare-picture.html"), encoding="utf-8") as f:
        template = f.read()
    with open(picture, "rb") as f:
        encoded = base64.b64encode(f.read()).decode()
    path = os.path.join(work, "bare-" + os.path.basename(picture) + ".html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(template.replace("@PICTURE@", encoded))
    return path


def marked_copy(card):
    with open(card, encoding="utf-8") as f:
        page = f.read()
    at = page.index("</head>")
    path = card[:-len(".html")] + "-marked.html"
    with open(path, "w", encoding="utf-8") as f:
        f.write(page[:at] + CARD_MARKS + page[at:])
    return path


def open_once(engine, page, warm, cols, rows, settle):
    """One load of the page in a browser of its own, whose page process has already shown a small local
    page (so the process's start is not in the figure, and nothing of this page is cached): its marks,
    navigation timing, board samples and memory a moment after the first paint."""
    browser = start_browser(engine)
    try:
        browser.open_page()
        browser.navigate("file://" + warm)
        wait_for("the warm-up page", lambda: evaluate_soon(browser, "document.readyState === 'complete'"))
        browser.navigate("file://" + page)
        marks = wait_for("the page's first paint", lambda: evaluate_soon(
            browser, "window.benchMarks && window.benchMarks.painted !== undefined ? window.benchMarks : null"),
            timeout=120, interval=0.1)
        marks.update(browser.evaluate(NAVIGATION) or {})
        time.sleep(settle)
        memory = browser.evaluate(MEMORY)
        if isinstance(browser, chromium.Chromium):
            memory["heap"] = browser.call("Runtime.getHeapUsage")["usedSize"]
        memory["rss"], memory["anon"] = page_process_memory(browser)
        board = browser.evaluate(f"{SAMPLES}({cols}, {rows})")
        return marks, memory, board
    finally:
        browser.close()


def same_picture(card_board, bare_board):
    """The card's board at the bare page's picture size, holding its pixels inside the tiles."""
    if not card_board or (card_board["width"], card_board["height"]) != (bare_board["width"], bare_board["height"]):
        return False
    close = sum(1 for a, b in zip(card_board["samples"], bare_board["samples"])
                if max(abs(x - y) for x, y in zip(a, b)) <= 8)
    return close >= 0.95 * len(bare_board["samples"])


def first_paint(engine, bin_dir, work, tune, repeat, settle):
    warm = os.path.join(work, "warm.html")
    with open(warm, "w") as f:
        f.write("<!doctype html><title>warm</title><p>warm")
    results = []
    for width, height in PICTURES:
        picture = os.path.join(work, f"p{width}.jpg")
        bare = bare_page(work, picture)
        options = ["--picture", picture, "--no-fit", "--cols", 4, "--rows", 4, "--mode", 1]
        pages = [("bare", bare),
                 ("card", marked_copy(make_card(bin_dir, os.path.join(work, f"paint{width}"), *options,
                                                "--tune", tune))),
                 ("card without a tune", marked_copy(make_card(bin_dir, os.path.join(work, f"quiet{width}"),
                                                               *options)))]
        runs = {name: [] for name, _ in pages}
        for r in range(repeat):
            # Each round in another order, so neither page always follows the other.
            order = pages[r % len(pages):] + pages[:r % len(pages)]
            for name, path in order:
                marks, memory, board = open_once(engine, path, warm, 4, 4, settle)
                runs[name].append((marks, memory, board))
        bare_board = runs["bare"][0][2]
        for name, _ in pages[1:]:
            for _, _, board in runs[name]:
                if not same_picture(board, bare_board):
                    raise TestFailure(f"{engine}: the {name}'s board at the first paint is not the picture")
        results.append(((width, height), runs))
        print(f"  {engine} {width} x {height}: done ({load()})", file=sys.stderr)
    return results


def report_paint(engine, results, repeat, settle):
    print(f"First paint of the board in {engine}, ms from navigation (median of {repeat} loads, each in a "
          f"fresh browser):\n")
    print("| Page | Picture | HTML parsed | wasm ready | decode asked | decoded | board drawn | greeting shown "
          "| painted | Ratio to bare | Target 1.2 x |")
    print("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |")
    for (width, height), runs in results:
        bare = median(m["painted"] for m, _, _ in runs["bare"])
        for name, loads in runs.items():
            painted = median(m["painted"] for m, _, _ in loads)
            field = lambda key: median(m.get(key) for m, _, _ in loads)  # noqa: E731
            fmt = lambda v: "" if v is None else f"{v:.0f}"  # noqa: E731
            ratio = painted / bare
            verdict = "" if name == "bare" else ("met" if ratio <= 1.2 else "NOT met")
            drawn = field("drawn")
            print(f"| {name} | {width} x {height} | {fmt(field('domInteractive'))} | {fmt(field('wasm'))} "
                  f"| {fmt(field('decodeStart'))} | {fmt(field('decoded'))} | {fmt(drawn)} "
                  f"| {fmt(field('greeting'))} | {painted:.0f} "
                  f"| {'' if name == 'bare' else f'{ratio:.2f}'} | {verdict} |")
    print()
    print(f"Memory in {engine} {settle:g} s after the first paint (median of {repeat}):\n")
    print("| Page | Picture | JS heap used (MiB) | wasm memory (MiB) | page process VmRSS (MiB) | its RssAnon (MiB) |")
    print("| --- | --- | ---: | ---: | ---: | ---: |")
    for (width, height), runs in results:
        for name, loads in runs.items():
            heap = median(m["heap"] for _, m, _ in loads)
            wasm = median(m["wasm"] for _, m, _ in loads)
            rss = median(m["rss"] for _, m, _ in loads)
            anon = median(m["anon"] for _, m, _ in loads)
            mib = lambda v: "" if v is None else f"{v:.1f}"  # noqa: E731
            print(f"| {name} | {width} x {height} | {mib(heap and heap / 2**20)} | {wasm / 2**20:.1f} | {mib(rss)} "
                  f"| {mib(anon)} |")
    print()


# ---- Slides -------------------------------------------------------------------------------------

def slide_times(browser, card, n, size, repeat):
    """Milliseconds per slide of one tile and of a line of n - 1 tiles on an n x n board: the time from
    a queue of presses on the board to the last paint of its last slide, over the number of slides."""
    browser.navigate("file://" + card)
    wait_for("the card's page to start", lambda: evaluate_soon(
        browser, "document.body && document.body.dataset.state === 'started'"))
    wait_for("the greeting", lambda: evaluate_soon(browser, "!!document.querySelector('.greeting')"))
    browser.key("Enter")
    wait_for("the greeting to go", lambda: browser.evaluate("!document.querySelector('.dialog')"))
    browser.evaluate(SLIDE_TOOLS)
    back = json.dumps(list(SLIDE_BACK))
    gaps = lambda: browser.evaluate(f"window.benchGaps({n}, {back})")  # noqa: E731
    browser.key("F2")
    gap = wait_for("one gap after the scramble", lambda: (lambda g: g[0] if len(g) == 1 else None)(gaps()))
    row = gap[1]
    if gap[0] != 0:
        browser.evaluate(f"window.benchPress({n}, [[0, {row}]])")
        wait_for("the gap at the row's left end", lambda: gaps() == [[0, row]])
    # A press in the next row after each queue takes the gap out of its row: the one state no slide of
    # the queue passes through, so its appearance marks the end.
    off_row = row - 1 if row > 0 else row + 1

    def run(cells):
        cells = cells + [[0, off_row]]
        t0 = browser.evaluate(f"window.benchPress({n}, {json.dumps(cells)})")
        # Asked only whether the board has been still for a while, which costs the page nothing: reading
        # the canvas while the slides run would take from their pace.
        wait_for("the queued slides", lambda: browser.evaluate(
            "performance.now() - window.benchPuts[window.benchPuts.length - 1] > 300"), timeout=120, interval=0.1)
        if gaps() != [[0, off_row]]:
            raise TestFailure(f"after the queue the gaps are at {gaps()}, not at [0, {off_row}]")
        # The queue's last paint: the final slide's line at rest.
        elapsed = browser.evaluate("window.benchPuts[window.benchPuts.length - 1]") - t0
        browser.evaluate(f"window.benchPress({n}, [[0, {row}]])")
        wait_for("the gap back at the row's left end", lambda: gaps() == [[0, row]])
        return elapsed, len(cells)

    singles, lines = [], []
    for _ in range(repeat):
        total, count = run([[1 if i % 2 == 0 else 0, row] for i in range(20)])
        single = total / count
        singles.append(single)
        total, count = run([[n - 1 if i % 2 == 0 else 0, row] for i in range(10)])
        lines.append((total - single) / (count - 1))
    tile = size // n
    frames = math.ceil(tile / max(1, tile // 15))
    return statistics.median(singles), statistics.median(lines), frames * BEAT_MS


def slides(engine, bin_dir, work, repeat):
    picture = os.path.join(work, "square.jpg")
    if not os.path.exists(picture):
        tool(bin_dir, "tilvaro-gen-picture", 600, 600, picture)
    rows = []
    browser = start_browser(engine)
    try:
        browser.open_page()
        for n in (20, 4):
            card = make_card(bin_dir, os.path.join(work, f"slides{n}"), "--picture", picture, "--cols", n,
                             "--rows", n, "--mode", 1, "--back-color", "#ff00ff")
            rows.append((n, *slide_times(browser, card, n, 600, repeat)))
    finally:
        browser.close()
    print(f"Slides in {engine} of a 600 x 600 picture, 15 frames each; median of {repeat} queues "
          f"({load()}):\n")
    print("| Slide | ms per slide | Floor (ms) | Ratio to the floor | Target 1.1 x |")
    print("| --- | ---: | ---: | ---: | --- |")
    for n, single, line, floor in rows:
        for name, value in ((f"{n} x {n}: one tile", single), (f"{n} x {n}: a line of {n - 1} tiles", line)):
            print(f"| {name} | {value:.1f} | {floor} | {value / floor:.2f} "
                  f"| {'met' if value <= 1.1 * floor else 'NOT met'} |")
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--browsers", default=",".join(ENGINES))
    parser.add_argument("--settle", type=float, default=1.0, help="seconds from the first paint to the memory reading")
    parser.add_argument("--player", help="the player page to make the cards from (default: the build's)")
    parser.add_argument("--size-only", action="store_true")
    parser.add_argument("--paint-only", action="store_true")
    parser.add_argument("--slides-only", action="store_true")
    args = parser.parse_args()
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    if args.player:
        PLAYER[:] = ["--player", os.path.abspath(args.player)]
    for name in ("tilvaro-card", "tilvaro-web.html", "tilvaro-gen-picture", "tilvaro-gen-tune"):
        if not os.path.exists(os.path.join(bin_dir, name)):
            sys.exit(f"{bin_dir}/{name} is missing; build with: cmake --build {args.build} --target tilvaro-card "
                     "tilvaro_web tilvaro-gen-picture tilvaro-gen-tune")
    engines = []
    for engine in args.browsers.split(","):
        if engine not in ENGINES:
            sys.exit(f"unknown browser {engine!r}: one of {', '.join(ENGINES)}")
        if ENGINES[engine][0]():
            engines.append(engine)
        else:
            print(f"{engine} is not installed: left out", file=sys.stderr)
    every = not (args.size_only or args.paint_only or args.slides_only)
    work = tempfile.mkdtemp(prefix="tilvaro-web-bench-")
    try:
        print(f"Started with {load()}, {os.cpu_count()} cores.\n")
        tune = os.path.join(work, "tune.mid")
        tool(bin_dir, "tilvaro-gen-tune", tune)
        for width, height in PICTURES:
            tool(bin_dir, "tilvaro-gen-picture", width, height, os.path.join(work, f"p{width}.jpg"))
        if every or args.size_only:
            page_sizes(bin_dir, work, tune)
        for engine in engines:
            if every or args.paint_only:
                report_paint(engine, first_paint(engine, bin_dir, work, tune, args.repeat, args.settle), args.repeat,
                             args.settle)
            if every or args.slides_only:
                slides(engine, bin_dir, work, args.repeat)
        print(f"Ended with {load()}.")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
