"""The README's opening commands as a reader pastes them: the first one,
which installs the build tools, builds the programs and runs one, works in a
root shell where there is no sudo at all (a container, a machine set up as
root), and as a user it installs through sudo.  The packages are on this
machine already: apt-get is a stand-in that records what it was asked.  The
build is real, in a copy of the source tree."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import decode, missing, require_program  # noqa: E402

SOURCE = os.environ["VEILMARK_SOURCE"]


def opening_commands() -> list:
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    return re.findall(r"(?ms)^```sh\n(.*?)^```$", readme)[:2]


def stand_in(folder: str, name: str, script: str):
    path = os.path.join(folder, name)
    with open(path, "w") as file:
        file.write("#!/bin/sh\n" + script)
    os.chmod(path, 0o755)


class OpeningCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ["cmake", "ninja", "g++"]:
            require_program(tool)
        cls.root = tempfile.mkdtemp()
        cls.tree = os.path.join(cls.root, "veilmark")
        shutil.copytree(SOURCE, cls.tree, symlinks=True,
                        ignore=lambda folder, names: [name for name in names if name in (".git", "build")]
                        if folder == SOURCE else [])
        # Everything on PATH but sudo; apt-get a stand-in.
        cls.bin = os.path.join(cls.root, "bin")
        os.mkdir(cls.bin)
        for folder in os.environ["PATH"].split(os.pathsep):
            if not os.path.isdir(folder):
                continue
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if name == "sudo" or os.path.lexists(os.path.join(cls.bin, name)):
                    continue
                if os.path.isfile(path) and os.access(path, os.X_OK):
                    os.symlink(path, os.path.join(cls.bin, name))
        cls.log = os.path.join(cls.root, "log")
        # The second command's install-deps adds an architecture with dpkg
        # before its apt-get: a stand-in too.
        for name in ["apt-get", "dpkg"]:
            if os.path.lexists(os.path.join(cls.bin, name)):
                os.remove(os.path.join(cls.bin, name))
            stand_in(cls.bin, name, f'echo "{name} $*" >> {cls.log}\n')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def run_commands(self, text: str, path: str) -> subprocess.CompletedProcess:
        open(self.log, "w").close()
        environment = {name: value for name, value in os.environ.items() if not name.startswith("CMAKE")}
        environment["PATH"] = path
        return subprocess.run(["sh", "-c", text], cwd=self.tree, env=environment, capture_output=True,
                              timeout=900)

    def logged(self) -> list:
        with open(self.log) as file:
            return file.read().splitlines()

    def test_first_command_as_root_without_sudo(self):
        if os.geteuid() != 0:
            missing("the root shell's case needs root")
        first = opening_commands()[0]
        self.assertIsNone(shutil.which("sudo", path=self.bin))
        result = self.run_commands(first, self.bin)
        self.assertEqual(result.returncode, 0, result.stderr.decode()[-3000:])
        self.assertEqual(self.logged(), ["apt-get update", "apt-get install -y cmake ninja-build g++"])
        self.assertEqual(decode(result.stdout.splitlines()[-1]), b"me@example.com")
        # The second's setup, up to its first build step.
        result = self.run_commands(opening_commands()[1].split(" && cmake")[0], self.bin)
        self.assertEqual(result.returncode, 0, result.stderr.decode()[-3000:])
        self.assertEqual(self.logged()[0], "dpkg --add-architecture i386")

    def test_as_a_user_through_sudo(self):
        # A user's shell: id says so, and sudo is there, recording that it
        # was asked before it runs the command (as root, here already).
        user = os.path.join(self.root, "user-bin")
        os.makedirs(user, exist_ok=True)
        stand_in(user, "id", 'if [ "$1" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi\n')
        stand_in(user, "sudo", f'echo "sudo $1" >> {self.log}\nexec "$@"\n')
        first, second = opening_commands()
        # Just the part that differs: what runs through sudo, up to the first
        # build step.
        cases = [(first, ["sudo apt-get", "apt-get update", "sudo apt-get", "apt-get install -y cmake ninja-build g++"]),
                 (second, ["sudo sh", "dpkg --add-architecture i386"])]
        for text, expected in cases:
            setup = text.split(" && cmake")[0]
            with self.subTest(command=setup):
                result = self.run_commands(setup, user + os.pathsep + self.bin)
                self.assertEqual(result.returncode, 0, result.stderr.decode()[-3000:])
                self.assertEqual(self.logged()[:len(expected)], expected)


if __name__ == "__main__":
    unittest.main()
