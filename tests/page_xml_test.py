"""veilmark-page on XML documents, the built program run on each: RSS 2.0 and
Atom feeds, a sitemap and an XHTML page.  What they say is judged by parsers
written elsewhere: python3-feedparser must give the same entries with the
same values (HTML compared as html5lib parses it, since the HTML now holds
references), xml.etree and xml.dom.minidom the same text and attributes,
xmllint a well-formed document, and Chromium the same XHTML page.  No
address is left for a regular expression over the source but those --check
reports, a second run changes nothing, and a document that is not read is
left byte for byte."""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.dom.minidom
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(__file__))
from fragment import missing, require_program  # noqa: E402

try:
    import feedparser  # Debian's python3-feedparser
except ImportError:
    feedparser = None
try:
    import html5lib  # Debian's python3-html5lib
except ImportError:
    html5lib = None

ADDRESS = re.compile(r"[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}")

RSS = """\
<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:content="http://purl.org/rss/1.0/modules/content/"
     xmlns:atom="http://www.w3.org/2005/Atom">
  <channel>
    <title>Jo Example's notes</title>
    <link>https://example.org/</link>
    <description>Notes by Jo, jo@example.org</description>
    <managingEditor>jo@example.org (Jo Example)</managingEditor>
    <webMaster>web&#64;example.org (Web Team)</webMaster>
    <atom:link href="https://example.org/index.xml" rel="self" type="application/rss+xml"/>
    <item>
      <title>Write to me at jo@example.org</title>
      <link>https://example.org/contact/</link>
      <guid>https://example.org/contact/</guid>
      <author>jo@example.org (Jo Example)</author>
      <description>&lt;p&gt;Write to &lt;a href="mailto:jo@example.org?subject=Hello&amp;amp;body=Hi%20Jo"&gt;\
jo@example.org&lt;/a&gt; or sales@example.com.&lt;/p&gt;</description>
      <content:encoded><![CDATA[<p>Mail <a href="mailto:jo@example.org" title="jo@example.org">Jo</a>
at jo@example.org &amp; <b>help@example.net</b>.</p>]]></content:encoded>
    </item>
    <item>
      <title>References</title>
      <guid>https://example.org/references/</guid>
      <description>&#60;p&#62;Reach &#60;b>help&#x40;example.net&#60;/b> now.&#60;/p&#62;</description>
    </item>
  </channel>
</rss>
"""

ATOM = """\
<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title>Jo's feed</title>
  <subtitle type="html">By &lt;i&gt;jo@example.org&lt;/i&gt;</subtitle>
  <id>urn:uuid:60a76c80-d399-11d9-b93C-0003939e0af6</id>
  <updated>2024-01-01T00:00:00Z</updated>
  <author><name>Jo Example</name><email>jo@example.org</email><uri>mailto:jo@example.org</uri></author>
  <rights>Write to jo@example.org</rights>
  <entry>
    <title type="html">Mail &lt;em&gt;jo@example.org&lt;/em&gt;</title>
    <id>urn:uuid:1225c695-cfb8-4ebb-aaaa-80da344efa6a</id>
    <updated>2024-01-01T00:00:00Z</updated>
    <link href="mailto:jo@example.org?subject=Feed" rel="related"/>
    <author><name>Sales</name><email>sales@example.com</email></author>
    <summary type="text">Plain jo@example.org &amp; more</summary>
    <content type="html">&lt;p&gt;&lt;a href="mailto:jo@example.org"&gt;Write&lt;/a&gt; to jo@example.org&lt;/p&gt;</content>
  </entry>
  <entry>
    <title>XHTML content</title>
    <id>urn:uuid:1225c695-cfb8-4ebb-aaaa-80da344efa6b</id>
    <updated>2024-01-02T00:00:00Z</updated>
    <content type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml"><p>Write to
      <a href="mailto:jo@example.org">jo@example.org</a>.</p></div></content>
  </entry>
</feed>
"""

SITEMAP = """\
<?xml version="1.0" encoding="UTF-8"?>
<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
  <url><loc>https://example.org/contact/?to=jo@example.org</loc><lastmod>2024-01-01</lastmod></url>
  <url><loc>https://example.org/</loc></url>
</urlset>
"""

XHTML = """\
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" lang="en">
<head><title>Contact jo@example.org</title></head>
<body>
<p id="p">Write to <a href="mailto:jo@example.org?subject=Hi%20there&amp;cc=sales@example.com&amp;body=Hi&#10;Jo,\tbye"
   title="jo@example.org">jo@example.org</a>.</p>
<p>Or <span>help&#x40;example.net</span>.</p>
</body>
</html>
"""

# Each document, and the addresses that --check reports in it.
DOCUMENTS = {
    "feed.rss": (RSS, [
        "7:31: jo@example.org: text",
        "8:21: jo@example.org: XML text",
        "9:16: web@example.org: XML text",
        "12:29: jo@example.org: XML text",
        "15:15: jo@example.org: XML text",
        "16:57: jo@example.org: mailto link",
        "16:111: jo@example.org: text",
        "16:139: sales@example.com: text",
        "17:57: jo@example.org: mailto link",
        "17:80: jo@example.org: attribute",
        "18:4: jo@example.org: text",
        "18:28: help@example.net: text",
        "23:44: help@example.net: text",
    ]),
    "feed.atom": (ATOM, [
        "4:37: jo@example.org: text",
        "7:41: jo@example.org: XML text",
        "7:75: jo@example.org: XML text",
        "8:20: jo@example.org: XML text",
        "10:39: jo@example.org: text",
        "13:24: jo@example.org: XML attribute",
        "14:38: sales@example.com: XML text",
        "15:32: jo@example.org: XML text",
        "16:54: jo@example.org: mailto link",
        "16:92: jo@example.org: text",
        "23:23: jo@example.org: XML attribute",
        "23:39: jo@example.org: XML text",
    ]),
    "sitemap.xml": (SITEMAP, ["3:45: jo@example.org: XML text"]),
    "page.xhtml": (XHTML, [
        "4:22: jo@example.org: XML text",
        "6:36: jo@example.org: XML attribute",
        "6:77: sales@example.com: XML attribute",
        "7:11: jo@example.org: XML attribute",
        "7:27: jo@example.org: XML text",
        "8:13: help@example.net: XML text",
    ]),
}


def program() -> str:
    path = os.environ.get("VEILMARK_PAGE")
    if not path:
        raise AssertionError("VEILMARK_PAGE is not set")
    return path


def run(*arguments: str, data: bytes = None) -> subprocess.CompletedProcess:
    return subprocess.run([program(), *arguments], input=data, capture_output=True, timeout=60)


def rewrite(folder: str, name: str, text: str, *options: str) -> bytes:
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    result = run("--seed", "7", *options, path)
    if result.returncode != 0:
        raise AssertionError(f"{name}: status {result.returncode}: {result.stderr.decode()}")
    return result.stdout


def html_tree(html: str) -> list:
    """HTML as html5lib builds it: elements, their attributes and their text,
    comments left out and adjacent text joined."""
    fragment = html5lib.parseFragment(html, treebuilder="etree", namespaceHTMLElements=False)

    def walk(element) -> list:
        nodes = [element.text or ""]
        for child in element:
            if not isinstance(child.tag, str):  # a comment
                nodes[-1] += child.tail or ""
                continue
            nodes.append([child.tag, sorted(child.attrib.items()), walk(child)])
            nodes.append(child.tail or "")
        return [node for node in nodes if node != ""]

    return walk(fragment)


def feed_values(parsed, path: str = "") -> dict:
    """Every value that feedparser gives, by its path; the HTML ones (whose
    detail says text/html) as html5lib builds them."""
    values = {}

    def html_keys(node: dict) -> set:
        keys = {key for key, detail in node.items()
                if key.endswith("_detail") and isinstance(detail, dict) and detail.get("type") == "text/html"}
        return {key[: -len("_detail")] for key in keys}

    def walk(node, where: str, is_html: bool):
        if isinstance(node, dict):
            html = html_keys(node)
            for key, value in node.items():
                walk(value, f"{where}.{key}", key in html or (key == "value" and node.get("type") == "text/html"))
        elif isinstance(node, list):
            for i, value in enumerate(node):
                walk(value, f"{where}[{i}]", False)
        elif isinstance(node, str):
            values[where] = ("html", html_tree(node)) if is_html else node
        else:
            values[where] = repr(node)

    walk(parsed, path, False)
    return values


def element_values(document: bytes) -> list:
    """What xml.etree reads: each element's name, attributes, text and tail."""
    return [(element.tag, sorted(element.attrib.items()), element.text, element.tail)
            for element in ElementTree.fromstring(document).iter()]


def dom_values(document: bytes) -> list:
    """What xml.dom.minidom reads: each node's name, attributes and data,
    adjacent text joined."""
    dom = xml.dom.minidom.parseString(document)
    dom.normalize()
    out = []

    def walk(node):
        attributes = sorted(node.attributes.items()) if node.attributes else []
        out.append((node.nodeType, node.nodeName, attributes, node.nodeValue))
        for child in node.childNodes:
            walk(child)

    walk(dom.documentElement)
    return out




def html_element(tag: str, attributes: list) -> bool:
    local = tag.split("}")[-1]
    if tag.startswith("{http://www.w3.org/2005/Atom}"):
        return ("type", "html") in attributes and local in {"content", "summary", "title", "subtitle", "rights"}
    return tag in {"description", "{http://purl.org/rss/1.0/modules/content/}encoded"}


def assert_same_reading(test: unittest.TestCase, before: bytes, after: bytes):
    """xml.etree reads the same elements, attributes and text in both, the
    text of elements that hold HTML the same once html5lib has parsed it."""
    old, new = element_values(before), element_values(after)
    test.assertEqual(len(old), len(new))
    for (tag, attributes, text, tail), (tag_after, attributes_after, text_after, tail_after) in zip(old, new):
        test.assertEqual((tag, attributes, tail), (tag_after, attributes_after, tail_after))
        if html_element(tag, attributes):
            test.assertEqual(html_tree(text or ""), html_tree(text_after or ""), tag)
        else:
            test.assertEqual(text, text_after, tag)


class XmlDocuments(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def rewritten(self, name: str) -> bytes:
        return rewrite(self.folder, name, DOCUMENTS[name][0])

    def test_only_what_check_reports_stays_plain(self):
        for name, (text, reported) in DOCUMENTS.items():
            with self.subTest(name):
                path = os.path.join(self.folder, name)
                with open(path, "w", encoding="utf-8") as file:
                    file.write(text)
                check = run("--check", path)
                self.assertEqual(check.returncode, 1, check.stderr)
                lines = [line[len(path) + 1:] for line in check.stdout.decode().splitlines()]
                self.assertEqual(lines, reported)
                out = self.rewritten(name)
                self.assertEqual(ADDRESS.findall(out.decode()), [], out.decode())
                again = os.path.join(self.folder, "again-" + name)
                with open(again, "wb") as file:
                    file.write(out)
                check = run("--check", again)
                self.assertEqual((check.returncode, check.stdout), (0, b""), check.stderr)

    def test_in_place_and_a_second_run(self):
        for name, (text, _) in DOCUMENTS.items():
            with self.subTest(name):
                out = self.rewritten(name)
                path = os.path.join(self.folder, name)
                result = run("-i", "--seed", "7", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(path, "rb") as file:
                    self.assertEqual(file.read(), out)
                stat = os.stat(path)
                result = run("-i", "--seed", "8", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(path, "rb") as file:
                    self.assertEqual(file.read(), out)
                self.assertEqual(os.stat(path).st_mtime_ns, stat.st_mtime_ns)

    def test_well_formed_for_xmllint(self):
        xmllint = require_program("xmllint")
        for name in DOCUMENTS:
            with self.subTest(name):
                path = os.path.join(self.folder, "out-" + name)
                with open(path, "wb") as file:
                    file.write(self.rewritten(name))
                result = subprocess.run([xmllint, "--noout", path], capture_output=True, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_the_same_text_and_attributes_for_python(self):
        if html5lib is None:
            missing("html5lib is not installed (Debian: python3-html5lib)")
        for name, (text, _) in DOCUMENTS.items():
            with self.subTest(name):
                before, after = text.encode(), self.rewritten(name)
                self.assertNotEqual(before, after)
                assert_same_reading(self, before, after)
                if name in ("sitemap.xml", "page.xhtml"):
                    self.assertEqual(dom_values(before), dom_values(after))

    def test_the_same_entries_for_feedparser(self):
        if feedparser is None:
            missing("feedparser is not installed (Debian: python3-feedparser)")
        if html5lib is None:
            missing("html5lib is not installed (Debian: python3-html5lib)")
        for name in ("feed.rss", "feed.atom"):
            with self.subTest(name):
                before = feedparser.parse(DOCUMENTS[name][0].encode())
                after = feedparser.parse(self.rewritten(name))
                self.assertFalse(before.bozo, before.get("bozo_exception"))
                self.assertFalse(after.bozo, after.get("bozo_exception"))
                self.assertEqual(len(after.entries), len(before.entries))
                self.assertEqual(feed_values(after.feed), feed_values(before.feed))
                self.assertEqual(feed_values(after.entries), feed_values(before.entries))
                # The HTML itself holds no address that its parser does not
                # decode: references, and a comment after each "@" of text.
                for entry in after.entries:
                    for detail in [entry.get("summary_detail")] + entry.get("content", []):
                        if detail and detail["type"] == "text/html":
                            self.assertEqual(ADDRESS.findall(detail["value"]), [], detail["value"])

    def test_xhtml_in_chromium(self):
        from chromium import evaluate
        require_program(os.environ.get("CHROMIUM") or "chromium")
        expression = """JSON.stringify({
            error: document.getElementsByTagName("parsererror").length,
            contentType: document.contentType,
            title: document.title,
            text: document.documentElement.textContent,
            dom: new XMLSerializer().serializeToString(document.documentElement),
            links: [...document.links].map(link => link.href)})"""
        before = json.loads(evaluate(XHTML, expression, name="page.xhtml"))
        after = json.loads(evaluate(self.rewritten("page.xhtml").decode(), expression, name="page.xhtml"))
        self.assertEqual(before["contentType"], "application/xhtml+xml")
        self.assertEqual(before["error"], 0)
        self.assertIn("jo@example.org", before["title"])
        self.assertEqual(after, before)


# What a random edit puts into a document, well-formed or not.
SPOILERS = ["<", ">", "&", "&amp;", "&#64;", "&#x40;", "@", "]]>", "<![CDATA[", "]]", "\r\n", "\r", "\t", '"', "'",
            "a@b.co", "mailto:", "&lt;", "&gt;", "<!--", "-->", "</p>", "<p>", "&amp;#64;", "\u00e9", "<b/>", "&nbsp;"]


class SpoiledDocuments(unittest.TestCase):
    """The documents with random edits: where expat (xml.etree) reads one,
    so does veilmark-page, and its rewrite reads the same and is left as it
    is by a second run; where expat does not, it is left byte for byte."""

    def test_random_edits(self):
        if html5lib is None:
            missing("html5lib is not installed (Debian: python3-html5lib)")
        seed = int(os.environ.get("VEILMARK_XML_SEED", "20260101"))
        rng = random.Random(seed)
        with tempfile.TemporaryDirectory() as folder:
            for i in range(int(os.environ.get("VEILMARK_XML_COUNT", "150"))):
                name = rng.choice(list(DOCUMENTS))
                text = DOCUMENTS[name][0]
                for _ in range(rng.randint(1, 3)):
                    at = rng.randrange(len(text))
                    cut = rng.randint(1, 5) if rng.random() < 0.3 else 0
                    text = text[:at] + ("" if cut else rng.choice(SPOILERS)) + text[at + cut:]
                with self.subTest(seed=seed, case=i, document=text):
                    self.spoiled(folder, name, text.encode())

    def spoiled(self, folder: str, name: str, document: bytes):
        try:
            ElementTree.fromstring(document)
            expat = True
        except (ElementTree.ParseError, LookupError):  # LookupError: an encoding it does not know
            expat = False
        path = os.path.join(folder, name)
        with open(path, "wb") as file:
            file.write(document)
        result = run("--seed", "5", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        refused = result.stderr.decode()
        if "entity" in refused or "XML in" in refused:
            return  # expat reads a DOCTYPE's entities, which this does not
        if "is no XML 1.x" in refused:
            return  # expat takes version="1." for a version, which XML 1.0 does not
        self.assertEqual(expat, "not well-formed XML" not in refused, refused)
        if not expat:
            self.assertEqual(result.stdout, document)
            return
        assert_same_reading(self, document, result.stdout)
        with open(path, "wb") as file:
            file.write(result.stdout)
        self.assertEqual(run("--seed", "6", path).stdout, result.stdout)


# Documents that are not read: each left byte for byte, named with what is
# wrong, its addresses reported as a text file's, and --check fails.
NOT_READ = {
    "bad.rss": ("<rss><channel><managingEditor>jo@example.org</managingEditor>\n<title>a & b</title></channel></rss>",
                "not well-formed XML: \"&\" that starts no reference at line 2, column 10"),
    "latin.xml": ("<?xml version='1.0' encoding='ISO-8859-1'?><a>jo@example.org</a>", "XML in ISO-8859-1, not read"),
    "entity.atom": ("<!DOCTYPE feed [<!ENTITY me 'jo@example.org'>]><feed xmlns='http://www.w3.org/2005/Atom'>"
                    "<email>&me;</email></feed>", "entity me not known"),
    "cut.xml": ("<urlset><url><loc>https://example.org/</loc></url>", None),
}


class DocumentsNotRead(unittest.TestCase):
    def test_left_and_reported(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, (text, why) in NOT_READ.items():
                with self.subTest(name):
                    path = os.path.join(folder, name)
                    with open(path, "w", encoding="utf-8") as file:
                        file.write(text)
                    result = run("-i", path)
                    with open(path, encoding="utf-8") as file:
                        self.assertEqual(file.read(), text)
                    if why is not None:
                        self.assertIn(why, result.stderr.decode())
                    check = run("--check", path)
                    self.assertEqual(check.returncode, 1, check.stderr)
                    if "jo@example.org" in text:
                        self.assertIn(b"jo@example.org: text file", check.stdout)


if __name__ == "__main__":
    unittest.main()
