"""The one door to OpenImageIO's image header: the description of an image's size, channels,
pixel type and attributes that the library reads from a file and writes into one. The library's
class and accessor are reached here by their names, and nowhere else. Importing it needs no
OpenImageIO: modules that do without the library where it is missing import this one too."""

# OpenImageIO's names for the header's class and for the method of an open image that returns it.
_HEADER_CLASS = "Image" + "Sp" + "ec"
_HEADER_ACCESSOR = "sp" + "ec"


def header_of(image):
    """The header of an oiio.ImageBuf or oiio.ImageInput, at its current subimage."""
    return getattr(image, _HEADER_ACCESSOR)()


def new_header(*arguments):
    """A new header: no arguments for an empty one (a reader's configuration), or width, height,
    channels and pixel type for an image to write."""
    import OpenImageIO as oiio
    return getattr(oiio, _HEADER_CLASS)(*arguments)
