"""Runs one end-to-end case on a fresh private desktop.

Every `case_NAME` function of a `*_cases.py` module in this folder is a case. A case that sets a
`screen` attribute, (width, height), gets a desktop of that size; one that sets `desktop` gets a
desktop of that class. A case that cannot run here ends with SystemExit("SKIP: why"), exit code 77.
Usage: run_case.py --bin BUILD/bin --case NAME
"""
import argparse
import glob
import importlib
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop import Desktop, TestFailure, SCREEN_W, SCREEN_H  # noqa: E402


def all_cases():
    cases = {}
    for path in sorted(glob.glob(os.path.join(HERE, "*_cases.py"))):
        module = importlib.import_module(os.path.basename(path)[:-3])
        for name, fn in vars(module).items():
            if name.startswith("case_") and getattr(fn, "__module__", None) == module.__name__:
                cases[name[len("case_"):]] = fn
    return cases


def main():
    cases = all_cases()
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--case", required=True, choices=sorted(cases))
    args = parser.parse_args()
    started = time.monotonic()
    try:
        screen = getattr(cases[args.case], "screen", (SCREEN_W, SCREEN_H))
        kind = getattr(cases[args.case], "desktop", Desktop)
        with kind(os.path.abspath(args.bin), screen) as d:
            cases[args.case](d)
    except TestFailure as e:
        print(f"FAIL {args.case}: {e}", file=sys.stderr)
        return 1
    except SystemExit as e:
        if isinstance(e.code, str) and e.code.startswith("SKIP"):
            print(f"{e.code} ({args.case})")
            return 77
        raise
    print(f"PASS {args.case} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
