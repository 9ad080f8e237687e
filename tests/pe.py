"""The fields of a Windows program's PE headers that the tests look at."""

import struct


def pe_header(path: str) -> dict:
    with open(path, "rb") as exe:
        data = exe.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 4 + 20  # after the signature and the COFF header
    return {
        "signature": data[pe:pe + 4],
        "machine": struct.unpack_from("<H", data, pe + 4)[0],
        "magic": struct.unpack_from("<H", data, optional)[0],
        "image_base": struct.unpack_from("<I", data, optional + 28)[0],
        "subsystem": struct.unpack_from("<H", data, optional + 68)[0],
    }
