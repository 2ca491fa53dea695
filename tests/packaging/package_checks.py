"""Checks of what installs the program, beyond the desktop's own validators: lintian on the Debian
package, the copyright file's check against the runtime, the manual pages against the programs' help,
the metainfo's release, and a release configure that stops when the portable card cannot be made.

Usage: package_checks.py CHECK (the build's folders come from TILVARO_SOURCE_DIR and TILVARO_BINARY_DIR)
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SOURCE = os.environ["TILVARO_SOURCE_DIR"]
BINARY = os.environ["TILVARO_BINARY_DIR"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=900, **kwargs)


def check_lintian_finds_no_error():
    """The package this tree makes passes lintian with no error and no warning; what it says is shown."""
    with tempfile.TemporaryDirectory(prefix="tilvaro-lintian-") as out:
        r = run(["cpack", "-G", "DEB", "-B", out], cwd=BINARY)
        check(r.returncode == 0, f"cpack failed:\n{r.stdout[-2000:]}{r.stderr[-2000:]}")
        [deb] = glob.glob(os.path.join(out, "*.deb"))
        # Overridden tags are not shown: lintian would count them as found.
        r = run(["lintian", "--fail-on", "error,warning", "--info", "--display-info", deb])
        print(r.stdout, r.stderr, sep="")
        check(r.returncode == 0, "lintian found errors or warnings in the package")


def copyright_check(workdir, copyright_text, carried):
    """check-copyright.py's verdict on a copyright file and a runtime listed as (path, origin) pairs."""
    with open(os.path.join(workdir, "copyright"), "w") as f:
        f.write(copyright_text)
    with open(os.path.join(workdir, "carried.txt"), "w") as f:
        f.writelines(f"{relative}\t{origin}\n" for relative, origin in carried)
    return run([sys.executable, os.path.join(SOURCE, "packaging", "check-copyright.py"),
                "--copyright", os.path.join(workdir, "copyright"), "--carried", os.path.join(workdir, "carried.txt"),
                "--prefix", "runtime"])


def check_copyright_follows_the_runtime():
    """A copyright file that no longer matches what the runtime carries stops the build, naming why."""
    jpeg = os.path.realpath("/usr/lib/x86_64-linux-gnu/libjpeg.so.62")
    sound = "/usr/share/sounds/sf2/TimGM6mb.sf2"
    ours = os.path.join(BINARY, "bin", "tilvaro")
    header = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n\n"
    ours_paragraph = "Files: *\nCopyright: 2024 Orvenda\nLicense: LicenseRef-proprietary\n\n"
    jpeg_paragraph = ("Files: runtime/lib/libjpeg.so.62\nCopyright: 1991 Thomas G. Lane\nLicense: IJG\n"
                      "Comment: libjpeg-turbo. Debian's source package libjpeg-turbo.\n\n")
    sound_paragraph = ("Files: runtime/share/sounds/default.sf3\nCopyright: 2004 Tim Brechbill\nLicense: GPL-2\n"
                       "Comment: Debian's source package timgm6mb-soundfont.\n\n")
    licences = ("License: LicenseRef-proprietary\n Ours.\n\nLicense: IJG\n The IJG's terms.\n\n"
                "License: GPL-2\n See /usr/share/common-licenses/GPL-2.\n")
    carried = [("tilvaro", ours), ("lib/libjpeg.so.62", jpeg), ("share/sounds/default.sf3", sound)]
    whole = header + ours_paragraph + jpeg_paragraph + sound_paragraph + licences

    cases = [
        ("every file covered", whole, carried, None),
        ("a library the runtime took on", whole, carried + [("lib/libogg.so.0", os.path.realpath(
            "/usr/lib/x86_64-linux-gnu/libogg.so.0"))], "runtime/lib/libogg.so.0 comes from Debian's source package libogg"),
        ("a library from another source package", whole.replace("package libjpeg-turbo", "package libjpeg9"), carried,
         "comes from Debian's source package libjpeg-turbo"),
        ("a file the runtime no longer carries", whole, carried[:2],
         "names runtime/share/sounds/default.sf3, which the runtime does not carry"),
        ("a licence without its text", whole.replace("License: GPL-2\n See /usr/share/common-licenses/GPL-2.\n", ""),
         carried, "the licence GPL-2 has no paragraph of its own"),
        ("a licence no file uses", whole + "\nLicense: Expat\n Permission is hereby granted.\n", carried,
         "the licence paragraph Expat is used by no file"),
        ("a file of Debian's under our licence", header + ours_paragraph + sound_paragraph + licences.replace(
            "License: IJG\n The IJG's terms.\n\n", ""), carried, "runtime/lib/libjpeg.so.62 comes from Debian's"),
    ]
    with tempfile.TemporaryDirectory(prefix="tilvaro-copyright-") as workdir:
        for name, text, files, says in cases:
            r = copyright_check(workdir, text, files)
            if says is None:
                check(r.returncode == 0, f"{name}: refused:\n{r.stderr}")
            else:
                check(r.returncode != 0 and says in r.stderr, f"{name}: expected a refusal saying {says!r}, got "
                                                               f"status {r.returncode}:\n{r.stderr}")


def help_options(program):
    """The options a program's --help lists: every -x or --name before an option line's description."""
    r = run([program, "--help"], env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    check(r.returncode == 0, f"{program} --help failed: {r.stderr}")
    options = set()
    for line in r.stdout.splitlines():
        if line.startswith("  -"):
            options.update(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", re.split(r"\s{2,}", line.strip())[0]))
    check(options, f"{program} --help lists no options")
    return options


def check_manual_pages_name_every_option():
    """Every option a program's help lists has its place in the program's manual page."""
    for program in ("tilvaro-card", "tilvaro-maker"):
        with open(os.path.join(SOURCE, "packaging", "man", program + ".1")) as f:
            page = f.read().replace("\\-", "-")
        options_part = page[page.index(".SH OPTIONS"):]
        options_part = options_part[:options_part.index("\n.SH ", 1)]
        missing = sorted(o for o in help_options(os.path.join(BINARY, "bin", program))
                         if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", options_part))
        check(not missing, f"the manual page {program}(1) does not describe {', '.join(missing)}")


def check_metainfo_describes_this_release():
    """The metainfo's newest release is this version, with its date and notes; it names a bug tracker, and
    its screenshots are the pictures of docs/ at their own sizes."""
    with open(os.path.join(SOURCE, "cmake", "ProductSettings.cmake")) as f:
        version = re.search(r'set\(TILVARO_VERSION "([0-9.]+)"', f.read()).group(1)
    root = ET.parse(os.path.join(BINARY, "packaging", "example.orvenda.TilvaroMaker.metainfo.xml")).getroot()
    release = root.find("./releases/release")
    check(release is not None and release.get("version") == version,
          f"the newest release in the metainfo is not {version}, the project's version")
    check(re.fullmatch(r"\d{4}-\d{2}-\d{2}", release.get("date") or ""), "the release has no date")
    check(release.find("./description") is not None and "".join(release.find("./description").itertext()).strip(),
          "the release has no notes")
    check(root.find("./url[@type='bugtracker']") is not None, "the metainfo names no bug tracker")
    images = root.findall("./screenshots/screenshot/image")
    check(images and root.find("./screenshots/screenshot[@type='default']") is not None,
          "the metainfo has no default screenshot")
    for image in images:
        picture = os.path.join(SOURCE, "docs", image.text.rsplit("/", 1)[-1])
        check(os.path.isfile(picture), f"the screenshot {image.text} is not a picture of docs/")
        with open(picture, "rb") as f:
            head = f.read(24)
        size = (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"))
        check(size == (int(image.get("width")), int(image.get("height"))),
              f"{picture} is {size[0]} x {size[1]}, the metainfo says {image.get('width')} x {image.get('height')}")


def check_release_configure_needs_the_portable_card():
    """A build that ships cards stops at configure when something the portable card is made of is missing,
    naming the package to install; a development tree goes on without portable cards."""
    base = ["cmake", "-S", SOURCE, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DTILVARO_TESTS=OFF",
            "-DTILVARO_BENCH=OFF"]
    cases = [("patchelf", "-DTILVARO_PATCHELF=/nonexistent/patchelf", "install the Debian package patchelf"),
             ("sf3convert", "-DTILVARO_SF3CONVERT=/nonexistent/sf3convert", "install the Debian package sf3convert"),
             ("a static zstd", "-DTILVARO_ZSTD_STATIC=/nonexistent/libzstd.a", "install the Debian package libzstd-dev"),
             ("the soundfont", "-DTILVARO_SOUNDFONT_SF2=/nonexistent/TimGM6mb.sf2",
              "install the Debian package timgm6mb-soundfont"),
             ("ICU's tools", "-DTILVARO_ICUPKG=/nonexistent/icupkg", "install the Debian package icu-devtools")]
    with tempfile.TemporaryDirectory(prefix="tilvaro-configure-") as work:
        for n, (what, missing, says) in enumerate(cases):
            r = run(base + ["-B", os.path.join(work, str(n)), "-DTILVARO_REQUIRE_PORTABLE=ON", missing])
            check(r.returncode != 0 and says in " ".join((r.stdout + r.stderr).split()),
                  f"without {what} the release configure did not stop naming its package:\n{r.stderr[-2000:]}")
        r = run(base + ["-B", os.path.join(work, "dev"), "-DTILVARO_REQUIRE_PORTABLE=OFF", cases[0][1]])
        check(r.returncode == 0 and "Portable cards skipped: patchelf not found" in r.stdout,
              f"without patchelf a development configure did not go on without portable cards:\n{r.stderr[-2000:]}")


def main():
    checks = {name[len("check_"):]: fn for name, fn in globals().items() if name.startswith("check_")}
    if len(sys.argv) != 2 or sys.argv[1] not in checks:
        sys.exit(f"usage: package_checks.py {{{','.join(sorted(checks))}}}")
    try:
        checks[sys.argv[1]]()
    except Failure as e:
        print(f"FAIL {sys.argv[1]}: {e}", file=sys.stderr)
        return 1
    print(f"PASS {sys.argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
