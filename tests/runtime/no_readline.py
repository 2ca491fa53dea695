#!/usr/bin/env python3
"""The runtime carries no GNU Readline: nothing it carries was copied from a package of Debian's readline
source, and its libreadline.so.8 is the project's stand-in, defining what FluidSynth imports from it."""
import re
import subprocess
import sys

carried_list, stage, fluidsynth = sys.argv[1:4]
with open(carried_list) as f:
    carried = [line.rstrip("\n").split("\t", 1) for line in f if line.strip()]
origins = [origin for _, origin in carried if origin.startswith("/usr/") or origin.startswith("/lib")]
problems = []
# dpkg knows a library by the path its package ships, which on a merged /usr may lack the /usr.
known = {path for origin in origins for path in (origin, re.sub(r"^/usr(?=/(lib|bin|sbin)/)", "", origin))}
out = subprocess.run(["dpkg-query", "-S", *known], capture_output=True, text=True).stdout
packages = {line.split(": ", 1)[0].split(",")[0].split(":")[0].strip() for line in out.splitlines()}
sources = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${source:Package}\n", *packages],
                         capture_output=True, text=True, check=True).stdout
for line in sources.splitlines():
    package, source = line.split()
    if source == "readline":
        problems.append(f"the runtime carries a file of {package}, from Debian's readline")
readline = [origin for relative, origin in carried if relative == "lib/libreadline.so.8"]
if not readline or readline[0].startswith("/usr/") or readline[0].startswith("/lib"):
    problems.append(f"lib/libreadline.so.8 is not the project's stand-in: {readline}")
else:
    wanted = {line.split()[-1].split("@")[0] for line in subprocess.run(
        ["nm", "-D", "--undefined-only", fluidsynth], capture_output=True, text=True, check=True).stdout.splitlines()}
    defined = {line.split()[-1].split("@")[0] for line in subprocess.run(
        ["nm", "-D", "--defined-only", f"{stage}/lib/libreadline.so.8"], capture_output=True, text=True,
        check=True).stdout.splitlines()}
    for symbol in ("readline", "add_history"):
        if symbol in wanted and symbol not in defined:
            problems.append(f"the stand-in lacks {symbol}, which FluidSynth imports")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
