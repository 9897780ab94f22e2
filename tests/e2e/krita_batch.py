"""Runs inside Krita, as `kritarunner -s krita_batch -f dump JOB`: opens each PSD that the JSON file
JOB lists ([{"psd", "png", "json"}]) as a person would in Krita, exports the picture it shows to
the PNG file and writes its layer tree, colour space and profile to the JSON file, or {"error"}.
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
            contents = _contents(krita, entry["psd"], entry["png"])
        except Exception:  # noqa: BLE001 - reported for this file; the others go on
            contents = {"error": traceback.format_exc()}
        with open(entry["json"], "w") as out:
            json.dump(contents, out)


def _contents(krita, psd, png):
    document = krita.openDocument(psd)
    if document is None:
        return {"error": "Krita cannot open it"}
    try:
        document.waitForDone()  # Krita composes the picture in the background
        document.setBatchmode(True)
        if not document.exportImage(png, InfoObject()):
            return {"error": "Krita cannot export it to PNG"}
        return {"colour_model": document.colorModel(), "colour_depth": document.colorDepth(),
                "profile": document.colorProfile(), "layers": _layers(document.rootNode())}
    finally:
        document.close()


def _layers(node):
    """The node's children top first (Krita keeps them bottom first)."""
    layers = []
    for child in reversed(node.childNodes()):
        bounds = child.bounds()
        layers.append({"name": child.name(), "type": child.type(), "visible": child.visible(),
                       "offsets": [bounds.x(), bounds.y()], "size": [bounds.width(), bounds.height()],
                       "children": _layers(child)})
    return layers
