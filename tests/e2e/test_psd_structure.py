"""Every kind of PSD tessary-convert writes, walked byte by byte by psd_structure: no byte left
unaccounted for, every length meeting its section's end, and the parts agreeing with each other
and with what the options ask for. The walk itself is held against damaged copies it must refuse."""
import dataclasses
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psd_structure import StructureError, walk  # noqa: E402
from sample_renders import renders  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
CRYPTOMATTE = os.environ.get("TESSARY_OPENEXR") == "1"
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "cryptomatte")

# The resources of every file, and those that a depth channel adds, in the order written.
RESOURCES = [0x0404, 0x03ED, 0x0400, 0x0402, 0x03EE, 0x040F]
DEPTH_RESOURCES = [0x0404, 0x03ED, 0x0400, 0x0402, 0x03EE, 0x0415, 0x041D, 0x040F]


@dataclasses.dataclass
class Kind:
    name: str
    source: str             # a render's name, or a Cryptomatte sample's file name
    options: tuple = ()
    depth_channel: bool = False
    bits: int = 8
    records: int = None     # layer records, where the render's layers do not tell


KINDS = [
    Kind("default, with a depth channel", "disc", (), True),
    Kind("16 bits", "disc", ("--depth", "16"), True, 16),
    Kind("compact", "disc", ("--compact",), True),
    Kind("compact, 16 bits", "disc", ("--compact", "--depth", "16"), True, 16),
    Kind("forced background", "disc", ("-b",), True),
    Kind("premultiplied", "disc", ("--premultiplied",), True),
    Kind("no depth channel", "disc", ("--no-depth-channel",)),
    Kind("material groups", "discs", ("--group=material",), True, records=7),
    Kind("material groups, compact", "discs", ("--group=material", "--compact"), True, records=7),
    Kind("Unicode layer names", "named", (), True),
    Kind("Unicode layer names, 16 bits", "named", ("--depth", "16"), True, 16),
    Kind("Unicode layer names, compact", "named", ("--compact",), True),
    Kind("material groups, compact, 16 bits", "discs", ("--group=material", "--compact", "--depth", "16"), True, 16, records=7),
    Kind("120 layers", "many"),
    Kind("120 layers, compact", "many", ("--compact",)),
    Kind("Cryptomatte", "special_chars.exr", records=4),
    Kind("Cryptomatte, linear, 16 bits", "special_chars.exr", ("--linear", "--depth", "16"), bits=16, records=4),
    Kind("Cryptomatte of 300 layers, compact", "multichannel.exr", ("--compact",), records=301),
    Kind("PSB", "disc", ("--format=psb",), True),
    Kind("PSB, 16 bits", "disc", ("--format=psb", "--depth", "16"), True, 16),
    Kind("PSB, material groups, compact", "discs", ("--format=psb", "--group=material", "--compact"), True, records=7),
    Kind("PSB, compact, 16 bits", "named", ("--format=psb", "--compact", "--depth", "16"), True, 16),
    Kind("PSB of a canvas wider than 30,000 pixels", "wide", ("--compact",)),
]


class PsdStructureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.renders = renders()
        for name, (data, _) in cls.renders.items():
            with open(os.path.join(cls.folder.name, name + ".rla"), "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def convert(self, kind):
        if kind.source.endswith(".exr"):
            source = os.path.join(SAMPLES, kind.source)
        else:
            source = os.path.join(self.folder.name, kind.source + ".rla")
        extension = ".psb" if kind.name.startswith("PSB") else ".psd"
        out = os.path.join(self.folder.name, kind.name.replace(" ", "-").replace(",", "") + extension)
        result = subprocess.run([CONVERT, "-q", *kind.options, "-o", out, source], capture_output=True, text=True,
                                timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return f.read()

    def test_every_output_kind_is_accounted_for_byte_by_byte(self):
        for kind in KINDS:
            with self.subTest(kind.name):
                if kind.source.endswith(".exr") and not CRYPTOMATTE:
                    self.skipTest("the converter reads no OpenEXR")
                psd = walk(self.convert(kind))
                self.assertEqual(psd.version, 2 if kind.name.startswith("PSB") else 1)
                self.assertEqual(psd.depth, kind.bits)
                self.assertEqual(psd.channels, 5 if kind.depth_channel else 4)
                self.assertEqual(psd.resource_ids, DEPTH_RESOURCES if kind.depth_channel else RESOURCES)
                if kind.depth_channel:
                    self.assertEqual(psd.resources[0x041D], [0, 1], "the transparency's identifier is 0")
                # The section: the layer info's length field and the layer info, then the global
                # layer mask info's length, 0, and nothing more.
                self.assertEqual(psd.global_mask_length, 0)
                self.assertEqual(psd.layer_section_length, (8 if psd.version == 2 else 4) + psd.layer_info_length + 4)
                self.assertEqual(psd.layer_info_length % 4, 0, "the layer info fills 4-byte steps")
                self.assertLess(psd.layer_count, 0, "the merged image's fourth channel is its transparency")
                names = self.renders.get(kind.source, (None, None))[1]
                if names:
                    objects = [layer for layer in psd.layers if layer.section_type is None]
                    self.assertEqual([layer.unicode_name or layer.name for layer in objects], names)
                self.assertEqual(len(psd.layers), kind.records or len(names))
                target = psd.layers[psd.resources[0x0400]]
                self.assertTrue(target.visible and target.section_type is None, "the target is a shown object layer")

    def test_a_damaged_file_fails_the_walk(self):
        data = self.convert(KINDS[0])
        resources = struct.unpack(">I", data[30:34])[0]
        section = 34 + resources          # the layer and mask information's length field
        merged = section + 4 + struct.unpack(">I", data[section:section + 4])[0]
        first_channel = section + 8 + 2 + 16 + 2 + 2  # the first record's first channel length

        def add(form, at, amount):
            def change(d):
                struct.pack_into(form, d, at, struct.unpack_from(form, d, at)[0] + amount)
                return d
            return change

        def without_global_mask(d):
            return add(">I", section, -4)(d[:merged - 4] + d[merged:])

        def set_byte(at, value):
            def change(d):
                d[at] = value
                return d
            return change

        name_padding = data.index(b"\x0aBackground\x00") + 11
        # Each damage, and what the walk's message names.
        damages = [
            ("a byte after the merged image", lambda d: d + b"\0", "after the merged image"),
            ("the last byte cut", lambda d: d[:-1], "merged image"),
            ("no global layer mask info", without_global_mask, "global layer mask info length"),
            ("a layer name's padding not zero", set_byte(name_padding, ord("x")), "name padding"),
            ("a channel 2 bytes longer than its data", add(">I", first_channel, 2), "layer 0 channel -1"),
            ("one layer record fewer", add(">h", section + 8, 1), ""),  # -3 layers to -2
            ("a layer info 2 bytes longer, the section too",
             lambda d: add(">I", section, 2)(add(">I", section + 4, 2)(d)), "global layer mask info"),
            ("a merged row counted a byte longer", add(">H", merged + 2, 1), "merged image"),
            ("a resource unknown to the walk", set_byte(34 + 4 + 1, 0x99), "unknown image resource 0x0499"),
        ]
        self.assertIsNotNone(walk(data))
        for name, damage, message in damages:
            with self.subTest(name):
                damaged = bytes(damage(bytearray(data)))
                self.assertNotEqual(damaged, data)
                with self.assertRaisesRegex(StructureError, message):
                    walk(damaged)


if __name__ == "__main__":
    unittest.main()
