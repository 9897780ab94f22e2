"""tessary-convert as a batch script or a farm job runs it: one table of command lines, each run
in a fresh copy of one folder of inputs, with its exit status, its whole standard error, its
standard output and what it left in the folder (every file that was there keeps its bytes
unless the case says it changes). tests/e2e/test_windows_converter.py runs the same table
through tessary-convert.exe under Wine."""
import dataclasses
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from typing import Callable, Optional, Union

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import max_rla_writer as mrw  # noqa: E402
from cryptomatte_files import cryptomatte_attributes, cryptomatte_channels, write_exr  # noqa: E402
from listing_schema import listings  # noqa: E402
from rla_writer import disc_scene, encode_rla  # noqa: E402

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "cryptomatte")
USAGE = "\nTry 'tessary-convert --help' for more information.\n"
NOT_A_RENDER = "tessary-convert: '%s': not an RLA or RPF render (%s)\n"
# More IDs than a PSD has layers: 100 x 81 pixels, each its own 16-bit ID; and a Cryptomatte
# image of every 16-bit number's worth of IDs, more than layers can tell apart.
MANY_IDS = 8100
MANY_CRYPTOMATTE_IDS = 65536


def make_inputs(folder):
    """The folder every case starts from: renders, last run's PSD and a note beside them."""
    def put(name, data):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)

    put("shot.rla", encode_rla(disc_scene(40, 20, 3, seed=1)))
    put("other.rla", encode_rla(disc_scene(30, 16, 2, seed=2)))
    # Large enough to finish after the others with two jobs.
    put("big.rla", encode_rla(disc_scene(640, 480, 40, seed=3)))
    put("shot.psd", b"8BPS" + bytes(600))
    put("notes.txt", b"hello\n")
    for name in ("sidecar_manifest.exr", "sidecar_manifest.crypto_asset.json"):
        shutil.copy(os.path.join(SAMPLES, name), folder)
    layout = mrw.Layout(max_style=False, aux_count=1)
    scene = mrw.make_scene(layout, 100, MANY_IDS // 100, object_ids=(0, 1))
    scene.aux[..., -1] = np.arange(MANY_IDS, dtype=np.uint16).reshape(scene.aux.shape[:2])
    put("many.rla", mrw.encode(layout, scene))
    # Each pixel its own ID, its float exponent off 0 and 255; named by their hex digits.
    ids = (np.arange(MANY_CRYPTOMATTE_IDS, dtype=np.uint32) + (1 << 24)).reshape(256, 256)
    write_exr(os.path.join(folder, "many.exr"),
              [(cryptomatte_channels("objects", [(ids, np.ones(ids.shape))]), cryptomatte_attributes("objects", []))])


def old_output(folder):
    os.mkdir(os.path.join(folder, "out"))
    with open(os.path.join(folder, "out", "shot.psd"), "wb") as out:
        out.write(b"old")


def open_fifo(folder):
    """A FIFO with a reader that takes whatever comes; the reader's end closes afterwards."""
    path = os.path.join(folder, "pipe.psd")
    os.mkfifo(path)
    reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    return lambda: os.close(reader)


def depth_of(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return int.from_bytes(f.read(24)[22:24], "big")


def one_tsv_header(test, stdout, _folder):
    lines = stdout.decode().splitlines()
    test.assertEqual(lines[0], "file\twidth\theight\tcryptomatte\tid\tpixels\tname")
    test.assertNotIn(lines[0], lines[1:])
    test.assertEqual({len(line.split("\t")) for line in lines}, {7})
    test.assertEqual([line.split("\t")[3] for line in lines[1:]].count("crypto_asset"), 5)


def one_json_schema(test, stdout, _folder):
    rla, exr = listings(stdout)
    test.assertEqual(list(rla), list(exr))
    test.assertEqual((rla["ids"][1]["id"], exr["ids"][0]["id"]), ("1", "42c9679f"))
    test.assertIsInstance(rla["ids"][1]["pixels"], int)
    test.assertIsInstance(exr["ids"][0]["pixels"], float)


def every_id_listed(count):
    return lambda test, stdout, _folder: test.assertEqual(len(listings(stdout)[0]["ids"]), count)


@dataclasses.dataclass
class Case:
    name: str
    args: list
    status: int
    stdout: Union[str, Callable] = ""  # the whole of it, or a check of (test, bytes, folder)
    stderr: str = ""                   # the whole of it
    made: tuple = ()                   # files that were not there before
    changed: tuple = ()                # files that were, with other bytes now
    before: Optional[Callable] = None  # readies the folder; may give what undoes it afterwards
    env: Optional[dict] = None
    check: Optional[Callable] = None   # of (test, folder), after the run
    linux_only: bool = False           # what Wine's file system cannot show


CASES = [
    Case("every file of a folder: the renders convert, each other file is said in one line",
         ["-d", "out", "notes.txt", "shot.psd", "shot.rla"], 1,
         "shot.rla -> out/shot.psd\n1 converted, 0 skipped, 2 failed\n",
         NOT_A_RENDER % ("notes.txt", "the file holds only 6 bytes") +
         NOT_A_RENDER % ("shot.psd", "byte 416 is 0x00, the header declares no channel layout"),
         made=("out/shot.psd",)),
    Case("an output folder whose parent is missing", ["-d", "renders/psd", "shot.rla"], 1,
         stderr="tessary-convert: cannot write into 'renders/psd': No such file or directory\n"),
    Case("outputs that exist are skipped with --no-clobber", ["-n", "-d", "out", "shot.rla", "other.rla"], 0,
         "shot.rla -> out/shot.psd: exists, skipped\nother.rla -> out/other.psd\n1 converted, 1 skipped, 0 failed\n",
         made=("out/other.psd",), before=old_output),
    Case("and quietly with -q", ["-q", "--no-clobber", "-d", "out", "shot.rla", "other.rla"], 0,
         made=("out/other.psd",), before=old_output),
    Case("two jobs print in input order", ["-j", "2", "-d", "out", "big.rla", "shot.rla", "notes.txt", "other.rla"], 1,
         "big.rla -> out/big.psd\nshot.rla -> out/shot.psd\nother.rla -> out/other.psd\n3 converted, 0 skipped, 1 failed\n",
         NOT_A_RENDER % ("notes.txt", "the file holds only 6 bytes"),
         made=("out/big.psd", "out/shot.psd", "out/other.psd")),
    Case("two inputs of one output: the first converts", ["shot.rla", "./shot.rla"], 1,
         "shot.rla -> shot.psd\n1 converted, 0 skipped, 1 failed\n",
         "tessary-convert: './shot.psd' is already the output of 'shot.rla'\n", changed=("shot.psd",)),
    Case("an option given again takes its last value",
         ["--depth=16", "--depth=8", "-j", "2", "-j", "1", "-o", "last.psd", "shot.rla"], 0,
         "shot.rla -> last.psd\n", made=("last.psd",),
         check=lambda test, folder: test.assertEqual(depth_of(folder, "last.psd"), 8)),
    Case("a TSV listing of RLA and OpenEXR has one header", ["--list", "--format=tsv", "shot.rla", "sidecar_manifest.exr",
                                                             "other.rla"], 0, one_tsv_header),
    Case("a JSON listing of RLA and OpenEXR has one schema", ["--list", "--format=json", "shot.rla", "sidecar_manifest.exr"],
         0, one_json_schema),
    Case("a listing has no layer limit", ["--list", "--format=json", "many.rla"], 0, every_id_listed(MANY_IDS)),
    Case("a conversion has", ["many.rla"], 1,
         stderr="tessary-convert: 'many.rla': %d object IDs: a PSD holds at most 8,000 layers\n" % MANY_IDS),
    Case("a Cryptomatte listing has none either", ["--list", "--format=json", "many.exr"], 0,
         every_id_listed(MANY_CRYPTOMATTE_IDS)),
    Case("a Cryptomatte conversion has", ["many.exr"], 1,
         stderr="tessary-convert: 'many.exr': %d object IDs: a PSD holds at most 8,000 layers\n" % MANY_CRYPTOMATTE_IDS),
    Case("--no-clobber with --list", ["--list", "-n", "shot.rla"], 2,
         stderr="tessary-convert: --list writes no file, so --no-clobber does nothing with it" + USAGE),
    Case("a missing $TMPDIR for the compact form on a pipe", ["--compact", "-o", "-", "shot.rla"], 1,
         stderr="tessary-convert: cannot write the compact form to standard output: it needs a seekable file or a "
                "temporary one, and none can be made in 'gone' ($TMPDIR): No such file or directory\n",
         env={"TMPDIR": "gone"}, linux_only=True),
    Case("and on a FIFO", ["--compact", "-o", "pipe.psd", "shot.rla"], 1,
         stderr="tessary-convert: cannot write the compact form to 'pipe.psd': it needs a seekable file or a "
                "temporary one, and none can be made in 'gone' ($TMPDIR): No such file or directory\n",
         before=open_fifo, env={"TMPDIR": "gone"}, linux_only=True),
]


def snapshot(folder):
    """Every file under `folder` by its relative path: its bytes, or its type when it is no
    regular file (a FIFO is not read)."""
    files = {}
    for root, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            mode = os.lstat(path).st_mode
            relative = os.path.relpath(path, folder).replace(os.sep, "/")
            if stat.S_ISREG(mode):
                with open(path, "rb") as f:
                    files[relative] = f.read()
            else:
                files[relative] = stat.S_IFMT(mode)
    return files


def check_case(test, case, folder, run, shown=lambda output: output):
    """Runs `case` in `folder` with run(args, cwd, env) and checks all it says and leaves;
    shown(bytes) is what a Linux run would have printed."""
    undo = case.before(folder) if case.before else None
    before = snapshot(folder)
    try:
        result = run(case.args, folder, dict(os.environ, **(case.env or {})))
    finally:
        if undo:
            undo()
    stdout, stderr = shown(result.stdout), shown(result.stderr)
    test.assertEqual((result.returncode, stderr.decode("utf-8", "surrogateescape")), (case.status, case.stderr))
    if callable(case.stdout):
        case.stdout(test, stdout, folder)
    else:
        test.assertEqual(stdout.decode("utf-8", "surrogateescape"), case.stdout)
    after = snapshot(folder)
    test.assertEqual(sorted(set(after) - set(before)), sorted(case.made))
    test.assertEqual(sorted(name for name in before if after.get(name) != before[name]), sorted(case.changed))
    test.assertEqual([name for name in after if "/." in "/" + name], [], "temporary files left")
    if case.check:
        case.check(test, folder)


class CommandLineCasesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.inputs = tempfile.TemporaryDirectory()
        make_inputs(cls.inputs.name)

    @classmethod
    def tearDownClass(cls):
        cls.inputs.cleanup()

    def test_cases(self):
        convert = os.environ["TESSARY_CONVERT"]

        def run(args, cwd, env):
            return subprocess.run([convert, *args], cwd=cwd, env=env, capture_output=True, timeout=300)

        for case in CASES:
            with self.subTest(case.name), tempfile.TemporaryDirectory() as folder:
                shutil.copytree(self.inputs.name, folder, dirs_exist_ok=True)
                check_case(self, case, folder, run)


if __name__ == "__main__":
    unittest.main()
