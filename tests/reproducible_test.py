"""Two builds of the source tree's last commit, in clones at different paths,
at different times, with different umasks and time zones (and, when run as
root, by different users): the same programs and packages, byte for byte."""

import hashlib
import os
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import missing, require_program  # noqa: E402

SOURCE = os.environ["VEILMARK_SOURCE"]
CMAKE = os.environ["VEILMARK_CMAKE"]
CPACK = os.environ["VEILMARK_CPACK"]

# Each preset is configured, built and packed (CPack's packages, or for the
# wasm preset the npm package, which its build packs); its build
# directory's programs and packages are compared.
PRESETS = {"release": "build/release", "windows": "build/windows", "wasm": "build/wasm"}
CPACK_PRESETS = {"release", "windows"}
PACKAGES = (".deb", ".tar.gz", ".zip", ".tgz")
# What the builds must make at least, so that the comparison cannot pass on
# nothing.
REQUIRED = {"build/release/veilmark", "build/windows/veilmark.exe", ".deb", ".tar.gz", ".zip", ".tgz"}
NOBODY = 65534


def clone(destination: str) -> None:
    """A fresh repository holding the source tree's HEAD, checked out."""
    git = require_program("git")
    subprocess.run([git, "init", "--quiet", destination], check=True)
    subprocess.run([git, "-C", destination, "fetch", "--quiet", SOURCE, "HEAD"], check=True, timeout=300)
    subprocess.run([git, "-C", destination, "checkout", "--quiet", "FETCH_HEAD"], check=True)


def run(tree: str, command: list, umask: int, timezone: str, user: int = None, epoch: str = None) -> None:
    """Runs a build step as a user would, with nothing set for it."""
    environment = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    environment["TZ"] = timezone
    if epoch is not None:
        environment["SOURCE_DATE_EPOCH"] = epoch
    if user is not None:
        environment["HOME"] = tree

    def become():
        os.umask(umask)
        if user is not None:
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)

    result = subprocess.run(command, cwd=tree, env=environment, preexec_fn=become, timeout=900,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} in {tree} failed:\n{result.stdout[-4000:]}")


def build(tree: str, *how, **more) -> None:
    for preset in PRESETS:
        commands = [[CMAKE, "--preset", preset], [CMAKE, "--build", "--preset", preset]]
        if preset in CPACK_PRESETS:
            commands.append([CPACK, "--preset", preset])
        for command in commands:
            run(tree, command, *how, **more)


def artefacts(tree: str) -> dict:
    """Every program and package in the presets' build directories, by
    path, with its contents."""
    found = {}
    for directory in PRESETS.values():
        for entry in os.scandir(os.path.join(tree, directory)):
            if entry.is_file() and (entry.name.endswith(PACKAGES) or entry.stat().st_mode & 0o111):
                with open(entry.path, "rb") as artefact:
                    found[f"{directory}/{entry.name}"] = artefact.read()
    return found


def tarball_times(tree: str) -> set:
    [name] = [name for name in os.listdir(os.path.join(tree, "build/release")) if name.endswith(".tar.gz")]
    with tarfile.open(os.path.join(tree, "build/release", name)) as tarball:
        return {member.mtime for member in tarball.getmembers()}


class Reproducible(unittest.TestCase):
    def test_two_builds_are_the_same(self):
        require_program("i686-w64-mingw32-g++")
        if subprocess.run(["git", "-C", SOURCE, "rev-parse", "HEAD"], capture_output=True).returncode != 0:
            missing(f"{SOURCE} is not a git checkout")
        commit_time = int(subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], capture_output=True,
                                         text=True, check=True).stdout)
        with tempfile.TemporaryDirectory() as scratch:
            os.chmod(scratch, 0o755)
            first = os.path.join(scratch, "one", "veilmark")
            second = os.path.join(scratch, "the-other-clone", "src", "veilmark")
            clone(first)
            clone(second)
            as_root = os.geteuid() == 0
            if as_root:
                subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", os.path.dirname(os.path.dirname(second))],
                               check=True)

            started = time.time()
            build(first, 0o022, "UTC")
            # Whatever took the time of the build would now differ.
            time.sleep(max(0.0, started + 2 - time.time()))
            build(second, 0o002, "ABC-9", user=NOBODY if as_root else None)

            one, other = artefacts(first), artefacts(second)
            for path, contents in sorted(one.items()):
                print(path, hashlib.sha256(contents).hexdigest(),
                      hashlib.sha256(other.get(path, b"")).hexdigest() if path in other else "missing")
            for required in REQUIRED:
                self.assertTrue(any(path.endswith(required) for path in one), f"no {required} was built")
            self.assertEqual(sorted(one), sorted(other))
            differ = [f"{path}: {hashlib.sha256(one[path]).hexdigest()} against "
                      f"{hashlib.sha256(other[path]).hexdigest()}" for path in one if one[path] != other[path]]
            self.assertFalse(differ, "not the same in the two builds:\n" + "\n".join(differ))

            # The packages' time is the commit's, unless SOURCE_DATE_EPOCH
            # says otherwise.
            self.assertEqual(tarball_times(first), {commit_time})
            run(first, [CPACK, "--preset", "release"], 0o022, "UTC", epoch="1000000000")
            self.assertEqual(tarball_times(first), {1000000000})


if __name__ == "__main__":
    unittest.main()
