"""Random pages built from the constructs where tree construction decides
how the tokenizer reads what follows: svg and math closed by an ancestor's
end tag, tables and their foster parenting, select (and what the 2025
rules let it hold), template, frameset, integration points, formatting
elements that the adoption agency moves, raw-text and RCDATA elements,
comments, markers and CDATA sections, with e-mail addresses in every place.

A page is a tree of elements and leaves, so that a failing one can be
shrunk a node at a time.  Each address has a number of its own, so that a
parser's document shows where each one went."""

import random

HTML_CONTAINERS = ["div", "p", "span", "li", "ul", "td", "th", "tr", "tbody", "table", "caption", "option",
                   "optgroup", "select", "button", "form", "template", "dd", "blockquote", "h2", "pre", "center",
                   "object", "marquee", "label", "body", "html", "head", "noscript", "colgroup", "dl", "nav"]
FORMATTING = ["b", "i", "a", "font", "em", "strong", "nobr", "s", "u", "code", "big", "small", "tt", "strike"]
# Raw text, script data and RCDATA in HTML; plaintext is rarer, since it
# takes the rest of the page.
RAW = ["script", "style", "xmp", "iframe", "noembed", "noframes", "noscript", "textarea", "title"]
STRAY_END_TAGS = ["</b>", "</a>", "</p>", "</br>", "</div>", "</td>", "</li>", "</option>", "</select>", "</table>",
                  "</svg>", "</math>", "</template>", "</body>", "</html>", "</noscript>", "</foreignObject>",
                  "</mi>", "</annotation-xml>", "</title>", "</style>", "</script>", "</font>", "</tr>", "</span>",
                  "</frameset>", "</head>", "</desc>", "</caption>", "</form>", "</BR>", "</P>"]
VOID = ["<br>", "<hr>", "<img alt=x>", "<input type=hidden>", "<input>", "<meta name=x>", "<link rel=x>",
        "<wbr>", "<keygen>", "<frame>", "<col>", "<image>", "<br/>"]
COMMENTS = ["<!-- c -->", "<!-->", "<!--->", "<!-- a --!>", "<!-- <!-- nested -->", "<!-- a -- b -->",
            "<? pi ?>", "</ bogus>", "<!bogus x>", "<!-- ->", "<!---- c -->", "<!--<!-->"]
MARKERS = ["<!--email_off-->", "<!--/email_off-->"]
ENCODINGS = ['encoding="text/html"', 'encoding="TEXT/HTML"', "encoding=Text/Html",
             'encoding="application/xhtml+xml"', 'encoding="Application/XHTML+XML"', 'encoding="text&#47;html"',
             'encoding="text&sol;html"', 'encoding="text&#x2F;html"', 'encoding="text/html" encoding="x"',
             'encoding="x" encoding="text/html"', 'ENCODING="text/html"', 'encoding="text/html "',
             'encoding="image/svg+xml"', 'encoding="application/mathml+xml"', 'encoding=""']
FONT_ATTRIBUTES = ["color=red", "size=3", "face=x", "COLOR=x", "Size=1", "class=c", "color"]
SVG_CONTAINERS = ["g", "text", "tspan", "a", "rect", "clipPath", "foreignobject", "svg", "linearGradient"]
SVG_INTEGRATION = ["foreignObject", "desc", "title", "FOREIGNOBJECT", "Desc"]
MATH_CONTAINERS = ["mrow", "semantics", "mfrac", "msub", "mstyle"]
MATH_TEXT = ["mi", "mo", "mn", "ms", "mtext", "MI"]
# An end tag on its way down the stack to svg or math meets an element that
# decides whether it closes what is below: for each list that decides it,
# elements on it, and the elements whose end tags it stops.  Scope
# boundaries stop an end tag that looks for its element in scope; special
# elements stop "any other end tag"; ol and ul bound the list item's scope;
# a formatting element's end tag runs the adoption agency.
STOPPERS = [
    (["object", "applet", "marquee", "caption", "td", "th", "table", "template"],
     ["div", "li", "p", "dd", "section", "button", "b", "code", "a", "h2"]),
    # Not main and summary, which html5lib 1.1 does not know as special, nor
    # search, which Chromium 156 does not either.
    (["section", "article", "aside", "nav", "address", "div", "fieldset", "details", "figure",
      "dir", "menu", "li", "dd", "dt", "p", "button", "ul", "ol", "object", "td"],
     ["span", "label", "output", "ruby", "x-y", "abbr"]),
    (["ol", "ul", "span", "div"], ["li"]),
    (["button", "span"], ["p"]),
    (["code", "b", "em", "a", "font", "nobr", "s", "small", "strike", "strong", "tt", "u", "i", "big", "span"],
     ["span", "div", "b", "code", "x-y"]),
]
CLOSERS = ["</div>", "</span>", "</li>", "</dd>", "</p>", "</b>", "</code>", "</a>", "</button>", "</section>",
           "</object>", "</ol>", "</h2>", "</td>", "</body>"]
BREAKOUT = ["div", "p", "b", "span", "br", "table", "ul", "li", "h1", "pre", "img", "center", "em", "i",
            "code", "dl", "body", "s", "sub", "nobr", "ruby", "hr", "listing", "menu", "tt", "strike", "big"]
# HTML names that do not break out of svg or math: there they are foreign
# elements, and their text is ordinary text.
NOT_BREAKOUT = ["xmp", "iframe", "noscript", "textarea", "select", "style", "script", "noembed", "noframes",
                "plaintext", "template", "option", "td", "a", "font", "title", "math", "svg", "mi", "mglyph",
                "malignmark", "annotation-xml", "desc"]
RAW_ATOMS = ["if (a<b) m = \"", "\";", "<!--", "-->", "<b>", "</b>", "<p>", "</div>", "</td>", "<svg>", "<math>",
             "</select>", "</svg>", "<script>", "</script>", "</scrip", "<!--<script>", " a&amp;b ", "&#64;",
             "<![CDATA[", "]]>", "<!--email_off-->", "<!--/email_off-->", "</noscript>", "</style>", "</title>",
             "</xmp>", "</textarea>", "</iframe>", "<!--</noscript>", " x ", "\n", "'", "<template>", "</option>",
             "</table>", "<style>", "<frameset>", "</p>", "<plaintext>"]
TEXT_ATOMS = [" hi ", " ", "\n", " a&lt;b ", " x&amp;y ", " &lt;p&gt; ", "x", " \t", " &copy ", " &#8217; "]
LOCAL_PARTS = ["u{}", "jo.u{}", "u{}.doe", "U{}"]
DOMAINS = ["example.org", "ex.org", "l.ex", "y.co", "example.com", "mail.example.net"]
AT_SIGNS = ["@"] * 8 + ["&#64;", "&#x40;", "&commat;", "&#064;"]


class Element:
    """An element as the page writes it: its start tag (name, attributes,
    whether it ends in "/>"), its children, and its end tag, None where the
    page leaves it out."""

    __slots__ = ("name", "attributes", "children", "end", "self_closing")

    def __init__(self, name, attributes=(), children=(), end=None, self_closing=False):
        self.name, self.attributes, self.children = name, list(attributes), list(children)
        self.end, self.self_closing = end, self_closing

    def but(self, **changes):
        copy = Element(self.name, self.attributes, self.children, self.end, self.self_closing)
        for name, value in changes.items():
            setattr(copy, name, value)
        return copy

    def write(self, out: list):
        out.append("<" + self.name + "".join(" " + attribute for attribute in self.attributes) +
                   ("/" if self.self_closing else "") + ">")
        for child in self.children:
            write_node(child, out)
        if self.end is not None:
            out.append(self.end)


def write_node(node, out: list):
    if isinstance(node, Element):
        node.write(out)
    else:
        out.append(node)


class Case:
    """A page: its nodes, and each address in it, source -> the address as a
    parser decodes it."""

    def __init__(self, nodes: list, addresses: dict):
        self.nodes, self.addresses = nodes, addresses

    def page(self) -> bytes:
        out = []
        for node in self.nodes:
            write_node(node, out)
        return "".join(out).encode()

    def but(self, nodes: list) -> "Case":
        return Case(nodes, self.addresses)


def smaller_lists(nodes: list):
    """Each list one step smaller than nodes: a node left out, an element
    replaced by its children, an end tag or an attribute left out, or one of
    these steps inside an element."""
    for index, node in enumerate(nodes):
        before, after = nodes[:index], nodes[index + 1:]
        yield before + after
        if not isinstance(node, Element):
            continue
        yield before + node.children + after
        if node.end is not None:
            yield before + [node.but(end=None)] + after
        if node.self_closing:
            yield before + [node.but(self_closing=False)] + after
        for k in range(len(node.attributes)):
            yield before + [node.but(attributes=node.attributes[:k] + node.attributes[k + 1:])] + after
        for children in smaller_lists(node.children):
            yield before + [node.but(children=children)] + after


def smaller_cases(case: Case) -> list:
    """Every case one step smaller, each page once, smallest first."""
    seen, found = {case.page()}, []
    for nodes in smaller_lists(case.nodes):
        smaller = case.but(nodes)
        page = smaller.page()
        if page not in seen:
            seen.add(page)
            found.append(smaller)
    return sorted(found, key=lambda c: len(c.page()))


class Generator:
    def __init__(self, rng: random.Random):
        self.rng = rng
        self.addresses = {}

    def pick(self, weighted: dict):
        return self.rng.choices(list(weighted), weights=list(weighted.values()))[0]

    def address(self) -> str:
        """A new address, written plainly or with references."""
        rng = self.rng
        local = rng.choice(LOCAL_PARTS).format(len(self.addresses) + 1)
        domain = rng.choice(DOMAINS)
        at = rng.choice(AT_SIGNS)
        source = local + at + domain
        if rng.random() < 0.08:
            source = f"&#{ord(local[0])};" + source[1:]
        self.addresses[source] = f"{local}@{domain}"
        return source

    def case(self) -> Case:
        self.addresses = {}
        nodes = []
        if self.rng.random() < 0.8:
            nodes.append(self.rng.choice(["<!doctype html>", "<!DOCTYPE html>", "<!doctype html>\n"]))
        if self.rng.random() < 0.3:
            nodes += self.head()
        nodes += self.flow(4, self.rng.randint(1, 6))
        return Case(nodes, dict(self.addresses))

    # Attributes

    def attribute_value(self) -> str:
        rng = self.rng
        value = self.pick({"address": 6, "mailto": 3, "words": 2, "references": 1})
        if value == "address":
            value = self.address()
        elif value == "mailto":
            value = rng.choice(["mailto:", "MAILTO:", " mailto:"]) + self.address()
            if rng.random() < 0.3:
                value += "?cc=" + self.address() + rng.choice(["&amp;subject=hi", "&subject=x", ""])
        elif value == "words":
            value = rng.choice(["a b", "x&amp;y", "&lt;p&gt;", "-->", "<!--"])
        else:
            value = rng.choice(["a&#64b", "&#x6a;", "&copy", "&notit;"])
        quote = rng.choice(['"', "'", ""])
        if not quote and any(c in value for c in " '\"=<>`"):
            quote = '"'
        return quote + value + quote

    def attributes(self, names=("title", "alt", "data-x", "href", "value", "label", "class")) -> list:
        found = []
        while self.rng.random() < 0.35:
            name = self.rng.choice(names)
            if self.rng.random() < 0.1:
                name = name.upper()
            found.append(f"{name}={self.attribute_value()}")
            if self.rng.random() < 0.15:  # the first of two equal names counts
                found.append(f"{name}={self.attribute_value()}")
        return found

    def end_tag(self, name: str, probability: float) -> str:
        if self.rng.random() >= probability:
            return None
        if self.rng.random() < 0.1:
            return f"</{name.upper()}>"
        if self.rng.random() < 0.05:
            return self.rng.choice([f"</{name} >", f"</{name}/>", f"</{name} title=x>"])
        return f"</{name}>"

    # HTML

    def text(self) -> str:
        rng = self.rng
        text = "".join(rng.choice(TEXT_ATOMS) for _ in range(rng.randint(1, 2)))
        if rng.random() < 0.5:
            text += " " + self.address() + rng.choice([" ", "\n", ". ", " x"])
        return text

    def flow(self, depth: int, count: int) -> list:
        return [self.item(depth) for _ in range(count)]

    def item(self, depth: int):
        kind = self.pick({"text": 10, "address": 8, "container": 14 if depth > 0 else 0,
                          "formatting": 8 if depth > 0 else 0, "table": 5 if depth > 0 else 0,
                          "select": 6 if depth > 0 else 0, "foreign": 12 if depth > 0 else 0, "raw": 14,
                          "plaintext": 0.4, "comment": 4, "marker": 1.5, "cdata": 2, "void": 4, "stray": 7,
                          "frameset": 1.5, "unclosed comment": 0.4, "closing over foreign": 5 if depth > 0 else 0})
        rng = self.rng
        if kind == "text":
            return self.text()
        if kind == "address":
            return " " + self.address() + " "
        if kind == "container":
            name = rng.choice(HTML_CONTAINERS)
            return Element(name, self.attributes(), self.flow(depth - 1, rng.randint(0, 3)), self.end_tag(name, 0.7))
        if kind == "formatting":
            return self.formatting(depth)
        if kind == "table":
            return self.table(depth)
        if kind == "select":
            return self.select(depth)
        if kind == "foreign":
            return self.svg(depth) if rng.random() < 0.55 else self.math(depth)
        if kind == "raw":
            return self.raw(rng.choice(RAW))
        if kind == "plaintext":
            return self.raw("plaintext")
        if kind == "comment":
            comment = rng.choice(COMMENTS)
            if rng.random() < 0.3:
                comment = "<!-- " + self.address() + " -->"
            return comment
        if kind == "marker":
            return rng.choice(MARKERS)
        if kind == "cdata":
            return "<![CDATA[ " + self.address() + " ]]>" if rng.random() < 0.7 else "<![CDATA[x]]>"
        if kind == "void":
            void = rng.choice(VOID)
            attributes = self.attributes()
            return void[:-1].rstrip("/") + "".join(" " + a for a in attributes) + ">" if attributes else void
        if kind == "stray":
            return rng.choice(STRAY_END_TAGS)
        if kind == "closing over foreign":
            return self.closing_over_foreign(depth)
        if kind == "frameset":
            children = [Element("frame", end=None)] if rng.random() < 0.5 else []
            if rng.random() < 0.5:
                children.append(self.raw("noframes"))
            children += self.flow(0, rng.randint(0, 2))
            return Element("frameset", self.attributes(), children, self.end_tag("frameset", 0.6))
        return "<!-- " + self.address() + " <p>"

    def closing_over_foreign(self, depth: int) -> Element:
        """<outer><stopper><svg>...</closer> and what follows, read as HTML
        or as svg: whether the end tag closes the svg depends on each
        element between it and the element it names."""
        rng = self.rng
        if rng.random() < 0.6:
            foreign = Element(rng.choice(["svg", "math"]))
        else:
            foreign = self.svg(depth - 1) if rng.random() < 0.55 else self.math(depth - 1)
            foreign.end = None
        stoppers, outers = rng.choice(STOPPERS)
        stopper, outer = rng.choice(stoppers), rng.choice(outers)
        closer = self.pick({f"</{outer}>": 8, f"</{stopper}>": 1, rng.choice(CLOSERS): 1})
        follower = self.raw(rng.choice(RAW)) if rng.random() < 0.8 else " " + self.address() + " "
        stopper = Element(stopper, [], [foreign], None)
        return Element(outer, [], [stopper, closer, follower], None)

    def formatting(self, depth: int) -> Element:
        rng = self.rng
        name = rng.choice(FORMATTING)
        attributes = self.attributes()
        if name == "font" and rng.random() < 0.6:
            attributes.insert(0, rng.choice(FONT_ATTRIBUTES))
        children = self.flow(depth - 1, rng.randint(0, 3))
        # The adoption agency moves what a misnested end tag leaves.
        if rng.random() < 0.3:
            children.insert(rng.randint(0, len(children)), Element(rng.choice(["p", "div", "table", "li"]), [],
                                                                    self.flow(depth - 1, 1), None))
        return Element(name, attributes, children, self.end_tag(name, 0.6))

    def raw(self, name: str) -> Element:
        """A raw-text, script data, RCDATA or plaintext element, its text
        made of pieces that end it early, open comments or look like tags."""
        rng = self.rng
        children = []
        for _ in range(rng.randint(0, 4)):
            kind = self.pick({"atom": 6, "address": 4, "own end": 1, "tag with address": 1})
            if kind == "atom":
                children.append(rng.choice(RAW_ATOMS))
            elif kind == "address":
                children.append(" " + self.address() + " ")
            elif kind == "own end":
                children.append(f"</{name}>")
            else:
                children.append(f"<p title={self.address()}>")
        if name == "plaintext":
            return Element(name, self.attributes(), children, None)
        return Element(name, self.attributes(), children, self.end_tag(name, 0.85))

    def head(self) -> list:
        rng = self.rng
        nodes = ["<head>"] if rng.random() < 0.6 else []
        for _ in range(rng.randint(1, 3)):
            kind = self.pick({"raw": 3, "noscript": 3, "void": 1, "comment": 1, "template": 1})
            if kind == "raw":
                nodes.append(self.raw(rng.choice(["title", "style", "script", "noframes"])))
            elif kind == "noscript":
                children = [rng.choice(["<link rel=x>", "<meta name=x>", " ", "<style>p{}</style>"])
                            for _ in range(rng.randint(0, 2))]
                children += self.flow(0, rng.randint(0, 2))
                nodes.append(Element("noscript", [], children, self.end_tag("noscript", 0.7)))
            elif kind == "void":
                nodes.append(rng.choice(["<meta charset=utf-8>", "<link rel=x>", "<base target=x>"]))
            elif kind == "comment":
                nodes.append(rng.choice(COMMENTS))
            else:
                nodes.append(Element("template", [], self.flow(1, rng.randint(0, 2)), self.end_tag("template", 0.7)))
        if rng.random() < 0.5:
            nodes.append("</head>")
        if rng.random() < 0.4:
            nodes.append("<body" + "".join(" " + a for a in self.attributes()) + ">")
        return nodes

    def table(self, depth: int) -> Element:
        """A table whose cells, rows and sections are each left open at
        times, with text and elements where a table does not take them."""
        rng = self.rng

        def inside_table():
            kind = self.pick({"row": 5, "section": 2, "caption": 1, "colgroup": 1, "misplaced": 4, "allowed": 2})
            if kind == "row":
                return row()
            if kind == "section":
                name = rng.choice(["tbody", "thead", "tfoot"])
                return Element(name, [], [row() for _ in range(rng.randint(0, 2))], self.end_tag(name, 0.5))
            if kind == "caption":
                return Element("caption", [], self.flow(depth - 1, 1), self.end_tag("caption", 0.6))
            if kind == "colgroup":
                return Element("colgroup", [], ["<col>"] * rng.randint(0, 1), self.end_tag("colgroup", 0.5))
            if kind == "allowed":  # script, style, template, hidden input and form stay in the table
                return rng.choice([lambda: self.raw(rng.choice(["script", "style"])),
                                   lambda: Element("template", [], self.flow(depth - 1, 1), self.end_tag("template", 0.7)),
                                   lambda: "<input type=hidden>", lambda: "<form>"])()
            return self.item(depth - 1)  # foster parented

        def row():
            cells = []
            for _ in range(rng.randint(0, 2)):
                name = rng.choice(["td", "th"])
                cells.append(Element(name, self.attributes(), self.flow(depth - 1, rng.randint(0, 2)),
                                     self.end_tag(name, 0.5)))
            if rng.random() < 0.2:
                cells.append(self.item(depth - 1))
            return Element("tr", self.attributes(), cells, self.end_tag("tr", 0.5))

        return Element("table", self.attributes(), [inside_table() for _ in range(rng.randint(0, 3))],
                       self.end_tag("table", 0.7))

    def select(self, depth: int) -> Element:
        """A select with options, and the elements that the 2025 rules let
        it hold and the older ones ignore."""
        rng = self.rng
        children = []
        for _ in range(rng.randint(0, 4)):
            kind = self.pick({"option": 5, "text": 2, "raw": 3, "newer": 4, "closes": 1})
            if kind == "option":
                name = rng.choice(["option", "optgroup"])
                content = [self.text()] if rng.random() < 0.6 else self.flow(max(depth - 2, 0), 1)
                children.append(Element(name, self.attributes(), content, self.end_tag(name, 0.5)))
            elif kind == "text":
                children.append(self.text())
            elif kind == "raw":
                children.append(self.raw(rng.choice(["style", "noscript", "script", "xmp", "textarea", "title",
                                                     "iframe", "plaintext"])))
            elif kind == "newer":
                children.append(rng.choice([lambda: self.svg(depth - 1), lambda: self.math(depth - 1),
                                            lambda: Element(rng.choice(["div", "span", "b", "button", "p"]), [],
                                                            self.flow(depth - 2, 1), self.end_tag("div", 0.3)),
                                            lambda: rng.choice(["<hr>", "<img alt=x>", "<br>"]),
                                            lambda: Element("template", [], self.flow(depth - 2, 1),
                                                            self.end_tag("template", 0.7))])())
            else:
                children.append(rng.choice(["<select>", "<input>", "<keygen>", "<textarea>", "</select>"]))
        return Element("select", self.attributes(("name", "title")), children, self.end_tag("select", 0.6))

    # Foreign content

    def svg(self, depth: int) -> Element:
        return Element("svg", self.attributes(), self.foreign_flow("svg", depth - 1), self.end_tag("svg", 0.5))

    def math(self, depth: int) -> Element:
        return Element("math", self.attributes(), self.foreign_flow("math", depth - 1), self.end_tag("math", 0.5))

    def foreign_flow(self, language: str, depth: int) -> list:
        return [self.foreign_item(language, depth) for _ in range(self.rng.randint(0, 3))]

    def foreign_item(self, language: str, depth: int):
        rng = self.rng
        kind = self.pick({"container": 6 if depth > 0 else 0, "integration": 7, "breakout": 4, "foreign html": 5,
                          "text": 4, "address": 3, "cdata": 2, "comment": 1, "end": 3, "other": 1})
        if kind == "container":
            names = SVG_CONTAINERS if language == "svg" else MATH_CONTAINERS
            name = rng.choice(names)
            return Element(name, self.foreign_attributes(language), self.foreign_flow(language, depth - 1),
                           self.end_tag(name, 0.6))
        if kind == "integration":
            return self.integration_point(language, depth)
        if kind == "breakout":
            name = rng.choice(BREAKOUT)
            if name in ("br", "img", "hr"):
                return f"<{name}>"
            return Element(name, self.attributes(), self.flow(max(depth - 1, 0), rng.randint(0, 2)),
                           self.end_tag(name, 0.6))
        if kind == "foreign html":
            name = rng.choice(NOT_BREAKOUT + ["font"] * 3)
            attributes = self.attributes()
            if name == "font":
                attributes.insert(0, rng.choice(FONT_ATTRIBUTES))
            if name in RAW or name == "plaintext" or rng.random() < 0.3:
                return self.raw(name).but(attributes=attributes)
            return Element(name, attributes, self.foreign_flow(language, max(depth - 1, 0)), self.end_tag(name, 0.6))
        if kind == "text":
            return self.text()
        if kind == "address":
            return " " + self.address() + " "
        if kind == "cdata":
            return rng.choice(["<![CDATA[ " + self.address() + " ]]>", "<![CDATA[<p>]]>", "<![CDATA[x"])
        if kind == "comment":
            return rng.choice(COMMENTS)
        if kind == "end":
            return rng.choice(["</br>", "</p>", "</>", "</P>", "</div>", "</" + language + ">", "</td>", "</g>"])
        return rng.choice(["<svg/>", "<math/>", "<g/>", "<mi/>", "<desc/>", "<title/>", "<path/>"])

    def integration_point(self, language: str, depth: int) -> Element:
        """An element in svg or math whose content is HTML, or would be with
        another encoding attribute."""
        rng = self.rng
        if language == "svg":
            name = rng.choice(SVG_INTEGRATION)
            return Element(name, self.foreign_attributes(language), self.flow(max(depth - 1, 0), rng.randint(0, 2)),
                           self.end_tag(name, 0.6))
        if rng.random() < 0.55:
            name = rng.choice(MATH_TEXT)
            content = self.flow(max(depth - 1, 0), rng.randint(0, 2))
            if rng.random() < 0.2:
                content.insert(0, rng.choice(["<mglyph>", "<malignmark>"]))
            return Element(name, [], content, self.end_tag(name, 0.6))
        attributes = [rng.choice(ENCODINGS)] if rng.random() < 0.85 else []
        content = (self.flow(max(depth - 1, 0), rng.randint(0, 2)) if rng.random() < 0.7
                   else [self.svg(max(depth, 1))])
        return Element(rng.choice(["annotation-xml", "annotation-XML"]), attributes, content,
                       self.end_tag("annotation-xml", 0.6))

    def foreign_attributes(self, language: str) -> list:
        names = ("title", "href", "xlink:href", "data-x", "alt") if language == "svg" else ("title", "href", "alttext")
        return self.attributes(names)
