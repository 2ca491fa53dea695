"""A portable card's licences carry the whole text of every licence its copyright files name by a
path in /usr/share/common-licenses, which only Debian has: each text once, under every name used."""
import os
import re
import sys

COMMON = "/usr/share/common-licenses/"
NAME = re.compile(re.escape(COMMON) + r"([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])")
RULE = "=" * 60 + "\n"


def main(path):
    with open(path, errors="replace") as f:
        text = f.read()
    sections = text.split("\n" + RULE)
    headed, bodies = {}, {}
    for section in sections:
        if not section.startswith("Licence " + COMMON):
            continue
        heading, _, body = section.partition("\n\n")
        for name in NAME.findall(heading):
            headed[name] = headed.get(name, 0) + 1
            bodies[name] = body
    named = set()
    for section in sections:
        if not section.startswith("Licence " + COMMON):
            named.update(NAME.findall(section))
    faults = []
    if not named:
        faults.append("no copyright file names a licence by its path; the check has nothing to see")
    for name in sorted(named):
        if name not in headed:
            faults.append(f"{COMMON}{name} is named but its text is not carried")
    for name, count in sorted(headed.items()):
        if count != 1:
            faults.append(f"{COMMON}{name} is carried {count} times")
        expected = COMMON + name
        if os.path.isfile(expected):
            with open(expected, errors="replace") as f:
                whole = f.read()
            if bodies[name].rstrip("\n") != whole.rstrip("\n"):
                faults.append(f"{COMMON}{name} is not carried whole")
        elif len(bodies[name]) < 200:
            faults.append(f"{COMMON}{name} is carried without its text")
    texts = [body for section in sections if section.startswith("Licence ")
             for body in [section.partition("\n\n")[2]]]
    if len(texts) != len(set(texts)):
        faults.append("a licence text is carried more than once")
    for fault in faults:
        print(fault)
    print(f"{len(named)} licences named, {len(texts)} texts carried")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
