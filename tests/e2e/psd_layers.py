"""A PSD's layers as psd-tools reads them, each placed on the whole canvas, and stacked as an
image editor shows them. Values are 8-bit levels as floats, whatever the PSD's depth."""
import numpy as np
from psd_tools import PSDImage


def canvas_layers(psd_path):
    """[(name, (h, w, 4) straight RGBA)] bottom layer first, a group's layers in its place (the
    groups themselves left out); a layer cropped to a box (--compact) lies at its offset on a
    transparent canvas."""
    psd = PSDImage.open(psd_path)
    layers = []
    for layer in psd.descendants():
        if layer.is_group():
            continue
        rgba = np.zeros((psd.height, psd.width, 4))
        left, top, right, bottom = layer.bbox
        if right > left and bottom > top:
            rgba[top:bottom, left:right] = layer.numpy() * 255
        layers.append((layer.name, rgba))
    return layers


def stack(layers):
    """(h, w, 4) premultiplied RGBA of straight RGBA layers, each over the ones before it."""
    out = np.zeros(layers[0].shape)
    for rgba in layers:
        alpha = rgba[..., 3:4] / 255
        out = np.concatenate((rgba[..., :3] * alpha, rgba[..., 3:4]), axis=-1) + (1 - alpha) * out
    return out
