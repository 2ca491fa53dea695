#!/usr/bin/env python3
"""Checks the package's machine-readable copyright file against the portable card's runtime, and writes
it out for the package when it holds.

Every file the runtime carries must be covered by a paragraph: a file taken from a Debian package by
the paragraph that names that package's source ("Debian's source package NAME", or "Debian's source
packages NAME or NAME" where the build machine may have either), a file of our own by
our licence. Every paragraph about the runtime must name a file it still carries, every licence a
paragraph names must have its own licence paragraph, and every licence paragraph must be used. A
library that joins the runtime, leaves it or comes from another package then stops the build until
this file says so.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

OUR_LICENCE = "LicenseRef-proprietary"
# "Debian's source package NAME", or "... packages NAME or NAME" where either may have built the file.
SOURCE_PACKAGE = re.compile(r"Debian's\s+source\s+packages?\s+([a-z0-9][a-z0-9.+-]*[a-z0-9](?:\s+or\s+[a-z0-9][a-z0-9.+-]*[a-z0-9])*)")


def paragraphs(text):
    """The file's paragraphs as dictionaries of field -> value (continuation lines joined by newlines)."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields, last = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                if last is None:
                    raise ValueError(f"a continuation line opens a paragraph: {line!r}")
                fields[last] += "\n" + line.strip()
            else:
                name, colon, value = line.partition(":")
                if not colon or not name or " " in name:
                    raise ValueError(f"not a field: {line!r}")
                if name in fields:
                    raise ValueError(f"the field {name} appears twice in a paragraph")
                fields[name], last = value.strip(), name
        result.append(fields)
    return result


def licence_terms(expression):
    """The licence names of a License field's first line: "A or B and C with D exception" -> A, B, C with D exception."""
    return [term.strip() for term in re.split(r"\s+(?:and|or)\s+", expression.split("\n", 1)[0]) if term.strip()]


def pattern_regex(pattern):
    """A Files pattern as the format defines it: * is any run of characters, / included; ? is one."""
    return re.compile("".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in pattern) + r"\Z")


def structure_problems(parsed):
    problems = []
    if not parsed or "Format" not in parsed[0]:
        return ["the first paragraph has no Format field"]
    files = [p for p in parsed[1:] if "Files" in p]
    licences = {p["License"].split("\n", 1)[0]: p for p in parsed[1:] if "Files" not in p and "License" in p}
    used = set()
    for p in files:
        for field in ("Copyright", "License"):
            if not p.get(field):
                problems.append(f"the paragraph of {p['Files'].split()[0]} has no {field}")
        for term in licence_terms(p.get("License", "")):
            used.add(term)
            if term not in licences:
                problems.append(f"the licence {term} has no paragraph of its own")
    for name, p in licences.items():
        if "\n" not in p["License"]:
            problems.append(f"the licence paragraph {name} holds no text")
        if name not in used:
            problems.append(f"the licence paragraph {name} is used by no file")
    return problems


def source_packages(paths):
    """Debian source package of each path that an installed package holds."""
    candidates = {}
    for path in paths:
        # dpkg knows a library by the path its package ships, which on a merged /usr may lack the /usr.
        for known in {path, re.sub(r"^/usr(?=/(lib|bin|sbin)/)", "", path)}:
            candidates[known] = path
    out = subprocess.run(["dpkg-query", "-S", *candidates], capture_output=True, text=True).stdout
    binary = {}
    for line in out.splitlines():
        packages, _, known = line.rpartition(": ")
        if known in candidates:
            binary[candidates[known]] = packages.split(",")[0].split(":")[0].strip()
    if not binary:
        return {}
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${source:Package}\n", *set(binary.values())],
                         capture_output=True, text=True, check=True).stdout
    source = dict(line.split() for line in out.splitlines() if len(line.split()) == 2)
    return {path: source[package] for path, package in binary.items() if package in source}


def runtime_problems(parsed, carried, prefix):
    files = [p for p in parsed[1:] if "Files" in p]
    compiled = [(p, [pattern_regex(x) for x in p["Files"].split()]) for p in files]
    origins = source_packages([origin for _, origin in carried if origin])
    problems = []
    for relative, origin in carried:
        path = f"{prefix}/{relative}"
        covering = [p for p, patterns in compiled if any(r.match(path) for r in patterns)]
        if not covering:
            problems.append(f"{path} is covered by no paragraph")
            continue
        paragraph = covering[-1]
        source = origins.get(origin)
        named = [name for names in SOURCE_PACKAGE.findall(paragraph.get("Comment", "")) for name in names.split()
                 if name != "or"]
        if source is None:
            if OUR_LICENCE not in licence_terms(paragraph["License"]):
                problems.append(f"{path}, made by this build from {origin or 'nothing'}, is covered by the paragraph "
                                f"of {paragraph['Files'].split()[0]}, which is not under our licence")
        elif source not in named:
            problems.append(f"{path} comes from Debian's source package {source} ({origin}), but its paragraph "
                            f"names {', '.join(named) or 'no source package'}")
    for p, patterns in compiled:
        if all(x.startswith(prefix + "/") for x in p["Files"].split()):
            for pattern in p["Files"].split():
                regex = pattern_regex(pattern)
                if not any(regex.match(f"{prefix}/{relative}") for relative, _ in carried):
                    problems.append(f"the paragraph names {pattern}, which the runtime does not carry")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--carried", help="the runtime's files and their origins, as gather-runtime.py lists them")
    parser.add_argument("--prefix", default="usr/libexec/tilvaro/tilvaro-portable",
                        help="where the runtime's files sit in the copyright file's paths")
    parser.add_argument("--output", help="where to write the copyright file when it holds")
    args = parser.parse_args()

    with open(args.copyright, encoding="utf-8") as f:
        text = f.read()
    try:
        parsed = paragraphs(text)
    except ValueError as e:
        sys.exit(f"check-copyright: {args.copyright}: {e}")
    problems = structure_problems(parsed)
    if args.carried:
        with open(args.carried) as f:
            carried = [tuple(line.rstrip("\n").split("\t", 1)) for line in f if line.strip()]
        problems += runtime_problems(parsed, carried, args.prefix)
    for problem in problems:
        print(f"check-copyright: {args.copyright}: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    if args.output:
        shutil.copyfile(args.copyright, args.output + ".part")
        os.replace(args.output + ".part", args.output)


if __name__ == "__main__":
    main()
