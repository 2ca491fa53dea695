#!/usr/bin/env python3
"""Builds the executable part of a portable card: the launcher, then the player's runtime compressed,
then the footer that lets the launcher find it.

The runtime holds the player, every shared library it loads or opens that is not on the list of what
every desktop has (followed through DT_NEEDED), the Qt platform plugins with their own libraries, the
soundfont and the fonts. Library paths are set with patchelf to $ORIGIN-relative RPATHs, so nothing
in the environment has to point at them.
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

FOOTER_MAGIC = b"TILVARO RUNTIME1"
ARCHIVE_MAGIC = b"TILVRT1\n"
KIND_FILE, KIND_EXECUTABLE, KIND_FOLDER = 0, 1, 2

QT_CONF = "[Paths]\nPrefix = .\nPlugins = plugins\n"

# Fontconfig reads the desktop's own settings first, then the fonts beside this file; the alias keeps
# Arial, the family the windows ask for, on the carried Liberation Sans where the desktop has no rule.
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir prefix="relative">.</dir>
  <alias binding="same">
    <family>Arial</family>
    <accept><family>Liberation Sans</family></accept>
  </alias>
</fontconfig>
"""


def read_list(path):
    """The list of what every desktop has: soname -> Debian package."""
    listed = {}
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                listed[line[0]] = line[1] if len(line) > 1 else ""
    return listed


def soname_of(path):
    """The name the loader knows a library by."""
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if "(SONAME)" in line:
            return line.split("[", 1)[1].split("]", 1)[0]
    sys.exit(f"gather-runtime: {path} has no SONAME")


def needed(path):
    """The DT_NEEDED entries of an ELF file."""
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True, check=True).stdout
    return [line.split("[", 1)[1].split("]", 1)[0] for line in out.splitlines() if "(NEEDED)" in line]


def resolved(path):
    """Where the loader finds each library of an ELF file's whole tree on this machine."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "=>":
            if parts[2] == "not":
                sys.exit(f"gather-runtime: {path} needs {parts[0]}, which this machine does not have")
            found[parts[0]] = os.path.realpath(parts[2])
    return found


def gather_libraries(roots, listed, stand_ins):
    """soname -> path of every library the roots load that the list leaves to the runtime; a stand-in
    takes the place of the library of its name, and only what it needs itself is followed."""
    where = {}
    for root in roots:
        where.update(resolved(root))
    where.update(stand_ins)
    bundled, queue = {}, list(roots)
    while queue:
        for soname in needed(queue.pop()):
            if soname in listed or soname in bundled:
                continue
            if soname not in where:
                sys.exit(f"gather-runtime: cannot find {soname}")
            bundled[soname] = where[soname]
            queue.append(where[soname])
    return bundled


# ICU's data library is a third of the runtime, and the player needs almost none of it: Qt asks ICU for
# converters, collation, time zone names and locale data the player never uses (the card's texts have
# their own code page, board and windows use Qt's own tables). Carried: ICU's general tables and the
# root and English locales; left out: the other locales, collation, converters, break dictionaries,
# currencies, languages, regions, units, zones and transliteration. ICU's own tools rebuild the library.
ICU_DROPPED_FOLDERS = ("coll/", "curr/", "lang/", "region/", "unit/", "zone/", "rbnf/", "translit/", "brkitr/")
ICU_DROPPED_KINDS = (".cnv", ".spp", ".cfu")
ICU_LOCALE = re.compile(r"^[a-z]{2,3}(_[A-Za-z0-9]+)*\.res$")
ICU_KEPT_LOCALES = ("en.res",)


def icu_tool(name):
    """Where ICU's tool is: Debian installs icupkg and genccode in /usr/sbin, off an ordinary user's PATH."""
    return shutil.which(name) or shutil.which(name, path="/usr/sbin:/sbin")


def trimmed_icu_data(library, work):
    """A copy of libicudata.so.N holding only the data the player needs, or None without ICU's tools."""
    icupkg, genccode = icu_tool("icupkg"), icu_tool("genccode")
    if not (icupkg and genccode):
        return None
    soname = os.path.basename(library)
    symbols = subprocess.run(["readelf", "-W", "--dyn-syms", library], capture_output=True, text=True,
                             check=True).stdout
    found = re.search(r"\b0*([0-9a-f]+)\s+(0x[0-9a-f]+|\d+)\s+OBJECT\s+GLOBAL\s+DEFAULT\s+\d+\s+(icudt\d+_dat)\b",
                      symbols)
    if not found:
        return None
    address, size, symbol = int(found.group(1), 16), int(found.group(2), 0), found.group(3)
    # The data sits in a read-only segment mapped at its file offset; find that offset from the sections.
    sections = subprocess.run(["readelf", "-W", "-S", library], capture_output=True, text=True, check=True).stdout
    offset = None
    for line in sections.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[1] == ".rodata":
            offset = address - int(fields[3], 16) + int(fields[4], 16)
    if offset is None:
        return None
    with open(library, "rb") as f:
        f.seek(offset)
        data = f.read(size)
    # icupkg takes the package's name from the file's: icudt72l.dat for ICU 72 little-endian.
    name = symbol[:-len("_dat")] + "l"
    os.makedirs(os.path.join(work, "full"), exist_ok=True)
    full, small = os.path.join(work, "full", name + ".dat"), os.path.join(work, name + ".dat")
    with open(full, "wb") as f:
        f.write(data)
    items = subprocess.run([icupkg, "-l", full], capture_output=True, text=True, check=True).stdout.split()
    dropped = [i for i in items if i.startswith(ICU_DROPPED_FOLDERS) or i.endswith(ICU_DROPPED_KINDS) or
               (ICU_LOCALE.match(i) and i not in ICU_KEPT_LOCALES)]
    with open(os.path.join(work, "icu-dropped.txt"), "w") as f:
        f.write("\n".join(dropped) + "\n")
    subprocess.run([icupkg, "-r", os.path.join(work, "icu-dropped.txt"), full, small], check=True,
                   capture_output=True)
    subprocess.run([genccode, "-a", "gcc", "-e", symbol[:-len("_dat")], "-d", work, small], check=True,
                   capture_output=True)
    out = os.path.join(work, soname)
    subprocess.run(["cc", "-shared", "-nostdlib", f"-Wl,-soname,{soname}", "-o", out,
                    os.path.join(work, name + "_dat.S")], check=True)
    return out


def stage(args, listed, root, carried):
    """Fills root with the runtime; carried receives (path in the runtime, the file it was made from)."""
    plugins = [p.split("=", 1) for p in args.plugin]
    # Libraries the player opens by name while it runs are carried like those it is linked with.
    opened = {soname_of(path): os.path.realpath(path) for path in args.opened}
    stand_ins = dict(s.split("=", 1) for s in args.stand_in)
    libraries = gather_libraries([args.player] + [path for _, path in plugins] + list(opened.values()), listed,
                                 stand_ins)
    libraries.update({soname: path for soname, path in opened.items() if soname not in listed})

    def copy(source, relative, rpath=None, executable=False, origin=None):
        carried.append((relative, os.path.realpath(origin or source)))
        target = os.path.join(root, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        os.chmod(target, 0o755 if executable else 0o644)
        if rpath is not None:
            # A sanitizer build carries its debugging information; the runtime has no use for it.
            subprocess.run(["strip", "--strip-debug", target], check=True)
            # DT_RPATH, not DT_RUNPATH: it also serves the desktop's own libraries, which may need one we carry.
            subprocess.run(["patchelf", "--force-rpath", "--set-rpath", rpath, target], check=True)

    copy(args.player, "tilvaro", "$ORIGIN/lib", executable=True)
    work = tempfile.mkdtemp(prefix="tilvaro-icu-")
    try:
        for soname, path in sorted(libraries.items()):
            origin = path
            if soname.startswith("libicudata.so."):
                path = trimmed_icu_data(path, work) or path
            copy(path, os.path.join("lib", soname), "$ORIGIN", origin=origin)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for relative, path in plugins:
        depth = relative.count("/") + 1
        copy(path, os.path.join("plugins", relative), "$ORIGIN/" + "../" * depth + "lib")
    copy(args.soundfont, "share/sounds/default.sf3", origin=args.soundfont_origin)
    for font in args.font:
        copy(font, os.path.join("share/fonts", os.path.basename(font)))
    with open(os.path.join(root, "share/fonts/fonts.conf"), "w") as f:
        f.write(FONTS_CONF)
    with open(os.path.join(root, "qt.conf"), "w") as f:
        f.write(QT_CONF)
    carried += [("share/fonts/fonts.conf", ""), ("qt.conf", "")]
    return libraries


def project_notice(copyright_file):
    """The project's own licence paragraph from the package's copyright file, as plain text."""
    with open(copyright_file) as f:
        paragraphs = f.read().split("\n\n")
    for paragraph in paragraphs:
        if paragraph.startswith("License: LicenseRef-proprietary\n"):
            lines = paragraph.splitlines()[1:]
            return "\n".join("" if line.strip() == "." else line[1:] for line in lines) + "\n"
    sys.exit(f"gather-runtime: {copyright_file} has no paragraph of the project's own licence")


def debian_package(path, cache):
    """(binary package, its version, source package, source version) that installed path, or None."""
    if path in cache:
        return cache[path]
    found = None
    out = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if out.returncode != 0 and path.startswith("/usr/"):
        # Debian 12 lists /lib's files under /lib, where /usr/lib is where realpath leads.
        out = subprocess.run(["dpkg-query", "-S", path[len("/usr"):]], capture_output=True, text=True)
    if out.returncode == 0:
        # "package:arch: path", or "package: path" for a package of every architecture.
        name = out.stdout.split(": ", 1)[0].split(",")[0].strip()
        package = name.split(":", 1)[0]
        fields = subprocess.run(["dpkg-query", "-W", "-f", "${Version}\t${source:Package}\t${source:Version}", name],
                                capture_output=True, text=True, check=True).stdout.split("\t")
        found = (package, fields[0], fields[1], fields[2])
    cache[path] = found
    return found


COMMON_LICENCES = "/usr/share/common-licenses/"
COMMON_LICENCE_NAME = re.compile(re.escape(COMMON_LICENCES) + r"([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])")


def licence_texts(copyrights):
    """The whole text of every licence the copyright files name by its path in Debian's
    /usr/share/common-licenses, which no other system has: each text once, under all its names
    (GPL and GPL-3 are one text)."""
    by_file = {}
    for text in copyrights:
        for name in COMMON_LICENCE_NAME.findall(text):
            path = os.path.realpath(COMMON_LICENCES + name)
            # Some copyright files write "GPL-3.0" for Debian's "GPL-3".
            if not os.path.isfile(path) and name.endswith(".0"):
                path = os.path.realpath(COMMON_LICENCES + name[:-2])
            if not os.path.isfile(path):
                sys.exit(f"gather-runtime: a copyright file names {COMMON_LICENCES}{name}, which this system lacks")
            names = by_file.setdefault(path, [])
            if name not in names:
                names.append(name)
    parts = []
    for path, names in sorted(by_file.items(), key=lambda item: sorted(item[1])[0]):
        with open(path, errors="replace") as f:
            text = f.read()
        parts += ["\n" + "=" * 60 + "\n",
                  "Licence " + " = ".join(f"{COMMON_LICENCES}{name}" for name in sorted(names)) + "\n\n",
                  text if text.endswith("\n") else text + "\n"]
    return parts


def write_licences(carried, copyright_file, target):
    """The licences of everything the runtime carries, for the player's --licences."""
    cache, packages, own = {}, {}, []
    for relative, origin in carried:
        found = debian_package(origin, cache) if origin else None
        if found:
            packages.setdefault(found, []).append(relative)
        else:
            own.append(relative)
    parts = ["Tilvaro Lite: the licences of everything this card carries\n",
             "=" * 60 + "\n\n", "Tilvaro Lite's own files: " + ", ".join(own) + "\n\n",
             project_notice(copyright_file), "\n",
             "Everything else is Debian's own build of free software, copied as Debian ships it. Each entry\n"
             "names the Debian package it came from, its source package, where that source is kept,\n"
             "and the package's copyright file. The licences those files name by a path in\n"
             f"{COMMON_LICENCES} follow them in full at the end, each under that path.\n"]
    shown = {}
    for (package, version, source, source_version), files in sorted(packages.items()):
        doc = f"/usr/share/doc/{package}/copyright"
        if not os.path.exists(doc):
            sys.exit(f"gather-runtime: {package} has no {doc}")
        with open(doc, errors="replace") as f:
            text = f.read()
        parts += ["\n" + "=" * 60 + "\n", f"{package} {version}\n",
                  f"Carried: {', '.join(sorted(files))}\n",
                  f"Debian source package: {source} {source_version}\n",
                  f"Sources: https://sources.debian.org/src/{source}/{source_version}/\n",
                  f"         https://snapshot.debian.org/package/{source}/{source_version}/\n\n"]
        if text in shown:
            parts.append(f"Copyright and licences: as for {shown[text]} above.\n")
        else:
            shown[text] = package
            parts.append(text if text.endswith("\n") else text + "\n")
    parts += licence_texts(shown)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w") as f:
        f.write("".join(parts))


def entries(root):
    """(name, kind, path) of every folder and file below root, a folder before what it holds."""
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        relative = os.path.relpath(folder, root)
        if relative != ".":
            yield relative, KIND_FOLDER, folder
        for name in sorted(files):
            path = os.path.join(folder, name)
            kind = KIND_EXECUTABLE if os.stat(path).st_mode & 0o100 else KIND_FILE
            yield os.path.normpath(os.path.join(relative, name)), kind, path


def write_archive(root, path):
    count, unpacked = 0, 0
    with open(path, "wb") as out:
        out.write(ARCHIVE_MAGIC)
        for name, kind, source in entries(root):
            size = 0 if kind == KIND_FOLDER else os.path.getsize(source)
            encoded = name.encode()
            out.write(struct.pack("<IIQ", len(encoded), kind, size) + encoded)
            if kind != KIND_FOLDER:
                with open(source, "rb") as f:
                    shutil.copyfileobj(f, out)
            count += 1
            unpacked += size
        out.write(struct.pack("<IIQ", 0, 0, 0))
    return count, unpacked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--player", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--list", required=True, help="the list of what every desktop has")
    parser.add_argument("--plugin", action="append", default=[], help="RELATIVE=PATH, e.g. platforms/libqxcb.so=...")
    parser.add_argument("--opened", action="append", default=[],
                        help="a library the player opens by name while it runs, with what it needs")
    parser.add_argument("--stand-in", action="append", default=[],
                        help="SONAME=PATH: the project's own library carried instead of the one of that name")
    parser.add_argument("--soundfont", required=True)
    parser.add_argument("--soundfont-origin", help="the soundfont the carried one was converted from")
    parser.add_argument("--font", action="append", default=[])
    parser.add_argument("--stage", required=True, help="folder that receives the runtime as it is packed")
    parser.add_argument("--output", required=True)
    parser.add_argument("--carried", help="file that receives each carried file and what it was made from, "
                        "for the check of the package's copyright file")
    parser.add_argument("--copyright", required=True,
                        help="the package's copyright file, whose paragraph of the project's own licence the card shows")
    parser.add_argument("--level", default="19")
    args = parser.parse_args()

    listed = read_list(args.list)
    shutil.rmtree(args.stage, ignore_errors=True)
    os.makedirs(args.stage)
    carried = []
    libraries = stage(args, listed, args.stage, carried)
    # What the player's --licences shows a card's recipient.
    write_licences(carried, args.copyright, os.path.join(args.stage, "share/licences.txt"))
    carried.append(("share/licences.txt", ""))
    if args.carried:
        with open(args.carried, "w") as f:
            f.writelines(f"{relative}\t{origin}\n" for relative, origin in sorted(carried))

    work = tempfile.mkdtemp(prefix="tilvaro-runtime-", dir=os.path.dirname(os.path.abspath(args.output)))
    try:
        archive = os.path.join(work, "runtime")
        count, unpacked = write_archive(args.stage, archive)
        # --check keeps the content checksum the launcher insists on. No long window: it would gain under
        # 0.5 % here and make the first start allocate and fault in the whole runtime's size once more.
        subprocess.run(["zstd", "-q", "-f", f"-{args.level}", "-T0", "--check", archive,
                        "-o", archive + ".zst"], check=True)
        with open(archive + ".zst", "rb") as f:
            compressed = f.read()
        with open(args.launcher, "rb") as f:
            launcher = f.read()
        libc = os.confstr("CS_GNU_LIBC_VERSION").split()[-1].encode()
        footer = (FOOTER_MAGIC + struct.pack("<QQQ", len(launcher), len(compressed), unpacked) +
                  hashlib.sha256(compressed).hexdigest().encode() + libc.ljust(16, b"\0") +
                  struct.pack("<II", count, 0))
        assert len(footer) == 128
        part = os.path.join(work, "portable")
        with open(part, "wb") as f:
            f.write(launcher + compressed + footer)
        os.chmod(part, 0o755)
        os.replace(part, args.output)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"gather-runtime: {len(libraries)} libraries, {count} entries, {unpacked / 1e6:.1f} MB unpacked, "
          f"{len(compressed) / 1e6:.1f} MB packed")


if __name__ == "__main__":
    main()
