#!/usr/bin/env python3
"""Checks a gathered runtime: every DT_NEEDED of every ELF file in it, and every library the player
opens by name, is either carried in its lib/ folder or on the list of what every desktop has. Prints
each missing library with who needs it."""
import argparse
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("gather_runtime", os.path.join(HERE, "gather-runtime.py"))
gather = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gather)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stage", required=True)
    parser.add_argument("--list", required=True)
    parser.add_argument("--opened", action="append", default=[], help="the soname of a library the player opens")
    args = parser.parse_args()
    listed = gather.read_list(args.list)
    carried = set(os.listdir(os.path.join(args.stage, "lib")))
    missing, files = [], 0
    for folder, _, names in os.walk(args.stage):
        for name in sorted(names):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                if f.read(4) != b"\x7fELF":
                    continue
            files += 1
            for soname in gather.needed(path):
                if soname not in carried and soname not in listed:
                    missing.append(f"{os.path.relpath(path, args.stage)} needs {soname}")
    missing += [f"tilvaro opens {soname}" for soname in args.opened if soname not in carried and soname not in listed]
    if files == 0:
        sys.exit(f"check-runtime: no ELF files in {args.stage}")
    for line in missing:
        print(line)
    print(f"check-runtime: {files} ELF files, {len(missing)} libraries neither carried nor listed")
    sys.exit(1 if missing else 0)


if __name__ == "__main__":
    main()
