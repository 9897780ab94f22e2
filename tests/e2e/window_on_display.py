"""The real window on a real X display (Xvfb with the openbox window manager), driven with
xdotool through the real file dialogs and message boxes, as a user would drive it.

Environment: TESSARY (the window program), TESSARY_DRAG_SOURCE (a program to drag files from).
Needs Xvfb, openbox, xdotool, xclip and ImageMagick's import."""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest


sys.path.insert(0, os.path.dirname(__file__))
from psd_expectations import assert_psd_shows  # noqa: E402
from psd_tools import PSDImage  # noqa: E402
from x_display import differing_share  # noqa: E402
from rla_writer import disc_scene, encode_rla  # noqa: E402
from x_display import (BARS, ERROR_BOX, LOAD_BUTTON, MAIN_WINDOW, OPEN_DIALOG, SAVE_BUTTON,  # noqa: E402
                       OPTION_NOTE, SAVE_DIALOG, STATUS_FIELD, UNTAGGED_LAYERS, UNTAGGED_NOTE, Display, contents,
                       no_id_render, replaced, same_pixels, saved, unpainted_regions, untagged_max_render)
from x_display import status_of as window_status  # noqa: E402

PROGRAM = os.environ["TESSARY"]
CONVERT = os.environ["TESSARY_CONVERT"]
MAKE_SAMPLE = os.environ["TESSARY_MAKE_SAMPLE"]
CRYPTOMATTE_SAMPLES = os.environ.get("TESSARY_CRYPTOMATTE_SAMPLES")
DRAG_SOURCE = os.environ["TESSARY_DRAG_SOURCE"]

# Centres of the other controls in the form's design units (the window scales them with its font).
STATUS_EDIT = (114, 42)
CHECK_BOX = (60, 144)


def status_of(render, verb="Loaded", name=None):
    return window_status(CONVERT, render, verb, name)


class Tessary:
    """One run of the window program, with the user's actions on it."""

    def __init__(self, display, *arguments):
        self.display = display
        self.process = subprocess.Popen([PROGRAM, *arguments], env=display.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.window = display.wait_window(MAIN_WINDOW)
        if self.window is None:
            raise RuntimeError("no window: " + self.finish()[1])
        width = int(display.x("xdotool", "getwindowgeometry", "--shell", self.window).split("WIDTH=")[1].split()[0])
        self.scale = width / 228

    def running(self):
        return self.process.poll() is None

    def finish(self, timeout=20):
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, err

    def click(self, control):
        x, y = (round(v * self.scale) for v in control)
        self.display.x("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1", check=True)

    def keys(self, window, *keys):
        self.display.x("xdotool", "windowactivate", "--sync", window, check=True)
        self.display.x("xdotool", "key", "--clearmodifiers", *keys, check=True)

    def answer_dialog(self, pattern, text, replace=None):
        """Types `text` into the file dialog that the last click opened and confirms it;
        None cancels it. A name of an existing file must first bring the dialog's question,
        which `replace` answers: True replaces the file; False keeps it, and the dialog, still
        open then, is cancelled."""
        dialog = self.display.wait_window(pattern)
        if dialog is None:
            raise AssertionError("no dialog " + pattern)
        self.display.x("xdotool", "windowactivate", "--sync", dialog, check=True)
        if text is None:
            self.display.x("xdotool", "key", "Escape", check=True)
        else:
            if text:  # an empty answer takes the name the dialog offers
                self.enter_name(text)
            # The name field's completion list follows the typing; on a slow machine (or under
            # the sanitizers) it may still be open and would take the Return for itself.
            time.sleep(0.5)
            self.display.x("xdotool", "key", "Return", check=True)
            if replace is not None:
                self.answer_question(dialog, replace)
                if not replace:
                    return self.answer_dialog(pattern, None)
            elif not self.display.wait_gone(dialog, timeout=5) and self.display.wait_owned(dialog, timeout=1) is None:
                # A Return that the completion list took is given again, once the field shows
                # that the dialog is still waiting for it.
                self.display.x("xdotool", "windowactivate", "--sync", dialog, check=True)
                if not text or self.field_text() == text:
                    self.display.x("xdotool", "key", "Return", check=True)
        if not self.display.wait_gone(dialog):
            raise AssertionError("the dialog stayed open, its name field holding %r" % self.field_text())

    def field_text(self):
        """The text of the focused field of the window that is active, the whole of it selected."""
        self.display.clear_clipboard()
        self.display.x("xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c", check=True)
        return self.display.clipboard(timeout=3)

    def enter_name(self, text):
        """Types `text` into the active dialog's name field and makes sure it arrived whole: a
        dialog that a busy machine has only just shown may still drop the first keys."""
        for _ in range(3):
            self.display.x("xdotool", "type", "--delay", "2", text, check=True)
            if self.field_text() == text:
                return
            self.display.x("xdotool", "key", "BackSpace", check=True)  # the whole field is selected
        raise AssertionError("the name field never took %r" % text)

    def answer_question(self, dialog, replace):
        """Answers the question whether to replace the existing file named in `dialog`."""
        question = None
        for _ in range(3):
            question = self.display.wait_owned(dialog, timeout=4)
            if question is not None or dialog not in self.display.windows("."):
                break
            # A Return taken by the completion list is given again; one that reaches the
            # question meanwhile says no, and the next one asks again.
            self.display.x("xdotool", "key", "Return", check=True)
        if question is None:
            raise AssertionError("no question before replacing an existing file")
        self.keys(question, "alt+y" if replace else "alt+n")
        if not self.display.wait_gone(question):
            raise AssertionError("the question stayed open")
        if not replace and dialog not in self.display.windows("."):
            raise AssertionError("saying no closed the dialog")

    def load(self, text):
        self.click(LOAD_BUTTON)
        self.answer_dialog(OPEN_DIALOG, text)

    def load_listed(self, folder, name):
        """Opens `folder` in the open dialog and loads `name` from the list of files that the
        dialog's first filter shows, picked there as a user picks it. On a busy machine the keys
        may reach the name field before the list has the focus: the user then tries again."""
        for _ in range(3):
            self.click(LOAD_BUTTON)
            dialog = self.display.wait_window(OPEN_DIALOG)
            self.display.x("xdotool", "windowactivate", "--sync", dialog, check=True)
            self.enter_name(folder + "/")
            self.display.x("xdotool", "key", "Return", check=True)
            time.sleep(2)  # the list fills as the folder is read
            # From the name field back to the list of files; its first letter selects it there.
            self.display.x("xdotool", "key", "shift+Tab", name[0], "Return", check=True)
            if not self.display.wait_gone(dialog, timeout=5):
                self.answer_dialog(OPEN_DIALOG, None)
                continue
            if self.error_box(timeout=2) is None:  # a letter typed into the name field names no file
                return
        raise AssertionError("%s was never picked from the list of %s" % (name, folder))

    def save(self, text, replace=None):
        self.click(SAVE_BUTTON)
        self.answer_dialog(SAVE_DIALOG, text, replace)

    def error_box(self, timeout=10):
        """The text of the error box that is open, after pressing OK on it; None if none opens."""
        box = self.display.wait_window(ERROR_BOX, timeout)
        if box is None:
            return None
        self.display.clear_clipboard()
        self.keys(box, "ctrl+c")  # a message box copies its text
        text = self.display.clipboard()
        self.keys(box, "Return")
        if not self.display.wait_gone(box):
            raise AssertionError("the box stayed open")
        return text

    def status_text(self):
        """Edit1's text while it is enabled (the loaded state); None while it is disabled."""
        self.click(STATUS_EDIT)
        self.display.x("xdotool", "windowactivate", "--sync", self.window, check=True)
        return self.field_text() or None

    def wait_status_text(self, expected, timeout=10):
        deadline = time.time() + timeout
        while (text := self.status_text()) != expected and time.time() < deadline:
            time.sleep(0.2)
        return text

    def grab(self, box=None):
        """The window's picture, or the part of it that a box of design units covers."""
        picture = self.display.grab(self.window)
        return picture.crop(tuple(round(v * self.scale) for v in box)) if box else picture

    def save_enabled(self):
        self.click(SAVE_BUTTON)
        dialog = self.display.wait_window(SAVE_DIALOG, timeout=1.5)
        if dialog is not None:
            self.answer_dialog(SAVE_DIALOG, None)
        return dialog is not None

    def close(self):
        self.keys(self.window, "alt+F4")  # openbox's close, as the close box does


class WindowOnDisplayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        self.scene = disc_scene(96, 64, 4, seed=3)
        self.other_scene = disc_scene(50, 30, 2, seed=5)
        self.good = self.write("scene.rla", encode_rla(self.scene))
        self.other = self.write("other.rla", encode_rla(self.other_scene))
        self.text = self.write("notes.rla", b"not a render\n" * 40)
        self.app = None

    def tearDown(self):
        if self.app and self.app.running():
            self.app.process.kill()
            self.app.process.wait()
        self.folder.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def assert_alive_and(self, loaded, status=None):
        """The program runs and its field says that `loaded` was loaded (or `status`); None: the
        field is disabled."""
        self.assertTrue(self.app.running(), "the program ended")
        # A load may still be running on a busy machine (or under the sanitizers), and a click
        # made meanwhile is discarded: the loaded name is waited for.
        expected = status or (status_of(loaded) if loaded else None)
        self.assertEqual(self.app.wait_status_text(expected) if expected else self.app.status_text(), expected)

    def test_dialogs_boxes_loads_and_saves(self):
        app = self.app = Tessary(self.display)
        self.assertFalse(app.save_enabled())

        app.load(None)
        self.assert_alive_and(None)

        app.load(os.path.join(self.dir, "missing.rla"))
        self.assertIn("File not found.", app.error_box())
        self.assert_alive_and(None)

        app.load(self.text)
        self.assertIsNone(app.error_box(timeout=1))
        self.assert_alive_and(None)
        self.assertFalse(app.save_enabled())

        app.load(self.good)
        self.assert_alive_and(self.good)
        app.save(None)
        self.assert_alive_and(self.good)

        # A bare name lands beside the render, with the extension added.
        app.save("first")
        self.assertIsNone(app.error_box(timeout=1))
        assert_psd_shows(self, saved(os.path.join(self.dir, "first.psd")), self.scene)

        # The field says what was written; a failed save leaves it so.
        first_saved = status_of(self.good, "Saved", "first.psd")
        self.assert_alive_and(self.good, first_saved)
        app.save(os.path.join(self.dir, "no such folder", "x.psd"))
        self.assertIn("Invalid filename.", app.error_box())
        self.assert_alive_and(self.good, first_saved)
        app.save(os.path.join(self.dir, "second.psd"))
        assert_psd_shows(self, saved(os.path.join(self.dir, "second.psd")), self.scene)

        app.click(CHECK_BOX)
        app.save(os.path.join(self.dir, "forced.psd"))
        assert_psd_shows(self, saved(os.path.join(self.dir, "forced.psd")), self.scene, force_background=True)

        app.load(self.other)
        self.assert_alive_and(self.other)
        app.save(os.path.join(self.dir, "other.psd"))
        assert_psd_shows(self, saved(os.path.join(self.dir, "other.psd")), self.other_scene, force_background=True)

        # A name that exists brings the question: no keeps the old file whole, yes replaces it.
        second = os.path.join(self.dir, "second.psd")
        old, listing = contents(second), sorted(os.listdir(self.dir))
        app.save(second, replace=False)
        self.assert_alive_and(self.other, status_of(self.other, "Saved", "other.psd"))
        self.assertEqual(contents(second), old)
        self.assertEqual(sorted(os.listdir(self.dir)), listing, "a file was left behind")
        app.save(second, replace=True)
        assert_psd_shows(self, replaced(second, old), self.other_scene, force_background=True)
        self.assertEqual(sorted(os.listdir(self.dir)), listing, "a file was left behind")

        app.close()
        self.assertEqual(app.finish()[0], 0)

    def test_messages_name_the_file_and_the_field_tells_the_load(self):
        app = self.app = Tessary(self.display)
        missing = os.path.join(self.dir, "missing.rla")
        app.load(missing)
        self.assertIn("File not found.\n'%s'\nNo such file or directory" % missing, app.error_box())

        app.load(self.text)  # refused by the format test: the one case of "File Type Not Supported"
        self.assertIsNone(app.error_box(timeout=1))
        unsupported = app.grab(STATUS_FIELD)

        # A file that decodes for a while: the field never says "not supported" meanwhile.
        big = os.path.join(self.dir, "big.rla")
        subprocess.run([MAKE_SAMPLE, big, "4000", "3000", "60"], check=True)
        app.click(LOAD_BUTTON)
        app.answer_dialog(OPEN_DIALOG, big)
        seen = [app.grab(STATUS_FIELD)]
        deadline = time.time() + 60
        loaded = status_of(big)
        while app.status_text() != loaded and time.time() < deadline:
            seen.append(app.grab(STATUS_FIELD))
        self.assertFalse([shot for shot in seen if not differing_share(shot, unsupported)],
                         "the field said the file was not supported while it loaded")

        damaged = self.write("damaged.rla", encode_rla(self.scene)[:2000])
        app.load(damaged)
        box = app.error_box()
        self.assertIn("Damaged RLA file: ", box)
        self.assertIn("\n'%s'" % damaged, box)
        self.assertTrue(differing_share(app.grab(STATUS_FIELD), unsupported), "the field said not supported")
        self.assertFalse(app.save_enabled())

        no_id = self.write("no-id.rla", no_id_render())
        app.load(no_id)
        self.assertIn("'%s'\nNo object ID channel, one layer." % no_id, app.error_box())  # an information box
        self.assert_alive_and(no_id)

        # The dialog offers the render's name in its folder; the bars stand at 0 after a failure.
        app.load(self.good)
        self.assert_alive_and(self.good)
        idle = app.grab()
        app.click(SAVE_BUTTON)
        app.answer_dialog(SAVE_DIALOG, "")
        assert_psd_shows(self, saved(os.path.join(self.dir, "scene.psd")), self.scene)
        full = os.path.join(self.dir, "full.psd")
        os.symlink("/dev/full", full)  # a disk that takes no byte: the save fails once the bars have moved
        app.save(full, replace=True)
        self.assertIn("Disk full.\n'%s'\nNo space left on device" % full, app.error_box())
        after = app.grab()
        for bar in BARS:
            self.assertTrue(same_pixels(idle, after, tuple(round(v * app.scale) for v in bar)), "a bar stayed up")

        app.close()
        self.assertEqual(app.finish()[0], 0)

    @unittest.skipUnless(CRYPTOMATTE_SAMPLES, "this build reads no OpenEXR")
    def test_cryptomatte_images_save_as_the_converter_writes_them(self):
        """The window's load and save give the converter's PSD, byte for byte, with the
        manifest in the image and beside it."""
        app = self.app = Tessary(self.display)
        for sample, beside in [("cornellBox_CryptoWildcard.0001.exr", None),
                               ("sidecar_manifest.exr", "sidecar_manifest.crypto_asset.json")]:
            with self.subTest(sample):
                for name in filter(None, (sample, beside)):
                    shutil.copy(os.path.join(CRYPTOMATTE_SAMPLES, name), self.dir)
                render = os.path.join(self.dir, sample)
                app.load(render)
                self.assertIsNone(app.error_box(timeout=1))
                self.assert_alive_and(render)
                app.click(SAVE_BUTTON)
                app.answer_dialog(SAVE_DIALOG, "")
                saved_psd = saved(os.path.splitext(render)[0] + ".psd")
                converted = os.path.join(self.dir, "converted.psd")
                subprocess.run([CONVERT, "--quiet", "-o", converted, render], check=True)
                self.assertEqual(contents(saved_psd), contents(converted))
        app.close()
        self.assertEqual(app.finish()[0], 0)

    @unittest.skipUnless(CRYPTOMATTE_SAMPLES, "this build reads no OpenEXR")
    def test_a_cryptomatte_render_from_the_list_and_what_the_window_says(self):
        """The open dialog lists .exr files at first; the field says what was loaded and saved,
        and the option that changes nothing for such an image says so."""
        render = os.path.join(CRYPTOMATTE_SAMPLES, "blender", "passes.exr")
        folder = os.path.join(self.dir, "renders")
        os.mkdir(folder)
        shutil.copy(render, folder)
        self.write(os.path.join("renders", "notes.txt"), b"no render")
        app = self.app = Tessary(self.display)
        app.load_listed(folder, "passes.exr")
        exr = os.path.join(folder, "passes.exr")
        self.assert_alive_and(exr)
        app.click(CHECK_BOX)
        app.save(os.path.join(self.dir, "passes.psd"))
        self.assertIn(OPTION_NOTE, app.error_box())
        self.assert_alive_and(exr, status_of(exr, "Saved", "passes.psd"))
        names = [layer.name for layer in PSDImage.open(saved(os.path.join(self.dir, "passes.psd")))]
        self.assertEqual(set(names), {"Floor", "Table", "Lamp", "Chair", "Vase"})
        # The README's picture, left in the build folder: the field unselected, the pointer away.
        app.keys(app.window, "End")
        app.display.x("xdotool", "mousemove", "0", "0")
        app.grab().save(os.path.join(os.environ.get("TESSARY_PICTURES", self.dir), "window-after-saving.png"))
        app.close()
        self.assertEqual(app.finish()[0], 0)

    def test_node_ids_of_untagged_objects(self):
        """3ds Max leaves untagged objects at object ID 0: the window takes the named node IDs,
        and says so."""
        render = self.write("untagged.rpf", untagged_max_render())
        app = self.app = Tessary(self.display, render)
        self.assertIn(UNTAGGED_NOTE, app.error_box())
        self.assert_alive_and(render)
        app.save(os.path.join(self.dir, "untagged.psd"))
        names = [layer.name for layer in PSDImage.open(saved(os.path.join(self.dir, "untagged.psd")))]
        self.assertEqual(set(names), UNTAGGED_LAYERS)
        app.close()
        self.assertEqual(app.finish()[0], 0)

    def test_argument_and_dropped_file_load(self):
        app = self.app = Tessary(self.display, self.other)
        self.assertEqual(app.wait_status_text(status_of(self.other)), status_of(self.other))

        source = subprocess.Popen([DRAG_SOURCE, self.good], env=self.display.env, stdout=subprocess.PIPE, text=True)
        handle = self.display.wait_window("^tessary drag source$")
        self.assertIsNotNone(handle)
        geometry = self.display.x("xdotool", "getwindowgeometry", "--shell", app.window)
        x = int(geometry.split("X=")[1].split()[0]) + round(114 * app.scale)
        y = int(geometry.split("Y=")[1].split()[0]) + round(200 * app.scale)
        self.display.x("xdotool", "mousemove", "--window", handle, "60", "60", "mousedown", "1", check=True)
        for step in range(1, 21):
            self.display.x("xdotool", "mousemove", str(60 + (x - 60) * step // 20), str(60 + (y - 60) * step // 20))
            time.sleep(0.03)
        time.sleep(0.3)
        self.display.x("xdotool", "mouseup", "1", check=True)
        self.assertEqual(source.communicate(timeout=10)[0].strip(), "dropped")
        self.assertEqual(app.wait_status_text(status_of(self.good)), status_of(self.good))

        # The save dialog follows the dropped file: a bare name lands beside it.
        app.save("dropped")
        assert_psd_shows(self, saved(os.path.join(self.dir, "dropped.psd")), self.scene)

        app.close()
        self.assertEqual(app.finish()[0], 0)

    def test_window_during_a_save(self):
        """A save into a FIFO that is read only later holds the program in the middle of its
        work: the window must stay painted, a click on Save must not be replayed afterwards,
        and a close request must wait for the save to end."""
        app = self.app = Tessary(self.display, self.good)
        app.save(None)  # leaves the focus where a save leaves it
        app.display.x("xdotool", "mousemove", "0", "0")
        idle = self.display.grab(app.window)

        pipe = os.path.join(self.dir, "pipe.psd")
        os.mkfifo(pipe)
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        try:
            app.save(pipe, replace=True)  # the FIFO exists: the dialog asks first
            ready, _, _ = select.select([reader], [], [], 10)
            self.assertTrue(ready, "the save never wrote to the FIFO")
            # The writer is now blocked on the full pipe.
            def scaled(box):
                return tuple(round(v * app.scale) for v in box)

            self.assertEqual(unpainted_regions(self.display, app.window, idle, scaled), {},
                             "regions not painted during the save")

            app.click(SAVE_BUTTON)
            app.keys(app.window, "space")  # Save has the focus now
            app.close()
            time.sleep(0.5)
            self.assertTrue(app.running(), "the close did not wait for the save")

            os.set_blocking(reader, True)
            written = bytearray()
            while chunk := os.read(reader, 1 << 16):
                written += chunk
        finally:
            os.close(reader)
        time.sleep(1)
        self.assertEqual(self.display.windows(SAVE_DIALOG), [], "a click made during the save was replayed")
        self.assertEqual(app.finish()[0], 0)
        self.write("from-pipe.psd", bytes(written))
        assert_psd_shows(self, os.path.join(self.dir, "from-pipe.psd"), self.scene)


class StartUpArgumentsTest(unittest.TestCase):
    def test_registration_switches_end_the_program_without_a_window(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        for argument in ["/regserver", "-RegServer", "-UNREGSERVER", "/unregserver"]:
            with self.subTest(argument):
                done = subprocess.run([PROGRAM, argument], env=env, capture_output=True, timeout=20)
                self.assertEqual(done.returncode, 0, done.stderr)

    def test_what_a_farm_node_without_a_display_gets(self):
        """Each command line's status, standard output (a pattern) and whole standard error, on a
        machine where no display answers: no DISPLAY, or one nobody serves."""
        bare = {name: value for name, value in os.environ.items()
                if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        no_display = "tessary: cannot open the window: no display answers (%s); tessary-convert converts without one\n"
        version = subprocess.run([CONVERT, "--version"], capture_output=True, text=True).stdout.split()[-1]
        runtime = tempfile.TemporaryDirectory()
        self.addCleanup(runtime.cleanup)
        cases = [
            ("help", ["--help"], {}, 0, r"^Usage: tessary \[FILE\]\n(.*\n)*.*tessary-convert", ""),
            ("version", ["--version"], {}, 0, "^tessary %s\n$" % re.escape(version), ""),
            ("no DISPLAY", [], {}, 1, "^$", no_display % "DISPLAY is not set"),
            ("a render named, no DISPLAY", ["shot.rla"], {}, 1, "^$", no_display % "DISPLAY is not set"),
            ("a display nobody serves", [], {"DISPLAY": ":97"}, 1, "^$", no_display % "DISPLAY is ':97'"),
            ("an option it does not know", ["--bogus"], {"QT_QPA_PLATFORM": "offscreen", "XDG_RUNTIME_DIR": runtime.name}, 2, "^$",
             "tessary: unrecognized option '--bogus'\nTry 'tessary --help' for more information.\n"),
        ]
        for what, args, env, status, stdout, stderr in cases:
            with self.subTest(what):
                done = subprocess.run([PROGRAM, *args], env=dict(bare, **env), capture_output=True, text=True, timeout=20)
                self.assertEqual((done.returncode, done.stderr), (status, stderr))
                self.assertRegex(done.stdout, stdout)


if __name__ == "__main__":
    unittest.main()
