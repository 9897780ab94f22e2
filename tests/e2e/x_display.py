"""A real X display for window tests: Xvfb on a free display number with openbox, driven with
xdotool, xclip and ImageMagick's import."""
import io
import os
import re
import subprocess
import tempfile
import time

import numpy as np
from PIL import Image, ImageChops

# The titles of the program's windows, on every platform.
MAIN_WINDOW = r"^Tessary V1\.0 \(ALPHA\)\.$"
ERROR_BOX = r"^Tessary V1\.0 \(alpha\)$"
OPEN_DIALOG = r"^Choose Input File$"
SAVE_DIALOG = r"^Save As$"
# Centres of the main window's buttons in its client area, in the form's design units.
LOAD_BUTTON = (60, 16)
SAVE_BUTTON = (170, 16)
# Parts of the main window that a save does not change: the buttons, the labels, the group boxes.
STILL_REGIONS = [(0, 0, 228, 30), (0, 74, 228, 94), (0, 106, 228, 250)]
# The status field and the two progress bars, as boxes of the client area in design units.
STATUS_FIELD = (8, 32, 220, 53)
BARS = [(8, 64, 220, 73), (8, 96, 220, 105)]


class Display:
    """Xvfb on a free display number, with openbox managing its windows."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.manager = subprocess.Popen(["openbox"], env=self.env, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").find("window id") < 0:
            if time.time() > deadline:
                raise RuntimeError("openbox did not start")
            time.sleep(0.1)

    def x(self, *command, check=False):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True)
        if check and done.returncode != 0:
            raise RuntimeError("%s: %s" % (" ".join(command), done.stderr))
        return done.stdout

    def close(self):
        for process in (self.manager, self.server):
            process.terminate()
            process.wait()

    def windows(self, pattern):
        return self.x("xdotool", "search", "--onlyvisible", "--name", pattern).split()

    def wait_window(self, pattern, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.windows(pattern)
            if found:
                return found[-1]
            time.sleep(0.1)
        return None

    def wait_gone(self, window, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if window not in self.windows("."):
                return True
            time.sleep(0.1)
        return False

    def wait_owned(self, owner, timeout=10):
        """A window of the window manager's that `owner` owns (a box it opened), once one shows;
        None if none does. Pop-up lists, which it does not manage, are not counted."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for window in re.findall(r"0x[0-9a-f]+", self.x("xprop", "-root", "_NET_CLIENT_LIST")):
                found = re.search(r"window id # (0x[0-9a-f]+)", self.x("xprop", "-id", window, "WM_TRANSIENT_FOR"))
                if found and int(found.group(1), 16) == int(owner):
                    return str(int(window, 16))  # as xdotool names windows
            time.sleep(0.1)
        return None

    def clipboard(self, timeout=2):
        """What the clipboard holds, waiting a moment for a copy that has just been asked for."""
        deadline = time.time() + timeout
        while True:
            text = self.x("xclip", "-o", "-selection", "clipboard")
            if text or time.time() > deadline:
                return text
            time.sleep(0.1)

    def clear_clipboard(self):
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input="", text=True, env=self.env)

    def grab(self, window):
        picture = subprocess.run(["import", "-window", window, "png:-"], env=self.env, capture_output=True, check=True)
        return Image.open(io.BytesIO(picture.stdout)).convert("RGB")


def saved(path, timeout=20):
    """`path` once the save has put it in place (whole, as it appears by a rename)."""
    deadline = time.time() + timeout
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.1)
    return path


def contents(path):
    with open(path, "rb") as file:
        return file.read()


def replaced(path, old, timeout=20):
    """`path` once a save has put a new file in place of the one that held `old` (whole, as it
    appears by a rename)."""
    deadline = time.time() + timeout
    while contents(path) == old and time.time() < deadline:
        time.sleep(0.1)
    return path


def differing_share(a, b):
    """The share of pixels that differ between two pictures of the same size."""
    difference = np.asarray(ImageChops.difference(a, b)).any(axis=2)
    return difference.mean()


def same_pixels(a, b, box):
    return differing_share(a.crop(box), b.crop(box)) == 0


def status_of(convert, render, verb="Loaded", name=None):
    """What the window's status field says once it has loaded (or saved, as `name`) a render: the
    file's name and the layers that the converter `convert` writes of it, as psd-tools counts them."""
    from psd_tools import PSDImage
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.psd")
        subprocess.run([convert, "-q", "-o", out, render], check=True)
        layers = len(list(PSDImage.open(out).descendants()))
    return "%s '%s': %d layer%s." % (verb, os.path.basename(name or render), layers, "" if layers == 1 else "s")


def untagged_max_render():
    """A 3ds Max render whose objects all keep object ID 0, as 3ds Max leaves untagged objects,
    with named node IDs: Floor, Chair and Table, which the window takes as its layers."""
    import max_rla_writer as mrw
    scene = mrw.make_scene(mrw.Layout(letters="ILD"), 40, 30, object_ids=(mrw.NO_NODE, 0, 1, 2),
                           names=("Floor", "Chair", "Table"))
    scene.extras["O"] = np.zeros_like(scene.extras["I"])
    return mrw.build(mrw.Layout(letters="OILD"), scene).tobytes()


# What the window says of that render when it loads it.
UNTAGGED_NOTE = ("The layers come from 3ds Max's node render IDs (I): the named nodes give 4 layers, "
                 "the object IDs 1 layer.")
UNTAGGED_LAYERS = {"Background", "Floor", "Chair", "Table"}
OPTION_NOTE = "'Force Background Visability.' changes nothing here: a Cryptomatte image has no background object."


def no_id_render():
    """A 3ds Max render without any object ID channel: the window loads it as one layer and says so."""
    import max_rla_writer as mrw
    layout = mrw.Layout(letters="ZL")
    return mrw.encode(layout, mrw.make_scene(layout, 40, 30, object_ids=(0,)))


def unpainted_regions(display, window, idle, place, timeout=20):
    """The still regions of `window` that differ from the picture `idle` (more than 2% of their
    pixels), waiting for a busy machine to paint; `place` turns a region of the client area into
    one of the window's picture. The wait can be long: a window that cannot paint stays unpainted
    however long it is given."""
    deadline = time.time() + timeout
    while True:
        busy = display.grab(window)
        shares = {box: differing_share(idle.crop(place(box)), busy.crop(place(box))) for box in STILL_REGIONS}
        unpainted = {box: share for box, share in shares.items() if share >= 0.02}
        if not unpainted or time.time() > deadline:
            return unpainted
        time.sleep(0.25)
