"""The pages that veilmark-page's rewrite is judged on: the fixtures in
tests/pages/, adversarial pages, the same pages with an address inserted at
many byte offsets, and a sample of real manuals from Debian's documentation
packages, with addresses inserted since they hold few."""

import glob
import os

from fragment import missing

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")

# The manuals installed by .ci/install-deps (python3.11-doc, apache2-doc).
MANUALS = {
    "python": "/usr/share/doc/python3.11/html",
    "apache": "/usr/share/doc/apache2-doc/manual",
}

HEAD = b"<!doctype html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>\n"

# Addresses next to and inside everything the tokenizer and the tree builder
# treat specially.
ADVERSARIAL = {
    # broken markup
    "lt at the end": b"<p>a@b.org<",
    "unquoted mailto": b"<a href=mailto:x@y.org>x@y.org</a>",
    "unquoted mailto, slash and gt": b"<a href=mailto:x@y.org/>x</a><a href=mailto:z@y.org>z</a>",
    "double lt": b"<<p>jane@example.org<<b>sales@example.com<</b>",
    "unclosed comment": b"<p>jane@example.org<!-- sales@example.com <p>help@example.net",
    "unclosed comment at once": b"<!--jane@example.org",
    "stray end tag": b"<p>x</p></p>jane@example.org</p>sales@example.com",
    "end tag with attributes": b"<p>x</p title=jane@example.org>sales@example.com",
    "address up to the end": b"<p>jane@example.org",
    "address then an unfinished tag": b"<p>jane@example.org</p",
    "address then an ampersand at the end": b"<p>jane@example.org&",
    "split by markup": b"<p>jane@<b>example.org</b> sales<i>@example.com</i></p>",
    "address in a tag name": b"<jane@example.org>text</jane@example.org>",
    "address as an attribute name": b"<p jane@example.org=x sales@example.com>y</p>",
    "unfinished attribute at the end": b"<p title=\"jane@example.org",
    "bogus comments": b"<?php jane@example.org ?></ sales@example.com><!jane@example.net>x",
    "short comments": b"<!-->jane@example.org<!--->sales@example.com<!-- a -- b --!>help@example.net",
    "nested comment opener": b"<!-- <!-- jane@example.org --> sales@example.com -->",
    "doctype with an address": b"<!DOCTYPE jane@example.org><p>sales@example.com",
    "cdata in html": b"<p><![CDATA[jane@example.org]]>sales@example.com</p>",
    # tables: text is foster-parented out of them
    "text in a table": b"<table>jane@example.org<tr>sales@example.com<td>help@example.net</td></tr></table>",
    "attribute in a table": b"<table><tr title=jane@example.org><td>x</td></tr><caption>sales@example.com</table>",
    "script in a table": b"<table><script>var a='jane@example.org'</script><tr><td>x</table>",
    "style in a table": b"<table><style>p{}/* jane@example.org */</style></table>sales@example.com",
    # foreign content
    "svg text": b"<svg><text x=\"1\">jane@example.org</text></svg>",
    "math mi": b"<math><mi>jane@example.org</mi><mo>sales@example.com</mo></math>",
    "foreignObject": b"<svg><foreignObject><p>jane@example.org</p><title>sales@example.com</title>"
                     b"</foreignObject></svg>",
    "breaking out of svg": b"<svg><p>jane@example.org</p><title>sales@example.com</title></svg>",
    "breaking out with font color": b"<svg><font color=red>jane@example.org</font><font>x@y.org</font></svg>",
    "svg title and style": b"<svg><title>jane@example.org</title><style>sales@example.com</style>"
                           b"<script>help@example.net</script></svg>",
    "math annotation-xml": b"<math><annotation-xml encoding=\"text/html\"><p>jane@example.org</p>"
                           b"<title>sales@example.com</title></annotation-xml></math>",
    "math mtext title": b"<math><mtext><title>jane@example.org</title></mtext></math>",
    "cdata in svg": b"<svg><![CDATA[jane@example.org]]>sales@example.com<![CDATA[ ]]]]></svg>",
    "unclosed cdata": b"<math><mi><![CDATA[jane@example.org",
    "self-closing svg title": b"<svg><title/>jane@example.org<style/>sales@example.com</svg>",
    "svg attributes": b"<svg><a xlink:href=\"mailto:jane@example.org\" title=sales@example.com>x</a></svg>",
    # tree construction: an ancestor's end tag closes foreign content; the
    # first of two attributes counts, decoded; the readings that differ
    "svg closed by a div": b"<div><svg></div><script>if (a<b) m = \"jane@example.org\";</script>sales@example.com",
    "svg closed by an option": b"<option><svg></option><iframe>jane@example.org</iframe>sales@example.com",
    "svg closed by a table": b"<table><svg></table><style><b>jane@example.org</style>sales@example.com",
    "annotation-xml, two encodings": b"<math><annotation-xml encoding=\"text/html\" encoding=\"x\">"
                                     b"<xmp>jane@example.org</xmp><p>sales@example.com",
    "annotation-xml, encoded encoding": b"<math><annotation-xml encoding=\"text&#47;html\"><xmp>jane@example.org"
                                        b"</xmp><p>sales@example.com",
    "math around html": b"<math><mi><span>jane@example.org</span></mi></math>sales@example.com",
    "adoption agency and svg": b"<b><div><svg></b><xmp>jane@example.org</xmp>sales@example.com",
    "noscript comment": b"<noscript><!--</noscript> jane.doe@example.org --></noscript>sales@example.com",
    "select style": b"<select><style><!--</style>jane@example.org</select>sales@example.com",
    "select xmp": b"<select><xmp>jane@example.org</xmp></select>sales@example.com",
    "frameset": b"<frameset><noframes>jane@example.org</noframes></frameset>sales@example.com",
    # after the end of the document
    "after html": b"<p>x</p></body></html>jane@example.org",
    "after html, with a comment": b"</html><!--x-->jane@example.org<p title=sales@example.com>",
    # attributes
    "unquoted attributes": b"<p title=jane@example.org data-x=sales@example.com/>help@example.net</p>",
    "attribute with references": b"<p title=\"jane&#64;example.org&amp;x\" "
                                 b"data-a='&#x6a;ane@example.org&copy=1'>x</p>",
    "mailto with a query": b"<a href=\"mailto:jane@example.org?subject=Hi&cc=sales@example.com&amp;"
                           b"bcc=help@example.net\">x</a>",
    "mailto with several addresses": b"<a href=\"mailto:jane@example.org,sales@example.com\">x</a>",
    "duplicate attributes": b"<p title=jane@example.org title=sales@example.com>x</p>",
    # forms
    "select and option": b"<select name=to><option value=jane@example.org>jane@example.org"
                         b"<option label=\"sales@example.com\">sales@example.com</option></select>",
    "text in select": b"<select>jane@example.org<optgroup label=x@y.org>sales@example.com</optgroup></select>",
    "textarea in select": b"<select><textarea>jane@example.org</textarea></select>",
    "textarea with a leading newline": b"<textarea>\njane@example.org\n</textarea>",
    "unclosed textarea": b"<textarea>jane@example.org <p>sales@example.com",
    "input value": b"<form><input name=a value=jane@example.org><button value=\"sales@example.com\">"
                   b"help@example.net</button></form>",
    # templates
    "template": b"<template><p>jane@example.org</p><tr><td>sales@example.com</td></tr></template>",
    "template in a table": b"<table><template>jane@example.org<td>x</td></template></table>",
    # raw text and script data
    "script escapes": b"<script><!--<script>jane@example.org</script>-->sales@example.com</script>"
                      b"help@example.net",
    "script end with spaces": b"<script>a='jane@example.org'</script >sales@example.com",
    "script end in a string": b"<script>a='</scr'+'ipt>jane@example.org'</script>",
    "unclosed script": b"<script>jane@example.org",
    "title then text": b"<title>jane@example.org</title >sales@example.com",
    "title in body": b"<p>x<title>jane@example.org &lt;b&gt;</title>sales@example.com",
    "title with a fake end": b"<title>jane@example.org</titlex>sales@example.com</title>help@example.net",
    "noscript in body": b"<p><noscript>jane@example.org</noscript>sales@example.com",
    "plaintext end": b"<plaintext>jane@example.org</plaintext><p>sales@example.com",
    "xmp and iframe": b"<xmp>jane@example.org</xmp><iframe srcdoc=\"<p>sales@example.com\">"
                      b"help@example.net</iframe>",
    # markers
    "email_off": b"<!--email_off-->jane@example.org<!--/email_off-->sales@example.com",
    "email_off never closed": b"<p>sales@example.com<!--email_off-->jane@example.org <p>help@example.net",
    "email_off inside a script": b"<script>/*<!--email_off-->*/</script>jane@example.org<!--/email_off-->",
    # references
    "references in text": b"<p>jane&#64;example.org &#x6a;ane@example.org sales&commat;example.com "
                          b"help&#64example.net office&#0064;example.org&#8217;s</p>",
    "reference in the domain": b"<p>jane@example&period;org jane@example&#46;org</p>",
    "address then references": b"<p>jane@example.org&amp;sales@example.com&#44;help@example.net</p>",
    "references in title and textarea": b"<title>jane&#64;example.org</title>"
                                        b"<textarea>sales&commat;example.com</textarea>",
    # not addresses
    "not addresses": b"<img src=\"logo@2x.png\"><p>logo@2x.png http://user:pass@host.example/ "
                     b"@user@host.example package@1.2.3</p>",
    # bytes
    "nul bytes": b"<p>ja\0ne@example.org \0sales@example.com\0 <b title=\"\0help@example.net\">x</b></p>",
    "crlf": b"<p>\r\njane@example.org\r\n</p>\r\n<p title=\"\r\nsales@example.com\">\r</p>\rhelp@example.net\r",
    "bom": b"\xef\xbb\xbf<!doctype html><p>jane@example.org</p>",
    "windows-1252": b"<meta charset=windows-1252><p>caf\xe9 jane@example.org \x93sales@example.com\x94</p>",
    "invalid utf-8": b"<meta charset=utf-8><p>\xff\xfejane@example.org\xc3 sales@example.com\xe2\x82</p>",
    "non-ASCII around": "<meta charset=utf-8><p>é jane@example.org ü «sales@example.com»</p>".encode(),
}

ADVERSARIAL = {name: (page if page.startswith((b"\xef\xbb\xbf", b"<meta", b"<!DOCTYPE", b"<!--", b"<?", b"</html"))
                      else HEAD + page) for name, page in ADVERSARIAL.items()}

INSERTED = b"jane.doe@example.org"


def fixtures() -> dict:
    """tests/pages/*.html by name."""
    pages = {}
    for path in sorted(glob.glob(os.path.join(PAGES, "*.html"))):
        with open(path, "rb") as file:
            pages[os.path.basename(path)] = file.read()
    if not pages:
        missing(f"no pages in {PAGES}")
    return pages


def inserted_everywhere(name: str, page: bytes, step: int) -> dict:
    """The page with an address inserted at every step-th byte offset: in
    text, tags, attribute values, comments and raw text alike, so that every
    tokenizer state meets one.  Every other insertion has spaces around it."""
    pages = {}
    for count, offset in enumerate(range(0, len(page) + 1, step)):
        address = INSERTED if count % 2 else b" " + INSERTED + b" "
        pages[f"{name} +{offset}"] = page[:offset] + address + page[offset:]
    return pages


def insertion_corpus(step: int = 3) -> dict:
    """Insertions into a few of the fixtures and adversarial pages, chosen for
    the states they hold between them."""
    sources = fixtures()
    chosen = {name: sources[name] for name in ("attribute.html", "mailto.html", "textarea.html", "script.html",
                                                "comment.html", "cdata.html", "svg_title.html", "references.html")}
    for name in ("script escapes", "unquoted attributes", "math annotation-xml", "select and option",
                 "crlf", "doctype with an address", "short comments"):
        chosen[name] = ADVERSARIAL[name]
    pages = {}
    for name, page in chosen.items():
        pages.update(inserted_everywhere(name, page, step))
    return pages


def manual_files(per_manual: int) -> list:
    """An even sample of each manual's pages, in a fixed order."""
    files = []
    for name, folder in MANUALS.items():
        found = sorted(glob.glob(os.path.join(folder, "**", "*.html"), recursive=True))
        if len(found) < per_manual:
            missing(f"the {name} manual is not installed in {folder} (.ci/install-deps installs it)")
        files += found[::len(found) // per_manual][:per_manual]
    return files


def with_addresses(page: bytes, every: int = 40) -> bytes:
    """The page with an address after every so many ">" (some land in
    scripts, styles or comments, which must stay as they are)."""
    parts = page.split(b">")
    for index in range(every // 2, len(parts), every):
        parts[index] = (b" " + INSERTED + b" " if index % 3 else INSERTED) + parts[index]
    return b">".join(parts)


def manual_corpus(per_manual: int = 150) -> dict:
    pages = {}
    for path in manual_files(per_manual):
        with open(path, "rb") as file:
            pages[path] = with_addresses(file.read())
    return pages
