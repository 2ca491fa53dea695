"""A card on its way to the recipient: the writer says how it is opened, and a card sent in a zip
archive comes out of it able to run, whichever tool unpacks it."""
import os
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import check  # noqa: E402
from player_cases import dismiss_greeting, exit_card, picture_and_tune  # noqa: E402


def case_zipped_card_keeps_its_permission(d):
    picture, tune = picture_and_tune(d)
    card_options = ["--shared-runtime", "--picture", picture, "--tune", tune, "--from", "Ann", "--to", "Ben"]
    plain = d.tool("tilvaro-card", *card_options, "-o", d.path("card"))
    check("chmod +x" in plain and "Allow executing file as program" in plain,
          f"the writer does not say how a card sent as it is gets opened: {plain!r}")
    zipped = d.tool("tilvaro-card", *card_options, "--zip", "-o", d.path("card"))
    check(os.path.exists(d.path("card.zip")), f"no card.zip was written: {zipped!r}")
    check("keeps its permission to run" in zipped, f"the writer says for a zipped card: {zipped!r}")
    with open(d.path("card"), "rb") as f:
        card_bytes = f.read()

    # unzip, and libarchive, which the desktops' archive tools (File Roller, Ark) unpack with.
    for tool, argv in (("unzip", ["unzip", "-q", d.path("card.zip"), "-d"]),
                       ("bsdtar", ["bsdtar", "-x", "-f", d.path("card.zip"), "-C"])):
        folder = d.path("by-" + tool)
        os.makedirs(folder)
        subprocess.run(argv + [folder], check=True, capture_output=True, timeout=60)
        unpacked = os.path.join(folder, "card")
        mode = stat.S_IMODE(os.stat(unpacked).st_mode)
        check(mode & 0o111 == 0o111, f"{tool} unpacked the card with mode {mode:o}")
        with open(unpacked, "rb") as f:
            check(f.read() == card_bytes, f"{tool} unpacked another card than the one written")

    card = d.run_card(os.path.join(d.path("by-unzip"), "card"), d.path("tmp"))
    game = card.game_window()
    dismiss_greeting(d, card)
    exit_card(d, card, game)
