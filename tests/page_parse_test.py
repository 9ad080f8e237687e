"""The document that an independent HTML parser (Debian's python3-html5lib)
builds from a rewritten page is the one it builds from the original, with
scripting on and off: the same elements, namespaces, attributes and text,
comments left out, and a noscript's raw text as a script that puts it back
into the page reads it.  And
outside the addresses the rewrite holds the original's bytes."""

import json
import multiprocessing
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_corpus  # noqa: E402
import page_diff  # noqa: E402
from fragment import missing  # noqa: E402

try:
    import html5lib
except ImportError:
    html5lib = None

ELEMENT, TEXT, COMMENT, DOCTYPE = 1, 3, 8, 10
HTML = "http://www.w3.org/1999/xhtml"


def script_text(script):
    """A script's text, as the value that JSON.parse would make of it where
    it is a JSON text, and otherwise with the \\u escapes of the rewrite's
    form read back: the rewrite may write a JSON script's strings and a
    script's literals otherwise."""
    text = "".join(child.data for child in script.childNodes)
    try:
        return ("json", json.dumps(json.loads(text)))
    except ValueError:
        return ("text", page_diff.read_back_script_escapes(text))


def reinserted(raw_text: str) -> list:
    """What a script that puts a noscript's raw text back into the page
    (el.innerHTML = noscript.textContent) makes of it: the events of the
    raw text parsed as a div's contents."""
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"))
    events = [("encoding", None)]
    walk_into(parser.parseFragment(raw_text, container="div", scripting=True), events, True)
    return events[1:]


def walk_into(node, events: list, scripting: bool):
    def text(data):
        if events[-1][0] == "text":
            events[-1] = ("text", events[-1][1] + data)
        else:
            events.append(("text", data))

    for child in node.childNodes:
        if child.nodeType == TEXT:
            text(child.data)
        elif child.nodeType == DOCTYPE:
            events.append(("doctype", child.name, child.publicId, child.systemId))
        elif child.nodeType == ELEMENT:
            attributes = [(a.namespaceURI, a.localName, a.value) for a in child.attributes.values()]
            events.append(("start", child.namespaceURI, child.localName, attributes))
            if child.localName == "script" and child.namespaceURI == HTML:
                events.append(script_text(child))
            elif scripting and child.localName == "noscript" and child.namespaceURI == HTML:
                # Raw text, which the rewrite may write as references where
                # the reading with scripting off has text or attributes.
                events.append(("noscript", reinserted("".join(c.data for c in child.childNodes))))
            else:
                walk_into(child, events, scripting)
            events.append(("end", child.localName))
        elif child.nodeType != COMMENT:
            raise AssertionError(f"a node of type {child.nodeType}")


def parse(page: bytes, encoding=None, scripting=True):
    """The document as a list of events, with comments dropped and the text
    around them merged, and the encoding that the parser settled on; read
    in encoding (a label) where the page names none, with scripting on or
    off.  With it on, a noscript's raw text is what a script that reinserts
    it reads (reinserted)."""
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"))
    document = parser.parse(page, scripting=scripting, useChardet=False, transport_encoding=encoding)
    events = [("encoding", parser.documentEncoding)]
    walk_into(document, events, scripting)
    return events


def compare(pair):
    """None when both parse alike, else where they first part."""
    name, before, after = pair
    for scripting in (True, False):
        first, second = parse(before, scripting=scripting), parse(after, scripting=scripting)
        if first != second:
            index = next((k for k, (a, b) in enumerate(zip(first, second)) if a != b), min(len(first), len(second)))
            return (f"{name}, scripting {'on' if scripting else 'off'}: event {index} of the original is "
                    f"{first[index:index + 1]}, of the rewrite {second[index:index + 1]}")
    return None


class ParserView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if html5lib is None:
            missing("python3-html5lib is not installed (.ci/install-deps installs it)")
        corpus = {}
        corpus.update({"fixture " + name: page for name, page in page_corpus.fixtures().items()})
        corpus.update({"adversarial " + name: page for name, page in page_corpus.ADVERSARIAL.items()})
        corpus.update({"inserted " + name: page for name, page in page_corpus.insertion_corpus().items()})
        cls.manuals = page_corpus.manual_corpus()
        corpus.update({"manual " + name: page for name, page in cls.manuals.items()})
        cls.names = list(corpus)
        cls.before = list(corpus.values())
        cls.after = page_diff.rewrite_all(cls.before)

    def test_parser_sees_the_same_document(self):
        with multiprocessing.Pool() as pool:
            differences = [found for found in pool.imap(compare, zip(self.names, self.before, self.after), 8)
                           if found]
        hidden = 0
        changed = 0
        for before, after in zip(self.before, self.after):
            try:
                spans = page_diff.replacements(before, after)
            except AssertionError:
                continue  # the byte test reports it
            hidden += sum(len(span.addresses) for span in spans)
            changed += bool(spans)
        exposed_before = sum(page_diff.check_all(self.before))
        exposed_after = sum(page_diff.check_all(self.after))
        manual_bytes = sum(map(len, self.manuals.values()))
        print(f"\nhtml5lib {html5lib.__version__}: {len(self.before)} pages ({len(self.manuals)} from the "
              f"manuals, {manual_bytes / 1e6:.1f} MB), {changed} of them rewritten, {hidden} addresses hidden; "
              f"--check lines: {exposed_before} before, {exposed_after} after; "
              f"differences found: {len(differences)}", file=sys.stderr)
        if differences:
            self.fail(f"{len(differences)} pages parse otherwise when rewritten:\n" + "\n".join(differences[:20]))
        # The corpus must give the rewrite work in every part of it.
        self.assertGreater(hidden, 3 * len(self.manuals))

    def test_nothing_else_changes(self):
        faults = []
        for name, before, after in zip(self.names, self.before, self.after):
            try:
                page_diff.replacements(before, after)
            except AssertionError as fault:
                faults.append(f"{name}: {fault}")
        if faults:
            self.fail(f"{len(faults)} pages changed outside their addresses:\n" + "\n".join(faults[:20]))

    def test_second_run_changes_nothing(self):
        again = page_diff.rewrite_all(self.after, seed=99)
        changed = [name for name, first, second in zip(self.names, self.after, again) if first != second]
        self.assertEqual(changed[:20], [], f"{len(changed)} pages changed again")


if __name__ == "__main__":
    unittest.main()
