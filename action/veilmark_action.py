#!/usr/bin/python3
"""The steps of the GitHub Action in action.yml, one per subcommand.

  install  finds the program: the one on PATH (input install: false), a
           release asset of the action's ref, or else says that a build is due
  build    builds veilmark-page from the action's own source
  run      runs -i and/or --check on the folder, writes the annotations, the
           job summary and the step's outputs

Every value comes from the environment that action.yml sets from its inputs,
and reaches the program as one argument of its own: no shell ever reads it.
"""

import hashlib
import json
import os
import platform
import re
import secrets
import shutil
import subprocess
import sys
import tarfile
import tempfile

PROGRAM = "veilmark-page"
MODES = ("check", "rewrite", "both")
FORMATS = ("text", "json", "github")
# What is shown of a long report in the job summary, which GitHub caps at
# 1 MiB a step.
SUMMARY_ROWS = 500


class ActionError(Exception):
    """A wrong input or a missing program: the step ends with status 2."""


def env(name, default=""):
    return os.environ.get(name, default)


def set_outputs(values):
    """Appends NAME=VALUE lines to GITHUB_OUTPUT; the values are ours
    (numbers, paths of our own making), never an input's text."""
    with open(env("GITHUB_OUTPUT", os.devnull), "a", encoding="utf-8") as out:
        for name, value in values.items():
            if "\n" in str(value):
                raise ActionError(f"output {name} holds a newline")
            out.write(f"{name}={value}\n")


def error_command(message):
    """A workflow command's data: '%', CR and LF escaped as GitHub reads them."""
    data = message.replace("%", "%25").replace("\r", "%0D").replace("\n", "%0A")
    return f"::error::{data}"


def input_bool(name, value):
    if value.strip().lower() in ("true", "yes", "1", ""):
        return True
    if value.strip().lower() in ("false", "no", "0"):
        return False
    raise ActionError(f"{name} must be true or false, not {value!r}")


def input_lines(value):
    """A multi-line input's entries: one a line, blank lines left out."""
    return [line.strip() for line in value.splitlines() if line.strip()]


# --- install and build ---------------------------------------------------

def source_key(root):
    """A hash of what the build reads, for the cache's key: the same source
    gives the same program, whatever the ref's name."""
    digest = hashlib.sha256()
    names = ["CMakeLists.txt", "CMakePresets.json"]
    for folder in ("cmake", "src", "doc"):
        for parent, folders, files in os.walk(os.path.join(root, folder)):
            folders.sort()
            names += [os.path.relpath(os.path.join(parent, f), root) for f in sorted(files)]
    for name in names:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(root, name), "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:32]


def release_program(ref, repository, folder):
    """The program from the Linux tarball of the ref's release, or None when
    the ref has no release (a branch, a commit) or this runner no x86-64."""
    if not re.fullmatch(r"v?[0-9][0-9A-Za-z.\-]*", ref) or not repository:
        return None
    if platform.system() != "Linux" or platform.machine() not in ("x86_64", "AMD64"):
        return None
    if shutil.which("gh") is None:
        return None
    download = tempfile.mkdtemp(dir=env("RUNNER_TEMP") or None)
    fetched = subprocess.run(["gh", "release", "download", ref, "--repo", repository,
                              "--pattern", "veilmark-*-Linux.tar.gz", "--dir", download])
    tarballs = [n for n in os.listdir(download) if n.endswith(".tar.gz")]
    if fetched.returncode != 0 or len(tarballs) != 1:
        print(f"{PROGRAM}: no release asset for {ref}; building it from the action's source")
        return None
    with tarfile.open(os.path.join(download, tarballs[0])) as tarball:
        members = [m for m in tarball.getmembers()
                   if m.isfile() and re.search(r"(^|/)bin/" + PROGRAM + "$", m.name)]
        if len(members) != 1:
            return None
        program = os.path.join(folder, PROGRAM)
        with tarball.extractfile(members[0]) as packed, open(program, "wb") as out:
            shutil.copyfileobj(packed, out)
    os.chmod(program, 0o755)
    return program


def install():
    bin_folder = os.path.join(env("RUNNER_TEMP") or tempfile.gettempdir(), "veilmark-page-bin")
    if not input_bool("install", env("VEILMARK_INSTALL", "true")):
        program = shutil.which(PROGRAM)
        if program is None:
            raise ActionError(f"install is false, and there is no {PROGRAM} on PATH")
        set_outputs({"program": program, "build": "false"})
        return 0
    os.makedirs(bin_folder, exist_ok=True)
    program = release_program(env("VEILMARK_ACTION_REF"), env("VEILMARK_ACTION_REPOSITORY"), bin_folder)
    if program is not None:
        set_outputs({"program": program, "build": "false"})
        return 0
    root = env("GITHUB_ACTION_PATH")
    key = f"veilmark-page-{platform.system()}-{platform.machine()}-{source_key(root)}"
    set_outputs({"program": os.path.join(bin_folder, PROGRAM), "build": "true",
                 "bin": bin_folder, "key": key})
    return 0


def build():
    """The release preset, and of it veilmark-page alone: a minute on a
    runner's two cores."""
    root = env("GITHUB_ACTION_PATH")
    configure = ["cmake", "--preset", "release"]
    if shutil.which("ninja") is None:
        configure += ["-G", "Unix Makefiles"]
    # The processors this process may run on, which a container can limit.
    jobs = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 2
    for command in (configure, ["cmake", "--build", "build/release", "--target", PROGRAM, "-j", str(jobs)]):
        if subprocess.run(command, cwd=root).returncode != 0:
            raise ActionError(f"{' '.join(command)} failed")
    folder = env("VEILMARK_BIN")
    os.makedirs(folder, exist_ok=True)
    shutil.copy2(os.path.join(root, "build", "release", PROGRAM), os.path.join(folder, PROGRAM))
    return 0


# --- run ---------------------------------------------------------------------

class Run:
    """The inputs of the run step, read and checked."""

    def __init__(self):
        self.program = env("VEILMARK_PROGRAM") or shutil.which(PROGRAM) or PROGRAM
        self.mode = env("VEILMARK_MODE", "check").strip() or "check"
        self.format = env("VEILMARK_FORMAT", "text").strip() or "text"
        if self.mode not in MODES:
            raise ActionError(f"mode must be one of {', '.join(MODES)}, not {self.mode!r}")
        if self.format not in FORMATS:
            raise ActionError(f"format must be one of {', '.join(FORMATS)}, not {self.format!r}")
        self.fail_on_exposed = input_bool("fail-on-exposed", env("VEILMARK_FAIL_ON_EXPOSED", "true"))
        self.workspace = env("GITHUB_WORKSPACE") or os.getcwd()
        self.folder = self.operand(env("VEILMARK_PATH", ".") or ".")
        self.options = ([f"--exclude={glob}" for glob in input_lines(env("VEILMARK_EXCLUDE"))]
                        + [f"--allow={address}" for address in input_lines(env("VEILMARK_ALLOW"))]
                        + [f"--allow-file={name}" for name in input_lines(env("VEILMARK_ALLOW_FILE"))])

    def operand(self, path):
        """The folder as the program is to name it: relative to the workspace,
        where annotations look for their files."""
        full = os.path.normpath(os.path.join(self.workspace, path))
        inside = os.path.relpath(full, self.workspace)
        return full if inside == os.pardir or inside.startswith(os.pardir + os.sep) else inside

    def program_run(self, options, show_errors):
        """The program on the folder, from the workspace; "--" before the
        folder, whose name may begin with "-"."""
        done = subprocess.run([self.program, *options, *self.options, "--", self.folder],
                              cwd=self.workspace, stdout=subprocess.PIPE,
                              stderr=None if show_errors else subprocess.PIPE)
        if done.returncode not in (0, 1) and not show_errors:
            sys.stderr.buffer.write(done.stderr)
            sys.stderr.flush()
        return done


def print_inert(text):
    """Prints the program's report to the log with workflow commands off, so
    that no file's name at the start of a line is read as one."""
    token = secrets.token_hex(16)
    print(f"::stop-commands::{token}")
    sys.stdout.flush()
    sys.stdout.buffer.write(text)
    if text and not text.endswith(b"\n"):
        sys.stdout.buffer.write(b"\n")
    sys.stdout.flush()
    print(f"::{token}::")


def annotations(report, warn):
    """The program's --format=github lines, their files named as from the
    workspace's root; in rewrite mode, warnings rather than errors."""
    lines = []
    for line in report.decode("utf-8", "replace").splitlines():
        line = re.sub(r"^(::\w+ (?:[^:]*,)?file=)\./", r"\1", line)
        if warn:
            line = re.sub(r"^::error\b", "::warning", line)
        lines.append(line)
    return lines


def markdown_cell(value):
    """Text as a table cell that renders as itself: every ASCII punctuation
    mark escaped (which also keeps '|' and '<' from ending the cell or
    opening HTML), line breaks as spaces."""
    text = re.sub(r"[\r\n]+", " ", str(value))
    return re.sub(r"([!-/:-@\[-`{-~])", r"\\\1", text)


def summary_markdown(run, report, hidden):
    counts = report["summary"]
    lines = [f"### {PROGRAM} on {markdown_cell(run.folder)}", "",
             f"{counts['findings']} exposed, {hidden} hidden, {counts['files']} files read "
             f"(mode: {run.mode})", ""]
    findings = report["findings"]
    if findings:
        lines += ["| File | Line | Column | Address | Place | Hideable | Reason |",
                  "| --- | ---: | ---: | --- | --- | --- | --- |"]
        for finding in findings[:SUMMARY_ROWS]:
            cells = [finding["file"], finding["line"], finding["column"], finding["address"],
                     finding["place"], "yes" if finding["hideable"] else "no", finding.get("reason", "")]
            lines.append("| " + " | ".join(markdown_cell(c) for c in cells) + " |")
        if len(findings) > SUMMARY_ROWS:
            lines += ["", f"and {len(findings) - SUMMARY_ROWS} more: the step's log has them all."]
    else:
        lines.append("No address stands exposed.")
    if report["files"]:
        lines += ["", "Files not read by the syntax of their kind:", "",
                  "| File | Reason |", "| --- | --- |"]
        lines += [f"| {markdown_cell(f['file'])} | {markdown_cell(f['reason'])} |"
                  for f in report["files"][:SUMMARY_ROWS]]
    return "\n".join(lines) + "\n\n"


def json_report(run, show_errors):
    done = run.program_run(["--check", "--format=json"], show_errors)
    if done.returncode not in (0, 1):
        return done, None
    try:
        return done, json.loads(done.stdout)
    except ValueError as error:
        raise ActionError(f"{PROGRAM} --check --format=json wrote no JSON: {error}") from error


def run_step():
    run = Run()
    trouble = False
    hidden = 0
    if run.mode != "check":
        # What the rewrite is about to hide is what a check finds hideable.
        done, before = json_report(run, show_errors=False)
        trouble |= before is None
        hidden = before["summary"]["hideable"] if before else 0
        trouble |= run.program_run(["-i"], show_errors=True).returncode != 0
    github = run.program_run(["--check", "--format=github"], show_errors=run.format == "github")
    trouble |= github.returncode not in (0, 1)
    for line in annotations(github.stdout, warn=run.mode == "rewrite"):
        print(line)
    sys.stdout.flush()
    done, report = json_report(run, show_errors=run.format == "json")
    if report is None:
        raise ActionError(f"{PROGRAM} --check ended with status {done.returncode}")
    if run.format == "json":
        print_inert(done.stdout)
    elif run.format == "text":
        text = run.program_run(["--check"], show_errors=True)
        trouble |= text.returncode not in (0, 1)
        print_inert(text.stdout)
    exposed = report["summary"]["findings"]
    set_outputs({"exposed": exposed, "hidden": hidden, "files": report["summary"]["files"]})
    with open(env("GITHUB_STEP_SUMMARY", os.devnull), "a", encoding="utf-8") as summary:
        summary.write(summary_markdown(run, report, hidden))
    if trouble:
        return 2
    if run.fail_on_exposed and run.mode != "rewrite" and (exposed or report["files"]):
        return 1
    return 0


def main(argv):
    steps = {"install": install, "build": build, "run": run_step}
    if len(argv) != 2 or argv[1] not in steps:
        print(f"usage: {argv[0]} {'|'.join(steps)}", file=sys.stderr)
        return 2
    try:
        return steps[argv[1]]()
    except (ActionError, OSError) as error:
        print(error_command(f"{PROGRAM} action: {error}"))
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
