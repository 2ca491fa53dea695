#!/usr/bin/env python3
"""Screenshots of the demo card as a web page in each browser engine this machine has: the greeting
and the scrambled board in a 1280 x 1024 window, and the greeting and the board on a portrait and a
landscape phone.

Usage: scripts/web-screenshots.py --bin BUILD/bin [--out FOLDER]   (default folder: build/web-screenshots)
Needs the card writer built with the browser card (emscripten) and the browsers the set-up installs."""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "frontends", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from desktop import wait_for  # noqa: E402
from web_cases import GREETING_TITLE, WebRun, start_browser  # noqa: E402

PHONES = {"phone": (390, 844), "phone-landscape": (844, 390)}


def make_demo_card(run):
    picture, tune = run.path("picture.jpg"), run.path("tune.mid")
    run.tool("tilvaro-gen-picture", 800, 600, picture)
    run.tool("tilvaro-gen-tune", tune)
    return run.make_card("demo-card", "--from", "Tilvaro Lite", "--to", "You", "--message",
                         "Happy holidays!\\nPress F2 to scramble the picture,\\nthen slide it back together.",
                         "--picture", picture, "--tune", tune, "--cols", 4, "--rows", 3, "--mode", 1,
                         "--back-color", "#303848")


def save(browser, out, name):
    path = os.path.join(out, name + ".png")
    with open(path, "wb") as f:
        f.write(browser.screenshot())
    print(path)


def shoot(engine, bin_dir, out):
    browser = start_browser(engine)
    if browser is None:
        print(f"{engine} is not installed here", file=sys.stderr)
        return
    with browser:
        browser.open_page()
        run = WebRun(bin_dir, browser)
        try:
            page = make_demo_card(run)
            run.open(page)
            run.dialog_titled(GREETING_TITLE)
            time.sleep(0.3)
            save(browser, out, f"{engine}-greeting")
            browser.key("Enter")
            wait_for("the greeting to go", lambda: not run.dialogs())
            browser.key("F2")
            time.sleep(1.5)
            save(browser, out, f"{engine}-board")
            for name, (width, height) in PHONES.items():
                browser.phone(width, height, 3)
                run.open(page)
                run.dialog_titled(GREETING_TITLE)
                time.sleep(0.3)
                save(browser, out, f"{engine}-{name}-greeting")
                browser.key("Enter")
                wait_for("the greeting to go", lambda: not run.dialogs())
                time.sleep(0.5)
                save(browser, out, f"{engine}-{name}-board")
        finally:
            run.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out", default=os.path.join(HERE, "..", "build", "web-screenshots"))
    parser.add_argument("--engine", action="append", choices=["chromium", "firefox", "webkit"])
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for engine in args.engine or ["chromium", "firefox", "webkit"]:
        shoot(engine, os.path.abspath(args.bin), args.out)


if __name__ == "__main__":
    main()
