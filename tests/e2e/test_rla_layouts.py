"""tessary-convert on the RLA and RPF layouts real renderers write: 3ds Max's extra channels named
in the program text, and the studio layout of OpenImageIO, whose channel counts and depths are in
the header. Each file is written by an encoder of the tests' own (or by OpenImageIO), converted,
and its PSD read back with psd-tools, layer by layer."""
import dataclasses
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(__file__))
import oiio_files  # noqa: E402
from psd_expectations import assert_layer_pixels  # noqa: E402
from max_rla_writer import (NO_NODE, Layout, build, encode, expected_layers, layer_order, make_scene, scene_ids,  # noqa: E402
                            unpack_header)

CONVERT = os.environ["TESSARY_CONVERT"]


def run(*args):
    return subprocess.run([CONVERT, *args], capture_output=True, text=True, timeout=300)


ASCII_NODES = ("Box001", "Sphere001", "Teapot001")
WIDE_NODES = ("Box001", "Kugel Größe", "球体")
# Node names and the bytes of their layers' own names, which readers without the Unicode name
# block (ImageMagick, OpenImageIO) show: Windows-1252, one `_` per character it lacks.
LEGACY_NAMES = [
    ("one-byte names", 1, ("Boîte001", "Œuvre €5"), (b"Bo\xeete001", b"\x8cuvre \x805")),
    ("two-byte names", 2, ("Boîte001", "Œuvre €5", "球体"), (b"Bo\xeete001", b"\x8cuvre \x805", b"__")),
]
NODES = (NO_NODE, 0, 1, 2)
STUDIO = dict(max_style=False, aux_count=1)


@dataclasses.dataclass
class Case:
    name: str
    layout: Layout
    width: int = 53
    height: int = 17
    ids: tuple = (0, 1, 7, 42)
    names: tuple = ()
    byte416: str = ""  # what the program text puts at byte 416, where the case is about it


CASES = [
    # 3ds Max: colour, matte, then the extra channels the program text lists.
    Case("O L loads", Layout(letters="OL"), byte416=")"),
    Case("3DStudioMAX ( O L ), IDs below 256: six blocks", Layout(prefix="3DStudioMAX", letters="OL"),
         ids=(0, 3, 100, 255), byte416="O"),
    Case("Z E O L gives the right layers, not the depth planes", Layout(letters="ZEOL"), byte416="O"),
    Case("IDs 9 and 265 give Object0009 and Object0265", Layout(letters="OL"), ids=(0, 9, 265)),
    Case("IDs up to 65535", Layout(letters="ZOL"), ids=(0, 255, 256, 1000, 65535)),
    Case("16-bit colour", Layout(letters="ZEOL", colour="u16"), width=150, ids=(0, 5, 300)),
    Case("float colour, big-endian", Layout(letters="ZEOL", colour="f32")),
    Case("no matte", Layout(letters="OL", matte=None)),
    Case("16-bit colour, no matte", Layout(letters="ZOL", colour="u16", matte=None)),
    Case("node IDs named from one-byte names", Layout(letters="ZILD"), ids=NODES, names=ASCII_NODES),
    Case("node IDs named from two-byte names", Layout(letters="ZILD", name_width=2), ids=NODES, names=WIDE_NODES),
    Case("node names made unique", Layout(letters="ILD"), ids=NODES, names=("Box001", "Box001", "Sphere001")),
    Case("material effects ID only", Layout(letters="ZEL"), ids=(0, 3, 15)),
    Case("every 3ds Max channel, the object ID among them", Layout(letters="ZEOUNRCBL")),
    Case("every RPF channel, Z and U before the node ID", Layout(letters="ZUNRCBIGTVWMLPD"), ids=NODES,
         names=ASCII_NODES),
    Case("fragments in some rows", Layout(letters="ZOL", fragments=(0, 2, 0, 0, 5, 1)), ids=(0, 9, 265)),
    Case("fragments with float colour", Layout(letters="ZOL", colour="f32", fragments=(1, 0, 3))),
    Case("render information block", Layout(letters="ZOLP")),
    Case("render information block of an older release", Layout(letters="ZOLP", render_info="old")),
    Case("render information and node names", Layout(letters="ZILPD", name_width=2), ids=NODES, names=WIDE_NODES),
    Case("colour not premultiplied, kept as stored", Layout(letters="ZOLA", colour="u16")),
    Case("Autodesk VIZ", Layout(prefix="Autodesk VIZ", letters="ZEOL")),
    Case("3DStudioMAX with 16-bit colour and depth", Layout(prefix="3DStudioMAX", letters="ZEOL", colour="u16")),
    Case("packets of at most 127", Layout(letters="ZOL", colour="u16", packets="oiio"), width=400, height=6),
    Case("literal packets only", Layout(letters="ZEOL", packets="literals"), width=300, height=5),
    Case("long runs", Layout(letters="OL"), width=1000, height=3, ids=(0, 1)),
    Case("one pixel", Layout(letters="ZEOL"), width=1, height=1, ids=(4,)),
    Case("rows stored top row first", Layout(letters="ZOL", top_row_first=True)),
    Case("region render on its full frame", Layout(letters="ZOL", canvas=(64, 48), origin=(10, -5)),
         width=30, height=20),
    Case("no ID channel", Layout(letters="ZL"), ids=(0,)),
    # The studio layout: counts and depths in the header, IDs in the last aux channel.
    Case("studio, 8-bit colour, 16-bit aux ID", Layout(**STUDIO), ids=(0, 9, 265, 4000)),
    Case("studio, 10-bit colour", Layout(colour="u10", **STUDIO), ids=(0, 9, 265)),
    Case("studio, 16-bit colour", Layout(colour="u16", **STUDIO), ids=(0, 9, 265)),
    Case("studio, 32-bit colour", Layout(colour="u32", **STUDIO), ids=(0, 9, 265)),
    Case("studio, float colour, little-endian", Layout(colour="f32", **STUDIO), ids=(0, 9, 265)),
    Case("studio, revision 0", Layout(colour="u16", revision=0, **STUDIO), ids=(0, 9, 265)),
    Case("studio, storage types implied by the bits",
         Layout(colour="u16", header={"colour_type": 0, "matte_type": 0, "aux_type": 0}, **STUDIO), ids=(0, 9, 265)),
    Case("studio, 8-bit aux ID", Layout(max_style=False, aux_count=1, aux="u8"), ids=(0, 9, 200)),
    Case("studio, three aux channels, the last one the ID", Layout(max_style=False, aux_count=3), ids=(0, 9, 265)),
    Case("studio, aux described as depth holds no IDs",
         Layout(max_style=False, aux_count=1, aux_description="depth"), ids=(0, 9, 265)),
    Case("studio, float aux holds no IDs", Layout(max_style=False, aux_count=1, aux="f32"), ids=(0,)),
    Case("studio, no matte", Layout(colour="u16", matte=None, **STUDIO), ids=(0, 9, 265)),
    Case("studio, region render", Layout(canvas=(40, 40), origin=(3, -20), **STUDIO), width=20, height=11),
    Case("studio, no aux channel", Layout(max_style=False), ids=(0,)),
]

NO_ID_CASES = {"no ID channel", "studio, no aux channel", "studio, aux described as depth holds no IDs",
               "studio, float aux holds no IDs"}

# Damaged files: (name, layout, how to damage the built file or None for the layout alone).
DAMAGED = [
    ("no colour channels", Layout(header={"colour_count": 0}), None),
    ("four colour channels", Layout(header={"colour_count": 4}), None),
    ("studio colour of 40 bits", Layout(header={"colour_bits": 40}, **STUDIO), None),
    ("studio matte of 64 bits", Layout(header={"matte_bits": 64}, **STUDIO), None),
    ("studio aux of 33 bits", Layout(header={"aux_bits": 33}, **STUDIO), None),
    ("studio header of 16 bits over 8-bit rows", Layout(header={"colour_bits": 16, "colour_type": 1}, **STUDIO), None),
    ("studio counting aux channels the rows lack", Layout(header={"aux_count": 3}, **STUDIO), None),
    ("3ds Max header of 16 bits over 8-bit rows", Layout(letters="OL", header={"colour_bits": 16, "matte_bits": 16}),
     None),
    ("an unknown channel letter", Layout(letters="OL", program="3ds max : ( O X L )"), None),
    ("letters naming a depth channel the rows lack", Layout(letters="OL", program="3ds max : ( Z O L )"), None),
    ("a record longer than the file", Layout(letters="ZEO"), lambda f: set_length(f, -1, 1, 0xFFFF)),
    ("a float record short of its row", Layout(letters="ZOL", colour="f32"), lambda f: cut_record(f, 1, 0, 4)),
    ("a row offset past the end", Layout(letters="ZOL"), lambda f: with_offset(f, 3, len(f.tobytes()) + 100)),
    ("a row offset of 0xFFFFFFFF", Layout(**STUDIO), lambda f: with_offset(f, 0, 0xFFFFFFFF)),
    ("cut in the last row", Layout(letters="ZEO"), lambda f: f.tobytes()[:-5]),
    ("cut in the header", Layout(letters="ZEOL"), lambda f: f.tobytes()[:600]),
    ("cut in the row offsets", Layout(letters="ZEOL"), lambda f: f.tobytes()[:750]),
    ("active window upside down", Layout(letters="OL", header={"active_window": (0, 52, 16, 0)}), None),
]

# Damage a reader that reaches rows through the offset table may either refuse or step over: it
# must never crash, and a failure must be reported like any other. A record whose count runs
# out before its row is complete is read on with a fresh count, as RLA readers always have, so
# what it gives depends on the bytes that follow.
DAMAGED_FRAGMENTS = [
    ("a record short of its row", Layout(letters="ZEOL"), lambda f: cut_record(f, 2, -1, 2)),
    ("a fragment count far beyond the file", Layout(letters="ZOL"), lambda f: with_tail(f, 2, b"\xff\xff\xff\x7f")),
    ("a fragment plane longer than the file", Layout(letters="ZOL", fragments=(2,)),
     lambda f: with_tail(f, 0, f.rows[0].tail[:4] + b"\xff\xff\xff\xf0" + f.rows[0].tail[8:])),
]

STEPPED_OVER = {name for name, _, _ in DAMAGED_FRAGMENTS}


def set_length(rla, row, record, length):
    rla.rows[row].records[record] = length.to_bytes(2, "big") + rla.rows[row].records[record][2:]
    return rla.tobytes()


def cut_record(rla, row, record, count):
    """The record's last bytes removed and its length told so: its planes end early."""
    data = rla.rows[row].records[record][2:-count]
    rla.rows[row].records[record] = len(data).to_bytes(2, "big") + data
    return rla.tobytes()


def with_offset(rla, row, offset):
    data = bytearray(rla.tobytes())
    struct.pack_into(">I", data, 740 + 4 * row, offset)
    return bytes(data)


def with_tail(rla, row, tail):
    rla.rows[row].tail = tail
    return rla.tobytes()


class LayoutTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_") + ".rla")
        with open(path, "wb") as out:
            out.write(data)
        return path

    def convert(self, path, *options):
        result = run("-q", *options, path)
        self.assertGreaterEqual(result.returncode, 0, "killed by signal %d" % -result.returncode)
        return result

    def assert_layers(self, psd_path, want):
        """The PSD's layers are `want`'s: names, full-canvas boxes, RGBA pixels. A name `want`
        repeats must come out unique, starting with that name."""
        psd = PSDImage.open(psd_path)
        height, width = want[0][1].shape[:2]
        self.assertEqual((psd.width, psd.height), (width, height))
        names = [layer.name for layer in psd]
        wanted = [name for name, _ in want]
        if len(set(wanted)) == len(wanted):
            self.assertEqual(names, wanted)
        else:
            self.assertEqual(len(names), len(wanted), names)
            self.assertEqual(len(set(names)), len(names), "layer names are not unique: %s" % names)
            for got, name in zip(names, wanted):
                self.assertTrue(got.startswith(name), "%r is not named after %r" % (got, name))
        assert_layer_pixels(self, psd, want)

    def case_file(self, case):
        scene = make_scene(case.layout, case.width, case.height, case.ids, seed=len(case.name), names=case.names)
        return self.write(case.name, encode(case.layout, scene)), scene

    def test_layouts_give_one_layer_per_object(self):
        for case in CASES:
            with self.subTest(case.name):
                path, scene = self.case_file(case)
                if case.byte416:
                    with open(path, "rb") as f:
                        self.assertEqual(chr(f.read()[416]), case.byte416)
                result = self.convert(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_layers(path[:-4] + ".psd", expected_layers(case.layout, scene))

    def test_straight_colour_unless_asked_to_keep_it_premultiplied(self):
        # Colour is stored premultiplied unless a 3ds Max file says A. Straight colour is the
        # default (--unpremultiply changes nothing); --premultiplied keeps it as stored.
        for letters in ("OL", "OLA"):
            layout = Layout(letters=letters)
            scene = make_scene(layout, 40, 24, (0, 3, 7), seed=4)
            path = self.write("straight-" + letters + ".rla", encode(layout, scene))
            for options, premultiplied in (((), False), (("--unpremultiply",), False), (("--premultiplied",), True)):
                with self.subTest(letters=letters, options=options):
                    result = self.convert(path, *options)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assert_layers(path[:-4] + ".psd", expected_layers(layout, scene, premultiplied=premultiplied))
        for options in (("--list", "--unpremultiply"), ("--list", "--premultiplied"), ("--premultiplied", "--unpremultiply")):
            self.assertEqual(run(*options, path).returncode, 2, options)

    def test_depth_16_keeps_the_whole_values(self):
        for layout in (Layout(letters="ZEOL", colour="u16"), Layout(letters="OL"), Layout(letters="OL", colour="f32"),
                       Layout(**dict(STUDIO, colour="u10"))):
            with self.subTest(colour=layout.colour, max_style=layout.max_style):
                scene = make_scene(layout, 37, 21, (0, 5, 300), seed=9)
                path = self.write("deep.rla", encode(layout, scene))
                result = self.convert(path, "--depth", "16")
                self.assertEqual(result.returncode, 0, result.stderr)
                psd = PSDImage.open(path[:-4] + ".psd")
                self.assertEqual(psd.depth, 16)
                for layer, (name, want) in zip(psd, expected_layers(layout, scene, bits=16)):
                    got = np.round(layer.numpy() * 65535).astype(np.uint16)
                    self.assertEqual(layer.name, name)
                    self.assertTrue(np.array_equal(got, want), "layer %s differs" % name)
                identify = subprocess.run(["identify", path[:-4] + ".psd"], capture_output=True, text=True, check=True)
                self.assertIn("16-bit", identify.stdout.splitlines()[0])

    def test_no_id_channel_is_said(self):
        for case in CASES:
            if case.name not in NO_ID_CASES:
                continue
            with self.subTest(case.name):
                path, _ = self.case_file(case)
                result = run("--list", path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("no object ID channel, one layer", result.stdout + result.stderr)
                self.assertRegex(result.stdout, r"^%s: %d x %d pixels, 1 object IDs?\n"
                                 % (re.escape(path), case.width, case.height))

    def test_damaged_files_are_refused(self):
        for name, layout, damage in DAMAGED + DAMAGED_FRAGMENTS:
            with self.subTest(name):
                rla = build(layout, make_scene(layout, 53, 17, (0, 1, 7, 42), seed=3))
                path = self.write(name, damage(rla) if damage else rla.tobytes())
                result = self.convert(path)
                psd = path[:-4] + ".psd"
                if name in STEPPED_OVER and result.returncode == 0:
                    self.assertTrue(os.path.exists(psd))
                    continue
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("tessary-convert: '%s': " % path), lines[0])
                self.assertFalse(os.path.exists(psd))
                self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [], "temporary files left")

    def test_layer_names_in_windows_1252_for_readers_without_unicode_names(self):
        for name, width, names, legacy in LEGACY_NAMES:
            with self.subTest(name):
                layout = Layout(letters="ZILD", name_width=width)
                scene = make_scene(layout, 40, 12, NODES[:len(names) + 1], seed=5, names=names)
                path = self.write(name, encode(layout, scene))
                result = self.convert(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                psd = path[:-4] + ".psd"
                # Bytes, not text: the labels are Windows-1252 whatever the locale.
                labels = subprocess.run(["identify", "-format", "%[label]\n", psd], capture_output=True,
                                        check=True).stdout
                self.assertEqual(labels.split(b"\n")[-len(names) - 2:], [b"Background", *legacy, b""])
                # psd-tools reads the Unicode block: the whole name.
                self.assert_layers(psd, expected_layers(layout, scene))

    def test_unreadable_name_table_is_ignored_with_a_warning(self):
        layout = Layout(letters="ZILD")
        scene = make_scene(layout, 40, 12, (NO_NODE, 1, 2), seed=8)
        # Three names claimed, eight characters: one name in one-byte characters, none in two.
        neither = (3).to_bytes(4, "little") + (8).to_bytes(4, "little") + b"ABCDEFG\0HIJKLMN\x01"
        huge = (0xFFFFFFFF).to_bytes(4, "little") + (0xFFFFFFFF).to_bytes(4, "little") + b"Box001\0"
        for name, table in (("neither width", neither), ("counts beyond the file", huge)):
            with self.subTest(name):
                rla = build(layout, scene)
                rla.blocks = [("D", table)]
                path = self.write(name, rla.tobytes())
                result = self.convert(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(path, result.stderr)
                self.assert_layers(path[:-4] + ".psd", expected_layers(layout, scene, names_usable=False))

    def crowded(self, name, width, height):
        """Every pixel an object of its own."""
        layout = Layout(letters="OL")
        scene = make_scene(layout, width, height, (0,), seed=9)
        ids = np.random.default_rng(9).permutation(width * height).reshape(height, width)
        scene.extras["O"] = ids.astype(np.uint16)
        return self.write(name, encode(layout, scene))

    def test_more_object_ids_than_a_psd_holds(self):
        path = self.crowded("crowded", 90, 90)
        result = self.convert(path)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"'%s': 8,?100 object IDs: a PSD holds at most 8,000 layers"
                         % re.escape(path))
        self.assertEqual(os.listdir(self.dir), ["crowded.rla"])
        listing = run("--list", path)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        lines = listing.stdout.splitlines()
        self.assertEqual(lines[0], "%s: 90 x 90 pixels, 8100 object IDs" % path)
        self.assertEqual(len([line for line in lines if line.startswith("  object ")]), 8100)

    def test_as_many_object_ids_as_a_psd_holds(self):
        path = self.crowded("full", 100, 80)
        result = self.convert(path, "--compact")  # 8,000 cropped layers of one pixel keep the file small
        self.assertEqual(result.returncode, 0, result.stderr)
        psd = PSDImage.open(path[:-4] + ".psd")
        self.assertEqual(len(psd), 8000)
        self.assertEqual((psd[0].name, psd[1].name, psd[7999].name), ("Background", "Object0001", "Object7999"))

    def test_files_written_by_openimageio(self):
        if not oiio_files.available():
            self.skipTest("OpenImageIO's Python module or oiiotool is not installed")
        rng = np.random.default_rng(11)
        height, width = 14, 61
        colour, matte = rng.random((height, width, 3)), rng.random((height, width))
        colour[0, :5] = (0, 0, 0)
        colour[1, :5] = (1, 1, 1)
        # OpenImageIO 2.4 can write a row's last pixel wrongly; one that repeats the pixel before it comes out right.
        colour[:, -1], matte[:, -1] = colour[:, -2], matte[:, -2]
        ids = np.zeros((height, width), np.int64)
        ids[2:9, 4:30], ids[6:, 20:50], ids[0, 59:] = 9, 265, 65535
        small = np.where(ids > 255, 200, ids)
        # (colour format, ID format, the IDs written; None: the aux channel is no ID channel)
        cases = [("uint8", "uint16", small), ("uint10", "uint16", np.zeros_like(ids)), ("uint16", "uint16", ids),
                 ("uint32", "uint16", ids), ("float", "uint16", ids), ("uint8", "uint", None)]
        for colour_format, id_format, written in cases:
            with self.subTest("%s colour, ID %s" % (colour_format, id_format)):
                path = os.path.join(self.dir, "oiio-%s-%s.rla" % (colour_format, id_format))
                picture = colour, matte
                if colour_format == "uint32":  # on 16-bit steps, 32 bits come down to 16 the same by scaling or cutting
                    picture = tuple(np.round(channel * 65535) / 65535 for channel in picture)
                oiio_files.write_with_oiiotool(path, *picture, small if written is None else written,
                                               colour_format, id_format)
                read = oiio_files.read_back(path)
                self.assertIsNotNone(read, "OpenImageIO cannot read what it wrote")
                layout, scene = read
                # What OpenImageIO wrote is what was asked, so its read-back stands for the picture.
                for name, got, asked in zip(("colour", "matte"), (scene.colour, scene.matte), picture):
                    error = np.abs(oiio_files.fractions(got, layout.colour) - asked.astype(np.float32)).max()
                    self.assertLessEqual(error, oiio_files.step(layout.colour), "OpenImageIO wrote other %s" % name)
                if written is not None:
                    self.assertTrue(np.array_equal(scene.aux[..., -1], written), "OpenImageIO wrote other IDs")
                result = self.convert(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_layers(path[:-4] + ".psd", expected_layers(layout, scene))

    def test_openimageio_reads_our_files_back(self):
        """OpenImageIO reads the encoder's files back as the scenes written: the encoder's own check.
        3ds Max files get the studio revision first, so that it reads them and skips the extra channels."""
        if not oiio_files.available():
            self.skipTest("OpenImageIO's Python module or oiiotool is not installed")
        for case in CASES:
            with self.subTest(case.name):
                layout = case.layout
                if layout.max_style:  # 3ds Max's 32 bits of storage type 0 are floats; elsewhere type 4 says so
                    floats = {"colour_type": 4, "matte_type": 4} if layout.colour == "f32" else {}
                    layout = dataclasses.replace(layout, revision=0xFFFE, header=dict(layout.header, **floats))
                scene = make_scene(layout, case.width, case.height, case.ids, seed=len(case.name), names=case.names)
                path = self.write(case.name, encode(layout, scene))
                read = oiio_files.read_back(path)
                self.assertIsNotNone(read, "OpenImageIO refuses the file")
                _, back = read
                if layout.max_style and layout.colour == "f32":  # it reads floats little-endian
                    back.colour, back.matte = (channel.byteswap() for channel in (back.colour, back.matte))
                self.assertTrue(np.array_equal(back.colour.view(np.uint8), scene.colour.view(np.uint8)), "colour")
                self.assertEqual(back.matte is None, scene.matte is None)
                if scene.matte is not None:
                    self.assertTrue(np.array_equal(back.matte.view(np.uint8), scene.matte.view(np.uint8)), "matte")
                if layout.aux_count:
                    self.assertTrue(np.array_equal(back.aux.view(np.uint8), scene.aux.view(np.uint8)), "aux")
                with open(path, "rb") as f:
                    self.assertEqual(unpack_header(f.read(740))["aux_count"], layout.aux_count)


if __name__ == "__main__":
    unittest.main()
