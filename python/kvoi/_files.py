"""Loading and saving messages: bytes-like objects and files."""

import os
import tempfile

from . import _kvoi


_BYTES_LIKE = (bytes, bytearray, memoryview)


def load(source, *, copy=True):
    """The message held in source: a path (str or os.PathLike) of a saved
    message, or a bytes-like object (bytes, bytearray, memoryview) of its
    bytes, the descriptor followed by the message data.

    The data are copied into the message's own buffer. With copy=False the
    message uses the bytes in place as its application buffer: source must be
    writable (a bytearray, a writable memoryview; a file is read into a
    bytearray), it is held while the message uses it, and the buffer cannot
    grow (writing a header in front raises kvoi.Error 6113).

    Raises kvoi.Error: 6114 for fewer than 364 bytes, 6107 when they do not
    start with a descriptor, 6128 for a descriptor version other than 1 or 2.
    """
    if type(source) in _BYTES_LIKE:             # the common case, without the slower checks
        return _kvoi._load(source, copy)
    if isinstance(source, (str, os.PathLike)):
        with open(source, "rb") as file:
            data = file.read() if copy else bytearray(file.read())
        return _kvoi._load(data, copy)
    return _kvoi._load(source, copy)


def write_file(path, data):
    """Writes data to path whole or not at all: into a temporary file beside
    it, which is then renamed over it."""
    path = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".",
                                         suffix=".tmp")
    try:
        with os.fdopen(handle, "wb") as file:
            file.write(data)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
