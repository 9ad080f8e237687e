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


# name: (builder, whether the tree-construction simulator decides its cost)
PAGES = {
    "<svg> + <g> x N": (svg_groups, True),
    "<math> + <mrow> x N": (math_rows, True),
    "20,000 open elements, unmatched end tags": (unmatched_end_tags, True),
    "<p> + address x N": (text_addresses, False),
    "mailto: link, N addresses": (mailto_addresses, False),
    "huge piece, one address": (huge_piece, False),
}
