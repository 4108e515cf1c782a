#!/usr/bin/env python3
"""Writes the seed data files of the data_file fuzzer: small, unpacked data
files in the editor's layout (bitmaps at every index but 18 and 29).
The seed packed_properties is "properties" after its first four bytes (the
unpacked file's magic) went through Allegro's pack_fopen(..., F_WRITE_PACKED),
which compresses and writes the packed magic "slh!" itself.

packed_unwritten_window is "editor_layout" packed by hand, byte by byte,
except that the object count's three zero bytes are copied from a place of
the unpacker's window that nothing has written yet: where that memory
happens to hold zeros the file would unpack to a good one, so the check must
refuse it (and valgrind shows any reader that does not)."""
import os
import struct
import sys


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def dat_id(s):
    return struct.unpack(">I", s.encode())[0]


def bitmap(bits, w, h, pixel_bytes, fill=0x55):
    return struct.pack(">hHH", bits, w, h) + bytes([fill]) * (w * h * pixel_bytes)


def datafile(objects):
    out = be32(0x736C682E) + be32(dat_id("ALL.")) + be32(len(objects))
    for kind, payload, props in objects:
        for pid, text in props:
            out += be32(dat_id("prop")) + be32(dat_id(pid)) + be32(len(text)) + text
        out += be32(dat_id(kind)) + be32(len(payload)) + be32(len(payload)) + payload
    return out


def layout(make_bitmap):
    objs = []
    for i in range(32):
        if i in (18, 29):
            objs.append(("DATA", b"unused", []))
        else:
            objs.append(("BMP ", make_bitmap(i), []))
    return objs


def packed_by_hand(body, first_copies):
    """The packed stream of body as single bytes, but for (place, window
    offset, length) copies at the given places."""
    items = []
    i = 0
    copies = dict((at, (offset, length)) for at, offset, length in first_copies)
    while i < len(body):
        if i in copies:
            offset, length = copies[i]
            items.append((True, offset, length))
            i += length
        else:
            items.append((False, body[i], 0))
            i += 1
    out = be32(0x736C6821)
    for g in range(0, len(items), 8):
        flags, group = 0, b""
        for k, (copy, value, length) in enumerate(items[g:g + 8]):
            if copy:
                group += bytes([value & 0xFF, ((value >> 4) & 0xF0) | (length - 3)])
            else:
                flags |= 1 << k
                group += bytes([value])
        out += bytes([flags]) + group
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    plain = layout(lambda i: bitmap(32, 1, 1, 3))
    with_props = layout(lambda i: bitmap(32, 2, 1, 3, i))
    with_props[1] = ("BMP ", bitmap(32, 2, 1, 3),
                     [("AUTH", b"someone"), ("MAIL", b"a@b"), ("HOME", b"http://x")])
    with_props[0] = ("BMP ", bitmap(8, 2, 2, 1), [("HOME", b"http://y")])
    mixed = layout(lambda i: bitmap([8, 15, 16, 24, 32, -32][i % 6], 1, 2,
                                    [1, 2, 2, 3, 3, 4][i % 6]))
    mixed.append(("PAL ", bytes(256 * 3), []))
    seeds = {"editor_layout": plain, "properties": with_props, "depths_and_palette": mixed}
    for name, objs in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(datafile(objs))
    # The count's zeros from window offsets 4082 .. 4084: only 4078 .. 4081
    # are written when they are read.
    with open(os.path.join(folder, "packed_unwritten_window"), "wb") as f:
        f.write(packed_by_hand(datafile(plain)[4:], [(4, 4082, 3)]))


if __name__ == "__main__":
    main(sys.argv[1])
