"""Pages that cost a program that is not linear in them dearly: the
benchmark's growth table (bench/page_run.py) and the memory-limit test
(page_limits_test.py) share them.  Each builder gives a page of about size
bytes, and how many addresses it holds."""

ADDRESS = b"jo@example.org"


def _repeat(head: bytes, unit: bytes, size: int, tail: bytes = b"") -> bytes:
    return head + unit * max(1, (size - len(head) - len(tail)) // len(unit)) + tail


def svg_groups(size: int) -> tuple:
    return _repeat(b"<svg>", b"<g>", size), 0


def math_rows(size: int) -> tuple:
    return _repeat(b"<math>", b"<mrow>", size), 0


def unmatched_end_tags(size: int) -> tuple:
    return _repeat(b"<span>" * 20000, b"</em>", size), 0


def text_addresses(size: int) -> tuple:
    page = _repeat(b"<p>", ADDRESS + b" ", size)
    return page, page.count(ADDRESS)


def mailto_addresses(size: int) -> tuple:
    page = _repeat(b'<a href="mailto:', ADDRESS + b",", size, b'">x</a>')
    return page, page.count(ADDRESS)


def huge_piece(size: int) -> tuple:
    return _repeat(b"<p>", b"lorem ipsum dolor sit amet ", size, b"write to " + ADDRESS + b"</p>"), 1


def _numbered(unit: bytes, size: int) -> tuple:
    """unit with its N the unit's number, so that no two formatting elements
    are alike (the Noah's Ark clause keeps three alike at most), repeated to
    about size bytes, and an address at the end, so that the page is read
    whole."""
    tail = b"<p>" + ADDRESS
    units, length, n = [], 0, 0
    while length < size - len(tail):
        units.append(unit.replace(b"N", str(n).encode()))
        length += len(units[-1])
        n += 1
    return b"".join(units) + tail, 1


def made_again(size: int) -> tuple:
    return _numbered(b"<p><b id=N>x</p>", size)


def made_again_three(size: int) -> tuple:
    return _numbered(b"<p><b id=N><i id=N><u id=N>x</p>", size)


def made_again_links(size: int) -> tuple:
    return _numbered(b"<p><a id=N>x</p>", size)


def made_again_tables(size: int) -> tuple:
    return _numbered(b"<table><td><b id=N>x</table><p><i id=N>x</p>", size)


def made_again_adopted(size: int) -> tuple:
    return _numbered(b"<p><b id=N>x</p><div>y</b></div>", size)


# name: (builder, whether the tree-construction simulator decides its cost)
PAGES = {
    "<svg> + <g> x N": (svg_groups, True),
    "<math> + <mrow> x N": (math_rows, True),
    "20,000 open elements, unmatched end tags": (unmatched_end_tags, True),
    "<p><b id=N>x</p> x N": (made_again, True),
    "<p><b id=N><i id=N><u id=N>x</p> x N": (made_again_three, True),
    "<p><a id=N>x</p> x N": (made_again_links, True),
    "<table><td><b id=N>x</table><p><i id=N>x</p> x N": (made_again_tables, True),
    "<p><b id=N>x</p><div>y</b></div> x N": (made_again_adopted, True),
    "<p> + address x N": (text_addresses, False),
    "mailto: link, N addresses": (mailto_addresses, False),
    "huge piece, one address": (huge_piece, False),
}
