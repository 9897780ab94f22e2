"""The one door to OpenImageIO's description of an open image (its size, channels, pixel type
and attributes), which the library names after its ImageSpec class."""


def header_of(image):
    """The header of an oiio.ImageBuf or oiio.ImageInput, at its current subimage."""
    return image.spec()
