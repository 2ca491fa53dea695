#!/usr/bin/env python3
"""Writes the package's Debian changelog, compressed as Debian keeps it, from the releases in the
AppStream metainfo: the notes a software centre shows are the notes the package carries.

Each release becomes one entry; each paragraph and list item of its notes one change. The output is
the same bytes for the same metainfo (no time or file name in the gzip header).
"""
import argparse
import datetime
import email.utils
import gzip
import os
import sys
import textwrap
import xml.etree.ElementTree as ET


def text_of(element):
    return " ".join("".join(element.itertext()).split())


def entries(metainfo, package, maintainer):
    root = ET.parse(metainfo).getroot()
    releases = root.findall("./releases/release")
    if not releases:
        sys.exit(f"debian-changelog: {metainfo} lists no release")
    out = []
    for release in releases:
        version, date = release.get("version"), release.get("date")
        if not version or not date:
            sys.exit(f"debian-changelog: a release in {metainfo} lacks its version or date")
        notes = [text_of(e) for e in release.iter() if e.tag in ("p", "li") and text_of(e)]
        if not notes:
            sys.exit(f"debian-changelog: the release {version} in {metainfo} has no notes")
        changes = []
        for note in notes:
            changes += textwrap.wrap(note, 76, initial_indent="  * ", subsequent_indent="    ")
        when = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        out.append(f"{package} ({version}) unstable; urgency=medium\n\n" + "\n".join(changes) +
                   f"\n\n -- {maintainer}  {email.utils.format_datetime(when)}\n")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--metainfo", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--maintainer", required=True)
    parser.add_argument("--output", required=True, help="the changelog, gzip-compressed")
    args = parser.parse_args()
    text = entries(args.metainfo, args.package, args.maintainer)
    with open(args.output + ".part", "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as f:
            f.write(text.encode())
    os.replace(args.output + ".part", args.output)


if __name__ == "__main__":
    main()
