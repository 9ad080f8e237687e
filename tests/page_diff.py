"""What the tests of veilmark-page share: running it over many pages at
once, and an independent check that a rewrite changed nothing but the
addresses."""

import html
import json
import os
import re
import subprocess
import tempfile

from fragment import require_file

# A character reference in the input, as the tokenizer would start to read
# it; html.unescape then decodes each one on its own.
INPUT_REFERENCE = re.compile(rb"&(?:#[xX][0-9A-Fa-f]+;?|#[0-9]+;?|[A-Za-z][A-Za-z0-9]*;?)")
# What the rewrite puts in place of an address's byte.
OUTPUT_REFERENCE = re.compile(rb"&#([0-9]{1,7});")
# References just before a point, which the rewrite kept as they were.
KEPT_REFERENCES = re.compile(rb"(?:&#[0-9]{1,7};)+\Z")
FILLER = re.compile(rb"<!--[1-8B-Yb-y]{1,8}-->")
# A character of text as the rewrite hides it: its code point's decimal
# reference, and after an "@" a filler comment.
TEXT_UNIT = re.compile(rb"&#([0-9]{1,7});(<!--[1-8B-Yb-y]{1,8}-->)?")
# The start of a reference, cut off where input and output part.
PARTIAL_REFERENCE = re.compile(rb"&(?:#[xX]?[0-9A-Fa-f]*|[A-Za-z][A-Za-z0-9]*)\Z")
# A character of a JSON string as the rewrite hides it: its \u escape, or
# the pair of them of a character beyond the Basic Multilingual Plane.
JSON_ESCAPE = re.compile(rb"\\u(d[89ab][0-9a-f]{2})\\u(d[c-f][0-9a-f]{2})|\\u([0-9a-f]{4})")
# A JSON char of the input: an escape, or a character (UTF-8).
JSON_INPUT_ESCAPE = re.compile(rb'\\(?:u[0-9A-Fa-f]{4}|["\\/bfnrt])')
# The start of a JSON escape, cut off where input and output part.
PARTIAL_JSON_ESCAPE = re.compile(rb"\\(?:u[0-9A-Fa-f]{0,3})?\Z")
# Letters and digits of any script, as Python's Unicode \w has them.
ADDRESS = re.compile(r"[\w.!#$%&'*+/=?^`{|}~-]+@[^\W_](?:[\w-]*[^\W_])?(?:\.[^\W_](?:[\w-]*[^\W_])?)+")


# The seed comes from --seed alone.
ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}


def program() -> str:
    return require_file(os.environ.get("VEILMARK_PAGE", "veilmark-page"))


# The control bytes that make a file's first 1445 bytes binary data, for
# which veilmark-page refuses a file.  The corpus tests the tokenizer on
# them too: such a page goes through standard input, which is taken as a
# page whatever it holds.
BINARY_DATA = re.compile(rb"[\x00-\x08\x0b\x0e-\x1a\x1c-\x1f]")


def is_file_page(page: bytes) -> bool:
    return BINARY_DATA.search(page[:1445]) is None


def write_pages(folder: str, pages: list) -> list:
    """A file for each page that can be one, None for the others."""
    paths = []
    for index, page in enumerate(pages):
        if not is_file_page(page):
            paths.append(None)
            continue
        path = os.path.join(folder, f"{index}.html")
        with open(path, "wb") as file:
            file.write(page)
        paths.append(path)
    return paths


def run_on_input(arguments: list, page: bytes) -> subprocess.CompletedProcess:
    return subprocess.run([program(), *arguments], input=page, capture_output=True, timeout=300, env=ENVIRONMENT)


def in_chunks(paths: list, size: int = 400):
    for start in range(0, len(paths), size):
        yield paths[start:start + size]


PERCENT_RUN = re.compile(r"(?:%[0-9A-Fa-f]{2})+")


def percent_decoded(text: str) -> list:
    """The text as a harvester that percent-decodes it in one pass reads
    it, each "%HH" of UTF-8 a character ("jo%40example.org" is
    "jo@example.org"): [(character, start, end in text)]."""
    out, pos = [], 0
    while pos < len(text):
        run = PERCENT_RUN.match(text, pos)
        if not run:
            out.append((text[pos], pos, pos + 1))
            pos += 1
            continue
        data = bytes(int(run.group(0)[k + 1:k + 3], 16) for k in range(0, len(run.group(0)), 3))
        index = 0
        while index < len(data):
            for length in (1, 2, 3, 4):
                try:
                    out.append((data[index:index + length].decode("utf-8"), pos + 3 * index,
                                pos + 3 * (index + length)))
                    break
                except UnicodeDecodeError:
                    continue
            else:
                out += [(c, pos + 3 * index + k, pos + 3 * index + k + 1) for k, c in enumerate(text[pos + 3 * index:pos + 3 * index + 3])]
                length = 1
            index += length
        pos = run.end()
    return out


def addresses_in(text: str) -> list:
    """[(start, end, address)] in text of each address that a harvester
    finds in it, percent-decoded or not."""
    found = [(m.start(), m.end(), m.group(0)) for m in ADDRESS.finditer(text)]
    characters = percent_decoded(text)
    decoded = "".join(c for c, _, _ in characters)
    if decoded != text:
        for m in ADDRESS.finditer(decoded):
            found.append((characters[m.start()][1], characters[m.end() - 1][2], m.group(0)))
    return found


def decode_text(hidden: bytes) -> bytes:
    """The bytes (UTF-8) that text hidden by the rewrite stands for.  Fails on
    anything else, and on a filler comment missing after an "@" or a "%40"
    that one pass of percent-decoding reads as one, or present after
    another character."""
    decoded, pos = bytearray(), 0
    percent = ""  # the "%" and hex digits of a "%HH" so far
    while pos < len(hidden):
        match = TEXT_UNIT.match(hidden, pos)
        if match is None:
            raise AssertionError(f"not hidden text at byte {pos}: {hidden[pos:pos + 40]!r}")
        value = int(match.group(1))
        c = chr(value) if value <= 0x10FFFF else ""
        if c == "%":
            percent = "%"
        elif percent and c in "0123456789abcdefABCDEF" and c:
            percent += c
        else:
            percent = ""
        at_sign = c == "@" or percent == "%40"
        if len(percent) == 3:
            percent = ""
        if value > 0x10FFFF or at_sign != bool(match.group(2)):
            raise AssertionError(f"{match.group(0)!r} at byte {pos} of {hidden[:80]!r}")
        decoded += c.encode()
        pos = match.end()
    return bytes(decoded)


def rewrite_all(pages: list, seed: int = 20260101, options: tuple = ()) -> list:
    """Every page rewritten, by one run of veilmark-page --in-place, with
    the options given, for each few hundred pages."""
    with tempfile.TemporaryDirectory() as folder:
        paths = write_pages(folder, pages)
        for chunk in in_chunks([path for path in paths if path]):
            result = subprocess.run([program(), "--in-place", "--seed", str(seed), *options, *chunk],
                                    capture_output=True,
                                    timeout=300, env=ENVIRONMENT)
            if result.returncode != 0:
                raise AssertionError(f"veilmark-page -i exited {result.returncode}: {result.stderr[:2000]!r}")
        rewritten = []
        for path, page in zip(paths, pages):
            if path is None:
                result = run_on_input(["--seed", str(seed)], page)
                if result.returncode != 0:
                    raise AssertionError(f"veilmark-page exited {result.returncode}: {result.stderr[:2000]!r}")
                rewritten.append(result.stdout)
                continue
            with open(path, "rb") as file:
                rewritten.append(file.read())
        return rewritten


def check_all(pages: list) -> list:
    """How many lines veilmark-page --check writes for each page."""
    with tempfile.TemporaryDirectory() as folder:
        paths = write_pages(folder, pages)
        counts = dict.fromkeys(paths, 0)

        def count(result: subprocess.CompletedProcess):
            if result.returncode not in (0, 1):
                raise AssertionError(f"veilmark-page --check exited {result.returncode}: {result.stderr[:2000]!r}")
            for line in result.stdout.splitlines():
                counts[line.split(b":", 1)[0].decode()] += 1

        for chunk in in_chunks([path for path in paths if path]):
            count(subprocess.run([program(), "--check", *chunk], capture_output=True, timeout=300, env=ENVIRONMENT))
        lines = []
        for path, page in zip(paths, pages):
            if path is None:
                counts["-"] = 0
                count(run_on_input(["--check"], page))
                path = "-"
            lines.append(counts[path])
        return lines


def common_length(a: bytes, i: int, b: bytes, j: int) -> int:
    """How many bytes a[i:] and b[j:] have in common at their start."""
    low, high = 0, min(len(a) - i, len(b) - j)
    while low < high:
        middle = (low + high + 1) // 2
        if a[i:i + middle] == b[j:j + middle]:
            low = middle
        else:
            high = middle - 1
    return low


def unescape(reference: str) -> str:
    """html.unescape, except that a control character's reference stands
    for it, as in HTML, where html.unescape drops it."""
    numeric = re.fullmatch(r"&#([xX]?)([0-9A-Fa-f]+);?", reference)
    if numeric:
        number = int(numeric.group(2), 16 if numeric.group(1) else 10)
        if number < 0x80 and number not in (0, 0x0D) or 0xA0 <= number < 0xD800 or 0xE000 <= number <= 0x10FFFF:
            return chr(number)
    return html.unescape(reference)


def page_encoding(page: bytes, otherwise: str = "") -> str:
    """The Python codec of the page's encoding as html5lib determines it
    (its byte order mark, its <meta>), otherwise if it names none, else
    UTF-8 if it decodes as UTF-8 and windows-1252 if not, as Chromium
    falls back."""
    if page.startswith(b"\xef\xbb\xbf"):
        return "utf-8"
    from html5lib._inputstream import EncodingParser
    found = EncodingParser(page[:1024]).getEncoding()
    if found is not None:
        return found.codec_info.name
    if otherwise:
        return otherwise
    try:
        page.decode("utf-8")
        return "utf-8"
    except UnicodeDecodeError:
        return "cp1252"


def one_character(page: bytes, pos: int, encoding: str) -> tuple:
    """The character at page[pos] and its bytes: one byte, but for UTF-8's
    sequences; a byte the encoding has no character for as itself."""
    if encoding == "utf-8" and page[pos] >= 0x80:
        for length in (2, 3, 4):
            try:
                return page[pos:pos + length].decode("utf-8"), page[pos:pos + length]
            except UnicodeDecodeError:
                continue
        return "\ufffd", page[pos:pos + 1]
    try:
        return page[pos:pos + 1].decode(encoding if encoding in ("utf-8", "cp1252") else "latin-1"), page[pos:pos + 1]
    except UnicodeDecodeError:
        return page[pos:pos + 1].decode("latin-1"), page[pos:pos + 1]


def decode_input(page: bytes, begin: int, count: int, encoding: str = "utf-8"):
    """Characters decoded from page[begin:] until there are count of them:
    [(the characters, the bytes they came from)] for each reference or
    character."""
    pieces, length, pos = [], 0, begin
    while length < count and pos < len(page):
        match = INPUT_REFERENCE.match(page, pos)
        if match:
            source = match.group(0)
            text = unescape(source.decode("latin-1"))
        else:
            text, source = one_character(page, pos, encoding)
        pieces.append((text, source))
        length += len(text)
        pos += len(source)
    return pieces, pos


class Replacement:
    def __init__(self, begin, end, out_begin, out_end, text, addresses, fillers):
        self.begin, self.end, self.out_begin, self.out_end = begin, end, out_begin, out_end
        self.text, self.addresses, self.fillers = text, addresses, fillers

    def __repr__(self):
        return f"<{self.begin}:{self.end} -> {self.out_begin}:{self.out_end} {self.addresses}>"


def show(page: bytes, pos: int) -> str:
    return repr(page[max(0, pos - 30):pos]) + " | " + repr(page[pos:pos + 50])


def replacements(before: bytes, after: bytes, encoding: str = "") -> list:
    """The spans where after differs from before, each a run of character
    references (with filler comments after them, in text) that decodes to
    what the input span decodes to, and that holds e-mail addresses where it
    changed anything.  The input is read in its own encoding, or in
    encoding (a Python codec) if it names none.  Raises AssertionError at the
    first other change."""
    found = []
    encoding = page_encoding(before, encoding)
    i = j = 0
    while True:
        same = common_length(before, i, after, j)
        i += same
        j += same
        if i == len(before) and j == len(after):
            return found
        # Where they part may be inside a reference, or just after the one
        # that a filler comment now follows.
        partial = PARTIAL_REFERENCE.search(after, max(0, j - 12), j)
        back = j - partial.start() if partial else 0
        if not back and FILLER.match(after, j):
            reference = re.search(rb"&#[0-9]{1,3};\Z", after[max(0, j - 6):j])
            back = len(reference.group(0)) if reference else 0
        begin, out_begin = i - back, j - back
        tokens, pos = [], out_begin
        while match := OUTPUT_REFERENCE.match(after, pos):
            filler = FILLER.match(after, match.end())
            pos = filler.end() if filler else match.end()
            tokens.append((chr(int(match.group(1))), match.group(0), filler.group(0) if filler else b""))
        if not tokens and JSON_ESCAPE.match(after, j - json_back(after, j)):
            found.append(json_replacement(before, i - json_back(after, j), after, j - json_back(after, j)))
            i, j = found[-1].end, found[-1].out_end
            continue
        if not tokens:
            raise AssertionError(f"byte {i} changed, not into references: before {show(before, i)}, "
                                 f"after {show(after, j)}")
        text = "".join(token[0] for token in tokens)
        pieces, end = decode_input(before, begin, len(text), encoding)
        if "".join(piece[0] for piece in pieces) != text:
            raise AssertionError(f"references at byte {out_begin} of the output decode to {text!r}, the input's "
                                 f"bytes {begin}:{end} to {''.join(piece[0] for piece in pieces)!r}: "
                                 f"{show(before, begin)}")
        kept = [len(pieces) == len(tokens) and not token[2] and token[1] == piece[1]
                for token, piece in zip(tokens, pieces)] if len(pieces) == len(tokens) else [False] * len(tokens)
        # A reference that the input held as it is, at the end of the run,
        # belongs to what follows.
        while kept and kept[-1]:
            kept.pop()
            tokens.pop()
            pieces.pop()
        text = "".join(token[0] for token in tokens)
        addresses = addresses_in(text)
        # After "mailto:" the whole value, query included, may be written as
        # references, once it holds an address; the input may have written
        # its first characters as references already.
        kept_before = KEPT_REFERENCES.search(after, max(0, out_begin - 64), out_begin)
        scheme_end = kept_before.start() if kept_before else out_begin
        mailto = addresses and after[max(0, scheme_end - 7):scheme_end].lower() == b"mailto:"
        for index, same in enumerate(kept):
            if not same and not mailto and not any(start <= index < end for start, end, _ in addresses):
                raise AssertionError(f"{text!r} at byte {begin} is rewritten, but {text[index]!r} in it is not "
                                     f"part of an e-mail address: {show(before, begin)}")
        end = begin + sum(len(piece[1]) for piece in pieces)
        # A comment of the input's that looks like a filler, right after
        # the run, is the input's own.
        if tokens and tokens[-1][2] and before.startswith(tokens[-1][2], end):
            tokens[-1] = (*tokens[-1][:2], b"")
        pos = out_begin + sum(len(token[1]) + len(token[2]) for token in tokens)
        found.append(Replacement(begin, end, out_begin, pos, text, [address for _, _, address in addresses],
                                 any(token[2] for token in tokens)))
        i, j = end, pos


def read_back_script_escapes(text: str) -> str:
    """Text with each \\u escape of the rewrite's form read back as the
    character it stands for: a script's text, compared as the value of its
    literals, which the byte test holds the rewrite to."""
    decoded = re.sub(r"\\u([0-9a-f]{4})", lambda match: chr(int(match.group(1), 16)), text)
    return decoded.encode("utf-16-be", "surrogatepass").decode("utf-16-be", "replace")


def json_back(after: bytes, j: int) -> int:
    """How far before j the JSON escape that input and output part in
    begins."""
    partial = PARTIAL_JSON_ESCAPE.search(after, max(0, j - 5), j)
    return j - partial.start() if partial else 0


def json_chars(page: bytes, pos: int, count: int) -> tuple:
    """The JSON chars of a string from page[pos] on, until they hold count
    characters (UTF-16 units, as JSON.parse counts): their text and where
    they end."""
    units = []
    while len(units) < count:
        match = JSON_INPUT_ESCAPE.match(page, pos)
        if match:
            units.append(json.loads(b'"' + match.group(0) + b'"'))
            pos = match.end()
            continue
        character, source = one_character(page, pos, "utf-8")
        code = ord(character) - 0x10000
        units.extend([chr(0xD800 + (code >> 10)), chr(0xDC00 + (code & 0x3FF))] if code >= 0 else [character])
        pos += len(source)
    return "".join(units), pos


def json_replacement(before: bytes, begin: int, after: bytes, out_begin: int) -> Replacement:
    """A run of \\u escapes in a JSON string of the output, which must stand
    for what the input's chars there stand for, and change only an
    address's."""
    units, pos, changed = [], out_begin, []
    while match := JSON_ESCAPE.match(after, pos):
        pairs = [match.group(1), match.group(2)] if match.group(1) else [match.group(3)]
        units.extend(chr(int(unit, 16)) for unit in pairs)
        changed.extend([True] * len(pairs))
        pos = match.end()
    text = "".join(units)
    original, end = json_chars(before, begin, len(text))
    if original != text:
        raise AssertionError(f"\\u escapes at byte {out_begin} of the output stand for {text!r}, the input's bytes "
                             f"{begin}:{end} for {original!r}: {show(before, begin)}")
    readable = text.encode("utf-16-be", "surrogatepass").decode("utf-16-be", "replace")
    addresses = [match.group(0) for match in ADDRESS.finditer(readable)]
    if not addresses:
        raise AssertionError(f"{readable!r} at byte {begin} is escaped, but holds no e-mail address: "
                             f"{show(before, begin)}")
    return Replacement(begin, end, out_begin, pos, readable, addresses, False)


def read(path: str) -> bytes:
    with open(path, "rb") as file:
        return file.read()
