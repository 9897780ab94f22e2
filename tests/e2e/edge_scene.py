"""Renders of a few flat objects drawn analytically, stored in 3ds Max's layout with the coverage
(C) and behind colour (B) channels, and the truth they were made from: each object's colour and
coverage, the composite, and the picture with any objects hidden.

    render = render_case(case_named("disc above the plane's ID"))
    render.data                               # the RLA file's bytes
    render.truth.picture(hidden={5})          # premultiplied RGBA floats, the disc taken away

Coordinates are pixels, x to the right and y down from the top left corner; arrays are top row
first. Each pixel's coverage of an object is the share of 16 x 16 samples inside it. Objects
composite as the renderer's channels describe them: at a pixel the front object is the nearest
one covering any of it, C its coverage c, B what lies behind it (the same picture without the
front object, premultiplied: black where nothing lies behind), and the pixel c x front +
(1 - c) x behind, so every object lies over the ones behind with its coverage as alpha.
"""
import dataclasses

import numpy as np

from max_rla_writer import Layout, Scene, encode

SAMPLES = 16          # per pixel along each axis
NOTHING = 0           # the object ID, material and coverage of pixels no object covers
NO_DEPTH = -1e30


@dataclasses.dataclass(frozen=True)
class Disc:
    cx: float
    cy: float
    radius: float

    def inside(self, x, y):
        return (x - self.cx) ** 2 + (y - self.cy) ** 2 < self.radius ** 2


@dataclasses.dataclass(frozen=True)
class Box:
    left: float
    top: float
    right: float
    bottom: float

    def inside(self, x, y):
        return (x >= self.left) & (x < self.right) & (y >= self.top) & (y < self.bottom)


@dataclasses.dataclass(frozen=True)
class Surface:
    object_id: int
    colour: tuple         # straight 8-bit red, green, blue
    depth: float          # camera-space Z: negative, the nearest the closest to 0
    material: int
    shape: object

    @property
    def rgb(self):
        return np.array(self.colour, np.float64) / 255


@dataclasses.dataclass(frozen=True)
class EdgeCase:
    name: str
    width: int
    height: int
    surfaces: tuple


def coverage(shape, width, height):
    """(height, width) shares of each pixel inside the shape."""
    steps_x = (np.arange(width * SAMPLES) + 0.5) / SAMPLES
    steps_y = (np.arange(height * SAMPLES) + 0.5) / SAMPLES
    inside = shape.inside(steps_x[None, :], steps_y[:, None])
    return inside.reshape(height, SAMPLES, width, SAMPLES).mean(axis=(1, 3))


@dataclasses.dataclass
class Truth:
    surfaces: tuple       # nearest first
    coverage: dict        # object ID -> (h, w) coverage

    def colour(self, object_id):
        return next(s.rgb for s in self.surfaces if s.object_id == object_id)

    def picture(self, hidden=()):
        """(h, w, 4) premultiplied RGBA floats of the surfaces not hidden, each over the ones behind."""
        height, width = next(iter(self.coverage.values())).shape
        out = np.zeros((height, width, 4))
        for surface in reversed(self.surfaces):
            if surface.object_id in hidden:
                continue
            alpha = self.coverage[surface.object_id][..., None]
            out = alpha * np.append(surface.rgb, 1.0) + (1 - alpha) * out
        return out

    @property
    def composite(self):
        return self.picture()

    def front(self):
        """(h, w) ID of the nearest object covering any part of each pixel, NOTHING where none does."""
        ids = np.full(next(iter(self.coverage.values())).shape, NOTHING, np.int64)
        for surface in reversed(self.surfaces):
            ids[self.coverage[surface.object_id] > 0] = surface.object_id
        return ids

    def behind(self):
        """(h, w, 4) the picture without each pixel's front object."""
        front = self.front()
        out = np.zeros(front.shape + (4,))
        for surface in self.surfaces:
            mine = front == surface.object_id
            out[mine] = self.picture(hidden={surface.object_id})[mine]
        return out

    def behind_object(self):
        """(h, w) ID of the nearest object other than the front one covering any part of each
        pixel, -1 where none does."""
        front = self.front()
        ids = np.full(front.shape, -1, np.int64)
        for surface in reversed(self.surfaces):
            ids[(self.coverage[surface.object_id] > 0) & (front != surface.object_id)] = surface.object_id
        return ids

    def front_coverage(self):
        front = self.front()
        out = np.zeros(front.shape)
        for object_id, cover in self.coverage.items():
            out[front == object_id] = cover[front == object_id]
        return out


@dataclasses.dataclass
class EdgeRender:
    layout: Layout
    scene: Scene
    truth: Truth

    @property
    def data(self):
        return encode(self.layout, self.scene)


def quantise(values, depth):
    if depth == "u8":
        return np.round(values * 255).astype(np.uint8)
    if depth == "u16":
        return np.round(values * 65535).astype(np.uint16)
    return values.astype(np.float32)


def render_case(case, letters="ZEOCB", colour="u8", straight=False):
    """The case drawn in 3ds Max's layout with the extra channels `letters` names (O always among
    them), colour and matte in the depth `colour` ("u8", "u16" or "f32"); with `straight` the
    colour stored straight, as 3ds Max's A flag says."""
    surfaces = tuple(sorted(case.surfaces, key=lambda s: -s.depth))
    truth = Truth(surfaces, {s.object_id: coverage(s.shape, case.width, case.height) for s in surfaces})
    front = truth.front()
    composite = truth.composite
    by_id = {s.object_id: s for s in surfaces}

    def per_front(value, empty, dtype):
        out = np.full(front.shape, empty, dtype)
        for object_id, surface in by_id.items():
            out[front == object_id] = value(surface)
        return out

    channels = {
        "Z": per_front(lambda s: s.depth, NO_DEPTH, np.float32),
        "E": per_front(lambda s: s.material, NOTHING, np.uint8),
        "O": front.astype(np.uint16),
        "C": np.round(truth.front_coverage() * 255).astype(np.uint8),
        # r, g, b here; max_rla_writer stores them as b, g, r planes, an order inferred from 3ds
        # Max's writer code and not confirmed by a real file.
        "B": np.round(truth.behind()[..., :3] * 255).astype(np.uint8),
    }
    layout = Layout(letters=letters + ("A" if straight else ""), colour=colour)
    alpha = composite[..., 3:4]
    stored = np.where(alpha > 0, composite[..., :3] / np.maximum(alpha, 1e-12), 0) if straight else composite[..., :3]
    scene = Scene(quantise(stored, colour), quantise(composite[..., 3], colour),
                  {letter: channels[letter] for letter in layout.channels})
    return EdgeRender(layout, scene, truth)


# Flat straight colours, red and blue apart so that channels swapped show.
PLANE = (40, 90, 200)
ORANGE = (230, 150, 30)
GREEN = (70, 210, 110)


def plane(object_id, box=None, width=48, height=32):
    return Surface(object_id, PLANE, -100.0, 1, box or Box(0, 0, width, height))


CASES = [
    EdgeCase("disc above the plane's ID", 48, 32,
             (plane(0), Surface(5, ORANGE, -20.0, 2, Disc(23.3, 15.6, 10.4)))),
    EdgeCase("disc below the plane's ID", 48, 32,
             (plane(9), Surface(2, ORANGE, -20.0, 2, Disc(23.3, 15.6, 10.4)))),
    # The nearer disc's ID lies between the farther disc's and the plane's, so its edge has what
    # lies behind it above it over the farther disc and below it over the plane.
    EdgeCase("two overlapping discs over the plane", 48, 32,
             (plane(1), Surface(3, ORANGE, -20.0, 2, Disc(19.2, 14.7, 9.3)),
              Surface(6, GREEN, -40.0, 3, Disc(29.6, 17.1, 10.8)))),
    # 3ds Max gives every untagged object ID 0: here the disc in front.
    EdgeCase("disc of ID 0 over the plane", 48, 32,
             (plane(5), Surface(0, ORANGE, -20.0, 2, Disc(23.3, 15.6, 10.4)))),
    # The same, with the nearer disc's material after the farther one's: material groups stack
    # them the other way round from their IDs.
    EdgeCase("two overlapping discs, their materials the other way", 48, 32,
             (plane(1), Surface(3, ORANGE, -20.0, 3, Disc(19.2, 14.7, 9.3)),
              Surface(6, GREEN, -40.0, 2, Disc(29.6, 17.1, 10.8)))),
    # A T-junction: the disc's edge meets a nearer box and the plane behind both; only the plane
    # lies behind the disc, though the box's pixels come first among the neighbours.
    EdgeCase("T-junction of a disc, a nearer box and the plane", 48, 32,
             (plane(1), Surface(3, ORANGE, -20.0, 2, Disc(28.4, 17.3, 9.2)),
              Surface(9, GREEN, -10.0, 3, Box(10, 6, 21, 13)))),
    EdgeCase("disc cut by the frame's edge", 48, 32,
             (plane(0), Surface(4, ORANGE, -20.0, 2, Disc(3.4, 20.2, 9.7)))),
    # Where the plane ends the matte falls below 255: such pixels stay whole.
    EdgeCase("disc over the plane's end, partly over nothing", 48, 32,
             (plane(1, Box(0, 0, 27.4, 32)), Surface(3, ORANGE, -20.0, 2, Disc(26.6, 15.2, 9.1)))),
]


def case_named(name):
    return next(case for case in CASES if case.name == name)


def large_disc_over_plane(disc_id, plane_id, width=96, height=64):
    """The disc over the plane, big enough to look at."""
    return EdgeCase("large disc over the plane", width, height,
                    (plane(plane_id, width=width, height=height),
                     Surface(disc_id, ORANGE, -20.0, 2, Disc(width * 0.48, height * 0.49, height * 0.33))))
