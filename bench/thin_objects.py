"""Writes a render of thin objects: usage: thin_objects.py OUT.rla WIDTH HEIGHT IDS

Object IDs 0 to IDS - 1 as vertical stripes over the whole height, each with a soft left edge:
every object's box is as tall as the picture, the hardest case for a writer that builds each
layer across the canvas. The RLA writer is the tests' own."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from rla_writer import encode_rla  # noqa: E402


def thin_objects(width, height, ids):
    y, x = np.mgrid[0:height, 0:width]
    stripe = x * ids // width
    image = np.zeros((height, width, 6), np.uint8)
    image[..., 0] = stripe * 67 % 256
    image[..., 1] = 255 - stripe
    image[..., 2] = y * 200 // height
    first_column = np.diff(stripe, axis=1, prepend=-1) != 0
    image[..., 3] = np.where(first_column, 128, 255)
    image[..., 5] = stripe
    return image


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.splitlines()[0])
    out, width, height, ids = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    if width < ids or height < 1 or not 1 <= ids <= 256:
        sys.exit("thin_objects.py: need 1 to 256 IDs and at least one column per ID")
    with open(out, "wb") as f:
        f.write(encode_rla(thin_objects(width, height, ids)))


if __name__ == "__main__":
    main()
