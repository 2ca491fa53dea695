#!/usr/bin/env python3
"""The player's CPU use while no tune is heard: a card whose tune is switched off, one whose tune cannot
be played and one without a tune, next to one whose tune plays. Each card runs on a private Xvfb with
openbox and a private PulseAudio with a null sink (so the tune player finds a real sound device), and
its CPU time (user + system, /proc/PID/stat) is read over 10 s once it has settled.

Builds nothing: give it a Release build made with
  cmake --preset release && cmake --build --preset release
Usage: bench/run-idle-cpu.py [BUILD_DIR] [--seconds N] [--settle N]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, encode_trailer, wait_for  # noqa: E402

GREETING = r"^Zentrafo Lite - Rendering Puzzle\.\.\.$"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are the 14th and 15th fields; the split starts at the 3rd.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def sound_server(work):
    """A private PulseAudio with a null sink; its socket, or None when PulseAudio is not installed."""
    daemon = shutil.which("pulseaudio")
    if daemon is None:
        return None, None
    runtime = tempfile.mkdtemp(dir=work)
    socket = os.path.join(runtime, "native")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, PULSE_RUNTIME_PATH=runtime, HOME=runtime)
    server = subprocess.Popen([daemon, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}",
                               "--load=module-null-sink sink_name=tilvaro"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    wait_for("the private sound server", lambda: os.path.exists(socket), timeout=10)
    return server, socket


def measure(d, card, env, settle, seconds, prepare):
    p = subprocess.Popen([card], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    try:
        game = d.window("^Tilvaro Lite$", p.pid)
        greeting = d.window(GREETING, p.pid)
        d.keys(greeting, "Return")
        d.wait_gone(GREETING, p.pid)
        prepare(game)
        time.sleep(settle)
        before = cpu_seconds(p.pid)
        time.sleep(seconds)
        return (cpu_seconds(p.pid) - before) / seconds * 100
    finally:
        if p.poll() is None:
            p.kill()
        p.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=3.0)
    args = parser.parse_args()
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    for program in ("tilvaro", "tilvaro-card", "tilvaro-gen-picture", "tilvaro-gen-tune"):
        if not os.access(os.path.join(bin_dir, program), os.X_OK):
            sys.exit(f"{bin_dir}/{program} is missing; build with: cmake --preset release && "
                     f"cmake --build --preset release")

    rows = []
    with Desktop(bin_dir) as d:
        server, socket = sound_server(d.work)
        try:
            if socket is None:
                print("PulseAudio is not installed: no sound device, so every card reads as without a tune")
            tmp = tempfile.mkdtemp(dir=d.work)
            env = d.env(QT_QPA_PLATFORM="xcb", TMPDIR=tmp, **({"PULSE_SERVER": f"unix:{socket}"} if socket else {}))
            picture, tune = d.path("picture.jpg"), d.path("tune.mid")
            d.tool("tilvaro-gen-picture", 640, 480, picture)
            d.tool("tilvaro-gen-tune", tune)
            with_tune = d.make_card("with-tune", "--picture", picture, "--tune", tune)
            without = d.make_card("without-tune", "--picture", picture)
            # 4 KB of random bytes where the tune belongs; the card writer would refuse them.
            noise = random.Random(14).randbytes(4096)
            with open(os.path.join(bin_dir, "tilvaro"), "rb") as f:
                player = f.read()
            with open(picture, "rb") as f:
                jpeg = f.read()
            unplayable = d.path("unplayable-tune")
            with open(unplayable, "wb") as f:
                f.write(player + noise + jpeg + encode_trailer(picture_size=len(jpeg), music_size=len(noise),
                                                               cols=4, rows=4))
            os.chmod(unplayable, 0o755)

            def music_off(game):
                d.menu(game, "alt+o", "m")

            cases = [("tune switched off (Options > Music on)", with_tune, music_off),
                     ("unplayable tune (4 KB of random bytes)", unplayable, lambda game: None),
                     ("no tune", without, lambda game: None),
                     ("tune playing, for comparison", with_tune, lambda game: None)]
            for name, card, prepare in cases:
                rows.append((name, measure(d, card, env, args.settle, args.seconds, prepare)))
        finally:
            if server is not None:
                server.terminate()
                server.wait()

    print(f"CPU use over {args.seconds:.0f} s, from {args.settle:.0f} s after the greeting was closed "
          f"(% of one core):\n")
    print("| Card | CPU (%) |")
    print("| --- | ---: |")
    for name, cpu in rows:
        print(f"| {name} | {cpu:.1f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
