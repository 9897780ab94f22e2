"""Runs inside Krita, as `kritarunner -s krita_batch -f dump JOB`: opens each PSD that the JSON file
JOB lists ([{"psd", "png", "json"}]) as a person would in Krita, exports the picture it shows to
the PNG file and writes its layer tree, colour space and profile to the JSON file, or {"error"}.
With "pixels" in an entry, each layer's pixels on the whole canvas go to files named from it.
Krita's own Python runs it, so it uses only the standard library and Krita's module."""
import json
import traceback

from krita import InfoObject, Krita


def dump(args):
    with open(args[0]) as job_file:
        job = json.load(job_file)
    krita = Krita.instance()
    krita.setBatchmode(True)  # no message boxes, which nobody would answer
    for entry in job:
        try:
            contents = _contents(krita, entry["psd"], entry["png"], entry.get("pixels"))
        except Exception:  # noqa: BLE001 - reported for this file; the others go on
            contents = {"error": traceback.format_exc()}
        with open(entry["json"], "w") as out:
            json.dump(contents, out)


def _contents(krita, psd, png, pixels):
    document = krita.openDocument(psd)
    if document is None:
        return {"error": "Krita cannot open it"}
    try:
        document.waitForDone()  # Krita composes the picture in the background
        document.setBatchmode(True)
        if not document.exportImage(png, InfoObject()):
            return {"error": "Krita cannot export it to PNG"}
        return {"colour_model": document.colorModel(), "colour_depth": document.colorDepth(),
                "profile": document.colorProfile(), "layers": _layers(document, document.rootNode(), pixels)}
    finally:
        document.close()


def _layers(document, node, pixels):
    """The node's children top first (Krita keeps them bottom first); with `pixels`, each layer's
    pixels on the canvas, as Krita keeps them, go to a file named from it."""
    layers = []
    for child in reversed(node.childNodes()):
        bounds = child.bounds()
        layer = {"name": child.name(), "type": child.type(), "visible": child.visible(),
                 "offsets": [bounds.x(), bounds.y()], "size": [bounds.width(), bounds.height()],
                 "children": _layers(document, child, pixels)}
        if pixels and child.type() != "grouplayer":
            layer["pixels"] = "%s%s.raw" % (pixels, child.uniqueId().toString().strip("{}"))
            with open(layer["pixels"], "wb") as out:
                out.write(bytes(child.pixelData(0, 0, document.width(), document.height())))
        layers.append(layer)
    return layers
