"""The Windows window program under Wine on a real X display (Xvfb with openbox), driven with
xdotool through the system's own file dialogs and message box, as a user would drive it.

Environment: TESSARY_EXE (tessary.exe), TESSARY_WINE_RUN (scripts/wine-run.sh),
TESSARY_SCREENSHOT (where the window's picture goes), TESSARY_DRAG_SOURCE (a program to drag
files from), TESSARY_REFERENCE_SCREENSHOT (the Linux window's picture, which the Windows one is
held against)."""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
from psd_expectations import assert_psd_shows  # noqa: E402
from rla_writer import disc_scene, encode_rla  # noqa: E402
from psd_tools import PSDImage  # noqa: E402
from x_display import (BARS, ERROR_BOX, LOAD_BUTTON, MAIN_WINDOW, OPEN_DIALOG, OPTION_NOTE, SAVE_BUTTON,  # noqa: E402
                       SAVE_DIALOG, STATUS_FIELD, UNTAGGED_LAYERS, UNTAGGED_NOTE, Display, contents, differing_share,
                       no_id_render, replaced, same_pixels, saved, status_of, unpainted_regions, untagged_max_render)

PROGRAM = os.environ["TESSARY_EXE"]
WINE_RUN = os.environ["TESSARY_WINE_RUN"]
SCREENSHOT = os.environ["TESSARY_SCREENSHOT"]
DRAG_SOURCE = os.environ["TESSARY_DRAG_SOURCE"]
HOLD_FILE = os.environ["TESSARY_HOLD_FILE_EXE"]
READ_TEXT = os.environ["TESSARY_READ_TEXT_EXE"]
DPI_CHANGE = os.environ["TESSARY_DPI_CHANGE_EXE"]
REFERENCE = os.environ["TESSARY_REFERENCE_SCREENSHOT"]
CONVERT = os.environ["TESSARY_CONVERT"]
CRYPTOMATTE_SAMPLES = os.path.join(os.path.dirname(__file__), "..", "data", "cryptomatte")

# Wine draws a tool window's frame itself (no window-manager decoration): 3-pixel borders and
# a small caption around the 228 x 250 client area.
FRAME_LEFT, FRAME_TOP = 3, 19
CLIENT = (228, 250)
FRAME = (6, 22)


# Points of the client area: the status field, the check box.
STATUS_POINT = (114, 42)
CHECK_BOX = (60, 144)

# Boxes (left, top, right, bottom) of the client area: inside the About group's frame, below its
# caption; the Extra Options group's caption; its check box's label.
ABOUT_INSIDE = (11, 182, 217, 246)
OPTIONS_CAPTION = (8, 118, 220, 134)
CHECK_BOX_LABEL = (30, 136, 216, 153)


def ink(picture, box):
    """The pixels of `box` in `picture` (an RGB array) that stand out from the box's most common
    colour, its background, and the box's pixels as signed numbers."""
    left, top, right, bottom = box
    region = picture[top:bottom, left:right].astype(int)
    colours, counts = np.unique(region.reshape(-1, 3), axis=0, return_counts=True)
    return np.abs(region - colours[counts.argmax()]).sum(axis=2) > 60, region


def text_bands(picture):
    """The runs of rows inside the About group that hold ink, top to bottom, each as (top, bottom,
    left, right, kind): kind is "rule" for a band at most two rows high, "red" for red ink (the
    address), "text" for other ink and "mixed" where red and other ink share the rows."""
    marked, region = ink(picture, ABOUT_INSIDE)
    rows = np.flatnonzero(marked.any(axis=1))
    bands = []
    for run in np.split(rows, np.flatnonzero(np.diff(rows) > 1) + 1) if rows.size else []:
        band = marked[run[0]:run[-1] + 1]
        columns = np.flatnonzero(band.any(axis=0))
        pixels = region[run[0]:run[-1] + 1][band]
        red_share = (pixels[:, 0] - pixels[:, 1:].max(axis=1) > 40).mean()
        kind = "rule" if len(run) <= 2 else "red" if red_share >= 0.8 else "text" if red_share <= 0.2 else "mixed"
        bands.append((int(run[0]), int(run[-1]) + 1, int(columns[0]), int(columns[-1]) + 1, kind))
    return bands


def text_colour(picture, box):
    """The colour that the clearly coloured ink of `box` leans to ("red", "green" or "blue"), or
    None where the ink is black or grey."""
    marked, region = ink(picture, box)
    pixels = region[marked]
    coloured = pixels[pixels.max(axis=1) - pixels.min(axis=1) > 50]
    if len(coloured) < 20:
        return None
    return ("red", "green", "blue")[np.bincount(coloured.argmax(axis=1), minlength=3).argmax()]


def windows_name(path):
    """A Linux path as the Windows program names it, through Wine's drive Z:."""
    return "Z:" + path.replace("/", "\\")


def setUpModule():
    # A Wine server started by a program without a display (another test's) gives the programs it
    # serves after it no windows: this module's first program starts one of its own, on a display.
    prefix = os.environ.get("WINEPREFIX", os.path.join(os.path.dirname(WINE_RUN), "..", "build-windows", "wineprefix"))
    subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), capture_output=True,
                   timeout=60)


class RegistrationSwitchTest(unittest.TestCase):
    def test_registration_switches_end_at_once(self):
        # On a display, as every Wine program here (see setUpModule).
        display = Display()
        try:
            for switch in ("-RegServer", "/UNREGSERVER", "-regserver"):
                with self.subTest(switch):
                    done = subprocess.run([WINE_RUN, PROGRAM, switch], env=display.env, capture_output=True, timeout=60)
                    self.assertEqual(done.returncode, 0)
        finally:
            display.close()


class WindowsWindowTest(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.folder = tempfile.TemporaryDirectory()
        self.scene = disc_scene(90, 40, 4)
        self.render = os.path.join(self.folder.name, "frame.rla")
        self.other_scene = disc_scene(60, 30, 3, seed=5)
        self.other = os.path.join(self.folder.name, "other.rla")
        for path, scene in ((self.render, self.scene), (self.other, self.other_scene)):
            with open(path, "wb") as out:
                out.write(encode_rla(scene))
        # A file named on the command line loads at start, as "Open with" asks.
        arguments = ["other.rla"] if "argument" in self._testMethodName else ["frame.rla"] if "during" in self._testMethodName else []
        self.process = subprocess.Popen([WINE_RUN, PROGRAM, *arguments], cwd=self.folder.name, env=self.display.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.display.wait_window(MAIN_WINDOW, timeout=60)
        self.assertIsNotNone(self.window, "the window did not appear")
        # The application's own window bears the error box's title: it carries the task-bar
        # button, without a size.
        self.application_windows = set(self.display.windows(ERROR_BOX))

    def wait_error_box(self, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            boxes = set(self.display.windows(ERROR_BOX)) - self.application_windows
            if boxes:
                return boxes.pop()
            time.sleep(0.1)
        return None

    def tearDown(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.display.close()
        self.folder.cleanup()

    def click(self, point):
        self.display.x("xdotool", "mousemove", "--window", self.window, str(FRAME_LEFT + point[0]),
                       str(FRAME_TOP + point[1]), "click", "1", check=True)

    def open_dialog(self, button, pattern):
        """Clicks `button` until the dialog that `pattern` names shows: a click made while the
        last command still ends is discarded, as it should be."""
        for _ in range(5):
            self.click(button)
            if self.display.wait_window(pattern, timeout=4):
                return pattern
        self.fail(pattern + " did not appear")

    def answer(self, pattern, text, confirm="alt+o", replace=None):
        """Types `text` into the dialog that `pattern` names and confirms it with the key
        `confirm`; None cancels. A name of an existing file must first bring the dialog's
        question, which `replace` answers: True replaces the file; False keeps it, and the
        dialog, still open then, is cancelled."""
        # Keys go as real input to the window that has the focus, as the user's would.
        dialog = self.display.wait_window(pattern, timeout=10)
        self.assertIsNotNone(dialog, pattern + " went away")
        self.display.x("xdotool", "windowactivate", "--sync", dialog)
        time.sleep(0.5)  # a dialog that has just appeared may not take keys yet
        if text is None:
            self.display.x("xdotool", "key", "Escape", check=True)
        else:
            # The name field offers a name; the user types over it, or takes it with "".
            if text:
                self.display.x("xdotool", "key", "End", "shift+Home", "Delete", check=True)
                self.display.x("xdotool", "type", "--delay", "20", text, check=True)
            time.sleep(0.5)
            # The button's access key: Return would only close the completion list that a name
            # matching the folder's files opens. A key that arrives while the list is still
            # being drawn is lost, so it is given again while the dialog is open.
            question = None
            for _ in range(3):
                self.display.x("xdotool", "key", confirm, check=True)
                if replace is None:
                    if self.display.wait_gone(dialog, timeout=3):
                        break
                else:
                    question = self.display.wait_owned(dialog, timeout=3)
                    if question is not None or dialog not in self.display.windows("."):
                        break
            if replace is not None:
                self.answer_question(dialog, question, replace)
                if not replace:
                    return self.answer(pattern, None)
        if not self.display.wait_gone(dialog):
            subprocess.run(["import", "-window", "root", SCREENSHOT], env=self.display.env)
            self.fail("the dialog stayed open; the screen is in " + SCREENSHOT)

    def enter_folder(self, pattern, folder):
        """Opens `folder` in the dialog that `pattern` names, as a user types its name there."""
        dialog = self.display.wait_window(pattern, timeout=10)
        self.assertIsNotNone(dialog, pattern + " went away")
        self.display.x("xdotool", "windowactivate", "--sync", dialog)
        time.sleep(0.5)  # a dialog that has just appeared may not take keys yet
        self.display.x("xdotool", "key", "End", "shift+Home", "Delete", check=True)
        self.display.x("xdotool", "type", "--delay", "20", folder + "\\", check=True)
        time.sleep(0.5)
        self.display.x("xdotool", "key", "alt+o", check=True)

    def answer_question(self, dialog, question, replace):
        """Answers `question`, which `dialog` asks before it replaces an existing file."""
        self.assertIsNotNone(question, "no question before replacing an existing file")
        self.display.x("xdotool", "windowactivate", "--sync", question)
        time.sleep(0.5)  # a box that has just appeared may not take keys yet
        for _ in range(3):
            self.display.x("xdotool", "key", "alt+y" if replace else "alt+n", check=True)
            if self.display.wait_gone(question, timeout=3):
                break
        self.assertTrue(self.display.wait_gone(question), "the question stayed open")
        if not replace:
            self.assertIn(dialog, self.display.windows("."), "saying no closed the dialog")

    def read_text(self, *what):
        """What the screen shows, as tessary-read-text reads it; None where there is no such window."""
        read = subprocess.run([WINE_RUN, READ_TEXT, *what], env=self.display.env, capture_output=True, timeout=60)
        return read.stdout.decode().replace("\r\n", "\n") if read.returncode == 0 else None

    def wait_status(self, expected, timeout=20):
        """The status field's text once it says `expected`, or what it says after `timeout` seconds."""
        deadline = time.time() + timeout
        while (text := self.read_text("field", "Tessary V1.0 (ALPHA).", *map(str, STATUS_POINT))) != expected:
            if time.time() > deadline:
                break
            time.sleep(0.5)
        return text

    def box_text(self):
        """The text of the message box that opens next, after pressing OK on it."""
        box = self.wait_error_box()
        self.assertIsNotNone(box, "no message box")
        read = self.read_text("box", "Tessary V1.0 (alpha)")
        self.assertIsNotNone(read, "the box could not be read")
        self.display.x("xdotool", "windowactivate", "--sync", box)
        time.sleep(0.5)
        self.display.x("xdotool", "key", "Return", check=True)
        self.assertTrue(self.display.wait_gone(box), "the box stayed open")
        return read

    def field(self):
        return self.display.grab(self.window).crop(self.in_window(STATUS_FIELD))

    def test_messages_name_the_file_and_the_field_tells_the_load(self):
        folder = self.folder.name
        missing = windows_name(os.path.join(folder, "missing.rla"))
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), missing)
        self.assertRegex(self.box_text(), "File not found\\.\n'%s'\n\\w" % missing.replace("\\", "\\\\"))

        notes = os.path.join(folder, "notes.rla")
        with open(notes, "wb") as out:
            out.write(b"not a render\n" * 40)
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(notes))
        time.sleep(1)
        unsupported = self.field()

        damaged = os.path.join(folder, "damaged.rla")
        with open(damaged, "wb") as out:
            out.write(encode_rla(self.scene)[:2000])
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(damaged))
        text = self.box_text()
        self.assertIn("Damaged RLA file: ", text)
        self.assertIn("\n'%s'" % windows_name(damaged), text)
        self.assertTrue(differing_share(self.field(), unsupported), "the field said not supported")

        no_id = os.path.join(folder, "no-id.rla")
        with open(no_id, "wb") as out:
            out.write(no_id_render())
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(no_id))
        self.assertIn("'%s'\nNo object ID channel, one layer." % windows_name(no_id), self.box_text())

        # The dialog offers the render's own name, beside it.
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(self.render))
        time.sleep(1)
        idle = self.display.grab(self.window)
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), "", "alt+s")
        assert_psd_shows(self, saved(os.path.join(folder, "frame.psd")), self.scene)

        # A PSD open in another program: the table's first line, then the file and why.
        holder = subprocess.Popen([WINE_RUN, HOLD_FILE, "frame.psd"], cwd=folder, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), "", "alt+s", replace=True)
            self.assertIn("I/O error 32.\n'%s'\nIt is open in another program" % windows_name(os.path.join(folder, "frame.psd")),
                          self.box_text())
        finally:
            holder.communicate(timeout=30)

        # A disk that takes no byte fails the save once the bars have moved: they go back to 0.
        full = os.path.join(folder, "full.psd")
        os.symlink("/dev/full", full)
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(full), "alt+s")
        self.assertIn("Disk full.\n'%s'" % windows_name(full), self.box_text())
        after = self.display.grab(self.window)
        for bar in BARS:
            self.assertTrue(same_pixels(idle, after, self.in_window(bar)), "a bar stayed up")

    def test_a_user_loads_saves_meets_an_error_and_closes(self):
        size = self.display.x("xdotool", "getwindowgeometry", self.window)
        self.assertIn("Geometry: %dx%d" % (CLIENT[0] + FRAME[0], CLIENT[1] + FRAME[1]), size)

        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), None)  # cancelled: nothing happens

        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(os.path.join(self.folder.name, "missing.rla")))
        box = self.wait_error_box()
        self.assertIsNotNone(box, "no error box for a missing file")
        self.display.x("xdotool", "windowactivate", "--sync", box)
        self.display.x("xdotool", "key", "Return", check=True)
        self.assertTrue(self.display.wait_gone(box), "the error box stayed open")
        self.assertIsNone(self.process.poll(), "closing the box ended the program")

        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(self.render))
        # The save dialog adds the default extension.
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(os.path.join(self.folder.name, "layers")), "alt+s")
        assert_psd_shows(self, saved(os.path.join(self.folder.name, "layers.psd")), self.scene)

        # A name that exists brings the question: no keeps the old file whole, yes replaces it.
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(self.other))
        layers = os.path.join(self.folder.name, "layers.psd")
        old, listing = contents(layers), sorted(os.listdir(self.folder.name))
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(layers), "alt+s", replace=False)
        self.assertEqual(contents(layers), old)
        self.assertEqual(sorted(os.listdir(self.folder.name)), listing, "a file was left behind")
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(layers), "alt+s", replace=True)
        assert_psd_shows(self, replaced(layers, old), self.other_scene)
        self.assertEqual(sorted(os.listdir(self.folder.name)), listing, "a file was left behind")

        subprocess.run(["import", "-window", self.window, SCREENSHOT], env=self.display.env, check=True)
        self.display.x("xdotool", "windowactivate", "--sync", self.window)
        self.display.x("xdotool", "key", "alt+F4", check=True)
        self.assertEqual(self.process.wait(timeout=30), 0)


    def test_argument_and_dropped_file_load(self):
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(os.path.join(self.folder.name, "named")), "alt+s")
        assert_psd_shows(self, saved(os.path.join(self.folder.name, "named.psd")), self.other_scene)

        source = subprocess.Popen([DRAG_SOURCE, self.render], env=self.display.env, stdout=subprocess.PIPE, text=True)
        handle = self.display.wait_window("^tessary drag source$")
        self.assertIsNotNone(handle)
        geometry = self.display.x("xdotool", "getwindowgeometry", "--shell", self.window)
        x = int(geometry.split("X=")[1].split()[0]) + FRAME_LEFT + 114
        y = int(geometry.split("Y=")[1].split()[0]) + FRAME_TOP + 200
        self.display.x("xdotool", "mousemove", "--window", handle, "60", "60", "mousedown", "1", check=True)
        for step in range(1, 21):
            self.display.x("xdotool", "mousemove", str(60 + (x - 60) * step // 20), str(60 + (y - 60) * step // 20))
            time.sleep(0.03)
        time.sleep(0.3)
        self.display.x("xdotool", "mouseup", "1", check=True)
        self.assertEqual(source.communicate(timeout=10)[0].strip(), "dropped")

        time.sleep(1)  # the load runs once the drop has been answered
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(os.path.join(self.folder.name, "dropped")), "alt+s")
        assert_psd_shows(self, saved(os.path.join(self.folder.name, "dropped.psd")), self.scene)


    def test_a_cryptomatte_image_saves_as_the_linux_converter_writes_it(self):
        """With its manifest in the file beside it, which the window finds in the image's folder."""
        for name in ("sidecar_manifest.exr", "sidecar_manifest.crypto_asset.json"):
            shutil.copy(os.path.join(CRYPTOMATTE_SAMPLES, name), self.folder.name)
        image = os.path.join(self.folder.name, "sidecar_manifest.exr")
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(image))
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(os.path.join(self.folder.name, "layers")), "alt+s")
        converted = os.path.join(self.folder.name, "converted.psd")
        subprocess.run([CONVERT, "-q", "-o", converted, image], check=True)
        self.assertEqual(contents(saved(os.path.join(self.folder.name, "layers.psd"))), contents(converted))

    def test_an_exr_from_the_list_and_what_the_window_says(self):
        """The open dialog lists .exr files at first; the field says what was loaded and saved,
        and the option that changes nothing for such an image says so."""
        folder = os.path.join(self.folder.name, "renders")
        os.mkdir(folder)
        shutil.copy(os.path.join(CRYPTOMATTE_SAMPLES, "blender", "passes.exr"), folder)
        for name in ("notes.txt", "frame.rla"):
            shutil.copy(self.render, os.path.join(folder, name))
        dialog = self.open_dialog(LOAD_BUTTON, OPEN_DIALOG)
        self.enter_folder(dialog, windows_name(folder))
        deadline = time.time() + 20
        while set(listed := (self.read_text("list", "Choose Input File") or "").split()) != {"frame.rla", "passes.exr"}:
            self.assertLess(time.time(), deadline, "the dialog lists %s" % listed)
            time.sleep(0.5)
        # After opening the folder the dialog's Open button has the focus: the user goes back
        # to the name with its access key.
        self.display.x("xdotool", "key", "alt+n", check=True)
        self.answer(dialog, "passes.exr")
        exr = os.path.join(folder, "passes.exr")
        self.assertEqual(self.wait_status(status_of(CONVERT, exr)), status_of(CONVERT, exr))

        self.click(CHECK_BOX)
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(os.path.join(folder, "passes")), "alt+s")
        self.assertIn(OPTION_NOTE, self.box_text())
        saved_status = status_of(CONVERT, exr, "Saved", "passes.psd")
        self.assertEqual(self.wait_status(saved_status), saved_status)
        names = {layer.name for layer in PSDImage.open(saved(os.path.join(folder, "passes.psd")))}
        self.assertEqual(names, {"Floor", "Table", "Lamp", "Chair", "Vase"})

    def test_node_ids_of_untagged_objects(self):
        """3ds Max leaves untagged objects at object ID 0: the window takes the named node IDs,
        and says so."""
        render = os.path.join(self.folder.name, "untagged.rpf")
        with open(render, "wb") as out:
            out.write(untagged_max_render())
        self.answer(self.open_dialog(LOAD_BUTTON, OPEN_DIALOG), windows_name(render))
        self.assertIn(UNTAGGED_NOTE, self.box_text())
        self.assertEqual(self.wait_status(status_of(CONVERT, render)), status_of(CONVERT, render))
        self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(os.path.join(self.folder.name, "untagged")),
                    "alt+s")
        names = {layer.name for layer in PSDImage.open(saved(os.path.join(self.folder.name, "untagged.psd")))}
        self.assertEqual(names, UNTAGGED_LAYERS)

    def test_window_during_a_save(self):
        """A save into a FIFO that is read only later holds the program in the middle of its
        work: the window must stay painted, a click on Save must not be replayed afterwards,
        and a close request must wait for the save to end."""
        self.display.x("xdotool", "mousemove", "0", "0")
        time.sleep(1)  # the render named at start-up has loaded
        idle = self.display.grab(self.window)
        pipe = os.path.join(self.folder.name, "pipe.psd")
        os.mkfifo(pipe)
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        try:
            self.answer(self.open_dialog(SAVE_BUTTON, SAVE_DIALOG), windows_name(pipe), "alt+s")
            ready, _, _ = select.select([reader], [], [], 20)
            self.assertTrue(ready, "the save never wrote to the FIFO")
            self.display.x("xdotool", "mousemove", "0", "0")
            self.assertEqual(unpainted_regions(self.display, self.window, idle, self.in_window), {},
                             "regions not painted during the save")

            self.click(SAVE_BUTTON)
            self.display.x("xdotool", "windowactivate", "--sync", self.window)
            self.display.x("xdotool", "key", "alt+F4", check=True)
            time.sleep(1)
            self.assertIsNone(self.process.poll(), "the close did not wait for the save")

            os.set_blocking(reader, True)
            written = bytearray()
            while chunk := os.read(reader, 1 << 16):
                written += chunk
        finally:
            os.close(reader)
        self.assertEqual(self.process.wait(timeout=30), 0)
        self.assertEqual(self.display.windows(SAVE_DIALOG), [], "a click made during the save was replayed")
        with open(os.path.join(self.folder.name, "from-pipe.psd"), "wb") as out:
            out.write(written)
        assert_psd_shows(self, os.path.join(self.folder.name, "from-pipe.psd"), self.scene)

    def test_about_lines_and_colours_look_as_on_linux(self):
        """The About group's lines, each on one row of its own and whole, in the order of the Linux
        window; the coloured captions in their colours, which the visual style would override."""
        self.display.x("xdotool", "mousemove", "0", "0")
        time.sleep(1)  # the window has painted
        window = np.asarray(self.display.grab(self.window))
        picture = window[FRAME_TOP:FRAME_TOP + CLIENT[1], FRAME_LEFT:FRAME_LEFT + CLIENT[0]]
        reference = np.asarray(Image.open(REFERENCE).convert("RGB"))
        expected, bands = text_bands(reference), text_bands(picture)
        self.assertEqual([band[4] for band in expected], ["rule", "text", "red"], "the reference's About lines")
        self.assertEqual([band[4] for band in bands], [band[4] for band in expected], bands)
        tallest = max(bottom - top for top, bottom, *_ in expected)
        width = ABOUT_INSIDE[2] - ABOUT_INSIDE[0]
        for top, bottom, left, right, kind in bands:
            self.assertLessEqual(bottom - top, tallest + 3, "%s: more than one line" % kind)
            self.assertTrue(left > 0 and right < width, "%s: cut at the group's edge" % kind)

        def address_to_text(found):
            return (found[2][3] - found[2][2]) / (found[1][3] - found[1][2])
        # A cut address is narrower beside the text above it than in the reference.
        self.assertAlmostEqual(address_to_text(bands), address_to_text(expected), delta=0.05, msg="the address is cut")

        for box, colour in ((OPTIONS_CAPTION, "green"), (CHECK_BOX_LABEL, "blue")):
            with self.subTest(colour):
                self.assertEqual(text_colour(reference, box), colour, "the reference")
                self.assertEqual(text_colour(picture, box), colour)

    @staticmethod
    def in_window(box):
        """A box of the client area as a box of the window, whose frame Wine draws."""
        left, top, right, bottom = box
        return (left + FRAME_LEFT, top + FRAME_TOP, right + FRAME_LEFT, bottom + FRAME_TOP)


class WindowAtDisplayDensityTest(unittest.TestCase):
    """The window at the display densities Windows offers (100 % to 200 %): the layout grows with
    the density and its fonts with it, and the coloured captions stay whole inside their frames.
    The picture at 144 dpi is left beside the other screenshot, to look at."""

    def setUp(self):
        self.display = Display()

    def tearDown(self):
        self.display.close()

    def set_density(self, dpi):
        for key in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
            subprocess.run([WINE_RUN, "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                           env=self.display.env, capture_output=True, check=True, timeout=60)

    def read_client(self):
        read = subprocess.run([WINE_RUN, READ_TEXT, "client", "Tessary V1.0 (ALPHA)."], env=self.display.env,
                              capture_output=True, timeout=60)
        self.assertEqual(read.returncode, 0, "no window to measure")
        return [int(value) for value in read.stdout.split()]

    def picture_at(self, dpi):
        """The client area's picture at `dpi`, with its width and height."""
        self.set_density(dpi)
        display = self.display
        with tempfile.TemporaryDirectory() as folder:
            process = subprocess.Popen([WINE_RUN, PROGRAM], cwd=folder, env=display.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                window = display.wait_window(MAIN_WINDOW, timeout=60)
                self.assertIsNotNone(window, "the window did not appear")
                display.x("xdotool", "mousemove", "0", "0")
                time.sleep(1)  # the window has painted
                width, height, left, top = self.read_client()
                picture = display.grab(window)
                if dpi == 144:
                    picture.save(SCREENSHOT.replace(".png", "-144dpi.png"))
                return np.asarray(picture)[top:top + height, left:left + width], width, height
            finally:
                process.kill()
                process.wait()

    def test_a_move_to_a_denser_display_fits_the_window_to_it(self):
        """The message Windows sends a window that has moved to a display of another density
        (WM_DPICHANGED), sent to the main window built at 96 dpi: its layout and fonts take the
        new density, and the check box and its caption still fit in their group."""
        self.set_density(96)
        for dpi in (120, 144, 192):
            with self.subTest(dpi=dpi):
                done = subprocess.run([WINE_RUN, DPI_CHANGE, str(dpi)], env=self.display.env, capture_output=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                seen = {}
                for line in done.stdout.decode().splitlines():
                    when, what, *values = line.split()
                    seen[when, what] = [int(value) for value in values]
                scale = dpi / 96
                (width, height), (width_96, height_96) = seen["after", "client"], seen["before", "client"]
                self.assertGreaterEqual(width, int(width_96 * scale))
                self.assertGreaterEqual(height, int(height_96 * scale))
                font, font_96 = seen["after", "font"][0], seen["before", "font"][0]
                self.assertAlmostEqual(font / font_96, scale, delta=0.15 * scale)
                left, top, box_width, box_height = seen["after", "checkbox"]
                group_width, group_height = seen["after", "group"]
                self.assertLessEqual(left + box_width, group_width)
                self.assertLessEqual(top + box_height, group_height)
                # Beside the box's square, about a character high, and the gap after it.
                caption_width, _ = seen["after", "caption"]
                self.assertLessEqual(caption_width + round(16 * scale), box_width)

    def test_layout_and_fonts_follow_the_density(self):
        # The Extra Options group's inside at 96 dpi, which holds its green caption and the blue one
        # of its check box.
        frame = (9, 118, 219, 160)
        try:
            base, base_width, base_height = self.picture_at(96)
            for dpi in (120, 144, 192):
                with self.subTest(dpi=dpi):
                    scale = dpi / 96
                    picture, width, height = self.picture_at(dpi)
                    self.assertGreaterEqual(width, int(base_width * scale))
                    self.assertGreaterEqual(height, int(base_height * scale))
                    for colour in ("green", "blue"):
                        inked = coloured_ink(picture, colour)
                        at_96 = coloured_ink(base, colour)
                        self.assertIsNotNone(inked, colour + " caption missing")
                        left, top, right, bottom = (round(v * scale) for v in frame)
                        self.assertTrue(inked[0] >= left and inked[2] <= right and inked[3] <= bottom,
                                        "the %s caption %s runs out of %s" % (colour, inked, (left, top, right, bottom)))
                        # Whole, in a font that has grown with the density.
                        for size, size_96 in ((inked[2] - inked[0], at_96[2] - at_96[0]), (inked[3] - inked[1], at_96[3] - at_96[1])):
                            self.assertAlmostEqual(size / size_96, scale, delta=0.25 * scale, msg=colour + " caption's size")
        finally:
            self.set_density(96)


def coloured_ink(picture, colour):
    """The box (left, top, right, bottom) of the pixels of `picture` that are clearly `colour`
    ("red", "green" or "blue"), or None."""
    channel = ("red", "green", "blue").index(colour)
    pixels = picture.astype(int)
    others = np.delete(pixels, channel, axis=2).max(axis=2)
    marked = pixels[:, :, channel] - others > 60
    if marked.sum() < 20:
        return None
    rows, columns = np.flatnonzero(marked.any(axis=1)), np.flatnonzero(marked.any(axis=0))
    return (int(columns[0]), int(rows[0]), int(columns[-1]) + 1, int(rows[-1]) + 1)


if __name__ == "__main__":
    unittest.main()
