"""What a Cryptomatte image holds, read with OpenImageIO and nothing of tessary's: its channels on
the display window, each ID's coverage summed over the ranks, and the coverages fitted to the
beauty's alpha as the layers must show them.

    planes = display_channels(path, view="left")          # {channel without its view: (h, w)}
    coverage = reference_cryptomatte(path, "ViewLayer.CryptoObject", view="left")   # {id: (h, w)}
    fitted = fitted_coverage(coverage, alpha)              # and "Remainder"
"""
import numpy as np
import OpenImageIO as oiio

from image_headers import header_of


def display_channels(path, view=None):
    """{channel: (h, w) float32 plane} of the file's first part on its display window (0 outside
    the data window). Of a multi-view file, the channels of `view`, named without it."""
    image = oiio.ImageBuf(path)
    pixels = image.get_pixels(oiio.FLOAT)
    roi, full = image.roi, image.roi_full
    y, x = roi.ybegin - full.ybegin, roi.xbegin - full.xbegin
    planes = {}
    for k, name in enumerate(header_of(image).channelnames):
        if view:
            parts = name.split(".")
            if len(parts) < 3 or parts[-2] != view:
                continue
            name = ".".join(parts[:-2] + parts[-1:])
        plane = np.zeros((full.height, full.width), np.float32)
        plane[y:y + roi.height, x:x + roi.width] = pixels[..., k]
        planes[name] = plane
    return planes


def cryptomatte_names(path):
    """The Cryptomattes of the file, by name, as its cryptomatte/KEY/name attributes give them."""
    header = header_of(oiio.ImageBuf(path))
    return sorted({header.getattribute(a.name) for a in header.extra_attribs
                   if a.name.startswith("cryptomatte/") and a.name.endswith("/name")})


def reference_cryptomatte(path, name=None, view=None):
    """{id: (h, w) coverage} of the file's Cryptomatte `name` (its first by default) on the
    display window: every rank's ID and coverage (red and green, blue and alpha of each group
    `name`NN), an ID in two ranks once."""
    name = name or cryptomatte_names(path)[0]
    planes = display_channels(path, view)
    by_suffix = {}
    for channel, plane in planes.items():
        base, _, suffix = channel.rpartition(".")
        if base[:-2] == name and base[-2:].isdigit():
            by_suffix[base, suffix.lower()[:1]] = plane
    coverage = {}
    for (base, first), ids in sorted(by_suffix.items()):
        partner = {"r": "g", "b": "a"}.get(first)
        if partner is None or (base, partner) not in by_suffix:
            continue
        ids = ids.view(np.uint32)
        for i in np.unique(ids[ids != 0]):
            plane = coverage.setdefault(int(i), np.zeros(ids.shape))
            plane += np.where(ids == i, np.maximum(by_suffix[base, partner], 0), 0)
    return coverage


def fitted_coverage(coverage, alpha):
    """The coverages fitted to the beauty's alpha: scaled down where they add up to more, and what
    they leave of it as "Remainder"."""
    total = sum(coverage.values()) if coverage else np.zeros(alpha.shape)
    scale = np.where(total > alpha, alpha / np.maximum(total, 1e-30), 1.0)
    fitted = {k: v * scale for k, v in coverage.items()}
    fitted["Remainder"] = np.maximum(alpha - total * scale, 0)
    return fitted
