"""A PSD's (or PSB's) layers as its channels store them, decoded by psd-tools' low-level reader and nothing
more: no compositing, no colour management. What every reader is held against.

    psd = raw_psd(path)
    psd.bits, psd.layers[0].name, .box, .rgba    # bottom layer first, groups' records left out
    psd.merged_alpha                             # the merged image's fourth channel
"""
import dataclasses
from typing import List

import numpy as np
from psd_tools.psd import PSD
from psd_tools.constants import Tag


@dataclasses.dataclass
class RawLayer:
    name: str         # the Unicode name where the record has one, else its own
    box: tuple        # (left, top, right, bottom) as the record gives it
    rgba: np.ndarray  # (bottom - top, right - left, 4), uint8 or uint16, as stored


@dataclasses.dataclass
class RawPsd:
    width: int
    height: int
    bits: int
    layers: List[RawLayer]
    merged_alpha: np.ndarray  # (height, width)


def _plane(data, width, height, bits):
    return np.frombuffer(data, ">u2" if bits == 16 else np.uint8).reshape(height, width).astype(
        np.uint16 if bits == 16 else np.uint8)


def raw_psd(path):
    with open(path, "rb") as f:
        psd = PSD.read(f)
    header = psd.header
    info = psd.layer_and_mask_information.layer_info
    layers = []
    for record, channels in zip(info.layer_records, info.channel_image_data):
        if record.tagged_blocks and Tag.SECTION_DIVIDER_SETTING in record.tagged_blocks:
            continue
        width, height = record.right - record.left, record.bottom - record.top
        planes = {info.id: _plane(data.get_data(width, height, header.depth, header.version), width, height, header.depth)
                  for info, data in zip(record.channel_info, channels)}
        unicode_name = record.tagged_blocks and record.tagged_blocks.get_data(Tag.UNICODE_LAYER_NAME)
        if unicode_name:  # psd-tools leaves a character beyond 16 bits as two UTF-16 halves
            unicode_name = unicode_name.encode("utf-16-be", "surrogatepass").decode("utf-16-be")
        layers.append(RawLayer(unicode_name or record.name, (record.left, record.top, record.right, record.bottom),
                               np.dstack([planes[0], planes[1], planes[2], planes[-1]])))
    merged = psd.image_data.get_data(header)
    alpha = _plane(merged[3], header.width, header.height, header.depth)
    return RawPsd(header.width, header.height, header.depth, layers, alpha)
