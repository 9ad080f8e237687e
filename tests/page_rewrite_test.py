"""What veilmark-page writes in each place of a page, byte for byte, and that
a fixed seed fixes the whole output."""

import html
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_diff  # noqa: E402

ADDRESS = "jane@example.org"
HEAD = "<!doctype html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>\n"


def references(text: str) -> str:
    return "".join(f"&#{ord(c)};" for c in text)


# Where an address gets references only: the rewrite is the page with the
# address's bytes, and nothing else, written as references.
REFERENCES_ONLY = {
    "attribute, double quotes": '<p title="{}">x</p>',
    "attribute, single quotes": "<p data-contact='{}'>x</p>",
    "attribute, unquoted": "<p title={}>x</p>",
    "attribute, unquoted before a slash": "<br title={} />",
    "input value": '<form><input name=to value="{}"></form>',
    "option value": "<select><option value={}>x</option></select>",
    "mailto link": '<a href="mailto:{}">x</a>',
    "mailto link, capitals": "<a href='MAILTO:{}'>x</a>",
    "svg attribute": '<svg><a href="mailto:{}"><text>x</text></a></svg>',
    "title": "</body><title>{}</title>",
    "title with text around": "<title>Write to {} &amp; more</title>",
    "textarea": "<textarea>{}</textarea>",
    "textarea after a newline": "<textarea>\n{}\n</textarea>",
    # Text in svg and math: a comment would split it into text nodes, which
    # MathML renders one by one (a lone letter in <mi> turns italic).
    "svg text": "<svg><text>{}</text></svg>",
    "svg title": "<svg><title>{}</title></svg>",
    "math mi": "<math><mi>{}</mi></math>",
    # Noscript's raw text, which scripting off reads as text and a script
    # that reinserts it as HTML: references alone.
    "noscript": "<noscript>{}</noscript>",
    "noscript link": '<noscript><a href="mailto:{}">x</a></noscript>',
}

# Where an address is ordinary text: each byte a reference, and a filler
# comment after the "@".
TEXT = {
    "paragraph": "<p>{}</p>",
    "between tags": "<b>x</b>{}<i>y</i>",
    "link text": '<a href="/contact">{}</a>',
    "option text": "<select><option>{}</option></select>",
    "table cell": "<table><tr><td>{}</td></tr></table>",
    "after a script": "<script>var a = 1;</script>{}",
    "after the markers' end": "<!--email_off-->x<!--/email_off-->{}",
    "after html": "</body></html>{}",
}

# Never touched.
UNTOUCHED = {
    "script comment": "<script>// {}\n</script>",
    "script not read with certainty": "<script>f = () => {{}}\n/'/.x('{}');</script>",
    "script data block": "<script type=text/template>'{}'</script>",
    "JSON-LD that is no JSON": '<script type="application/ld+json">{{"email": {}}}</script>',
    "style": "<style>/* {} */</style>",
    "svg script": "<svg><script>'{}'</script></svg>",
    "svg style": "<svg><style>/* {} */</style></svg>",
    "math style": "<math><style>{}</style></math>",
    "xmp": "<xmp>{}</xmp>",
    "iframe": "<iframe>{}</iframe>",
    "noembed": "<noembed>{}</noembed>",
    "noframes": "<noframes>{}</noframes>",
    "noscript comment": "<noscript><!-- {} --></noscript>",
    "noscript script": "<noscript><script>'{}'</script></noscript>",
    "plaintext": "<plaintext>{}</plaintext><p>{}</p>",
    "comment": "<!-- {} -->",
    "cdata section": "<svg><![CDATA[{}]]></svg>",
    "doctype": "<!DOCTYPE html SYSTEM \"{}\">",
    "tag name": "<{}>x</{}>",
    "attribute name": "<p {}=x>y</p>",
    "email_off": "<!--email_off--><p>{}</p><a href=\"mailto:{}\">x</a><!--/email_off-->",
    "image name": '<img src="logo@2x.png">logo@2x.png',
    "password in a URL": '<a href="http://user:pass@host.example/">http://user:pass@host.example/</a>',
    "handle": "<p>@user@host.example</p>",
    "package": "<p>package@1.2.3</p>",
}

# An address written with references already: the whole address is what
# the rewrite replaces, and it decodes to the same.
WITH_REFERENCES = {
    "decimal": "jane&#64;example.org",
    "hexadecimal": "&#x6a;ane@example.org",
    "named": "jane&commat;example.org",
    "without a semicolon": "jane&#64example.org",
    "leading zeros": "jane&#0064;example&#x2E;org",
}


def run(page: bytes, *arguments: str) -> bytes:
    return subprocess.run([page_diff.program(), *arguments], input=page, capture_output=True, check=True,
                          timeout=30, env=page_diff.ENVIRONMENT).stdout


def as_fragment(output: bytes, address: str):
    """The one text address in the output, which must be its bytes each as
    a reference, with a filler comment after the "@"."""
    match = re.search(rb"(?:&#[0-9]+;(?:<!--[1-8B-Yb-y]{1,8}-->)?)+", output)
    assert match is not None, output
    assert page_diff.decode_text(match.group(0)) == address.encode(), match.group(0)
    return match


# Percent-encoded addresses, as a harvester that percent-decodes reads them:
# in an attribute each character as it stands becomes a reference, so that
# the value stays; in text a filler follows the "%40" as it follows an "@".
PERCENT_ATTRIBUTES = {
    "mailto link": '<a href="mailto:{}?subject=Hi">x</a>',
    "link query": '<a href="/contact?to={}">x</a>',
    "title": '<p title="{}">x</p>',
}
PERCENT_FORMS = ["jane%40example.org", "%6Aane@example.org", "jane%40example%2Eorg"]


class Places(unittest.TestCase):
    def test_references_only(self):
        for name, template in REFERENCES_ONLY.items():
            with self.subTest(name):
                page = (HEAD + template.format(ADDRESS)).encode()
                self.assertEqual(run(page, "--seed", "1"), (HEAD + template.format(references(ADDRESS))).encode())

    def test_mailto_query(self):
        # The address and what follows it up to the end of the value: no
        # filler comments, and the link the parser reads is the same.
        page = (HEAD + '<a href="mailto:jane@example.org?subject=Hi%20there&amp;cc=sales@example.com">x</a>').encode()
        output = run(page, "--seed", "1")
        self.assertNotIn(b"<!--", output)
        self.assertRegex(output, rb'href="mailto:(&#[0-9]+;|[^"&])*"')
        self.assertNotIn(b"jane@example.org", output)
        self.assertNotIn(b"sales@example.com", output)
        page_diff.replacements(page, output)

    def test_text(self):
        for name, template in TEXT.items():
            with self.subTest(name):
                page = (HEAD + template.format(ADDRESS)).encode()
                output = run(page, "--seed", "1")
                match = as_fragment(output, ADDRESS)
                self.assertEqual(output[:match.start()] + ADDRESS.encode() + output[match.end():], page)

    def test_text_with_references_only(self):
        # With the option no place gets a comment, and each second run with
        # it, --check included, finds nothing to change.
        for name, template in {**TEXT, **REFERENCES_ONLY}.items():
            with self.subTest(name):
                page = (HEAD + template.format(ADDRESS)).encode()
                output = run(page, "--references-only")
                self.assertEqual(output, (HEAD + template.format(references(ADDRESS))).encode())
                self.assertEqual(run(output, "--references-only"), output)
                check = subprocess.run([page_diff.program(), "--check", "--references-only"], input=output,
                                       capture_output=True, timeout=30)
                self.assertEqual((check.returncode, check.stdout), (0, b""))

    def test_specials_and_punctuation(self):
        # A harvester's regular expression with Unicode letters and RFC
        # 5322's specials finds no address, nor any part of one, in the
        # rewrite; the punctuation around each stays as it was.
        harvester = re.compile(r"[\w.!#$%&'*+/=?^`{|}~-]+@[\w-]+(?:\.[\w-]+)+")
        page = (HEAD + "<p>o'neil@example.ie, a!b$c*d^e`f{g|h}i~j@example.org; (jane@example.org)"
                " \"jane@example.org\", 'jane@example.org'. <a title=\"o'neil@example.ie\">x</a></p>").encode()
        output = run(page, "--seed", "1").decode()
        self.assertEqual(harvester.findall(output), [])
        shown = re.sub(r"<!--[1-8B-Yb-y]{1,8}-->", "", output)
        for kept in ["; (&#106;", '&#103;) "&#106;', "&#103;\", '&#106;", "&#103;'. <a",
                     '"&#111;&#39;&#110;', "<p>&#111;&#39;&#110;", " &#97;&#33;&#98;&#36;"]:
            self.assertIn(kept, shown)
        page_diff.replacements(page, output.encode())

    def test_percent_encoded(self):
        for form in PERCENT_FORMS:
            for name, template in PERCENT_ATTRIBUTES.items():
                with self.subTest(form=form, place=name):
                    page = (HEAD + template.format(form)).encode()
                    output = run(page, "--seed", "1")
                    value = re.search(rb'(?:href|title)="([^"]*)"', output).group(1)
                    # Every character of the address, and in a mailto: link
                    # the rest of the value, written as it stood.
                    self.assertEqual(html.unescape(value.decode()), re.search(r'"([^"]*)"', template.format(form)).group(1))
                    self.assertIn(references(form).encode(), value)
                    self.assertEqual(run(output, "--seed", "2"), output)
            with self.subTest(form=form, place="text"):
                page = (HEAD + f"<p>Write to {form}.</p>").encode()
                output = run(page, "--seed", "1")
                match = as_fragment(output, form)
                self.assertEqual(output[:match.start()] + form.encode() + output[match.end():], page)
                self.assertEqual(run(output, "--seed", "2"), output)
                check = subprocess.run([page_diff.program(), "--check"], input=page, capture_output=True,
                                       env=page_diff.ENVIRONMENT)
                self.assertEqual(check.stdout, f"-:2:13: jane@example.org: text\n".encode())

    def test_untouched(self):
        for name, template in UNTOUCHED.items():
            with self.subTest(name):
                page = (HEAD + template.format(ADDRESS, ADDRESS)).encode()
                self.assertEqual(run(page, "--seed", "1"), page)

    def test_address_with_references(self):
        for name, written in WITH_REFERENCES.items():
            with self.subTest(name):
                output = run((HEAD + f"<p>{written}</p>").encode(), "--seed", "1")
                match = as_fragment(output, ADDRESS)
                self.assertEqual(output[:match.start()] + written.encode() + output[match.end():],
                                 (HEAD + f"<p>{written}</p>").encode())
                page = (HEAD + f'<p title="{written}">x</p>').encode()
                self.assertEqual(run(page), (HEAD + f'<p title="{references(ADDRESS)}">x</p>').encode())


class Seed(unittest.TestCase):
    PAGE = (HEAD + "<p>jane@example.org</p><p title=sales@example.com>help@example.net</p>").encode()

    def test_same_seed_same_output(self):
        first = run(self.PAGE, "--seed", "12345")
        self.assertEqual(run(self.PAGE, "--seed", "12345"), first)
        self.assertEqual(run(self.PAGE, "--seed=12345"), first)
        other = run(self.PAGE, "--seed", "12346")
        self.assertNotEqual(other, first)
        # Only the filler comments differ.
        strip = re.compile(rb"<!--[1-8B-Yb-y]{1,8}-->")
        self.assertEqual(strip.sub(b"", other), strip.sub(b"", first))

    def test_output_depends_on_the_file_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = page_diff.write_pages(folder, [b"<p>other@example.org " * 50, self.PAGE])
            together = subprocess.run([page_diff.program(), "--seed", "7", *paths], capture_output=True,
                                      check=True).stdout
        alone = run(self.PAGE, "--seed", "7")
        self.assertTrue(together.endswith(alone), (together[-200:], alone[-200:]))


if __name__ == "__main__":
    unittest.main()
