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
from desktop import Image, TestFailure, bevelled, board_image, check, closeness, read_bmp, wait_for  # noqa: E402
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
# The page's tune decoded as the page decodes it, but at the rate it was made at: no resampling.
TUNE_AT_ITS_RATE = """(() => {
  const text = document.getElementById('tilvaro-tune').textContent.trim();
  const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  return new OfflineAudioContext(2, 1, 48000).decodeAudioData(bytes.buffer).then((b) => b.length); })()"""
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


def case_jpeg_board(run):
    # A JPEG card's board is the Linux player's decode (libjpeg-turbo through ImageMagick) with its
    # bevels, within the tolerance the Windows player is held to: the browser decodes the picture
    # itself and may bring the chroma up to full size its own way.
    jpeg = run.path("photo.jpg")
    run.tool("tilvaro-gen-picture", 320, 240, jpeg)
    reference = run.path("photo.bmp")
    subprocess.run(["convert", jpeg, "-type", "TrueColor", "bmp3:" + reference], check=True, timeout=60)
    expected = board_image(bevelled(read_bmp(reference), 3, 3), 3, 3, list(range(8)) + [None], (128, 128, 128))
    page = run.make_card("card", "--picture", jpeg, "--no-fit", "--cols", 3, "--rows", 3, "--mode", 1,
                         "--back-color", "#808080")
    run.open(page)
    run.dialog_titled(GREETING_TITLE)
    run.browser.key("Enter")
    wait_for("the greeting to go", lambda: not run.dialogs())
    board = run.board()
    check((board["width"], board["height"]) == (320, 240), f"the board is {board['width']} x {board['height']}")
    mean, p99 = closeness(board["image"], expected)
    check(mean <= 2.0 and p99 <= 20, f"the JPEG board differs from the Linux decode by {mean:.2f} on average, "
                                     f"{p99} at the 99th percentile")
    print(f"JPEG board: mean channel difference {mean:.2f}, 99th percentile {p99}")


def case_thumbnail_and_about(run):
    # Options > Show thumbnail shows the picture, without bevels, at half its size in the page's
    # bottom-right corner while the game keeps the keys; the close box and the menu hide it. Help >
    # About opens the About box, which Return closes, and the game goes on.
    cols, rows = 3, 3
    path, picture = marked_picture(run, 300, 200, cols, rows)
    page = run.make_card("card", "--picture", path, "--no-fit", "--cols", cols, "--rows", rows, "--mode", 1)
    run.open(page)
    run.dialog_titled(GREETING_TITLE)
    run.browser.key("Enter")
    wait_for("the greeting to go", lambda: not run.dialogs())
    thumbnail = """(() => { const t = document.querySelector('.thumbnail'); if (!t) return null;
      const c = t.querySelector('canvas'); const r = t.getBoundingClientRect();
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let s = '';
      for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
      return {title: t.querySelector('.title-bar').textContent.replace('\u00d7', ''), width: c.width,
              height: c.height, right: r.right, bottom: r.bottom, innerWidth: window.innerWidth,
              innerHeight: window.innerHeight, pixels: btoa(s),
              gameHasFocus: document.querySelector('.game-window').contains(document.activeElement)}; })()"""
    for close in ("menu", "close box"):
        run.browser.key("o", modifiers=1)
        run.browser.key("s")
        shown = wait_for("the thumbnail", lambda: run.browser.evaluate(thumbnail))
        check(shown["title"] == "Thumbnail", f"the thumbnail is titled {shown['title']!r}")
        check((shown["width"], shown["height"]) == (150, 100), f"the thumbnail is {shown['width']} x {shown['height']}")
        seen = Image(150, 100, base64.b64decode(shown["pixels"]))
        # Half the picture by nearest neighbour, give or take the browser's own smoothing: the
        # bevels, which darken and lighten every tile's edges, must not be in it.
        expected = Image(150, 100, bytes(b for y in range(100) for x in range(150)
                                         for b in picture.pixel(2 * x, 2 * y)))
        mean, _ = closeness(seen, expected)
        check(mean < 4, f"the thumbnail is not the picture at half its size (mean difference {mean:.1f})")
        check(shown["right"] >= shown["innerWidth"] - 4 and shown["bottom"] >= shown["innerHeight"] - 4,
              f"the thumbnail is not in the bottom-right corner: {shown}")
        check(shown["gameHasFocus"], "the thumbnail took the keys from the game")
        if close == "menu":
            run.browser.key("o", modifiers=1)
            run.browser.key("s")
        else:
            run.browser.evaluate("(document.querySelector('.thumbnail .close-box').click(), 1)")
        wait_for(f"the thumbnail closed by the {close}", lambda: run.browser.evaluate(thumbnail) is None)

    run.browser.key("h", modifiers=1)
    run.browser.key("a")
    about = run.dialog_titled("About")
    check(about["focused"] and about["buttons"] == ["OK"], f"the About box is {about}")
    run.browser.key("Enter")
    wait_for("the About box to go", lambda: not run.dialogs())
    check(run.browser.evaluate("!!document.querySelector('.game-window')"), "the game ended after the About box")


def elapsed_seconds(run):
    text = run.browser.evaluate(STATUS)[0]
    h, m, s = text.rsplit(" ", 1)[1].split(":")
    return int(h) * 3600 + int(m) * 60 + int(s)


def case_clock_pauses(run):
    # The clock runs while the page is shown and focused, stands while it is hidden, and runs on
    # when the page is back.
    path, _ = marked_picture(run, 120, 90, 3, 3)
    page = run.make_card("card", "--picture", path, "--no-fit", "--cols", 3, "--rows", 3)
    run.open(page)
    run.dialog_titled(GREETING_TITLE)
    run.browser.key("Enter")
    wait_for("the greeting to go", lambda: not run.dialogs())
    run.browser.key("F2")
    wait_for("the clock to run", lambda: elapsed_seconds(run) >= 2, timeout=10)
    run.browser.hide_page(True)
    wait_for("the page to be hidden", lambda: run.browser.evaluate("document.hidden || !document.hasFocus()"))
    time.sleep(0.5)
    stood = elapsed_seconds(run)
    time.sleep(3)
    check(elapsed_seconds(run) == stood, f"the clock went on from {stood} s while the page was hidden")
    run.browser.hide_page(False)
    wait_for("the clock to run on", lambda: elapsed_seconds(run) >= stood + 2, timeout=10)
    check(elapsed_seconds(run) <= stood + 4, "the clock counted the time the page was hidden")


def ebml_elements(data):
    """The EBML elements one after another in data, each as its ID (length marker kept) and body."""
    at = 0
    while at < len(data):
        fields = []
        for keep_marker in (True, False):
            length = 9 - data[at].bit_length()
            check(1 <= length <= 8 and at + length <= len(data), f"no EBML number at {at}")
            value = int.from_bytes(data[at:at + length], "big")
            fields.append(value if keep_marker else value & ((1 << (7 * length)) - 1))
            at += length
        element_id, size = fields
        check(at + size <= len(data), f"EBML element {element_id:x} runs past its parent")
        yield element_id, data[at:at + size]
        at += size


def ebml_child(data, element_id):
    found = [body for i, body in ebml_elements(data) if i == element_id]
    check(len(found) == 1, f"{len(found)} EBML elements {element_id:x} where one belongs")
    return found[0]


def opus_packet_samples(packet):
    """Samples at 48 kHz in an Opus packet, from its table-of-contents byte."""
    config = packet[0] >> 3
    if config < 12:
        frame = (480, 960, 1920, 2880)[config % 4]
    elif config < 16:
        frame = (480, 960)[config % 2]
    else:
        frame = (120, 240, 480, 960)[config % 4]
    code = packet[0] & 3
    return frame * (1 if code == 0 else 2 if code < 3 else packet[1] & 0x3F)


def nanoseconds_as_samples(nanoseconds):
    return round(nanoseconds * 48000 / 1e9)


def tune_samples(page):
    """How many samples the page's tune holds, counted as a WebM reader counts them: every block's
    Opus packet, less the track's codec delay and the last block's discard padding."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    opening = '<script id="tilvaro-tune" type="audio/webm">'
    start = text.index(opening) + len(opening)
    stream = base64.b64decode(text[start:text.index("</script>", start)])
    check(ebml_child(ebml_child(stream, 0x1A45DFA3), 0x4282) == b"webm", "the page's tune is no WebM stream")
    segment = ebml_child(stream, 0x18538067)
    track = ebml_child(ebml_child(segment, 0x1654AE6B), 0xAE)
    check(ebml_child(track, 0x86) == b"A_OPUS", "the page's tune is no Opus track")
    delay = nanoseconds_as_samples(int.from_bytes(ebml_child(track, 0x56AA), "big"))
    head = ebml_child(track, 0x63A2)
    check(head[:8] == b"OpusHead" and int.from_bytes(head[10:12], "little") == delay,
          "the track's codec delay is not its Opus header's pre-skip")
    decoded, padding = 0, 0
    for cluster_id, cluster in ebml_elements(segment):
        for block_id, body in ebml_elements(cluster) if cluster_id == 0x1F43B675 else ():
            if block_id == 0xA0:  # a block group: the last block, with the padding to discard
                padding = nanoseconds_as_samples(int.from_bytes(ebml_child(body, 0x75A2), "big", signed=True))
                body = ebml_child(body, 0xA1)
            elif block_id != 0xA3:
                continue
            decoded += opus_packet_samples(body[4:])
    return decoded - delay - padding


def case_tune(run):
    # A card's tune, rendered when the card is made, waits for the recipient's first gesture (the
    # greeting's Return), loops over exactly the samples the stream holds, and follows the Music switch.
    # Six bars of the waltz (7.5 s) render to 704 blocks of 512 samples, a length that ends between
    # two microseconds: Firefox would decode it a sample short were it not lengthened to a whole one.
    tune = run.path("tune.mid")
    run.tool("tilvaro-gen-tune", tune, "--seconds", 8)
    path, _ = marked_picture(run, 120, 90, 3, 3)
    page = run.make_card("card", "--picture", path, "--no-fit", "--cols", 3, "--rows", 3, "--tune", tune)
    samples = tune_samples(page)
    check(7.5 * 48000 <= samples < 7.6 * 48000, f"the page's tune holds {samples} samples for a 7.5 s tune")
    run.open(page)
    # Decoded at its own rate, the stream gives back exactly its samples, none lost and none added.
    decoded = run.browser.evaluate(TUNE_AT_ITS_RATE)
    check(decoded == samples, f"decoded at 48 kHz, the tune holds {decoded} samples, not {samples}")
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
    print(f"Tune: {samples} samples in the page, {decoded} decoded at 48 kHz, "
          f"{started['seconds']:.6f} s in the page's own audio context")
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


# Every control a finger may hit in the open dialogs or menus, by its rectangle in CSS pixels.
TAP_TARGETS = """Array.from(document.querySelectorAll('.dialog button, .dialog a, .menu-bar button'))
  .filter(e => e.offsetParent !== null).map(e => { const r = e.getBoundingClientRect();
    return {text: e.textContent, width: r.width, height: r.height}; })"""


def check_tap_targets(run, where):
    small = [t for t in run.browser.evaluate(TAP_TARGETS) if t["width"] < 44 or t["height"] < 44]
    check(not small, f"{where} has tap targets smaller than 44 x 44 CSS pixels: {small}")


def case_phone_viewport(run):
    # A portrait phone shows the whole board scaled down, never cropped, with the greeting inside the
    # screen and every control large enough for a finger; a tap on a tile next to the gap slides it,
    # and a double tap is a tap, not a zoom. Turned to landscape, the whole board still shows.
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
    check_tap_targets(run, "the greeting")
    run.browser.key("Enter")
    wait_for("the greeting to go", lambda: not run.dialogs())
    board = run.board()
    check((board["width"], board["height"]) == (640, 480), f"the board holds {board['width']} x {board['height']} "
                                                           "pixels, not the picture's 640 x 480")
    check(board["left"] >= 0 and board["left"] + board["cssWidth"] <= 390 and board["cssHeight"] <= 844,
          f"the board shows at {board['left']}, {board['cssWidth']} x {board['cssHeight']}: cropped")
    check(abs(board["cssWidth"] / board["cssHeight"] - 640 / 480) < 0.02, "the board is not scaled evenly")
    check(board["cssWidth"] >= 380, f"the board is only {board['cssWidth']} CSS pixels wide on a 390 screen")
    check_tap_targets(run, "the menu bar")
    # Mode 1 leaves the gap in the bottom-right cell: the tile left of it slides on a tap.
    tw = board["cssWidth"] / cols
    th = board["cssHeight"] / rows
    run.browser.key("F2")
    time.sleep(0.3)
    tiles = bevelled(picture, cols, rows)
    grey = (128, 128, 128)
    arrangement = wait_for("a readable board", lambda: arrangement_of(run.board()["image"], tiles, cols, rows, grey))
    gap = arrangement.index(None)
    gc, gr = gap % cols, gap // cols
    tc, tr = (gc - 1, gr) if gc > 0 else (gc + 1, gr)
    x, y = board["left"] + (tc + 0.5) * tw, board["top"] + (tr + 0.5) * th
    run.browser.tap(x, y)
    moved = list(arrangement)
    moved[gap], moved[tr * cols + tc] = moved[tr * cols + tc], None
    wait_for("the tapped tile to slide", lambda: arrangement_of(
        run.board()["image"], tiles, cols, rows, grey) == moved)
    # A double tap on the tile, now where the gap was, slides it back once (the second tap meets the
    # gap) and does not zoom the page.
    gx, gy = board["left"] + (gc + 0.5) * tw, board["top"] + (gr + 0.5) * th
    run.browser.tap(gx, gy)
    run.browser.tap(gx, gy)
    wait_for("a double tap to slide the tile back", lambda: arrangement_of(
        run.board()["image"], tiles, cols, rows, grey) == arrangement)
    scale = run.browser.evaluate("window.visualViewport ? window.visualViewport.scale : 1")
    check(scale == 1, f"a double tap zoomed the page to {scale}")
    # The menus open under a finger with items a finger can hit.
    run.browser.tap(*run.browser.evaluate("(() => { const r = document.querySelector('.menu-title')"
                                          ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
    wait_for("the Game menu to open", lambda: run.browser.evaluate(
        "!!document.querySelector('.menu-list') && document.querySelector('.menu-list').offsetParent !== null"))
    small = [t for t in run.browser.evaluate("""Array.from(document.querySelectorAll('.menu-list button'))
        .filter(e => e.offsetParent !== null).map(e => ({text: e.textContent, height: e.getBoundingClientRect().height}))""")
        if t["height"] < 44]
    check(not small, f"menu items lower than 44 CSS pixels: {small}")
    run.browser.key("Escape")

    run.browser.phone(844, 390, 3)
    if not run.browser.evaluate("!!document.getElementById('board')"):
        # An engine that can only emulate a phone from its start opens the card anew.
        run.open(page)
        run.dialog_titled(GREETING_TITLE)
        run.browser.key("Enter")
        wait_for("the greeting to go", lambda: not run.dialogs())
    board = wait_for("the board fitted to landscape", lambda: (lambda b: b if b["innerWidth"] == 844 else None)(
        run.board()))
    check(board["left"] >= 0 and board["left"] + board["cssWidth"] <= 844 and board["top"] >= 0
          and board["top"] + board["cssHeight"] <= 390, f"in landscape the board shows at {board['left']}, "
          f"{board['top']}, {board['cssWidth']} x {board['cssHeight']}: cropped")
    check(abs(board["cssWidth"] / board["cssHeight"] - 640 / 480) < 0.02, "the board is not scaled evenly")
    status = run.browser.evaluate("document.querySelector('.status-bar').getBoundingClientRect().bottom")
    check(status <= 390, f"in landscape the status bar ends at {status}, below the screen")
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
