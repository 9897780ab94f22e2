"""tessary-convert on small hand-made RLA files at the edges of what the reader takes: grey and
red-green colour, region renders, windows at negative coordinates, larger than the frame or
beside it, deep colour unpremultiplied, node names in Windows-1252 and UTF-16, 3ds Max program
texts with other words in parentheses, padded records, headers that ask for more than it
handles. Each file is converted alone, its PSD read back with psd-tools and its listing checked.

TESSARY_CONVERT_WRAPPER, when set, is a command put in front of every run of the converter
(the valgrind test sets a memcheck command): a report of it fails the run that made it."""
import dataclasses
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile
import unittest
from typing import Callable, Optional

import numpy as np
from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(__file__))
from max_rla_writer import (NO_NODE, Layout, build, expected_layers, layer_order, make_scene, placement,  # noqa: E402
                            scene_ids, shown_colour, to_8bit)
from listing_schema import listing, listings  # noqa: E402
from psd_expectations import assert_layer_pixels  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
WRAPPER = shlex.split(os.environ.get("TESSARY_CONVERT_WRAPPER", ""))
# Valgrind's own lines start with the process number between double equals signs.
MEMCHECK_LINE = re.compile(r"^==\d+==")


def run(*args):
    result = subprocess.run([*WRAPPER, CONVERT, *args], capture_output=True, timeout=600)
    # Names may be any Unicode, whatever the locale the tests run in.
    return subprocess.CompletedProcess(result.args, result.returncode,
                                       result.stdout.decode("utf-8", "surrogateescape"),
                                       result.stderr.decode("utf-8", "surrogateescape"))


STUDIO = dict(max_style=False, aux_count=1)
# The old layout: a header that declares nothing (revision 0, no channel counts, no bits) and
# 'O' at byte 416, rows of six one-byte blocks, the sixth the object ID.
NO_LAYOUT = Layout(max_style=False, aux_count=2, aux="u8", program="3DStudioMAX : ( O L )",
                   header=dict(revision=0, colour_count=0, matte_count=0, aux_count=0, colour_type=0,
                               colour_bits=0, matte_type=0, matte_bits=0, aux_type=0, aux_bits=0))
FRAME = (0, 19, 0, 9)  # a 20 x 10 full window


def padded(row, record, count=3):
    """The record's stated length grown by `count` bytes after the packet that completes it;
    the bytes look like literal packets, so a reader that reads on from there goes wrong."""
    def alter(rla):
        body = rla.rows[row].records[record][2:] + bytes(range(0x80, 0x80 + count))
        rla.rows[row].records[record] = struct.pack(">H", len(body)) + body
    return alter


def overrun(row, record):
    """The record's stated length one byte short of its packets, the bytes left in place."""
    def alter(rla):
        body = rla.rows[row].records[record][2:]
        rla.rows[row].records[record] = struct.pack(">H", len(body) - 1) + body
    return alter


def forced_background(layout, scene):
    """-b: the lowest layer opaque, the picture's colour where the file has pixels, black elsewhere."""
    layers = expected_layers(layout, scene)
    _, held, shown = placement(layout, scene)
    background = layers[0][1]
    background[..., 3] = 255
    background[shown][..., 0:3] = shown_colour(layout, to_8bit(scene.colour, layout.colour))[held]
    return layers


def nothing_shown(layout, scene):
    (width, height), _, _ = placement(layout, scene)
    return [("Background", np.zeros((height, width, 4), np.uint8))]


@dataclasses.dataclass
class Case:
    name: str
    layout: Layout
    width: int = 8
    height: int = 5
    ids: tuple = (0, 3, 7)
    names: tuple = ()
    seed: int = 1
    options: tuple = ()               # for the conversion; the listings take its --id-channel
    alter: Optional[Callable] = None  # changes the built file before it is written
    want: Callable = expected_layers
    warning: Optional[str] = None     # the conversion's one line on standard error contains this
    says: tuple = ()                  # texts the listed layout contains
    never_says: tuple = ()
    overscan: Optional[tuple] = None  # (columns, rows) of the active window listed outside the frame
                                      # (not looked at when no pixel lands in the frame)
    read_as: Callable = lambda scene: scene  # the scene as the options read it, the IDs in its last aux

    @property
    def list_options(self):
        return tuple(option for option in self.options if option.startswith("--id-channel"))


def first_aux_last(scene):
    """--id-channel=aux:1 of a file of two aux channels: the first is where the IDs are."""
    return dataclasses.replace(scene, aux=scene.aux[..., ::-1])


CASES = [
    Case("grey with a matte", Layout(colours=1, **STUDIO),
         says=("standard, grey matte aux1, 8-bit colour, IDs from aux1 (16-bit)",), never_says=("red",)),
    Case("grey without a matte", Layout(colours=1, matte=None, **STUDIO), says=("grey aux1",), never_says=("red",)),
    Case("grey of 16 bits", Layout(colours=1, colour="u16", **STUDIO), says=("grey matte",), never_says=("red",)),
    Case("red and green only", Layout(colours=2, **STUDIO), says=("red green", ", no blue"), never_says=("grey",)),
    # The filler around a region holds no pixels of the file: transparent, and not counted.
    Case("region render without a matte", Layout(letters="OL", matte=None, canvas=(12, 9), origin=(3, -2)),
         width=5, height=4, ids=(0, 4)),
    Case("region render without a matte, background forced",
         Layout(letters="OL", matte=None, canvas=(12, 9), origin=(3, -2)), width=5, height=4, ids=(0, 4),
         options=("-b",), want=forced_background),
    Case("region at negative coordinates", Layout(letters="OL", full_window=(-10, 9, -4, 7), origin=(-6, -7)),
         width=5, height=4),
    Case("whole frame at negative coordinates", Layout(full_window=(-20, -1, -8, -1), origin=(-20, -8), **STUDIO),
         width=20, height=8),
    Case("active window past every edge of the frame", Layout(letters="OL", full_window=FRAME, origin=(-4, 3)),
         width=28, height=16, seed=2, overscan=(8, 6)),
    Case("active window past the top right corner", Layout(full_window=FRAME, origin=(5, 2), **STUDIO),
         width=20, height=8, seed=2, overscan=(5, 2)),
    Case("active window beside the frame", Layout(letters="OL", full_window=FRAME, origin=(30, 3)),
         width=4, height=3, want=nothing_shown, warning="wholly outside the frame"),
    Case("active window below the frame", Layout(full_window=FRAME, origin=(2, -12), **STUDIO),
         width=6, height=4, want=nothing_shown, warning="wholly outside the frame"),
    Case("node named like an ID layer", Layout(letters="ILD"), ids=(NO_NODE, 0, 1), names=("Box001", "Object00012")),
    Case("every pixel a node's", Layout(letters="ILD"), ids=(0, 1, 2), names=("Teapot", "Box001", "Sphere001")),
    Case("node names in Windows-1252", Layout(letters="ILD"), ids=(NO_NODE, 0, 1, 2),
         names=("Pr\u20acis", "\u0152uf", "Caf\u00e9")),
    Case("two-byte node names with a surrogate pair", Layout(letters="ILD", name_width=2), ids=(NO_NODE, 0, 1, 2),
         names=("Box001", "Smile \U0001F600", "Kugel")),
    # Read a byte at a time they would be names too: "\x05iP[" and an empty one.
    Case("two-byte node names in CJK", Layout(letters="ILD", name_width=2), ids=(NO_NODE, 0, 1), names=("椅子", "桌子")),
    # Only the upper-case letters after the first parenthesis are channels.
    Case("3ds Max program text with (x64)", Layout(letters="ZOL", program="3ds Max 2024 (x64) : ( Z O L )")),
    Case("3ds Max program text with (x64) and no channels", Layout(letters="", program="3ds Max 2024 (x64)"),
         ids=(0,), warning="no object ID channel"),
    # The next record starts where the stated length ends, whatever the packets left over.
    Case("a colour record padded", Layout(letters="OL"), alter=padded(1, 0)),
    Case("a 16-bit colour record padded after its low plane", Layout(letters="OL", colour="u16"), alter=padded(2, 2)),
    Case("an object ID high plane padded", Layout(letters="ZOL"), alter=padded(0, 8)),
    Case("the plane before the fragment count padded", Layout(letters="ZOL"), alter=padded(3, 9)),
    Case("a matte record padded in the last row of the file", Layout(**STUDIO), alter=padded(4, 3, count=1)),
    Case("no declared layout, IDs asked from the object channel", NO_LAYOUT, options=("--id-channel=object",)),
    # A declared layout of six one-byte records and 'O' at byte 416 keeps the old reading's rules,
    # but its IDs come from the channel asked for.
    Case("aux 1 of a file with the format mark", Layout(max_style=False, aux_count=2, aux="u8", program="Studio renderer O"),
         options=("--id-channel=aux:1",), read_as=first_aux_last, says=("IDs from aux1 (8-bit)",)),
]


@dataclasses.dataclass
class Refusal:
    name: str
    bad: Case
    message: str       # a pattern the error line matches after "tessary-convert: 'PATH'" and ": " or " "
    good: Case = dataclasses.field(default_factory=lambda: Case("good", Layout(letters="OL")))


NODE_FILE = Case("good", Layout(letters="ILD"), ids=(NO_NODE, 0, 1), names=("Box001", "Sphere001"))
MATERIAL_FILE = Case("good", Layout(letters="EL"), ids=(0, 3, 15))
AUX_FILE = Case("good", Layout(**STUDIO), ids=(0, 9, 265))

REFUSED = [
    # The old layout has an object ID and nothing else to take IDs from.
    Refusal("no declared layout, IDs asked from the node channel",
            Case("", NO_LAYOUT, options=("--id-channel=node",)), r"\bnode\b", NODE_FILE),
    Refusal("no declared layout, IDs asked from the material channel",
            Case("", NO_LAYOUT, options=("--id-channel=material",)), r"\bmaterial\b", MATERIAL_FILE),
    Refusal("no declared layout, IDs asked from aux 1",
            Case("", NO_LAYOUT, options=("--id-channel=aux:1",)), r"\baux", AUX_FILE),
    Refusal("3ds Max file, IDs asked from aux 1", Case("", Layout(letters="OL"), options=("--id-channel=aux:1",)),
            r"^has no aux channel 1; 3ds Max files carry none$", AUX_FILE),
    Refusal("packets running past the record's length",
            Case("", Layout(letters="OL"), alter=overrun(1, 0)), r"^Damaged RLA file"),
    Refusal("packets of a 16-bit record running past its length",
            Case("", Layout(letters="ZOL", colour="u16"), alter=overrun(3, 1)), r"^Damaged RLA file"),
    Refusal("two matte channels", Case("", Layout(header={"matte_count": 2}, **STUDIO)),
            r"^RLA layout not supported: 2 matte channels$"),
    Refusal("12-bit colour", Case("", Layout(colour="u16", header={"colour_bits": 12}, **STUDIO)),
            r"^RLA layout not supported: 12-bit colour$"),
]


class ReaderCasesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def assert_clean(self, result):
        """The run neither crashed nor drew a report from the wrapper."""
        self.assertGreaterEqual(result.returncode, 0, "killed by signal %d\n%s" % (-result.returncode, result.stderr))
        reports = [line for line in result.stderr.splitlines() if MEMCHECK_LINE.match(line)]
        if reports:
            command = result.args[result.args.index(CONVERT):]
            self.fail("the wrapper reported on tessary-convert %s:\n%s"
                      % (" ".join(os.path.basename(arg) for arg in command[1:]), "\n".join(reports)))

    def convert(self, *args):
        result = run(*args)
        self.assert_clean(result)
        return result

    def write(self, name, rla):
        path = os.path.join(self.dir, re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_") + ".rla")
        with open(path, "wb") as out:
            out.write(rla.tobytes())
        return path

    def make(self, case, name=None):
        """The case's file and scene."""
        scene = make_scene(case.layout, case.width, case.height, case.ids, seed=case.seed, names=case.names)
        rla = build(case.layout, scene)
        if case.alter:
            case.alter(rla)
        return self.write(name or case.name, rla), scene

    def assert_layers(self, psd_path, want):
        psd = PSDImage.open(psd_path)
        height, width = want[0][1].shape[:2]
        self.assertEqual((psd.width, psd.height), (width, height))
        # psd-tools gives each UTF-16 unit of a name as a character of its own: pairs are joined here.
        names = [layer.name.encode("utf-16-le", "surrogatepass").decode("utf-16-le") for layer in psd]
        self.assertEqual(names, [name for name, _ in want])
        assert_layer_pixels(self, psd, want)

    def assert_one_line_on(self, stderr, path, pattern):
        lines = stderr.splitlines()
        self.assertEqual(len(lines), 1, stderr)
        prefix = "tessary-convert: '%s'" % path
        self.assertTrue(lines[0].startswith(prefix), lines[0])
        rest = lines[0][len(prefix):]
        self.assertRegex(rest[2:] if rest.startswith(": ") else rest[1:], pattern)

    def test_files_convert_and_list(self):
        made = {case.name: self.make(case) for case in CASES}
        # One listing in each form of every file listed with the same options: a run under
        # valgrind costs seconds.
        objects, blocks, errors = {}, {}, ""
        for options in sorted({case.list_options for case in CASES}):
            paths = [made[case.name][0] for case in CASES if case.list_options == options]
            text, listed = run("--list", *options, *paths), run("--list", "--format=json", *options, *paths)
            for result in (text, listed):
                with self.subTest("listing", command=result.args[-len(paths) - 1 - len(options):-len(paths)]):
                    self.assert_clean(result)
            objects.update((entry["file"], entry) for entry in listings(listed.stdout))
            errors += listed.stderr
            lines = None
            for line in text.stdout.splitlines():
                head = re.match(r"(.*): \d+ x \d+ pixels, \d+ object IDs?$", line)
                if head and head.group(1) in paths:
                    lines = blocks[head.group(1)] = []
                if lines is not None:
                    lines.append(line)
        for case in CASES:
            with self.subTest(case.name):
                path, written = made[case.name]
                scene = case.read_as(written)
                (canvas_width, canvas_height), held, _ = placement(case.layout, scene)
                ids = scene_ids(case.layout, scene)
                whole, in_frame = ids[held].size == ids.size, set(np.unique(ids[held]).tolist())
                if in_frame:  # what becomes of an object wholly outside the frame is not the case's point
                    self.assertEqual(in_frame, set(np.unique(ids).tolist()), "the case hides an object off the frame")
                want = case.want(case.layout, scene)

                result = self.convert("-q", *case.options, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                if case.warning:
                    self.assert_one_line_on(result.stderr, path, re.escape(case.warning))
                else:
                    self.assertEqual(result.stderr, "")
                self.assert_layers(path[:-4] + ".psd", want)

                self.assertIn(path, objects, "not listed: %s" % "\n".join(
                    line for line in errors.splitlines() if "'%s'" % path in line))
                entry = objects[path]
                self.assertEqual((entry["width"], entry["height"]), (canvas_width, canvas_height))
                self.assertEqual([item["name"] for item in entry["ids"]], [name for name, _ in want])
                if whole:  # the pixels of the file, not the filler around them
                    counts = [(object_id, int((ids == object_id).sum()))
                              for object_id, _ in layer_order(case.layout, scene)]
                    self.assertEqual([(int(item["id"]), item["pixels"]) for item in entry["ids"]], counts)
                for text_part in case.says:
                    self.assertIn(text_part, entry["layout"])
                for text_part in case.never_says:
                    self.assertNotIn(text_part, entry["layout"])
                if in_frame:
                    self.assertEqual(entry["overscan"], dict(zip(("columns", "rows"), case.overscan or (0, 0))))

                block = blocks.get(path, [])
                self.assertRegex(block[0] if block else "", r"^%s: %d x %d pixels, %d object IDs?$" % (
                    re.escape(path), canvas_width, canvas_height, len(entry["ids"])))
                self.assertEqual([line for line in block if line.startswith("  layout:")],
                                 ["  layout: " + entry["layout"]] if entry["layout"] else [])
                if in_frame:
                    self.assertEqual([line for line in block if line.startswith("  overscan:")],
                                     ["  overscan: %d columns, %d rows outside the frame" % case.overscan]
                                     if case.overscan else [])
                for item in entry["ids"]:
                    # The layer's depth follows where the file has Z, as the JSON gives it.
                    depth = "" if item["depth"] is None else ", depth %s" % re.escape("%g" % item["depth"])
                    line = "  object +%s: %d pixels \\(%s\\)%s" % (item["id"], item["pixels"], re.escape(item["name"]), depth)
                    self.assertTrue(any(re.fullmatch(line, text_line) for text_line in block),
                                    "no line %r in\n%s" % (line, "\n".join(block)))

    def test_refused_files_stop_only_themselves(self):
        for refusal in REFUSED:
            with self.subTest(refusal.name):
                bad, _ = self.make(refusal.bad, refusal.name)
                good, scene = self.make(refusal.good, refusal.name + " good")
                result = self.convert("-q", *refusal.bad.options, bad, good)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assert_one_line_on(result.stderr, bad, refusal.message)
                self.assertFalse(os.path.exists(bad[:-4] + ".psd"))
                self.assert_layers(good[:-4] + ".psd", expected_layers(refusal.good.layout, scene))
                self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [], "temporary files left")

    def test_a_file_takes_nothing_from_the_one_before(self):
        # One worker converts them in turn, each file with fewer channels after a full colour one:
        # what a file filled in must not show in the next.
        colour = Layout(**STUDIO)
        fewer = [("grey", Layout(colours=1, **STUDIO)), ("red and green", Layout(colours=2, **STUDIO)),
                 ("grey without a matte", Layout(colours=1, matte=None, **STUDIO))]
        batch = []
        for name, layout in fewer:
            batch.append(("colour before " + name, colour) + self.make(Case("colour before " + name, colour)))
            batch.append((name, layout) + self.make(Case(name, layout, seed=2)))
        result = self.convert("-q", "-j1", *[path for _, _, path, _ in batch])
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, layout, path, scene in batch:
            with self.subTest(name):
                self.assert_layers(path[:-4] + ".psd", expected_layers(layout, scene))

    def test_unpremultiply_of_16_bit_colour(self):
        # Straight colour is worked out on 16 bits and rounded; 8-bit output takes its high byte,
        # as it does for colour that is stored straight. Where the matte is 0 the colour stays.
        pairs = [(0x0180, 0x0200), (0x00FF, 0x0100), (0x1234, 0x4000), (0x8000, 0xFFFF), (0x7FFF, 0x8000),
                 (0xFFFF, 0xFFFF), (0x0001, 0x0003), (0x1200, 0x0000)]
        layout = Layout(letters="OL", colour="u16")
        scene = make_scene(layout, len(pairs), 2, (0,))
        colour = np.array([c for c, _ in pairs], np.int64)
        matte = np.array([m for _, m in pairs], np.int64)
        scene.colour[:] = colour[None, :, None]
        scene.matte[:] = matte[None, :]
        straight = np.where(matte > 0, (colour * 65535 * 2 + matte) // np.maximum(2 * matte, 1), colour)
        path = self.write("deep", build(layout, scene))
        for depth, scale, want_colour, want_matte in (("8", 255, straight >> 8, matte >> 8),
                                                      ("16", 65535, straight, matte)):
            with self.subTest(depth=depth):
                psd_path = os.path.join(self.dir, "deep-%s.psd" % depth)
                result = self.convert("-q", "--unpremultiply", "--depth", depth, "-o", psd_path, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                psd = PSDImage.open(psd_path)
                self.assertEqual([layer.name for layer in psd], ["Background"])
                got = np.round(psd[0].numpy() * scale).astype(np.int64)
                want = np.dstack([np.tile(want_colour, (2, 1))] * 3 + [np.tile(want_matte, (2, 1))])
                for x, (c, m) in enumerate(pairs):
                    self.assertEqual(got[0, x].tolist(), want[0, x].tolist(),
                                     "colour 0x%04X over matte 0x%04X" % (c, m))
                self.assertTrue(np.array_equal(got, want))


class IdChannelChoiceTest(unittest.TestCase):
    """3ds Max leaves every object at object ID 0 unless the artist tags it, while a file that
    names its nodes gives each its node ID: of a file with both and the names, the converter (and
    the window, which decodes the same way) takes the channel that gives more layers, and the
    listing says which and why."""

    NAMES = ("Floor", "Chair", "Table")

    def render(self, folder, objects):
        scene = make_scene(Layout(letters="ILD"), 24, 16, object_ids=(NO_NODE, 0, 1, 2), names=self.NAMES)
        scene.extras["O"] = objects(scene.extras["I"].astype(np.int64)).astype(np.uint16)
        path = os.path.join(folder, "shot.rpf")
        with open(path, "wb") as f:
            f.write(build(Layout(letters="OILD"), scene).tobytes())
        return path

    def test_the_channel_with_more_layers(self):
        untagged = lambda nodes: np.zeros_like(nodes)  # noqa: E731
        # Every node tagged, and the floor split in two: more objects than nodes.
        tagged = lambda nodes: np.where(nodes == NO_NODE, 0, nodes + 1) + 9 * ((nodes == 0) & (np.arange(24) < 12))  # noqa: E731
        cases = [
            ("untagged objects", untagged, [], {"Background", *self.NAMES},
             "node render IDs (I): the named nodes give 4 layers, the object IDs 1 layer"),
            ("untagged objects, object IDs asked for", untagged, ["--id-channel=object"], {"Background"}, None),
            ("tagged objects", tagged, [], {"Background", "Object0001", "Object0002", "Object0003", "Object0010"},
             "object IDs (O): they give 5 layers, the named node IDs 4 layers"),
        ]
        for what, objects, options, layers, why in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                path = self.render(folder, objects)
                result = run("-q", *options, path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual({layer.name for layer in PSDImage.open(path[:-4] + ".psd")}, layers)
                self.assertEqual(listing(run("--list", "--format=json", *options, path).stdout)["id_choice"], why)
                text = run("--list", *options, path).stdout
                self.assertEqual("  ids: %s\n" % why in text, why is not None, text)


if __name__ == "__main__":
    unittest.main()
