#!/usr/bin/env python3
"""Writes the seeds of the generator_api fuzzer: scripts of calls in the form
FuzzedDataProvider reads them - the numbers (which object, which call, a
size) one byte each from the end of the input backwards, the attractor
lines from its front, each ended by a backslash and one more character."""
import os
import sys

CALLS = {"set_w": 0, "set_h": 1, "add_ca": 2, "add_null": 3, "copy": 4, "assign": 5,
         "move": 6, "render": 7, "png": 8, "bmp": 9}


def script(steps):
    front = b""
    back = []  # in the order they are read
    for step in steps:
        call, target, other = step[0], step[1], step[2]
        back += [target, other, CALLS[call]]
        if call in ("set_w", "set_h"):
            back.append(step[3] + 3)  # read as -3 .. 40
        elif call == "add_ca":
            front += step[3].encode().replace(b"\\", b"\\\\") + b"\\n"
    return front + bytes(reversed(back))


SEEDS = {
    "two_attractors": [("set_w", 0, 0, 12), ("set_h", 0, 0, 9),
                       ("add_ca", 0, 0, "GLOBAL,ATTRACT,20,40,60,1.0"),
                       ("add_ca", 0, 0, "POINT,ATTRACT,255,128,0,1.0,1.5,0.3,0.6,0.6"),
                       ("render", 0, 0), ("png", 0, 0), ("bmp", 0, 0)],
    "copies_and_moves": [("add_ca", 1, 0, "CIRCLE,ATTRACT,0,255,255,1,1,0.5,0.5,0.3,0.1"),
                         ("set_w", 1, 0, 7), ("set_h", 1, 0, 5), ("copy", 0, 1),
                         ("add_ca", 0, 0, "not an attractor line"), ("move", 1, 0),
                         ("render", 1, 0), ("assign", 0, 1), ("render", 0, 0)],
    "refusals": [("set_w", 0, 0, 0), ("set_h", 0, 0, -3), ("add_null", 0, 0), ("render", 0, 0),
                 ("png", 0, 0),
                 ("add_ca", 1, 1, "ELLIPSE,ATTRACT,255,0,255,1,1,0.4,0.6,0.3,0.2,30,0.05"),
                 ("set_w", 1, 1, 16), ("set_h", 1, 1, 16), ("bmp", 1, 1)],
    "polynomial_bands": [("set_w", 0, 0, 20), ("set_h", 0, 0, 14),
                         ("add_ca", 0, 0, "POLYNOMIAL,ATTRACT,255,255,0,0.4,1.0,0.5,0.5,0.25,20,"
                                           "0.1,TOFUNCTIONVALUE,2,1,0,-0.5"),
                         ("add_ca", 0, 0, "POLYNOMIAL,ATTRACT,128,0,255,0.3,1.0,0.5,0.5,0.2,0,"
                                           "0.15,TOCURVE,2,1,0,-0.5"),
                         ("render", 0, 0)],
}


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, steps in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(script(steps))


if __name__ == "__main__":
    main(sys.argv[1])
