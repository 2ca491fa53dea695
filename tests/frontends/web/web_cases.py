"""Web cards in a real headless browser: cards made by the card writer with --for web, opened from
file:// and driven by keys, clicks and taps as a person would, read back from the page's canvas and
its dialogs.

Usage: web_cases.py --bin BUILD/bin --browser chromium|firefox|webkit --case NAME
A case that cannot run here (no such browser) ends with code 77, skipped."""
import argparse
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
from desktop import Image, TestFailure, bevelled, board_image, check, wait_for  # noqa: E402
from player_cases import ARROW_FOR_GAP_MOVE, marked_picture, solve  # noqa: E402

GREETING_TITLE = "Zentrafo Lite - Rendering Puzzle..."
CONGRATULATION = "Congratulations. You have solved the puzzle in "
EXIT_QUESTION = "Do you really want to exit this program?"

# What the page shows, read through the DOM; the board's pixels straight from its canvas.
DIALOGS = """Array.from(document.querySelectorAll('.dialog')).map(d => ({
  title: d.querySelector('.title-bar').textContent,
  text: (d.querySelector('.message-text') || {}).textContent || null,
  buttons: Array.from(d.querySelectorAll('button')).map(b => b.textContent),
  focused: d.contains(document.activeElement)}))"""
GREETING_TEXTS = """(() => { const g = document.querySelector('.greeting'); return g && {
  sender: g.querySelector('.sender').textContent, recipient: g.querySelector('.recipient').textContent,
  message: g.querySelector('.message').textContent}; })()"""
BOARD = """(() => { const c = document.getElementById('board'); const r = c.getBoundingClientRect();
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; const rgb = new Uint8Array(d.length / 4 * 3);
  for (let i = 0, j = 0; i < d.length; i += 4) { rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2]; }
  let s = ''; for (let i = 0; i < rgb.length; i += 32768) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));
  return {width: c.width, height: c.height, left: r.left, top: r.top, cssWidth: r.width, cssHeight: r.height,
          ratio: window.devicePixelRatio, innerWidth: window.innerWidth, innerHeight: window.innerHeight,
          pixels: btoa(s)}; })()"""
# Every sound the page starts through Web Audio, recorded as it hands it over: a wave's buffer by its
# length, a tone by its pitch. Installed once the page has loaded, before any gesture can start one.
SOUND_RECORDER = """(() => { window.tilvaroStarted = [];
  for (const Node of [AudioBufferSourceNode, OscillatorNode]) {
    const start = Node.prototype.start;
    Node.prototype.start = function (...args) {
      window.tilvaroStarted.push(this.buffer ? {seconds: this.buffer.duration, loop: this.loop,
        loopStart: this.loopStart, loopEnd: this.loopEnd} : {hertz: this.frequency.value});
      return start.apply(this, args);
    };
  }
  const stop = AudioBufferSourceNode.prototype.stop;
  AudioBufferSourceNode.prototype.stop = function (...args) {
    if (this.loop) window.tilvaroStarted.push({stopped: this.buffer.duration});
    return stop.apply(this, args);
  };
  return true; })()"""
CLICK_SECONDS = 314 / 22050
STATUS = "Array.from(document.querySelectorAll('.status-panel')).map(p => p.textContent)"


class WebRun:
    """A scratch folder, the build's tools and one browser page."""

    def __init__(self, bin_dir, browser):
        self.bin = bin_dir
        self.browser = browser
        self.work = tempfile.mkdtemp(prefix="tilvaro-web-")

    def path(self, name):
        return os.path.join(self.work, name)

    def tool(self, name, *args):
        r = subprocess.run([os.path.join(self.bin, name), *map(str, args)], capture_output=True, text=True,
                           timeout=120)
        check(r.returncode == 0, f"{name} {' '.join(map(str, args))} failed: {r.stderr.strip()}")
        return r.stdout

    def make_card(self, name, *options):
        self.tool("tilvaro-card", "--for", "web", *options, "-o", self.path(name))
        return self.path(name + ".html")

    def open(self, page):
        self.browser.navigate("file://" + page)
        wait_for("the card's page to start", lambda: self.browser.evaluate(
            "document.body && document.body.dataset.state === 'started'"))

    def dialogs(self):
        return self.browser.evaluate(DIALOGS)

    def dialog_titled(self, title):
        return wait_for(f"a dialog titled {title!r}",
                        lambda: next((d for d in self.dialogs() if d["title"] == title), None))

    def board(self):
        b = self.browser.evaluate(BOARD)
        b["image"] = Image(b["width"], b["height"], base64.b64decode(b["pixels"]))
        return b

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)


def arrangement_of(seen, tiles, cols, rows, back):
    tw, th = tiles.width // cols, tiles.height // rows
    pieces = {tiles.crop((k % cols) * tw, (k // cols) * th, tw, th).data.hex(): k for k in range(cols * rows)}
    gap = Image.filled(tw, th, back).data.hex()
    arrangement = []
    for cell in range(cols * rows):
        piece = seen.crop((cell % cols) * tw, (cell // cols) * th, tw, th).data.hex()
        if piece == gap:
            arrangement.append(None)
        elif piece in pieces:
            arrangement.append(pieces[piece])
        else:
            return None
    return arrangement


def no_requests_but_the_page(run, page):
    # A data: address is the page's own bytes (the WebAssembly's), never the network.
    asked = [url for url in run.browser.requests() if url != "file://" + page and not url.startswith("data:")]
    check(not asked, f"the card asked the network for {asked}")


def case_greeting_board_and_solve(run):
    # The greeting shows the card's texts as typed; Return starts the game; the board of a BMP card is
    # exactly the picture with its bevels at one picture pixel to one CSS pixel; F2 scrambles, arrow
    # keys and clicks solve it to the congratulation with a click a slide and a chime at the solve;
    # the exit question; and nothing asked of the network.
    cols, rows, back = 3, 3, "#402010"
    back_rgb = bytes.fromhex(back[1:])
    path, picture = marked_picture(run, 300, 201, cols, rows)
    page = run.make_card("card", "--picture", path, "--no-fit", "--cols", cols, "--rows", rows, "--mode", 1,
                         "--back-color", back, "--from", "Ann & Co", "--to", "Ben", "--message",
                         "Happy birthday!\\nSee you on Sunday.")
    # The writer reads the page's card back as it reads any card.
    shown = run.tool("tilvaro-card", "--show", page)
    check("Sender: Ann && Co\n" in shown and "PictureIsBmp: 1\n" in shown, f"--show reads the page as {shown!r}")
    run.open(page)
    greeting = run.dialog_titled(GREETING_TITLE)
    check(greeting["focused"], "the greeting does not hold the focus")
    run.browser.evaluate(SOUND_RECORDER)
    texts = run.browser.evaluate(GREETING_TEXTS)
    check(texts == {"sender": "Ann & Co", "recipient": "Ben", "message": "Happy birthday!\nSee you on Sunday."},
          f"the greeting shows {texts}")
    check(run.browser.evaluate("document.title") == "Tilvaro Lite", "the page's title is not the game's")
    # The focus stays inside the dialog however often Tab is pressed.
    for _ in range(4):
        run.browser.key("Tab")
        check(run.dialogs()[-1]["focused"], "Tab took the focus out of the greeting")
    run.browser.evaluate("document.querySelector('.greeting .push-button').focus()")
    run.browser.key("Enter")
    wait_for("the greeting to go", lambda: not run.dialogs())

    tiles = bevelled(picture, cols, rows)
    solved = list(range(cols * rows - 1)) + [None]
    expected = board_image(tiles, cols, rows, solved, back_rgb)
    board = run.board()
    check((board["width"], board["height"]) == (expected.width, expected.height),
          f"the board is {board['width']} x {board['height']}, not {expected.width} x {expected.height}")
    check((board["cssWidth"], board["cssHeight"]) == (expected.width, expected.height),
          f"the board shows at {board['cssWidth']} x {board['cssHeight']} CSS pixels, not 1:1")
    difference = board["image"].first_difference(expected)
    check(difference is None, f"the board differs from the Linux player's at {difference}")

    run.browser.key("F2")
    arrangement = wait_for("a scrambled board", lambda: (lambda a: a if a and a != solved else None)(
        arrangement_of(run.board()["image"], tiles, cols, rows, back_rgb)))
    moves = solve(arrangement, cols, rows)
    tw, th = tiles.width // cols, tiles.height // rows
    for i, (dc, dr) in enumerate(moves):
        gap = arrangement.index(None)
        target = gap + dr * cols + dc
        if i % 3 == 2:
            run.browser.click(board["left"] + (target % cols) * tw + tw // 2,
                              board["top"] + (target // cols) * th + th // 2)
        else:
            run.browser.key("Arrow" + ARROW_FOR_GAP_MOVE[(dc, dr)])
        arrangement[gap], arrangement[target] = arrangement[target], None
        if i + 1 < len(moves):
            wait_for(f"move {i + 1} of {len(moves)} on the board", lambda: arrangement_of(
                run.board()["image"], tiles, cols, rows, back_rgb) == arrangement)
    box = wait_for("the congratulation", lambda: next(
        (d for d in run.dialogs() if (d["text"] or "").startswith(CONGRATULATION)), None))
    check(box["focused"], "the congratulation does not hold the focus")
    # Every slide but the solving one clicks; the solve rings the page's chime, after the last click.
    started = wait_for("every slide's click and the solve's chime", lambda: (lambda s: s if len(s) >= len(moves) + 1
                       else None)(run.browser.evaluate("window.tilvaroStarted")))
    clicks = [s for s in started if "seconds" in s and not s["loop"]]
    check(len(clicks) == len(moves) - 1 and all(abs(c["seconds"] - CLICK_SECONDS) < 0.002 for c in clicks),
          f"{len(moves)} slides started the sounds {started}")
    check(all("hertz" in s for s in started[-2:]) and len(started) == len(moves) + 1,
          f"the solve's chime is not the last sound started: {started}")
    run.browser.key("Enter")
    wait_for("the congratulation to go", lambda: not run.dialogs())
    whole = board_image(tiles, cols, rows, list(range(cols * rows)), back_rgb)
    wait_for("the whole picture", lambda: run.board()["image"].first_difference(whole) is None)

    # Exit asks; Escape is No and the game goes on; Return is Yes and the game ends.
    for key, ends in (("Escape", False), ("Enter", True)):
        run.browser.key("g", modifiers=1)
        run.browser.key("x")
        question = wait_for("the exit question", lambda: next(
            (d for d in run.dialogs() if d["text"] == EXIT_QUESTION), None))
        check(question["buttons"] == ["Yes", "No"], f"the exit question has the buttons {question['buttons']}")
        run.browser.key(key)
        wait_for("the question to go", lambda: not run.dialogs())
        gone = lambda: run.browser.evaluate("!document.querySelector('.game-window')")  # noqa: E731
        if ends:
            wait_for("the game to end", gone)
        else:
            time.sleep(0.2)
            check(not gone(), "No ended the game")
    no_requests_but_the_page(run, page)
    check(not run.browser.console_errors(), f"the page threw {run.browser.console_errors()}")


def tune_samples(page):
    """How many samples the page's tune stream holds: its last granule position less its pre-skip."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    opening = '<script id="tilvaro-tune" type="audio/ogg">'
    start = text.index(opening) + len(opening)
    stream = base64.b64decode(text[start:text.index("</script>", start)])
    check(stream[:4] == b"OggS", "the page's tune is no Ogg stream")
    head = stream.index(b"OpusHead")
    pre_skip = int.from_bytes(stream[head + 10:head + 12], "little")
    last = stream.rindex(b"OggS")
    return int.from_bytes(stream[last + 6:last + 14], "little", signed=True) - pre_skip


def case_tune(run):
    # A card's tune, rendered when the card is made, waits for the recipient's first gesture (the
    # greeting's Return), loops over exactly its rendered samples, and follows the Music switch.
    tune = run.path("tune.mid")
    run.tool("tilvaro-gen-tune", tune, "--seconds", 3)
    path, _ = marked_picture(run, 120, 90, 3, 3)
    page = run.make_card("card", "--picture", path, "--no-fit", "--cols", 3, "--rows", 3, "--tune", tune)
    samples = tune_samples(page)
    check(2.5 * 48000 < samples < 8 * 48000, f"the page's tune holds {samples} samples for a 3 s tune")
    run.open(page)
    run.dialog_titled(GREETING_TITLE)
    run.browser.evaluate(SOUND_RECORDER)
    time.sleep(0.5)
    check(not run.browser.evaluate("window.tilvaroStarted"), "a sound started before any gesture")
    run.browser.key("Enter")
    wait_for("the greeting to go", lambda: not run.dialogs())
    loops = lambda: [s for s in run.browser.evaluate("window.tilvaroStarted") if s.get("loop")]  # noqa: E731
    started = wait_for("the tune to start", loops)[0]
    # Decoded at the context's own rate, the buffer lasts as long as the rendered tune, to a sample.
    check(abs(started["seconds"] - samples / 48000) < 1 / 22050, f"the tune lasts {started['seconds']} s, "
          f"not the {samples / 48000} s rendered")
    check(started["loopStart"] == 0 and started["loopEnd"] == started["seconds"],
          f"the tune loops from {started['loopStart']} to {started['loopEnd']} of {started['seconds']} s")
    # Music off stops it; on again, it starts again.
    for stops in (True, False):
        run.browser.key("o", modifiers=1)
        run.browser.key("m")
        if stops:
            wait_for("the tune to stop", lambda: any("stopped" in s for s in run.browser.evaluate(
                "window.tilvaroStarted")))
        else:
            wait_for("the tune to start again", lambda: len(loops()) == 2)
    no_requests_but_the_page(run, page)
    check(not run.browser.console_errors(), f"the page threw {run.browser.console_errors()}")


def case_damaged_payloads(run):
    # A page whose card is damaged says what the desktop player says, and nothing more.
    path, _ = marked_picture(run, 120, 90, 3, 3)
    page = run.make_card("card", "--picture", path, "--no-fit", "--cols", 3, "--rows", 3)
    with open(page, encoding="utf-8") as f:
        text = f.read()
    opening = '<script id="tilvaro-card" type="application/x-tilvaro-card">'
    start = text.index(opening) + len(opening)
    end = text.index("</script>", start)
    card = bytearray(base64.b64decode(text[start:end]))
    size = int.from_bytes(card[-532 + 512:-532 + 516], "little")
    start_of_picture = len(card) - 532 - size
    cases = [
        # The record claims a picture larger than the whole card: what the card holds is read, and is
        # no picture.
        ("past the start", -532 + 512, (200 << 20).to_bytes(4, "little"), "Tilvaro", "Unable to open "),
        # The picture's bytes are not a picture.
        ("garbage", start_of_picture, bytes(size), "Tilvaro", "Unable to open "),
        # The bitmap's header claims 65500 x 65500: refused before the browser's decoder sees it.
        ("forged size", start_of_picture + 18, (65500).to_bytes(4, "little") * 2, "Tilvaro", "Unable to open "),
    ]
    for name, offset, value, title, text_start in cases:
        damaged = bytearray(card)
        damaged[offset:offset + len(value)] = value
        broken = run.path(name.replace(" ", "-") + ".html")
        with open(broken, "w", encoding="utf-8") as f:
            f.write(text[:start] + base64.b64encode(damaged).decode() + text[end:])
        run.open(broken)
        box = wait_for(f"the message of the {name} card", lambda: next(
            (d for d in run.dialogs() if (d["text"] or "").startswith(text_start)), None))
        check(box["title"] == title, f"the {name} card's message is titled {box['title']!r}, not {title!r}")
        no_requests_but_the_page(run, broken)


def case_phone_viewport(run):
    # A portrait phone shows the whole board scaled down, never cropped, with the greeting inside the
    # screen; a tap on a tile next to the gap slides it.
    cols, rows = 4, 3
    path, picture = marked_picture(run, 640, 480, cols, rows)
    page = run.make_card("card", "--picture", path, "--no-fit", "--cols", cols, "--rows", rows, "--mode", 1)
    run.browser.phone(390, 844, 3)
    run.open(page)
    run.dialog_titled(GREETING_TITLE)
    greeting = run.browser.evaluate("(() => { const r = document.querySelector('.greeting').getBoundingClientRect();"
                                    " return [r.left, r.top, r.right, r.bottom]; })()")
    check(greeting[0] >= 0 and greeting[1] >= 0 and greeting[2] <= 390 and greeting[3] <= 844,
          f"the greeting lies at {greeting}, outside the phone's screen")
    run.browser.key("Enter")
    wait_for("the greeting to go", lambda: not run.dialogs())
    board = run.board()
    check((board["width"], board["height"]) == (640, 480), f"the board holds {board['width']} x {board['height']} "
                                                           "pixels, not the picture's 640 x 480")
    check(board["left"] >= 0 and board["left"] + board["cssWidth"] <= 390 and board["cssHeight"] <= 844,
          f"the board shows at {board['left']}, {board['cssWidth']} x {board['cssHeight']}: cropped")
    check(abs(board["cssWidth"] / board["cssHeight"] - 640 / 480) < 0.02, "the board is not scaled evenly")
    check(board["cssWidth"] >= 380, f"the board is only {board['cssWidth']} CSS pixels wide on a 390 screen")
    # Mode 1 leaves the gap in the bottom-right cell: the tile left of it slides on a tap.
    tw = board["cssWidth"] / cols
    th = board["cssHeight"] / rows
    run.browser.key("F2")
    time.sleep(0.3)
    before = run.board()["image"]
    arrangement_gap = None
    tiles = bevelled(picture, cols, rows)
    arrangement = wait_for("a readable board", lambda: arrangement_of(before, tiles, cols, rows, (128, 128, 128)))
    arrangement_gap = arrangement.index(None)
    gc, gr = arrangement_gap % cols, arrangement_gap // cols
    tc, tr = (gc - 1, gr) if gc > 0 else (gc + 1, gr)
    run.browser.tap(board["left"] + (tc + 0.5) * tw, board["top"] + (tr + 0.5) * th)
    moved = list(arrangement)
    moved[arrangement_gap], moved[tr * cols + tc] = moved[tr * cols + tc], None
    wait_for("the tapped tile to slide", lambda: arrangement_of(
        run.board()["image"], tiles, cols, rows, (128, 128, 128)) == moved)
    no_requests_but_the_page(run, page)


CASES = {name[len("case_"):]: fn for name, fn in dict(globals()).items() if name.startswith("case_")}


def start_browser(name):
    """The named engine behind the one driver interface the cases use, or None when it is not here."""
    if name == "chromium":
        import chromium
        return chromium.Chromium() if chromium.find_chromium() else None
    if name == "firefox":
        import firefox
        return firefox.Firefox() if firefox.find_firefox() else None
    import webkit
    return webkit.WebKit() if webkit.find_webkit() else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--browser", default="chromium", choices=["chromium", "firefox", "webkit"])
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    started = time.monotonic()
    run = None
    try:
        browser = start_browser(args.browser)
        if browser is None:
            print(f"SKIP: {args.browser} is not installed")
            return 77
        with browser:
            browser.open_page()
            run = WebRun(os.path.abspath(args.bin), browser)
            CASES[args.case](run)
    except TestFailure as e:
        print(f"FAIL {args.case}: {e}", file=sys.stderr)
        return 1
    finally:
        if run:
            run.close()
    print(f"PASS {args.case} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
