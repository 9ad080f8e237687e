"""The documents that independent parsers build from many pages, in one
form for all: html5lib (the select rules before 2025; four of its older
departures from the HTML standard are mended here), parse5 7.3 (the same
rules, and templates, which html5lib does not know: it reads the pages
html5lib gives no document for) and Chromium (the current rules), each
with scripting on and off.

A node is a string (text, adjacent text merged), ["#comment", data],
["#doctype", name, public id, system id] or [namespace, local name,
[[namespace, local name, value], ...], [children]]; a template's children
are its contents.  Comments that look like veilmark-page's fillers are left
out, so that the text around them merges as it does for a reader.  With
scripting on, a noscript's raw text is ["#reinserted", nodes], the nodes a
script that puts it back into the page (div.innerHTML =
noscript.textContent) reads from it: the rewrite writes references there
where the reading with scripting off has text or attribute values."""

import html
import json
import multiprocessing
import os
import re
import shutil
import subprocess
import tempfile

import page_diff
from chromium import chromium_command
from fragment import require_file

try:
    import html5lib
except ImportError:
    html5lib = None

HTML = "http://www.w3.org/1999/xhtml"
FILLER = re.compile(r"[1-8B-Yb-y]{1,8}\Z")
READINGS = ["html5lib, scripting on", "html5lib, scripting off", "Chromium, scripting on", "Chromium, scripting off",
            "parse5, scripting on", "parse5, scripting off"]
# The scripting flag of each reading.
SCRIPTING = [True, False, True, False, True, False]


def keep_frameset_whitespace():
    """html5lib drops the white space of a run of characters that holds
    others in frameset and after it, where the HTML standard ("in frameset",
    "after frameset", "after after frameset") inserts each white space
    character and ignores the rest, as Chromium does: a filler comment in
    such a run would otherwise change html5lib's document alone."""
    phases = html5lib.HTMLParser().phases

    def process_characters(self, token):
        spaces = "".join(c for c in token["data"] if c in "\t\n\f\r ")
        if spaces:
            self.processSpaceCharacters(dict(token, data=spaces))

    for name in ("inFrameset", "afterFrameset", "afterAfterFrameset"):
        type(phases[name]).processCharacters = process_characters


def break_out_on_br_and_p():
    """html5lib 1.1 predates the HTML standard's rule that "br" and "p" end
    tags in foreign content (its section "The rules for parsing tokens in
    foreign content") pop the stack down to an integration point or an
    HTML element and are then processed in the insertion mode, as
    Chromium does: html5lib alone would read "<svg></p><title>" as svg,
    for a reason other than its select rules."""
    phase = type(html5lib.HTMLParser().phases["inForeignContent"])
    process_end_tag = phase.processEndTag

    def break_out(self, token):
        if token["name"] not in ("br", "p"):
            return process_end_tag(self, token)
        parser, stack = self.parser, self.tree.openElements
        while not (stack[-1].namespace == self.tree.defaultNamespace or parser.isHTMLIntegrationPoint(stack[-1])
                   or parser.isMathMLTextIntegrationPoint(stack[-1])):
            stack.pop()
        return parser.phase.processEndTag(token)

    phase.processEndTag = break_out


def match_html_elements_in_any_other_end_tag():
    """html5lib's "in body" rule for "any other end tag" stops at an element
    of any namespace with the token's name, where the HTML standard looks
    for an HTML element with that name and stops at a special element (of
    which html5lib knows svg foreignObject alone among the foreign ones),
    as Chromium does: "<svg><a><desc><font></a><xmp>" has svg desc
    (special) under svg a, so the standard ignores </a> and reads xmp as
    HTML raw text inside the font element, where html5lib alone would pop
    to svg a and read xmp as an svg element.  The adoption agency's end tag
    for a formatting element out of scope comes here in html5lib, and is
    ignored as the standard ignores it, since the scope's boundary between
    them is special."""
    phase = type(html5lib.HTMLParser().phases["inBody"])
    mathml, svg = html5lib.constants.namespaces["mathml"], html5lib.constants.namespaces["svg"]
    special = html5lib.constants.specialElements | {
        (mathml, "mi"), (mathml, "mo"), (mathml, "mn"), (mathml, "ms"), (mathml, "mtext"),
        (mathml, "annotation-xml"), (svg, "foreignObject"), (svg, "desc"), (svg, "title")}

    def any_other_end_tag(self, token):
        stack, name = self.tree.openElements, token["name"]
        for node in stack[::-1]:
            if node.name == name and node.namespace == self.tree.defaultNamespace:
                self.tree.generateImpliedEndTags(exclude=name)
                while stack.pop() != node:
                    pass
                return
            if node.nameTuple in special:
                return

    phase.endTagOther = any_other_end_tag
    phase.__dict__["endTagHandler"].default = any_other_end_tag


def br_end_tag_as_br_start_tag():
    """html5lib reads a "br" end tag in body as a br element, but leaves
    the frameset-ok flag as it was, where the HTML standard acts as for a
    "br" start tag, which sets it to "not ok", as Chromium does:
    "</br><frameset><style>" is a br and a style sheet in the body, where
    html5lib alone would build a frameset and read the style tag as
    nothing."""
    phase = type(html5lib.HTMLParser().phases["inBody"])
    end_tag_br = phase.endTagBr

    def br_end_tag(self, token):
        end_tag_br(self, token)
        self.parser.framesetOK = False

    phase.endTagBr = br_end_tag
    phase.__dict__["endTagHandler"]["br"] = br_end_tag


if html5lib is not None:
    keep_frameset_whitespace()
    br_end_tag_as_br_start_tag()
    break_out_on_br_and_p()
    match_html_elements_in_any_other_end_tag()

ELEMENT, TEXT, COMMENT, DOCTYPE = 1, 3, 8, 10


def html5lib_children(node, scripting: bool = False) -> list:
    """The node's children as a node list; with scripting on, a noscript's
    raw text as a script that puts it back into the page reads it
    (reinserted)."""
    children = []
    for child in node.childNodes:
        if child.nodeType == TEXT:
            if children and isinstance(children[-1], str):
                children[-1] += child.data
            else:
                children.append(child.data)
        elif child.nodeType == COMMENT:
            if not FILLER.match(child.data):
                children.append(["#comment", child.data])
        elif child.nodeType == DOCTYPE:
            children.append(["#doctype", child.name, child.publicId or "", child.systemId or ""])
        elif child.nodeType == ELEMENT:
            attributes = [[a.namespaceURI, a.localName, a.value] for a in child.attributes.values()]
            if scripting and child.namespaceURI == HTML and child.localName == "noscript":
                inner = [reinserted("".join(text.data for text in child.childNodes))]
            else:
                inner = html5lib_children(child, scripting)
            children.append([child.namespaceURI, child.localName, attributes, inner])
        else:
            children.append(["#other", child.nodeType])
    return children


def scripts_read_back(children: list) -> list:
    """A document as html5lib_children or Chromium gives it, with the text of
    each HTML script's \\u escapes read back (page_diff)."""
    done = []
    for child in children:
        if isinstance(child, list) and len(child) == 4 and isinstance(child[3], list):
            namespace, name, attributes, inner = child
            if namespace == "http://www.w3.org/1999/xhtml" and name == "script":
                inner = [page_diff.read_back_script_escapes(c) if isinstance(c, str) else c for c in inner]
            child = [namespace, name, attributes, scripts_read_back(inner)]
        done.append(child)
    return done


def reinserted(raw_text: str) -> list:
    """A noscript's raw text, which the rewrite may write as references where
    the reading with scripting off has text or attribute values, as a script
    that reinserts it reads it (div.innerHTML = noscript.textContent):
    ["#reinserted", nodes]."""
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"))
    return ["#reinserted", html5lib_children(parser.parseFragment(raw_text, container="div", scripting=True), True)]


def html5lib_document(page: bytes, scripting: bool) -> list:
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"))
    return html5lib_children(parser.parse(page, scripting=scripting, useChardet=False), scripting)


def html5lib_pair(pair) -> list:
    """[original, rewrite or None where it is the same] with scripting on,
    then the same with scripting off; None for both where html5lib does
    not read the page as the HTML standard does but for its select rules."""
    before, after = pair
    # html5lib 1.1 has no template element: it reads one as an ordinary
    # element, whose content the HTML standard's "in template" insertion
    # mode reads otherwise.
    if b"<template" in before.lower():
        return [None] * 4
    found = []
    for scripting in (True, False):
        try:
            original = html5lib_document(before, scripting)
            rewrite = html5lib_document(after, scripting) if after is not None else original
        except AssertionError:
            # html5lib 1.1 asserts on some stacks of open elements that a
            # template, table or select leaves ("resetInsertionMode"): that
            # page has no reading of its.
            found += [None, None]
            continue
        found += [original, None if rewrite == original else rewrite]
    return found


def html5lib_pairs(pairs: list, pool) -> list:
    return pool.map(html5lib_pair, pairs, chunksize=16)


# One page that parses each pair with scripting off (DOMParser's documents
# have no browsing context) and on (written into an iframe), and writes
# what it found into a <pre> that --dump-dom shows.  The policy lets only
# this script run: none of the pages' own scripts or event handlers, in the
# iframe too, which inherits it.
HARNESS = """<!doctype html><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="script-src 'nonce-%(nonce)s'; object-src 'none'; frame-src 'none'">
<body><iframe id="frame"></iframe><pre id="found"></pre>
<script nonce="%(nonce)s">
const pairs = %(pairs)s;
const filler = /^[1-8B-Yb-y]{1,8}$/;
// With scripting on, a noscript's raw text as a script that puts it back
// into the page reads it.
function reinserted(noscript) {
  const div = document.createElement('div');
  div.innerHTML = noscript.textContent;
  return ['#reinserted', children(div, true)];
}
function children(node, scripting) {
  const list = node.localName === 'template' && node.namespaceURI === '%(html)s' ? node.content.childNodes
                                                                              : node.childNodes;
  const found = [];
  for (const child of list) {
    if (child.nodeType === 3) {
      if (typeof found[found.length - 1] === 'string') found[found.length - 1] += child.data;
      else found.push(child.data);
    } else if (child.nodeType === 8) {
      if (!filler.test(child.data)) found.push(['#comment', child.data]);
    } else if (child.nodeType === 10) {
      found.push(['#doctype', child.name, child.publicId, child.systemId]);
    } else if (child.nodeType === 1) {
      const noscript = scripting && child.localName === 'noscript' && child.namespaceURI === '%(html)s';
      found.push([child.namespaceURI, child.localName,
                  Array.from(child.attributes, a => [a.namespaceURI, a.localName, a.value]),
                  noscript ? [reinserted(child)] : children(child, scripting)]);
    } else {
      found.push(['#other', child.nodeType]);
    }
  }
  return found;
}
const frame = document.getElementById('frame').contentDocument;
function scriptingOn(page) {
  frame.open();
  frame.write(page);
  frame.close();
  return children(frame, true);
}
function scriptingOff(page) {
  return children(new DOMParser().parseFromString(page, 'text/html'), false);
}
const found = [];
for (const [before, after] of pairs) {
  for (const read of [scriptingOn, scriptingOff]) {
    const original = read(before), text = JSON.stringify(original);
    const rewrite = after === null ? original : read(after);
    found.push(original, JSON.stringify(rewrite) === text ? null : rewrite);
  }
}
document.getElementById('found').textContent = JSON.stringify(found);
document.currentScript.remove();
</script>"""


def chromium_start(pairs: list, folder: str) -> subprocess.Popen:
    """Chromium, started on the pairs (text, or None for a rewrite that is
    the original); chromium_finish reads what it found."""
    data = json.dumps([[before, after] for before, after in pairs], ensure_ascii=True)
    data = data.replace("<", "\\u003c").replace("&", "\\u0026")
    nonce = os.urandom(12).hex()
    path = os.path.join(folder, "harness.html")
    with open(path, "w", encoding="utf-8") as file:
        file.write(HARNESS % {"nonce": nonce, "pairs": data, "html": HTML})
    command = chromium_command(os.path.join(folder, "profile"), "--dump-dom", "file://" + path)
    with open(os.path.join(folder, "dom"), "wb") as output:
        return subprocess.Popen(command, stdout=output, stderr=subprocess.DEVNULL)


def chromium_finish(process: subprocess.Popen, folder: str, count: int) -> list:
    if process.wait(timeout=900) != 0:
        raise AssertionError(f"Chromium exited {process.returncode}")
    with open(os.path.join(folder, "dom"), encoding="utf-8") as file:
        dom = file.read()
    start = dom.find('<pre id="found">')
    end = dom.find("</pre>", start)
    if start < 0 or end < 0:
        raise AssertionError(f"Chromium wrote no results: {dom[:500]!r}")
    found = json.loads(html.unescape(dom[start + len('<pre id="found">'):end]))
    if len(found) != 4 * count:
        raise AssertionError(f"Chromium read {len(found) // 4} pages of {count}")
    return [found[i:i + 4] for i in range(0, len(found), 4)]


def parse5_folder() -> str:
    """The build's copy of tests/sites, whose node_modules holds parse5
    (VEILMARK_SITES, or beside veilmark-page)."""
    beside = os.path.join(os.path.dirname(page_diff.program()), "sites")
    folder = os.environ.get("VEILMARK_SITES", beside)
    require_file(os.path.join(folder, "node_modules", "parse5", "package.json"))
    return folder


def parse5_children(node: dict) -> list:
    """parse5's node (as parse5_reading.mjs writes it) as a node list, in
    the form of html5lib_children; a template's children are its
    contents."""
    children = []
    for child in (node["content"] if "content" in node else node).get("childNodes", []):
        kind = child["nodeName"]
        if kind == "#text":
            if children and isinstance(children[-1], str):
                children[-1] += child["value"]
            else:
                children.append(child["value"])
        elif kind == "#comment":
            if not FILLER.match(child["data"]):
                children.append(["#comment", child["data"]])
        elif kind == "#documentType":
            children.append(["#doctype", child.get("name") or "", child.get("publicId") or "",
                             child.get("systemId") or ""])
        else:
            attributes = [[a.get("namespace"), a["name"], a["value"]] for a in child["attrs"]]
            inner = [["#reinserted", parse5_children(child["reinserted"])]] if "reinserted" in child \
                else parse5_children(child)
            children.append([child["namespaceURI"], child["tagName"], attributes, inner])
    return children


def parse5_pairs(pairs: list) -> list:
    """For each (text, text or None), [original, rewrite or None where it
    is the same] with scripting on, then off, by parse5 in one Node
    process."""
    if not pairs:
        return []
    folder = parse5_folder()
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "parse5_reading.mjs")
    node = require_file(os.environ.get("NODE") or shutil.which("node") or "node")
    result = subprocess.run([node, script], input=json.dumps(pairs).encode(), capture_output=True, timeout=600,
                            env=dict(os.environ, VEILMARK_SITES=folder))
    if result.returncode != 0:
        raise AssertionError(f"parse5_reading.mjs exited {result.returncode}: {result.stderr[:2000]!r}")
    trees = json.loads(result.stdout)
    found = []
    for i in range(0, len(trees), 2):
        original = parse5_children(trees[i])
        rewrite = original if trees[i + 1] is None else parse5_children(trees[i + 1])
        found += [original, None if rewrite == original else rewrite]
    return [found[i:i + 4] for i in range(0, len(found), 4)]


def text_of(page: bytes) -> str:
    return page.decode("utf-8", "replace")


def read_all(pairs: list, chromium: bool = True, html5lib_too: bool = True) -> list:
    """For each (original, rewrite or None), the documents in READINGS'
    order: [original, rewrite or None where it is the same] for each, None
    for the parsers left out.  Chromium runs in a few processes beside the
    html5lib workers; parse5 reads, with html5lib, the pages that html5lib
    gives no document for with scripting on or off (a template, or a
    stack it asserts on), and those alone: elsewhere it would add its own
    departures from the standard and nothing that html5lib does not
    show."""
    count = len(pairs)
    empty = [[None, None, None, None] for _ in range(count)]
    unread = empty
    with tempfile.TemporaryDirectory() as folder:
        processes = []
        if chromium:
            parts = max(1, min(4, len(os.sched_getaffinity(0)), count // 200))
            size = -(-count // parts)
            for part in range(parts):
                chunk = pairs[part * size:(part + 1) * size]
                sub = os.path.join(folder, str(part))
                os.mkdir(sub)
                texts = [(text_of(before), None if after is None else text_of(after)) for before, after in chunk]
                processes.append((chromium_start(texts, sub), sub, len(chunk)))
        if html5lib_too:
            with multiprocessing.Pool() as pool:
                parsed = html5lib_pairs(pairs, pool)
            left = [i for i, found in enumerate(parsed) if found[0] is None or found[2] is None]
            read = parse5_pairs([(text_of(before), None if after is None else text_of(after))
                                 for before, after in (pairs[i] for i in left)])
            unread = list(empty)
            for i, found in zip(left, read):
                unread[i] = found
        else:
            parsed = empty
        browser = []
        for process, sub, size in processes:
            browser += chromium_finish(process, sub, size)
        if not chromium:
            browser = empty
    return [first + second + third for first, second, third in zip(parsed, browser, unread)]
