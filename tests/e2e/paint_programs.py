"""GIMP 2.10 and Krita 5.1 as readers of the PSDs tessary writes: what each paint program shows of
a file, taken in batch mode, one launch of each for any number of files, without touching the
user's settings.

    missing_programs()                            # [] when both are installed
    gimp = gimp_psd_contents([a, b], workdir)     # a GimpImage each
    gimp[0].layers[0].name, .is_group, .visible, .offsets, .size, .children
    gimp[0].channels[0].name, .visible, .pixels   # the image's extra channels
    krita = krita_psd_contents([a, b], workdir)   # a KritaImage each
    krita[0].picture, .layers, .colour_depth, .profile
    # With layer_pixels=True each layer that is no group also has .pixels, its RGBA on the whole
    # canvas; with keep_errors=True a file the program cannot open gives a RuntimeError in its place.

Debian's GIMP 2.10 has no Python, so a Script-Fu program dumps each image: its layer tree to a
text file and every channel's pixels to a PNG file. Krita runs krita_batch.py, which exports each
picture to PNG and its layer tree to JSON.
"""
import dataclasses
import importlib
import json
import os
import shutil
import subprocess
import tempfile
from typing import List

import numpy as np
import OpenImageIO as oiio
from image_headers import new_header

GIMP = "gimp-console"  # GIMP without its window toolkit
KRITA = "kritarunner"  # Krita without its window, running a Python function
HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCH_TIMEOUT = 300


def missing_programs():
    """What these readers need that is not installed."""
    missing = [program for program in (GIMP, KRITA) if shutil.which(program) is None]
    try:
        importlib.import_module("PyQt5")
    except ImportError:
        missing.append("PyQt5 (python3-pyqt5, for Krita's Python)")
    return missing


@dataclasses.dataclass
class Layer:
    """A layer or group as a program lists it. Its box is the layer's as the file gives it in GIMP;
    in Krita it bounds the pixels that are not clear."""
    name: str
    is_group: bool
    visible: bool
    offsets: tuple  # (x, y) of the box's top left corner on the canvas
    size: tuple  # (width, height) of the box
    children: list  # a group's layers, top first
    pixels: np.ndarray = None  # with layer_pixels: (height, width, 4) RGBA on the canvas, straight


@dataclasses.dataclass
class Channel:
    name: str
    visible: bool
    pixels: np.ndarray  # height x width


@dataclasses.dataclass
class GimpImage:
    width: int
    height: int
    bits: int  # per channel: 8, 16, 32 or 64
    linear: bool  # GIMP's linear light precision rather than perceptual (gamma) values
    layers: List[Layer]  # top first, as GIMP lists them
    channels: List[Channel]
    picture: np.ndarray = None  # with layer_pixels: the picture GIMP shows, RGBA


def read_png(path):
    """A PNG's pixels as stored: straight colour (OpenImageIO would multiply it by alpha unless
    told not to), uint8 or uint16, height x width x channels."""
    config = new_header()
    config.attribute("oiio:UnassociatedAlpha", 1)
    image = oiio.ImageInput.open(path, config)
    if image is None:
        raise RuntimeError("cannot read %s: %s" % (path, oiio.geterror()))
    with open(path, "rb") as f:
        bits = f.read(25)[24]  # the bit depth in the PNG's header chunk
    pixels = image.read_image("uint16" if bits == 16 else "uint8")
    image.close()
    return pixels


def scheme_string(text):
    """`text` as a Script-Fu string literal."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"')
    return '"%s"' % "".join(c if c >= " " else "\\x%02x" % ord(c) for c in escaped)


# Writes for each image, one line each: "image WIDTH HEIGHT PRECISION", then depth first from the
# top "layer DEPTH GROUP VISIBLE X Y WIDTH HEIGHT" and "channel ID VISIBLE", each followed by its
# name as character codes (so any name reads back whole), and "end". Each channel's pixels go to
# FOLDER/ID.png. Every call of a plug-in (loading a file, saving one) costs GIMP most of a second,
# so layers' pixels are left to Krita's picture.
DUMP_PROGRAM = r"""
(define (tessary-line port fields)
  (for-each (lambda (field) (display field port) (display " " port)) fields)
  (newline port))
(define (tessary-name item)
  (map char->integer (string->list (car (gimp-item-get-name item)))))
(define (tessary-layers port layers depth)
  (for-each
    (lambda (layer)
      (let ((group (= 1 (car (gimp-item-is-group layer))))
            (offsets (gimp-drawable-offsets layer)))
        (tessary-line port (append (list "layer" depth (if group 1 0)
                                         (car (gimp-item-get-visible layer))
                                         (car offsets) (cadr offsets)
                                         (car (gimp-drawable-width layer))
                                         (car (gimp-drawable-height layer)))
                                   (tessary-name layer)))
        (if group (tessary-layers port (vector->list (cadr (gimp-item-get-children layer))) (+ depth 1)))))
    layers))
(define (tessary-channel image port folder channel)
  (let ((png (string-append folder "/" (number->string channel) ".png")))
    (file-png-save2 RUN-NONINTERACTIVE image channel png png 0 1 0 0 0 0 0 0 0)
    (tessary-line port (append (list "channel" channel (car (gimp-item-get-visible channel)))
                               (tessary-name channel)))))
(define (tessary-dump psd folder)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE psd psd)))
         (port (open-output-file (string-append folder "/contents.txt"))))
    (tessary-line port (list "image" (car (gimp-image-width image)) (car (gimp-image-height image))
                             (car (gimp-image-get-precision image))))
    (tessary-layers port (vector->list (cadr (gimp-image-get-layers image))) 0)
    (for-each (lambda (channel) (tessary-channel image port folder channel))
              (vector->list (cadr (gimp-image-get-channels image))))
    (tessary-line port (list "end"))
    (close-output-port port)
    (gimp-image-delete image)))
"""

# Puts a copy of each layer that is no group (depth first from the top) into a strip of canvases
# side by side over a transparent one, then the picture GIMP shows, merges them and saves the strip
# to FOLDER/layers.png: one save for all the layers' pixels.
STRIP_PROGRAM = r"""
(define (tessary-leaves items)
  (apply append (map (lambda (item)
                       (if (= 1 (car (gimp-item-is-group item)))
                           (tessary-leaves (vector->list (cadr (gimp-item-get-children item))))
                           (list item)))
                     items)))
(define (tessary-strip psd folder)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE psd psd)))
         (width (car (gimp-image-width image)))
         (height (car (gimp-image-height image)))
         (leaves (tessary-leaves (vector->list (cadr (gimp-image-get-layers image)))))
         (cells (+ 1 (length leaves)))
         (strip (car (gimp-image-new-with-precision (* width cells) height RGB (car (gimp-image-get-precision image)))))
         (clear (car (gimp-layer-new strip (* width cells) height RGBA-IMAGE "clear" 100 LAYER-MODE-NORMAL)))
         (picture (car (gimp-layer-new-from-visible image strip "picture"))))
    (gimp-image-insert-layer strip clear 0 0)
    (gimp-image-insert-layer strip picture 0 0)
    (gimp-layer-set-offsets picture (* width (length leaves)) 0)
    (let place ((items leaves) (k 0))
      (if (pair? items)
          (let ((copy (car (gimp-layer-new-from-drawable (car items) strip)))
                (offsets (gimp-drawable-offsets (car items))))
            (gimp-image-insert-layer strip copy 0 0)
            (gimp-item-set-visible copy TRUE)
            (gimp-layer-set-offsets copy (+ (car offsets) (* k width)) (cadr offsets))
            (place (cdr items) (+ k 1)))))
    (let ((merged (car (gimp-image-merge-visible-layers strip CLIP-TO-IMAGE)))
          (png (string-append folder "/layers.png")))
      (file-png-save2 RUN-NONINTERACTIVE strip merged png png 0 1 0 0 0 0 0 0 1))
    (gimp-image-delete strip)
    (gimp-image-delete image)))
"""


def gimp_psd_contents(psd_paths, workdir, layer_pixels=False, keep_errors=False):
    """What GIMP makes of each PSD (a GimpImage each, in order), from one GIMP launch; the dumps
    and PNGs go to numbered folders in `workdir`."""
    folders = [os.path.join(workdir, "gimp-%d" % index) for index in range(len(psd_paths))]
    # One batch command for all: each starts Script-Fu afresh and runs only its first expression.
    # A file GIMP cannot open leaves the others' dumps whole, and GIMP says why on stderr.
    dumps = []
    for psd, folder in zip(psd_paths, folders):
        os.makedirs(folder)
        arguments = (scheme_string(os.path.abspath(psd)), scheme_string(folder))
        dumps.append("(catch #f (tessary-dump %s %s))" % arguments)
        if layer_pixels:
            dumps.append("(catch #f (tessary-strip %s %s))" % arguments)
    program = "(begin %s %s %s)" % (DUMP_PROGRAM, STRIP_PROGRAM if layer_pixels else "", " ".join(dumps))
    with private_home(GIMP, workdir) as env:
        done = subprocess.run([GIMP, "-i", "-n", "-d", "-f", "-b", program, "-b", "(gimp-quit 0)"],
                              env=env, capture_output=True, text=True, timeout=LAUNCH_TIMEOUT)
    images = []
    for psd, folder in zip(psd_paths, folders):
        lines = _read_lines(os.path.join(folder, "contents.txt"))
        strip = os.path.join(folder, "layers.png")
        if lines[-1:] != [["end"]] or (layer_pixels and not os.path.exists(strip)):
            error = RuntimeError("GIMP could not open or dump %s (exit %d):\n%s" % (psd, done.returncode, done.stderr))
            if not keep_errors:
                raise error
            images.append(error)
            continue
        image = _gimp_image(lines, folder)
        if layer_pixels:
            _cut_strip(image, read_png(strip))
        images.append(image)
    return images


def leaves(layers):
    """The layers that are no group, depth first from the top."""
    return [leaf for layer in layers for leaf in (leaves(layer.children) if layer.is_group else [layer])]


def _cut_strip(image, strip):
    cells = [strip[:, k * image.width:(k + 1) * image.width] for k in range(strip.shape[1] // image.width)]
    for layer, pixels in zip(leaves(image.layers), cells):
        layer.pixels = pixels
    image.picture = cells[-1]


def _read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as dump:
        return [line.split() for line in dump]


def _name(codes):
    return "".join(chr(int(code)) for code in codes)


def _gimp_image(lines, folder):
    width, height, precision = (int(field) for field in lines[0][1:4])
    top = []
    groups = [top]  # the layer list open at each depth
    channels = []
    for fields in lines[1:-1]:
        if fields[0] == "layer":
            depth, group, visible, x, y, w, h = (int(field) for field in fields[1:8])
            layer = Layer(_name(fields[8:]), bool(group), bool(visible), (x, y), (w, h), [])
            del groups[depth + 1:]
            groups[depth].append(layer)
            groups.append(layer.children)
        else:
            item, visible = int(fields[1]), int(fields[2])
            pixels = read_png(os.path.join(folder, "%d.png" % item))[..., 0]
            channels.append(Channel(_name(fields[3:]), bool(visible), pixels))
    # GIMP's precisions: hundreds give the type (1 u8, 2 u16, 3 u32, 5 half, 6 float, 7 double),
    # 50 more means perceptual values.
    bits = {1: 8, 2: 16, 3: 32, 5: 16, 6: 32, 7: 64}[precision // 100]
    return GimpImage(width, height, bits, precision % 100 == 0, top, channels)


@dataclasses.dataclass
class KritaImage:
    colour_model: str  # "RGBA"
    colour_depth: str  # "U8", "U16"
    profile: str  # the ICC profile Krita gave the image; its "-g10" ones are linear light
    layers: List[Layer]  # top first
    picture: np.ndarray  # as Krita exports it to PNG: RGBA, uint8 or uint16, straight colour, sRGB


def krita_psd_contents(psd_paths, workdir, layer_pixels=False, keep_errors=False):
    """What Krita makes of each PSD (a KritaImage each, in order), from one Krita launch; its PNGs
    and dumps go to a folder in `workdir`."""
    folder = tempfile.mkdtemp(prefix="krita-", dir=workdir)
    job = [{"psd": os.path.abspath(psd), "png": os.path.join(folder, "%d.png" % index),
            "json": os.path.join(folder, "%d.json" % index)} for index, psd in enumerate(psd_paths)]
    if layer_pixels:
        for index, entry in enumerate(job):
            entry["pixels"] = os.path.join(folder, "%d-" % index)
    job_path = os.path.join(folder, "job.json")
    with open(job_path, "w") as job_file:
        json.dump(job, job_file)
    with private_home(KRITA, workdir) as env:
        env.update(QT_QPA_PLATFORM="offscreen",
                   PYTHONPATH=os.pathsep.join(filter(None, [HERE, env.get("PYTHONPATH")])))
        done = subprocess.run([KRITA, "-s", "krita_batch", "-f", "dump", job_path],
                              env=env, capture_output=True, text=True, timeout=LAUNCH_TIMEOUT)
    images = []
    for psd, entry in zip(psd_paths, job):
        contents = {"error": "Krita did not get to it (exit %d):\n%s" % (done.returncode, done.stderr)}
        if os.path.exists(entry["json"]):
            with open(entry["json"]) as dump:
                contents = json.load(dump)
        if "error" in contents:
            error = RuntimeError("Krita on %s: %s" % (psd, contents["error"]))
            if not keep_errors:
                raise error
            images.append(error)
            continue
        picture = read_png(entry["png"])
        images.append(KritaImage(contents["colour_model"], contents["colour_depth"], contents["profile"],
                                 _krita_layers(contents["layers"], picture.shape[:2], contents["colour_depth"]), picture))
    return images


def _krita_layers(nodes, shape, depth):
    return [Layer(node["name"], node["type"] == "grouplayer", node["visible"], tuple(node["offsets"]),
                  tuple(node["size"]), _krita_layers(node["children"], shape, depth),
                  _krita_pixels(node.get("pixels"), shape, depth)) for node in nodes]


def _krita_pixels(path, shape, depth):
    """A layer's pixels as Krita keeps them (blue, green, red, alpha in the machine's order) as RGBA."""
    if not path:
        return None
    bgra = np.fromfile(path, np.uint16 if depth == "U16" else np.uint8).reshape(*shape, 4)
    return bgra[..., [2, 1, 0, 3]]


# A program's first launch in an empty home builds its settings and resources (Krita ~30 s, GIMP
# ~6 s); later launches start from a copy of the home that one left, kept per installed version.
KEPT_HOMES = os.path.join(tempfile.gettempdir(), "tessary-paint-homes-%d" % os.getuid())


class private_home:
    """An environment whose HOME and XDG folders lie in `workdir`, so the program leaves the user's
    settings alone; on leaving, the first home made for this version of the program is kept."""

    def __init__(self, program, workdir):
        binary = os.path.realpath(shutil.which(program))
        self.kept = os.path.join(KEPT_HOMES, "%s-%d" % (os.path.basename(binary), os.stat(binary).st_mtime_ns))
        self.home = tempfile.mkdtemp(prefix=program + "-home-", dir=workdir)

    def __enter__(self):
        if os.path.isdir(self.kept):
            shutil.copytree(self.kept, self.home, symlinks=True, dirs_exist_ok=True)
        os.makedirs(os.path.join(self.home, "run"), mode=0o700, exist_ok=True)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_RUNTIME_DIR=os.path.join(self.home, "run"))
        env.pop("GIMP2_DIRECTORY", None)
        return env

    def __exit__(self, kind, error, trace):
        if kind is not None or os.path.isdir(self.kept):
            return
        os.makedirs(KEPT_HOMES, exist_ok=True)
        staging = tempfile.mkdtemp(dir=KEPT_HOMES)
        shutil.copytree(self.home, os.path.join(staging, "home"), symlinks=True)
        try:
            os.rename(os.path.join(staging, "home"), self.kept)
        except OSError:  # another run kept one first
            pass
        shutil.rmtree(staging, ignore_errors=True)
