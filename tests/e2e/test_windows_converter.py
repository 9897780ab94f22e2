"""tessary-convert.exe under Wine beside the Linux tessary-convert: the same bytes, messages and
exit statuses for the same inputs and options, psd-tools opens what it writes, and the Windows
file layer's errors, Ctrl-C and patterns through the real program."""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(__file__))
import max_rla_writer as mrw  # noqa: E402
import oiio_files  # noqa: E402
from listing_schema import listings  # noqa: E402
from psd_expectations import assert_psd_shows  # noqa: E402
from rla_writer import disc_scene, encode_rla  # noqa: E402
from test_command_line_cases import CASES, check_case  # noqa: E402
from test_command_line_cases import make_inputs as make_command_line_inputs  # noqa: E402

LINUX = os.environ["TESSARY_CONVERT"]
EXE = os.environ["TESSARY_CONVERT_EXE"]
WINE_RUN = os.environ["TESSARY_WINE_RUN"]
MAKE_SAMPLE = os.environ["TESSARY_MAKE_SAMPLE"]
UNIT_TESTS = os.environ["TESSARY_UNIT_TESTS_EXE"]
HOLD_FILE = os.environ["TESSARY_HOLD_FILE_EXE"]
WINDOW_EXE = os.environ.get("TESSARY_WINDOW_EXE")

SCENE = disc_scene(130, 40, 5)
NON_ASCII = "Boîte 球体.rla"
# Unix sees the low byte of Windows's Ctrl-C status, 0xC000013A.
CONTROL_C_EXIT = 0x3A


def run_linux(args, cwd, **kwargs):
    return subprocess.run([LINUX, *args], cwd=cwd, capture_output=True, timeout=120, **kwargs)


def run_windows(args, cwd, **kwargs):
    return subprocess.run([WINE_RUN, EXE, *args], cwd=cwd, capture_output=True, timeout=120, **kwargs)


def unix_separators(text):
    """The names the Windows program makes end their folders with a backslash."""
    return text.replace(b"\\", b"/")


def make_inputs(folder):
    def put(name, data):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)

    put("scene.rla", encode_rla(SCENE))
    put("literals.rla", encode_rla(disc_scene(67, 9, 3, seed=2), literals=True))
    max_layout = mrw.Layout(letters="ZILPD", name_width=2)
    put("nodes.rla", mrw.encode(max_layout, mrw.make_scene(max_layout, 60, 30, object_ids=(mrw.NO_NODE, 0, 1, 2),
                                                             names=("Box001", "Kugel Größe", "球体"))))
    studio = mrw.Layout(colour="f32", max_style=False, aux_count=1)
    put("studio.rla", mrw.encode(studio, mrw.make_scene(studio, 50, 20, object_ids=(0, 9, 265))))
    put(NON_ASCII, encode_rla(disc_scene(20, 10, 3, seed=5)))
    put("damaged.rla", encode_rla(SCENE)[:2000])
    samples = os.path.join(os.path.dirname(__file__), "..", "data", "cryptomatte")
    for name in CRYPTOMATTE_SAMPLES:
        shutil.copy(os.path.join(samples, name), folder)
    # The same image without the manifest file that lies beside the sample, and both in a folder.
    shutil.copy(os.path.join(samples, "sidecar_manifest.exr"), os.path.join(folder, "crypto.exr"))
    os.mkdir(os.path.join(folder, "shots"))
    for name in ("sidecar_manifest.exr", "sidecar_manifest.crypto_asset.json"):
        shutil.copy(os.path.join(samples, name), os.path.join(folder, "shots"))
    if oiio_files.available():
        ids = np.zeros((12, 16), np.uint16)
        ids[3:9, 4:12] = 7
        oiio_files.write_with_oiiotool(os.path.join(folder, "oiio.rla"), np.full((12, 16, 3), 0.5), np.ones((12, 16)),
                                       ids, "uint16")


CRYPTOMATTE_SAMPLES = ["cornellBox_CryptoWildcard.0001.exr", "special_chars.exr", "multichannel.exr",
                       "sidecar_manifest.exr", "sidecar_manifest.crypto_asset.json"]

# (what, arguments, the files it writes). Both programs run in copies of one folder of inputs.
SAME_AS_LINUX = [
    ("default", ["scene.rla"], ["scene.psd"]),
    ("literal packets", ["-q", "literals.rla"], ["literals.psd"]),
    ("forced background", ["-b", "scene.rla", "-o", "forced.psd"], ["forced.psd"]),
    ("compact, named nodes", ["--compact", "nodes.rla", "-o", "compact.psd"], ["compact.psd"]),
    ("named nodes", ["nodes.rla"], ["nodes.psd"]),
    ("16 bits from float colour", ["--depth", "16", "studio.rla", "-o", "deep.psd"], ["deep.psd"]),
    ("several inputs into a folder", ["-d", "out", "scene.rla", "nodes.rla", "-j", "2"], ["out/scene.psd", "out/nodes.psd"]),
    ("name outside the code page", [NON_ASCII], [NON_ASCII[:-4] + ".psd"]),
    ("listing as JSON", ["--list", "--format=json", "scene.rla", "nodes.rla", NON_ASCII], []),
    ("listing as text", ["--list", "studio.rla"], []),
    ("damaged file", ["damaged.rla", "scene.rla", "-d", "out"], ["out/scene.psd"]),
    ("to standard output", ["scene.rla", "-o", "-"], []),
    ("from standard input", ["-", "-o", "piped.psd"], ["piped.psd"]),
    ("compact to standard output", ["--compact", "nodes.rla", "-o", "-"], []),
    ("not a render", ["--list", "empty.rla"], []),
    ("a folder as input", ["out"], []),
    ("a folder as output", ["scene.rla", "-o", "out"], []),
    ("Cryptomatte beside its beauty", ["cornellBox_CryptoWildcard.0001.exr", "-o", "cornell.psd"], ["cornell.psd"]),
    ("Cryptomatte names outside the code page, 16 bits", ["--depth", "16", "special_chars.exr"], ["special_chars.psd"]),
    ("Cryptomatte chosen by name, linear", ["--cryptomatte=crypto_asset", "--linear", "multichannel.exr"],
     ["multichannel.psd"]),
    ("Cryptomatte manifest in a file beside", ["sidecar_manifest.exr", "-b"], ["sidecar_manifest.psd"]),
    ("Cryptomatte manifest file missing", ["crypto.exr"], ["crypto.psd"]),
    ("Cryptomatte listing as JSON", ["--list", "--format=json", "multichannel.exr"], []),
    ("Cryptomatte from standard input", ["-", "-o", "-"], []),
    ("usage error", ["--depth", "12", "scene.rla"], []),
    ("version", ["--version"], []),
]


class WindowsConverterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.inputs = tempfile.TemporaryDirectory()
        make_inputs(cls.inputs.name)
        open(os.path.join(cls.inputs.name, "empty.rla"), "wb").close()

    @classmethod
    def tearDownClass(cls):
        cls.inputs.cleanup()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.lin = os.path.join(self.folder.name, "lin")
        self.win = os.path.join(self.folder.name, "win")
        shutil.copytree(self.inputs.name, self.lin)
        shutil.copytree(self.inputs.name, self.win)
        for folder in (self.lin, self.win):
            os.mkdir(os.path.join(folder, "out"))

    def tearDown(self):
        self.folder.cleanup()

    def read(self, folder, name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def test_same_bytes_messages_and_statuses_as_linux(self):
        cases = SAME_AS_LINUX + ([("OpenImageIO's file", ["oiio.rla"], ["oiio.psd"])] if oiio_files.available() else [])
        for what, args, outputs in cases:
            with self.subTest(what):
                stdin = self.read(self.lin, "crypto.exr" if "Cryptomatte" in what else "nodes.rla") \
                    if "-" in args[:1] else None
                linux, windows = run_linux(args, self.lin, input=stdin), run_windows(args, self.win, input=stdin)
                self.assertEqual(windows.returncode, linux.returncode, windows.stderr.decode())
                self.assertEqual(unix_separators(windows.stderr), linux.stderr)
                if "-" in args:  # a PSD, or nothing
                    self.assertEqual(windows.stdout, linux.stdout)
                else:
                    self.assertEqual(unix_separators(windows.stdout), linux.stdout)
                for name in outputs:
                    self.assertEqual(self.read(self.win, name), self.read(self.lin, name), name)
                if "--format=json" in args:
                    listings(windows.stdout)

    def test_the_command_line_cases(self):
        def run(args, cwd, env):
            return run_windows(args, cwd, env=env)

        inputs = os.path.join(self.folder.name, "cases")
        os.mkdir(inputs)
        make_command_line_inputs(inputs)
        for case in CASES:
            if case.linux_only:
                continue
            with self.subTest(case.name), tempfile.TemporaryDirectory() as folder:
                shutil.copytree(inputs, folder, dirs_exist_ok=True)
                check_case(self, case, folder, run, unix_separators)

    def test_psd_tools_opens_what_it_writes(self):
        result = run_windows(["-q", "scene.rla", "nodes.rla"], self.win)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        assert_psd_shows(self, os.path.join(self.win, "scene.psd"), SCENE)
        names = [layer.name for layer in PSDImage.open(os.path.join(self.win, "nodes.psd"))]
        self.assertEqual(names, ["Background", "Box001", "Kugel Größe", "球体"])

    def test_missing_file_is_named_with_the_systems_reason(self):
        for args, shown in ((["missing.rla"], "cannot open 'missing.rla': "),
                            (["scene.rla", "-o", "gone/x.psd"], "cannot create 'gone/x.psd': ")):
            with self.subTest(shown):
                linux, windows = run_linux(args, self.lin), run_windows(args, self.win)
                self.assertEqual((windows.returncode, linux.returncode), (1, 1))
                self.assertTrue(windows.stderr.decode().startswith("tessary-convert: " + shown), windows.stderr)
                self.assertTrue(linux.stderr.decode().startswith("tessary-convert: " + shown), linux.stderr)
                self.assertNotIn("I/O error", windows.stderr.decode())

    def test_patterns_are_expanded_like_a_shell(self):
        shell_order = sorted(glob.glob("*.rla", root_dir=self.lin), key=lambda name: (name.casefold(), name))
        linux = run_linux(["-j", "1", "-d", "out"] + shell_order, self.lin)
        windows = run_windows(["-j", "1", "-d", "out", "*.rla"], self.win)
        self.assertEqual(windows.returncode, linux.returncode, windows.stderr)
        self.assertEqual((unix_separators(windows.stdout), windows.stderr), (linux.stdout, linux.stderr))
        self.assertEqual(sorted(os.listdir(os.path.join(self.win, "out"))), sorted(os.listdir(os.path.join(self.lin, "out"))))
        for name in os.listdir(os.path.join(self.lin, "out")):
            self.assertEqual(self.read(self.win, "out/" + name), self.read(self.lin, "out/" + name), name)

        unmatched = run_windows(["scene.rla", "*.tif"], self.win)
        self.assertEqual(unmatched.returncode, 1)
        self.assertEqual(unmatched.stderr, b"tessary-convert: no file matches '*.tif'\n")
        self.assertFalse(os.path.exists(os.path.join(self.win, "scene.psd")), "nothing is converted")

    def test_what_a_windows_user_types(self):
        rooted = self.win + "/scene.rla"  # Wine's current drive holds the Unix root
        cases = [
            ("/? is the help", ["/?"], 0, b"Usage: tessary-convert ", b""),
            ("/help is a path", ["/help"], 1, b"", b"tessary-convert: cannot open '/help': "),
            ("/list is a path", ["/list", "scene.rla", "-q"], 1, b"", b"tessary-convert: cannot open '/list': "),
            ("a path from the drive's root", ["-d", "out", rooted], 0, (rooted + " -> out\\scene.psd\n").encode(), b""),
            ("names made in a folder", ["-d", "out\\", "scene.rla"], 0, b"scene.rla -> out\\scene.psd\n", b""),
            ("an error in a folder", ["-d", "out", "damaged.rla"], 1, b"", b"tessary-convert: 'damaged.rla': "),
            ("a manifest beside an image named with backslashes", ["-d", "out", "shots\\sidecar_manifest.exr"], 0,
             b"shots\\sidecar_manifest.exr -> out\\sidecar_manifest.psd\n", b""),
        ]
        for what, args, status, stdout, stderr in cases:
            with self.subTest(what):
                result = run_windows(args, self.win)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertTrue(result.stdout.startswith(stdout), result.stdout)
                if stderr:
                    self.assertTrue(result.stderr.startswith(stderr), result.stderr)
                else:
                    self.assertEqual(result.stderr, b"")

    def test_a_file_open_in_another_program_says_so_and_is_kept(self):
        target = os.path.join(self.win, "open.psd")
        with open(target, "wb") as f:
            f.write(b"old")
        holder = subprocess.Popen([WINE_RUN, HOLD_FILE, "open.psd"], cwd=self.win, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            result = run_windows(["scene.rla", "-o", "open.psd"], self.win)
        finally:
            holder.communicate(timeout=30)
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"tessary-convert: cannot create 'open.psd': it is open in another program\n"))
        self.assertEqual(self.read(self.win, "open.psd"), b"old")
        self.assertEqual(glob.glob(".tessary-*", root_dir=self.win), [])

    def test_both_programs_declare_long_names(self):
        for program in [EXE] + ([WINDOW_EXE] if WINDOW_EXE else []):
            with open(program, "rb") as f:
                self.assertIn(b"<longPathAware", f.read(), program)

    def test_read_only_target_is_refused_and_kept(self):
        target = os.path.join(self.win, "kept.psd")
        with open(target, "wb") as f:
            f.write(b"old")
        os.chmod(target, 0o444)
        result = run_windows(["scene.rla", "-o", "kept.psd"], self.win)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr.decode(), r"^tessary-convert: cannot (open|replace) 'kept.psd': Access (is )?denied\n$")
        self.assertEqual(self.read(self.win, "kept.psd"), b"old")
        self.assertEqual(glob.glob(".tessary-*", root_dir=self.win), [])

    def test_full_disk_is_disk_full_and_leaves_nothing(self):
        small = os.path.join(self.folder.name, "small")
        os.mkdir(small)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tessary-test", small], capture_output=True).returncode:
            self.skipTest("mounting a small file system needs root")
        try:
            subprocess.run([MAKE_SAMPLE, os.path.join(self.win, "large.rla"), "800", "600", "12"], check=True)
            result = run_windows(["large.rla", "-o", os.path.join(small, "full.psd")], self.win)
            self.assertEqual(result.returncode, 1)
            self.assertIn("error writing", result.stderr.decode())
            self.assertRegex(result.stderr.decode(), "(Disk full|not enough space on the disk)\n$")
            self.assertEqual(os.listdir(small), [])
            # The file layer's own number for it.
            unit = subprocess.run([WINE_RUN, UNIT_TESTS, "--gtest_filter=WindowsFiles.FullDisk*"], capture_output=True,
                                  text=True, timeout=120, env=dict(os.environ, TESSARY_SMALL_DISK="Z:" + small.replace("/", "\\")))
            self.assertEqual(unit.returncode, 0, unit.stdout)
            self.assertNotIn("SKIPPED", unit.stdout)
        finally:
            subprocess.run(["umount", "-l", small], check=True)

    def test_ctrl_c_removes_the_temporary_file_and_ends_with_the_ctrl_c_status(self):
        subprocess.run([MAKE_SAMPLE, os.path.join(self.win, "big.rla"), "3000", "3000", "40"], check=True)
        process = subprocess.Popen([WINE_RUN, EXE, "big.rla", "-o", "big.psd"], cwd=self.win,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 60
            while not glob.glob(".tessary-*.tmp", root_dir=self.win) and process.poll() is None:
                self.assertLess(time.monotonic(), deadline, "no temporary file appeared")
                time.sleep(0.02)
            # Wine turns SIGINT into the console's Ctrl-C event.
            os.kill(process.pid, signal.SIGINT)
            self.assertEqual(process.wait(timeout=60), CONTROL_C_EXIT)
        finally:
            if process.poll() is None:
                process.kill()
            process.communicate()
        self.assertEqual(sorted(os.listdir(self.win)), sorted(os.listdir(self.lin) + ["big.rla"]))


if __name__ == "__main__":
    unittest.main()
