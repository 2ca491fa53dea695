"""Minimal Debian roots built with mmdebstrap and kept between runs: one holding only the libraries every
desktop has, for starting portable cards as a fresh desktop would, and one holding what the Debian
package depends on, resolved by apt, for installing the package as a fresh computer would."""
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import time

from desktop import TestFailure, check

CACHE = os.path.join(os.path.expanduser("~"), ".cache", "tilvaro-test-root")
PACKAGE_CACHE = os.path.join(os.path.expanduser("~"), ".cache", "tilvaro-package-root")
# Documentation, manual pages and translations are left out while a root is built, to keep it small.
EXCLUDED = ["--dpkgopt=path-exclude=/usr/share/doc/*", "--dpkgopt=path-exclude=/usr/share/man/*",
            "--dpkgopt=path-exclude=/usr/share/locale/*"]


def listed_packages(list_path):
    packages = set()
    with open(list_path) as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) >= 2:
                packages.add(fields[1])
    return sorted(packages)


def apt_sources():
    """This machine's own apt sources: paths of its sources files, in either format."""
    paths = [p for p in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*"))
             if os.path.isfile(p) and (p.endswith(".list") or p.endswith(".sources"))]
    check(paths, "this machine has no apt sources to build the minimal root from")
    return paths


def suite():
    with open("/etc/os-release") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    raise TestFailure("cannot tell this machine's Debian suite from /etc/os-release")


def remove_root(path):
    """Removes a root, unless something is still mounted inside it: a build cut short may have left the
    host's /dev or /proc there, and removing through those would reach the host's own files."""
    inside = os.path.realpath(path) + "/"
    with open("/proc/self/mountinfo") as f:
        if any(line.split()[4].startswith(inside) for line in f):
            print(f"leaving {path} alone: something is mounted inside it", file=sys.stderr)
            return
    shutil.rmtree(path, ignore_errors=True)


def cached_root(cache, key_text, mmdebstrap_options, env=None):
    """The path of a root that mmdebstrap builds from this machine's sources with the options given, built
    on first use. Keyed by key_text and the sources, so a change to either builds a new one; older roots
    in the same cache are removed."""
    sources = apt_sources()
    key = hashlib.sha256(key_text.encode())
    for path in sources:
        with open(path, "rb") as f:
            key.update(f.read())
    root = os.path.join(cache, key.hexdigest()[:16])
    if os.path.isfile(os.path.join(root, ".complete")):
        return root
    os.makedirs(cache, exist_ok=True)
    for old in os.listdir(cache):
        remove_root(os.path.join(cache, old))
    building = root + f".building-{os.getpid()}"
    started = time.monotonic()
    argv = ["mmdebstrap", "--variant=minbase", '--aptopt=APT::Install-Recommends "false"', *mmdebstrap_options,
            suite(), building] + sources
    r = subprocess.run(argv, capture_output=True, text=True, timeout=1800, env={**os.environ, **(env or {})})
    if r.returncode != 0:
        remove_root(building)
        raise TestFailure(f"mmdebstrap failed:\n{r.stderr[-3000:]}")
    open(os.path.join(building, ".complete"), "w").close()
    os.rename(building, root)
    print(f"built the root {root} in {time.monotonic() - started:.0f} s", file=sys.stderr)
    return root


def minimal_root(list_path):
    """The root of what every desktop has, from the package list."""
    packages = listed_packages(list_path)
    return cached_root(CACHE, "minbase " + suite() + " " + " ".join(packages),
                       ["--include=" + ",".join(packages), *EXCLUDED])


def package_root(depends):
    """A root holding what a Depends field asks for, resolved and installed by apt without recommends, and
    nothing else. Keyed by the field, so only a change of the package's dependencies downloads."""
    # apt-get runs inside the root, so that it and dpkg see only the root. The exclusions are dropped at
    # the end: the package installed later keeps all its files.
    return cached_root(PACKAGE_CACHE, "package " + suite() + " " + depends,
                       ["--mode=root", *EXCLUDED,
                        "--customize-hook=chroot \"$1\" apt-get satisfy --yes --no-install-recommends "
                        "\"$TILVARO_DEPENDS\"",
                        "--customize-hook=rm -f \"$1/etc/dpkg/dpkg.cfg.d/99mmdebstrap\""],
                       env={"TILVARO_DEPENDS": depends})
