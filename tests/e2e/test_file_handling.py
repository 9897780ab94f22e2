"""tessary-convert's handling of files around the conversion, through the real program from a
shell's point of view: it never destroys a file, cleans up after itself when killed, and
reads and writes pipes."""
import os
import pty
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from listing_schema import listings  # noqa: E402
from psd_expectations import assert_psd_shows  # noqa: E402
from psd_tools import PSDImage  # noqa: E402
from rla_writer import disc_scene, encode_rla  # noqa: E402

CONVERT = os.environ["TESSARY_CONVERT"]
MAKE_SAMPLE = os.environ["TESSARY_MAKE_SAMPLE"]


def default_signals():
    # A background job of a script starts with SIGINT ignored, and a program keeps it so.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


def run(*args, **kwargs):
    if "stdout" not in kwargs and "stderr" not in kwargs:
        kwargs["capture_output"] = True
    return subprocess.run([CONVERT, *args], preexec_fn=default_signals, **kwargs)


def read_all(path):
    with open(path, "rb") as f:
        return f.read()


class FileHandlingTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        self.image = disc_scene(64, 40, 3, seed=21)
        self.rla = self.path("small.rla")
        with open(self.rla, "wb") as out:
            out.write(encode_rla(self.image))
        self.rla_bytes = read_all(self.rla)

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def leftovers(self, folder=None):
        return [name for name in os.listdir(folder or self.dir) if name.startswith(".")]

    def test_an_output_that_is_the_input_is_refused(self):
        os.mkdir(self.path("sub"))
        os.symlink(self.rla, self.path("link.psd"))
        with open(self.path("twin.psd"), "wb") as out:
            out.write(self.rla_bytes)
        os.link(self.path("twin.psd"), self.path("sub/twin.psd"))
        cases = [
            (["-o", "small.rla", "small.rla"], "small.rla"),
            (["-o", "./small.rla", "small.rla"], "small.rla"),
            (["-o", "sub/../small.rla", "small.rla"], "small.rla"),
            (["-o", "link.psd", "small.rla"], "small.rla"),   # a link to the input
            (["-d", ".", "twin.psd"], "twin.psd"),             # the output name is the input's
            (["-d", "sub", "twin.psd"], "twin.psd"),           # a hard link in another folder
        ]
        for args, input_name in cases:
            with self.subTest(args=args):
                result = run(*args, cwd=self.dir, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertIn("are the same file", result.stderr)
                self.assertEqual(read_all(self.path(input_name)), self.rla_bytes)
        self.assertTrue(os.path.islink(self.path("link.psd")))

    def test_special_and_linked_outputs_are_kept(self):
        # A FIFO receives the PSD and stays a FIFO.
        fifo = self.path("pipe.psd")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(read_all(fifo)))
        reader.start()
        result = run("-o", fifo, self.rla)
        reader.join()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        with open(self.path("from-fifo.psd"), "wb") as out:
            out.write(received[0])
        assert_psd_shows(self, self.path("from-fifo.psd"), self.image)

        # A link keeps pointing at its file, which gets the PSD.
        os.mkdir(self.path("real"))
        target = self.path("real/target.psd")
        with open(target, "wb") as out:
            out.write(b"old")
        os.symlink("real/target.psd", self.path("link.psd"))
        self.assertEqual(run("-o", self.path("link.psd"), self.rla).returncode, 0)
        self.assertEqual(os.readlink(self.path("link.psd")), "real/target.psd")
        assert_psd_shows(self, target, self.image)
        self.assertEqual(self.leftovers(self.path("real")) + self.leftovers(), [])

        # Devices stay devices.
        for device in ("/dev/null", "/dev/stdout"):
            with self.subTest(device=device):
                result = run("-o", device, self.rla, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

    def test_signals_remove_the_temporary_file_and_end_the_program(self):
        big = self.path("big.rla")
        subprocess.run([MAKE_SAMPLE, big, "3840", "2160", "40"], check=True)
        output = self.path("big.psd")
        with open(output, "wb") as out:
            out.write(b"the old output")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                child = subprocess.Popen([CONVERT, "-q", big], preexec_fn=default_signals, stderr=subprocess.PIPE)
                deadline = time.time() + 30
                while not self.leftovers() and child.poll() is None and time.time() < deadline:
                    time.sleep(0.005)
                self.assertTrue(self.leftovers(), "no temporary file appeared")
                child.send_signal(sig)
                child.wait(timeout=30)
                self.assertEqual(child.returncode, -sig, "not ended by the signal")
                self.assertEqual(self.leftovers(), [])
                self.assertEqual(read_all(output), b"the old output")
        # A shell reports the signal as 128 + its number, so a loop over frames stops.
        script = 'trap "" INT; "$0" -q "$1" & sleep 0.2; kill -TERM $!; wait $!; echo $?'
        shell = subprocess.run(["sh", "-c", script, CONVERT, big], capture_output=True, text=True)
        self.assertEqual(shell.stdout.strip(), "143")
        self.assertEqual(self.leftovers(), [])

    def test_concurrent_writers_of_one_output_leave_a_valid_file(self):
        other_image = disc_scene(64, 40, 5, seed=22)
        other = self.path("other.rla")
        with open(other, "wb") as out:
            out.write(encode_rla(other_image))
        output = self.path("shared.psd")
        for _ in range(3):
            children = [subprocess.Popen([CONVERT, "-q", "-o", output, rla]) for rla in (self.rla, other)]
            self.assertEqual([child.wait() for child in children], [0, 0])
            self.assertEqual(self.leftovers(), [])
            try:
                assert_psd_shows(self, output, self.image)
            except AssertionError:
                assert_psd_shows(self, output, other_image)

    def test_long_names_and_kept_mode(self):
        stem = "n" * 251
        long_input = self.path(stem + ".rla")
        os.rename(self.rla, long_input)
        result = run(long_input)
        self.assertEqual(result.returncode, 0, result.stderr)
        assert_psd_shows(self, self.path(stem + ".psd"), self.image)

        keep = self.path("keep.psd")
        with open(keep, "wb") as out:
            out.write(b"old")
        os.chmod(keep, 0o600)
        self.assertEqual(run("-o", keep, long_input).returncode, 0)
        self.assertEqual(stat.S_IMODE(os.stat(keep).st_mode), 0o600)
        old_mask = os.umask(0o027)
        try:
            self.assertEqual(run("-o", self.path("fresh.psd"), long_input).returncode, 0)
        finally:
            os.umask(old_mask)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("fresh.psd")).st_mode), 0o640)

    def test_pipes_in_and_out(self):
        expected = self.path("expected.psd")
        self.assertEqual(run("-o", expected, self.rla).returncode, 0)
        want = read_all(expected)

        piped_in = run("-o", self.path("in.psd"), "-", input=self.rla_bytes)
        self.assertEqual(piped_in.returncode, 0, piped_in.stderr)
        self.assertEqual(read_all(self.path("in.psd")), want)

        substituted = subprocess.run(["bash", "-c", '"$0" -q -o "$1" <(cat "$2")', CONVERT, self.path("sub.psd"), self.rla],
                                     capture_output=True)
        self.assertEqual(substituted.returncode, 0, substituted.stderr)
        self.assertEqual(read_all(self.path("sub.psd")), want)

        piped_out = run("-o", "-", self.rla)
        self.assertEqual(piped_out.returncode, 0, piped_out.stderr)
        self.assertEqual(piped_out.stdout, want, "only the PSD goes to standard output")
        self.assertIn(b" -> standard output", piped_out.stderr)

        both = run("-q", "-o", "-", "-", input=self.rla_bytes)
        self.assertEqual(both.stdout, want)

        # The compact writer goes back to fill in lengths: a pipe gets them from a scratch file.
        self.assertEqual(run("-q", "--compact", "-o", self.path("compact.psd"), self.rla).returncode, 0)
        compact_out = run("-q", "--compact", "-o", "-", self.rla)
        self.assertEqual((compact_out.returncode, compact_out.stdout), (0, read_all(self.path("compact.psd"))))

        # A reader that stops early ends the converter by the broken pipe, as `head` expects.
        larger = self.path("larger.rla")
        subprocess.run([MAKE_SAMPLE, larger, "400", "300", "6"], check=True)
        head = subprocess.run(["bash", "-c", '"$0" -o - "$1" | head -c 100 >/dev/null; echo ${PIPESTATUS[0]}',
                               CONVERT, larger], capture_output=True, text=True)
        self.assertEqual(head.stdout.strip(), "141", head.stderr)

        # Never a PSD onto a terminal.
        controller, terminal = pty.openpty()
        try:
            refused = run("-o", "-", self.rla, stdout=terminal, stderr=subprocess.PIPE)
        finally:
            os.close(controller)
            os.close(terminal)
        self.assertEqual(refused.returncode, 2)
        self.assertIn(b"terminal", refused.stderr)

    def test_messages_name_the_file_at_fault(self):
        os.mkdir(self.path("adir"))
        with open(self.path("x.txt"), "wb") as out:
            out.write(b"7" * 500)
        cases = [
            (["-o", "out5/small.psd", "small.rla"], "tessary-convert: cannot create 'out5/small.psd': No such file or directory"),
            (["adir"], "tessary-convert: 'adir': Is a directory"),
            (["x.txt"], "tessary-convert: 'x.txt': not an RLA or RPF render (byte 416 is 0x37, the header declares no "
                        "channel layout)"),
            (["missing.rla"], "tessary-convert: cannot open 'missing.rla': No such file or directory"),
            (["-o", "adir", "small.rla"], "tessary-convert: 'adir': Is a directory"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args, cwd=self.dir, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.strip(), message)
                self.assertEqual(result.stdout, "")

    def test_mistakes_on_the_command_line_are_refused_before_any_work(self):
        """What users mistype: each case's status, its whole message, and the files left."""
        with open(self.path("x.txt"), "wb") as out:
            out.write(b"text")
        os.symlink("l2", self.path("l1"))
        os.symlink("l1", self.path("l2"))
        shutil.copy(self.rla, self.path("other.rla"))
        usage = "\nTry 'tessary-convert --help' for more information."
        cases = [
            (["-d", "gone/missing", "small.rla", "other.rla"], 1,
             "tessary-convert: cannot write into 'gone/missing': No such file or directory", []),
            (["-d", "x.txt", "small.rla"], 1, "tessary-convert: cannot write into 'x.txt': Not a directory", []),
            (["-o", "", "small.rla"], 2, "tessary-convert: --output takes a file name, not an empty one" + usage, []),
            (["--output=", "small.rla"], 2, "tessary-convert: --output takes a file name, not an empty one" + usage, []),
            (["-d", "", "small.rla"], 2, "tessary-convert: --output-dir takes a folder name, not an empty one" + usage, []),
            (["--out=x.psd", "small.rla"], 2,
             "tessary-convert: option '--out' is ambiguous; possibilities: '--output' '--output-dir'" + usage, []),
            (["--comp", "-q", "small.rla"], 0, "", ["small.psd"]),
            (["--output-d=out", "-q", "small.rla"], 0, "", ["out/small.psd"]),
            (["-o", "l1", "small.rla"], 1, "tessary-convert: cannot create 'l1': Too many levels of symbolic links", []),
        ]
        for args, status, message, made in cases:
            with self.subTest(args=args):
                os.makedirs(self.path("out"), exist_ok=True)
                before = set(os.listdir(self.dir))
                result = run(*args, cwd=self.dir, text=True)
                self.assertEqual((result.returncode, result.stderr.strip()), (status, message))
                for name in made:
                    self.assertEqual(PSDImage.open(self.path(name)).size, (64, 40))
                    os.remove(self.path(name))
                self.assertEqual(set(os.listdir(self.dir)), before, "files made or removed")
                self.assertEqual((os.readlink(self.path("l1")), os.readlink(self.path("l2"))), ("l2", "l1"))

    def test_layers_past_two_gigabytes_give_the_compact_form(self):
        # One full-canvas 4K layer more than 2 GB holds, at 8 and at 16 bits: objects and the
        # background, the options, and the size the full-canvas layers would need.
        for objects, options, size in ((62, [], 2157660674), (30, ["--depth", "16"], 2157103618)):
            with self.subTest(options=options):
                frame = self.path("crowded.rla")
                subprocess.run([MAKE_SAMPLE, frame, "3840", "2160", str(objects)], check=True)
                result = run(*options, frame, text=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("crowded.rla': too large for layers that cover the whole canvas (they would need %d bytes, "
                              "a PSD file less than 2147483648); writing the compact form instead" % size, result.stderr)
                psd = PSDImage.open(self.path("crowded.psd"))
                self.assertEqual((psd.width, psd.height, len(psd), psd.depth), (3840, 2160, objects + 1, 16 if options else 8))
                self.assertLess(os.path.getsize(self.path("crowded.psd")), 100_000_000, "cropped layers")
                self.assertEqual(self.leftovers(), [])

    def test_force_background_without_object_zero_warns(self):
        image = disc_scene(30, 20, 2, seed=3)
        image[..., 5] = 1 + (image[..., 5] > 0)
        with open(self.path("no-zero.rla"), "wb") as out:
            out.write(encode_rla(image))
        result = run("-b", "no-zero.rla", cwd=self.dir, text=True)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.strip(), "tessary-convert: 'no-zero.rla': no object 0, -b changes nothing")
        assert_psd_shows(self, self.path("no-zero.psd"), image, force_background=True)

    def test_list_formats_in_input_order(self):
        names = []
        for i in range(5):
            name = self.path("frame%d.rla" % i)
            with open(name, "wb") as out:
                out.write(encode_rla(disc_scene(40 + 30 * (4 - i), 20, 1 + i, seed=i)))
            names.append(name)
        odd = os.path.join(self.dir.encode(), b"caf\xe9\tname.rla")
        with open(odd, "wb") as out:
            out.write(self.rla_bytes)
        inputs = [os.fsencode(name) for name in names] + [odd]

        result = subprocess.run([CONVERT, "--list", "--format=json", "-j", "3", *inputs], capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        records = listings(result.stdout)
        self.assertEqual([record["file"] for record in records], [os.fsdecode(name) for name in inputs])
        self.assertEqual(records[-1]["file"].encode("utf-8", "surrogateescape"), odd)
        first = records[0]
        self.assertEqual((first["width"], first["height"]), (160, 20))
        self.assertEqual(sum(entry["pixels"] for entry in first["ids"]), 160 * 20)
        self.assertEqual([entry["id"] for entry in first["ids"]], sorted((entry["id"] for entry in first["ids"]), key=int))

        tsv = subprocess.run([CONVERT, "--list", "--format=tsv", *inputs], capture_output=True)
        lines = tsv.stdout.split(b"\n")
        self.assertEqual(lines[0], b"file\twidth\theight\tcryptomatte\tid\tpixels\tname")
        self.assertIn(b"caf\xe9\\tname.rla\t64\t40\t\t", tsv.stdout)
        self.assertTrue(lines[1].endswith(b"\t" + records[0]["ids"][0]["name"].encode()), lines[1])
        self.assertEqual(len([line for line in lines[1:] if line]), sum(len(r["ids"]) for r in records))

        failed = run("--list", "--format=json", self.path("missing.rla"))
        self.assertEqual((failed.returncode, failed.stdout), (1, b""))


if __name__ == "__main__":
    unittest.main()
