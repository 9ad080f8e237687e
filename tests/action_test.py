"""The GitHub Action (action.yml) and the pre-commit hook (.pre-commit-hooks.yaml).

The action's steps run as a runner runs them: each run step of action.yml
with its shell, its env: mapping filled from the inputs and the earlier
steps' outputs, and the environment a runner gives (GITHUB_WORKSPACE,
GITHUB_OUTPUT, GITHUB_STEP_SUMMARY, RUNNER_TEMP, GITHUB_ACTION_PATH), with
the built veilmark-page on PATH and the input install: false.  The
annotations are read as GitHub documents its workflow commands, the job
summary's table as Markdown, the outputs as GITHUB_OUTPUT's lines.  The hook
runs under Debian's pre-commit on a repository made here, from a local copy
of the hooks' file: nothing is fetched."""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

import yaml

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.environ["VEILMARK_PAGE"]
PRE_COMMIT = os.environ.get("VEILMARK_PRE_COMMIT", "")
CMARK_GFM = os.environ.get("VEILMARK_CMARK_GFM") or "cmark-gfm"

with open(os.path.join(SOURCE, "action.yml"), encoding="utf-8") as f:
    ACTION = yaml.safe_load(f)

# The fixture: an address in a mailto: link and in text, which a rewrite
# hides, one in a comment, which none can, a clean page, and a feed that is
# not well-formed.
SITE = {
    "a.html": "<!DOCTYPE html>\n<title>A</title>\n"
              "<p>Mail <a href=\"mailto:jo@example.org\">jo@example.org</a></p>\n"
              "<!-- old: ann@example.org -->\n",
    "blog/clean.html": "<!DOCTYPE html>\n<title>Clean</title>\n<p>Nothing here.</p>\n",
}
BAD_FEED = {"feed.xml": "<?xml version=\"1.0\"?>\n<rss><title>A & B</title></rss>\n"}

EXPRESSION = re.compile(r"\$\{\{\s*(.*?)\s*\}\}")


def positions(site, address):
    """Each (file, line, column) of address in the fixture, counted here."""
    found = []
    for name, text in sorted(site.items()):
        for number, line in enumerate(text.split("\n"), 1):
            for match in re.finditer(re.escape(address), line):
                found.append((name, number, match.start() + 1))
    return found


# --- workflow commands, as GitHub documents them ---------------------------

ANNOTATION = re.compile(r"^::(error|warning|notice)(?: ([^:]*))?::(.*)$")
PROPERTIES = {"file", "line", "endLine", "col", "endColumn", "title"}


def unescape_data(text):
    return text.replace("%0D", "\r").replace("%0A", "\n").replace("%25", "%")


def unescape_property(text):
    return unescape_data(text.replace("%3A", ":").replace("%2C", ","))


def parse_annotation(line):
    """An annotation's level, properties and message, or None for a line
    that is none; a property that GitHub does not know fails the test."""
    match = ANNOTATION.match(line)
    if not match:
        return None
    level, properties, message = match.groups()
    fields = {}
    for item in (properties or "").split(","):
        if not item:
            continue
        key, equals, value = item.partition("=")
        if not equals or key not in PROPERTIES or re.search(r"[\r\n]", value):
            raise AssertionError(f"not a workflow command's property: {item!r} in {line!r}")
        fields[key] = unescape_property(value)
    return level, fields, unescape_data(message)


def live_lines(stdout):
    """The lines that the runner reads as commands: not those between
    ::stop-commands::TOKEN and ::TOKEN::."""
    live, stop = [], None
    for line in stdout.splitlines():
        if stop is not None:
            if line == f"::{stop}::":
                stop = None
            continue
        match = re.match(r"^::stop-commands::(.+)$", line)
        if match:
            stop = match.group(1)
        else:
            live.append(line)
    return live


class TableCells(html.parser.HTMLParser):
    """The text of each body row's cells in HTML, and every other tag met."""

    def __init__(self):
        super().__init__()
        self.tables, self.rows, self.cell, self.other_tags = 0, [], None, []

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables += 1
        elif tag == "tr" and self.tables == 1:
            self.rows.append([])
        elif tag == "td" and self.tables == 1:
            self.cell = ""
        elif tag not in ("thead", "tbody", "th", "td", "tr", "table", "h3", "p"):
            self.other_tags.append(tag)

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def markdown_rows(summary):
    """The cells of the summary's first table as GitHub renders it (Debian's
    cmark-gfm, GitHub's own parser, its raw HTML let through), header left out."""
    rendered = subprocess.run([CMARK_GFM, "-e", "table", "--unsafe"], input=summary, capture_output=True,
                              text=True, check=True).stdout
    cells = TableCells()
    cells.feed(rendered)
    if cells.other_tags:
        raise AssertionError(f"the summary renders as {cells.other_tags} tags: {rendered}")
    return [row for row in cells.rows if row]


# --- a runner ----------------------------------------------------------------

class Runner:
    """Runs action.yml's steps in a workspace of its own."""

    def __init__(self, site):
        self.top = tempfile.mkdtemp(prefix="veilmark-action-")
        self.workspace = os.path.join(self.top, "workspace")
        for name, text in site.items():
            path = os.path.join(self.workspace, "site", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        self.temp = os.path.join(self.top, "runner-temp")
        os.makedirs(self.temp)
        # veilmark-page on PATH: a stand-in that writes down its arguments, one
        # JSON list a line, and runs the built program with them.
        self.bin = os.path.join(self.top, "bin")
        os.makedirs(self.bin)
        self.arguments_log = os.path.join(self.top, "arguments")
        with open(os.path.join(self.bin, "veilmark-page"), "w") as f:
            f.write(f"#!{sys.executable}\nimport json, os, sys\n"
                    f"with open({self.arguments_log!r}, 'a') as log:\n"
                    "    log.write(json.dumps(sys.argv[1:]) + '\\n')\n"
                    f"os.execv({os.path.abspath(PROGRAM)!r}, [{os.path.abspath(PROGRAM)!r}, *sys.argv[1:]])\n")
        os.chmod(os.path.join(self.bin, "veilmark-page"), 0o755)
        self.output = os.path.join(self.temp, "output")
        self.summary = os.path.join(self.temp, "summary")
        self.steps = {}

    def cleanup(self):
        shutil.rmtree(self.top)

    def value(self, expression, inputs):
        if expression.startswith("inputs."):
            name = expression[len("inputs."):]
            return inputs.get(name, ACTION["inputs"][name].get("default", ""))
        match = re.fullmatch(r"steps\.([\w-]+)\.outputs\.([\w-]+)", expression)
        if match:
            return self.steps.get(match.group(1), {}).get(match.group(2), "")
        known = {"github.action_ref": "", "github.action_repository": "", "github.token": "",
                 "github.workspace": self.workspace}
        return known[expression]

    def condition(self, text, inputs):
        """The conditions that action.yml writes: comparisons joined by &&."""
        result = True
        for part in text.split("&&"):
            left, operator, right = re.fullmatch(r"\s*(\S+)\s*(==|!=)\s*'([^']*)'\s*", part).groups()
            equal = self.value(left, inputs) == right
            result = result and (equal if operator == "==" else not equal)
        return result

    def run(self, inputs):
        """Every step in turn; the last run step's completed process."""
        for path in (self.output, self.summary):
            open(path, "w").close()
        self.steps = {}
        environment = {
            "PATH": self.bin + os.pathsep + os.environ["PATH"],
            "HOME": self.top, "GITHUB_WORKSPACE": self.workspace, "GITHUB_OUTPUT": self.output,
            "GITHUB_STEP_SUMMARY": self.summary, "RUNNER_TEMP": self.temp,
            "GITHUB_ACTION_PATH": SOURCE, "GITHUB_ACTIONS": "true", "LC_ALL": "C.UTF-8",
        }
        inputs = {"install": "false", **inputs}
        done = None
        for step in ACTION["runs"]["steps"]:
            if "if" in step and not self.condition(step["if"], inputs):
                continue
            if "run" not in step:
                raise AssertionError(f"step {step.get('id')} would run an action here")
            step_env = {name: EXPRESSION.sub(lambda m: self.value(m.group(1), inputs), str(text))
                        for name, text in step.get("env", {}).items()}
            cwd = EXPRESSION.sub(lambda m: self.value(m.group(1), inputs),
                                 step.get("working-directory", self.workspace))
            before = os.path.getsize(self.output)
            done = subprocess.run([step["shell"], "-c", step["run"]], cwd=cwd, env={**environment, **step_env},
                                  capture_output=True, text=True, timeout=120)
            with open(self.output, encoding="utf-8") as f:
                f.seek(before)
                self.steps[step["id"]] = dict(line.split("=", 1) for line in f.read().splitlines())
            if done.returncode != 0:
                break
        return done

    def arguments(self):
        """The argument lists of the program's runs."""
        if not os.path.exists(self.arguments_log):
            return []
        with open(self.arguments_log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def outputs(self):
        return {name: EXPRESSION.sub(lambda m: self.value(m.group(1), {}), output["value"])
                for name, output in ACTION["outputs"].items()}

    def read_summary(self):
        with open(self.summary, encoding="utf-8") as f:
            return f.read()

    def file(self, name):
        with open(os.path.join(self.workspace, "site", name), encoding="utf-8") as f:
            return f.read()


class MetadataTest(unittest.TestCase):
    """action.yml against GitHub's metadata syntax for a composite action."""

    def test_composite_action_metadata(self):
        self.assertLessEqual(set(ACTION), {"name", "author", "description", "inputs", "outputs",
                                           "runs", "branding"})
        self.assertIsInstance(ACTION["name"], str)
        self.assertIsInstance(ACTION["description"], str)
        self.assertEqual(ACTION["runs"]["using"], "composite")
        for name, declared in ACTION["inputs"].items():
            self.assertRegex(name, r"^[A-Za-z_][\w-]*$")
            self.assertLessEqual(set(declared), {"description", "required", "default", "deprecationMessage"})
            self.assertIn("description", declared, name)
            self.assertIsInstance(declared.get("default", ""), str, name)
        for name, declared in ACTION["outputs"].items():
            self.assertEqual(set(declared), {"description", "value"}, name)
            self.assertRegex(declared["value"], r"^\$\{\{ steps\.[\w-]+\.outputs\.[\w-]+ \}\}$")
        ids = [step["id"] for step in ACTION["runs"]["steps"]]
        self.assertEqual(len(ids), len(set(ids)))
        step_keys = {"id", "name", "if", "run", "shell", "uses", "with", "env",
                     "working-directory", "continue-on-error"}
        used = set()
        for step in ACTION["runs"]["steps"]:
            self.assertLessEqual(set(step), step_keys, step["id"])
            self.assertNotEqual("run" in step, "uses" in step, step["id"])
            if "run" in step:
                self.assertIn(step["shell"], ("bash", "sh", "pwsh", "python", "cmd", "powershell"))
                # An input's text in the script would be run as shell.
                self.assertNotIn("${{", step["run"], step["id"])
            else:
                self.assertRegex(step["uses"], r"^[\w.-]+/[\w.-]+@[\w.-]+$")
            for text in [*step.get("env", {}).values(), *step.get("with", {}).values(), step.get("if", "")]:
                used |= set(re.findall(r"inputs\.([\w-]+)", str(text)))
                # A step's outputs are read after it, never before.
                for earlier in re.findall(r"steps\.([\w-]+)\.", str(text)):
                    self.assertIn(earlier, ids[:ids.index(step["id"])], step["id"])
        for declared in ACTION["outputs"].values():
            self.assertIn(re.search(r"steps\.([\w-]+)\.", declared["value"]).group(1), ids)
        self.assertEqual(used, set(ACTION["inputs"]))
        self.assertEqual({"path", "mode", "format", "exclude", "allow", "allow-file", "fail-on-exposed"}
                         - set(ACTION["inputs"]), set())
        self.assertEqual(ACTION["inputs"]["mode"]["default"], "check")
        self.assertEqual(ACTION["inputs"]["fail-on-exposed"]["default"], "true")


class ActionTest(unittest.TestCase):

    def runner(self, site):
        runner = Runner(site)
        self.addCleanup(runner.cleanup)
        return runner

    def annotations(self, stdout):
        return [a for a in map(parse_annotation, live_lines(stdout)) if a]

    def test_modes(self):
        """Each mode's status with fail-on-exposed true and false, its
        outputs, its annotations on the line of each address and the
        summary's rows; both and rewrite change the pages, check does not."""
        everything = [(name, line, column, address) for address in ("jo@example.org", "ann@example.org")
                      for name, line, column in positions(SITE, address)]
        comment = [(n, line, column, "ann@example.org") for n, line, column in positions(SITE, "ann@example.org")]
        cases = [
            # mode, fail-on-exposed, status, level, findings after, hidden
            ("check", "true", 1, "error", everything, "0"),
            ("check", "false", 0, "error", everything, "0"),
            ("both", "true", 1, "error", comment, "2"),
            ("both", "false", 0, "error", comment, "2"),
            ("rewrite", "true", 0, "warning", comment, "2"),
        ]
        for mode, fail, status, level, findings, hidden in cases:
            with self.subTest(mode=mode, fail_on_exposed=fail):
                runner = self.runner(SITE)
                done = runner.run({"path": "site", "mode": mode, "fail-on-exposed": fail, "format": "github"})
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertEqual(runner.outputs(), {"exposed": str(len(findings)), "hidden": hidden, "files": "2"})
                found = sorted((f["file"], int(f["line"]), int(f["col"]), m)
                               for lvl, f, m in self.annotations(done.stdout) if lvl == level)
                self.assertEqual([(f, line, column) for f, line, column, _ in found],
                                 sorted((f"site/{n}", line, column) for n, line, column, _ in findings))
                for (_, _, _, message), (_, _, _, address) in zip(found, sorted(findings)):
                    self.assertIn(address, message)
                rows = markdown_rows(runner.read_summary())
                self.assertEqual(sorted((r[0], int(r[1]), int(r[2]), r[3]) for r in rows),
                                 sorted((f"site/{n}", line, column, a) for n, line, column, a in findings))
                for row in rows:
                    self.assertEqual(row[5], "no" if row[3] == "ann@example.org" or mode != "check" else "yes")
                rewritten = runner.file("a.html") != SITE["a.html"]
                self.assertEqual(rewritten, mode != "check")

    def test_log_formats(self):
        """The step's log holds the report in the format asked for, with
        workflow commands off around it; the annotations in every format,
        their files named from the workspace's root however the path is."""
        for format, path in (("text", "./site/"), ("json", "."), ("github", "site")):
            with self.subTest(format=format):
                runner = self.runner({**SITE, **BAD_FEED})
                done = runner.run({"path": path, "format": format})
                self.assertEqual(done.returncode, 1, done.stderr)
                addresses = [f["file"] for _, f, m in self.annotations(done.stdout) if "@example.org" in m]
                self.assertEqual(addresses, ["site/a.html"] * 3, done.stdout)
                inert = "\n".join(line for line in done.stdout.splitlines()
                                  if line not in live_lines(done.stdout))
                if format == "text":
                    self.assertIn("site/a.html:3:", inert)
                if format == "json":
                    self.assertIn('"findings"', inert)
                if format == "github":
                    self.assertEqual(inert, "")
                summary = runner.read_summary()
                self.assertIn("site/feed.xml", summary.replace("\\", ""))

    def test_hostile_inputs(self):
        """Quotes, $(...), backquotes and newlines in the inputs reach the
        program as text: no command of theirs runs, and a wrong mode is
        one annotation, not a forged second line."""
        marker = os.path.join(tempfile.gettempdir(), f"veilmark-action-pwned-{os.getpid()}")
        hostile = [f"$(touch {marker})", f"`touch {marker}`", f"\"; touch {marker}; \"",
                   f"'; touch {marker}; '", f"x\ntouch {marker}", f"a\n::error::forged", "--in-place",
                   "50%0A::error::forged"]
        for text in hostile:
            for name in ("path", "exclude", "allow", "allow-file", "mode", "format", "fail-on-exposed"):
                with self.subTest(input=name, text=text):
                    runner = self.runner(SITE)
                    inputs = {"path": "site", name: text}
                    done = runner.run(inputs)
                    self.assertFalse(os.path.exists(marker), f"{name}={text!r} ran a command")
                    self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
                    self.assertNotIn("::error::forged", live_lines(done.stdout) + done.stderr.splitlines())
                    self.assertEqual(runner.file("a.html"), SITE["a.html"])
                    option = {"exclude": "--exclude=", "allow": "--allow=", "allow-file": "--allow-file="}.get(name)
                    for arguments in runner.arguments() if option else []:
                        self.assertEqual([a for a in arguments if a.startswith(option)],
                                         [option + line.strip() for line in text.splitlines()])
                    if name in ("mode", "format", "fail-on-exposed"):
                        self.assertEqual(done.returncode, 2)
                        errors = [line for line in done.stdout.splitlines() if line.startswith("::error::")]
                        self.assertEqual(len(errors), 1, done.stdout)
                        # Its message is the value as written, "%" and all.
                        [(_, _, message)] = [a for a in self.annotations(done.stdout) if a[0] == "error"]
                        self.assertIn(repr(text), message)

    def test_file_names_in_the_report(self):
        """A page whose name holds Markdown, HTML and a workflow command is
        one row of the summary, shown as itself, and forges no command."""
        name = "x|y <b>*z*</b> ::warning::forged.html"
        runner = self.runner({name: "<p>jo@example.org</p>\n"})
        # A folder whose name begins each line of the text report.
        folder = "::notice::forged"
        os.rename(os.path.join(runner.workspace, "site"), os.path.join(runner.workspace, folder))
        done = runner.run({"path": folder, "format": "text"})
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"{folder}/{name}:1:4: jo@example.org", done.stdout)
        annotations = self.annotations(done.stdout)
        self.assertEqual([(level, fields["file"]) for level, fields, _ in annotations],
                         [("error", f"{folder}/{name}")])
        summary = runner.read_summary()
        self.assertNotIn("<b>", summary)
        rows = markdown_rows(summary)
        self.assertEqual([(r[0], r[3]) for r in rows], [(f"{folder}/{name}", "jo@example.org")])

    def test_inputs_reach_the_program(self):
        """Each line of exclude, allow and allow-file is one option, blank
        lines and the spaces around a line left out; the folder comes last,
        after "--"; in mode both, a check, the rewrite, then the checks."""
        runner = self.runner(SITE)
        with open(os.path.join(runner.workspace, "allowed.txt"), "w") as f:
            f.write("c@example.org\n")
        runner.run({"path": "site", "mode": "both", "exclude": "drafts/**\n\n  *.bak  \n",
                    "allow": "a@example.org\nb@example.org", "allow-file": "allowed.txt"})
        options = ["--exclude=drafts/**", "--exclude=*.bak", "--allow=a@example.org", "--allow=b@example.org",
                   "--allow-file=allowed.txt", "--", "site"]
        runs = runner.arguments()
        self.assertEqual([arguments[-len(options):] for arguments in runs], [options] * len(runs))
        self.assertEqual([arguments[:-len(options)] for arguments in runs],
                         [["--check", "--format=json"], ["-i"], ["--check", "--format=github"],
                          ["--check", "--format=json"], ["--check"]])

    def test_allow_and_exclude(self):
        """The address allowed and the page excluded are neither reported
        nor counted: the step passes."""
        cases = [
            # inputs, exposed, hidden, files
            ({"mode": "both", "allow": "ann@example.org"}, "0", "2", "2"),
            ({"mode": "check", "exclude": "a.html"}, "0", "0", "1"),
            ({"mode": "check", "exclude": "blog/**\na.html"}, "0", "0", "0"),
        ]
        for inputs, exposed, hidden, files in cases:
            with self.subTest(**inputs):
                runner = self.runner(SITE)
                done = runner.run({"path": "site", **inputs})
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(runner.outputs(), {"exposed": exposed, "hidden": hidden, "files": files})
                self.assertEqual(self.annotations(done.stdout), [])

    def test_folder_names(self):
        """A folder named like an option is a folder; one whose name begins
        with ".." is inside the workspace, its annotations' files named from it."""
        for folder in ("-i", "..site"):
            with self.subTest(folder=folder):
                runner = self.runner(SITE)
                os.rename(os.path.join(runner.workspace, "site"), os.path.join(runner.workspace, folder))
                done = runner.run({"path": folder})
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertEqual(runner.outputs()["exposed"], "3")
                self.assertEqual({f["file"] for _, f, _ in self.annotations(done.stdout)}, {f"{folder}/a.html"})

    def test_missing_folder(self):
        runner = self.runner(SITE)
        done = runner.run({"path": "no-such-folder"})
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertIn("no-such-folder", done.stderr)


class InstallTest(unittest.TestCase):
    """The install step: a release's Linux tarball when the action's ref has
    one (gh here a stand-in that serves one tarball for one tag), else a
    build, keyed by the source's hash for the cache."""

    def test_release_or_build(self):
        top = tempfile.mkdtemp(prefix="veilmark-install-")
        self.addCleanup(shutil.rmtree, top)
        tarball = os.path.join(top, "veilmark-1.0.0.1-Linux.tar.gz")
        with tarfile.open(tarball, "w:gz") as packed:
            packed.add(PROGRAM, arcname="veilmark-1.0.0.1-Linux/bin/veilmark-page")
            packed.add(__file__, arcname="veilmark-1.0.0.1-Linux/share/doc/veilmark/veilmark-page")
        tools = os.path.join(top, "tools")
        os.makedirs(tools)
        with open(os.path.join(tools, "gh"), "w") as f:
            f.write("#!/bin/sh\n# gh release download TAG --repo R --pattern P --dir D\n"
                    f"[ \"$3\" = v1.0.0.1 ] && [ \"$5\" = jo/veilmark ] || exit 1\n"
                    f"cp '{tarball}' \"$9\"\n")
        os.chmod(os.path.join(tools, "gh"), 0o755)
        # ref, what the step says: the program it found or a build's key
        cases = [("v1.0.0.1", "release"), ("v9.9", "build"), ("main", "build"), ("", "build")]
        for ref, found in cases:
            with self.subTest(ref=ref):
                temp = tempfile.mkdtemp(dir=top)
                output = os.path.join(temp, "output")
                environment = {"PATH": tools + os.pathsep + os.environ["PATH"], "RUNNER_TEMP": temp,
                               "GITHUB_OUTPUT": output, "GITHUB_ACTION_PATH": SOURCE,
                               "VEILMARK_ACTION_REF": ref, "VEILMARK_ACTION_REPOSITORY": "jo/veilmark"}
                subprocess.run([sys.executable, os.path.join(SOURCE, "action", "veilmark_action.py"), "install"],
                               env=environment, check=True, capture_output=True)
                with open(output) as f:
                    outputs = dict(line.split("=", 1) for line in f.read().splitlines())
                self.assertEqual(outputs["build"], "true" if found == "build" else "false")
                if found == "release":
                    version = subprocess.run([outputs["program"], "--version"], capture_output=True, text=True)
                    self.assertEqual(version.returncode, 0)
                    self.assertIn("veilmark-page", version.stdout)
                else:
                    self.assertRegex(outputs["key"], r"^veilmark-page-Linux-\w+-[0-9a-f]{32}$")
                    self.assertEqual(outputs["program"], os.path.join(outputs["bin"], "veilmark-page"))


class ReadmeTest(unittest.TestCase):
    """The README's examples name only what the action and the hook have."""

    def test_examples(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            blocks = [yaml.safe_load(b) for b in re.findall(r"(?ms)^```yaml\n(.*?)^```$", f.read())]
        [step] = [b[0] for b in blocks if isinstance(b, list) and "uses" in b[0]]
        self.assertLessEqual(set(step["with"]), set(ACTION["inputs"]))
        self.assertIn(step["with"]["mode"], ("check", "rewrite", "both"))
        with open(os.path.join(SOURCE, ".pre-commit-hooks.yaml"), encoding="utf-8") as f:
            ids = {hook["id"] for hook in yaml.safe_load(f)}
        [config] = [b for b in blocks if isinstance(b, dict) and "repos" in b]
        self.assertLessEqual({h["id"] for h in config["repos"][0]["hooks"]}, ids)
        self.assertEqual(config["repos"][0]["hooks"][0]["args"][-1], "--")


@unittest.skipUnless(PRE_COMMIT, "pre-commit is not installed")
class PreCommitTest(unittest.TestCase):
    """The hook under Debian's pre-commit: a commit of a page with an exposed
    address fails with --check's report, a clean one and one of a kind that
    veilmark-page does not read pass."""

    def git(self, cwd, *arguments):
        return subprocess.run(["git", *arguments], cwd=cwd, env=self.environment, check=True,
                              capture_output=True, text=True)

    def test_commits(self):
        top = tempfile.mkdtemp(prefix="veilmark-pre-commit-")
        self.addCleanup(shutil.rmtree, top)
        self.environment = {
            "PATH": os.path.dirname(os.path.abspath(PROGRAM)) + os.pathsep + os.environ["PATH"],
            "HOME": top, "PRE_COMMIT_HOME": os.path.join(top, "cache"), "LC_ALL": "C.UTF-8",
            "GIT_CONFIG_NOSYSTEM": "1", "GIT_AUTHOR_NAME": "Jo", "GIT_AUTHOR_EMAIL": "jo@example.org",
            "GIT_COMMITTER_NAME": "Jo", "GIT_COMMITTER_EMAIL": "jo@example.org",
        }
        hooks = os.path.join(top, "hooks")
        os.makedirs(hooks)
        shutil.copy(os.path.join(SOURCE, ".pre-commit-hooks.yaml"), hooks)
        self.git(hooks, "init", "-q")
        self.git(hooks, "add", ".")
        self.git(hooks, "commit", "-q", "-m", "hooks")
        rev = self.git(hooks, "rev-parse", "HEAD").stdout.strip()
        site = os.path.join(top, "site")
        os.makedirs(site)
        with open(os.path.join(site, ".pre-commit-config.yaml"), "w") as f:
            yaml.safe_dump({"repos": [{"repo": hooks, "rev": rev, "hooks": [{"id": "veilmark-page"}]}]}, f)
        self.git(site, "init", "-q")
        subprocess.run([PRE_COMMIT, "install"], cwd=site, env=self.environment, check=True, capture_output=True)
        cases = [
            # file, content, commit passes, the address it reports
            ("index.html", "<p>Nothing to see.</p>\n", True, None),
            ("notes.py", "# jo@example.org\n", True, None),
            ("-i.html", "<p>Nothing either.</p>\n", True, None),
            ("contact.html", "<p>\n<a href=\"mailto:jo@example.org\">mail</a></p>\n", False, "jo@example.org"),
            ("feed.json", "{\"author\": {\"email\": \"ann@example.org\"}}\n", False, "ann@example.org"),
        ]
        for name, content, passes, address in cases:
            with self.subTest(file=name):
                said = ""
                if address:
                    [(_, line, column)] = positions({name: content}, address)
                    said = f"{name}:{line}:{column}: {address}"
                with open(os.path.join(site, name), "w") as f:
                    f.write(content)
                self.git(site, "add", "--", name, ".pre-commit-config.yaml")
                done = subprocess.run(["git", "commit", "-q", "-m", name], cwd=site, env=self.environment,
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode == 0, passes, done.stdout + done.stderr)
                self.assertIn(said, done.stdout + done.stderr)
                with open(os.path.join(site, name)) as f:
                    self.assertEqual(f.read(), content)
                if not passes:
                    self.git(site, "rm", "-q", "--cached", "--", name)
                    os.remove(os.path.join(site, name))


if __name__ == "__main__":
    unittest.main()
