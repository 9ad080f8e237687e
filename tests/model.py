"""An independent model of veilmark's output: what it writes once seeded."""


FILLER = frozenset(b"12345678BCDEFGHIJKLMNOPQRSTUVWXYbcdefghijklmnopqrstuvwxy")


def fragment_for_seed(seed: int, text: bytes) -> bytes:
    """What the tool writes for text once its generator is seeded with seed."""
    state = seed & 0xFFFFFFFF

    def draw() -> int:
        nonlocal state
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        return (state >> 16) & 0x7FFF

    out = bytearray()
    for byte in text:
        out += b"&#%d;<!--" % byte
        length = draw() % 8 + 1
        while length:
            candidate = draw() % 256
            if candidate in FILLER:
                out.append(candidate)
                length -= 1
        out += b"-->"
    return bytes(out)
