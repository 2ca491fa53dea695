"""A minimal Debian root holding only the libraries every desktop has, built with mmdebstrap and kept
between runs, for starting portable cards as a fresh desktop would."""
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import time

from desktop import TestFailure, check

CACHE = os.path.join(os.path.expanduser("~"), ".cache", "tilvaro-test-root")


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


def minimal_root(list_path):
    """The root's path, built on first use. Keyed by the package list and the sources, so a change to
    either builds a new one; older roots are removed."""
    packages = listed_packages(list_path)
    sources = apt_sources()
    key = hashlib.sha256()
    key.update(("minbase " + suite() + " " + " ".join(packages)).encode())
    for path in sources:
        with open(path, "rb") as f:
            key.update(f.read())
    name = key.hexdigest()[:16]
    root = os.path.join(CACHE, name)
    if os.path.isfile(os.path.join(root, ".complete")):
        return root
    os.makedirs(CACHE, exist_ok=True)
    for old in os.listdir(CACHE):
        remove_root(os.path.join(CACHE, old))
    building = root + f".building-{os.getpid()}"
    started = time.monotonic()
    argv = ["mmdebstrap", "--variant=minbase", "--include=" + ",".join(packages),
            '--aptopt=APT::Install-Recommends "false"', "--dpkgopt=path-exclude=/usr/share/doc/*",
            "--dpkgopt=path-exclude=/usr/share/man/*", "--dpkgopt=path-exclude=/usr/share/locale/*",
            suite(), building] + sources
    r = subprocess.run(argv, capture_output=True, text=True, timeout=1800)
    if r.returncode != 0:
        remove_root(building)
        raise TestFailure(f"mmdebstrap failed:\n{r.stderr[-3000:]}")
    open(os.path.join(building, ".complete"), "w").close()
    os.rename(building, root)
    print(f"built the minimal root {root} in {time.monotonic() - started:.0f} s", file=sys.stderr)
    return root
