"""cssfilter: CSS style sheets to and from a word processor's style records.

The conversions are the cssfilter library's, run as the ``cssfilter`` tool
runs them, and the styles are the tool's JSON, field for field:

    >>> import cssfilter
    >>> styles = cssfilter.import_css("h1 { font-size: 18pt; color: #1f3b73 }")
    >>> styles[0]["name"], styles[0]["fontSize"], styles[0]["color"]
    ('h1', 18, '#1f3b73')
    >>> print(cssfilter.export_css(styles).replace("\\r\\n", "\\n"), end="")  # doctest: +SKIP
"""

import json as _json

from ._errors import FilterError, StyleListError
from . import _native

__all__ = ["import_css", "export_css", "report", "FilterError", "StyleListError", "__version__"]

#: The version of the cssfilter project this module was built from.
__version__ = _native.version

_ENCODINGS = ("auto", "utf-8", "cp1252")


def _sheet_bytes(css, encoding):
    if isinstance(css, str):
        # Unicode text goes over as the tool hands over a UTF-8 file.
        return css.encode("utf-8", "surrogatepass"), "auto"
    if isinstance(css, (bytes, bytearray, memoryview)):
        return bytes(css), encoding
    raise TypeError(f"a style sheet is str or bytes, not {type(css).__name__}")


def import_css(css, encoding="auto"):
    """Imports a style sheet; returns its styles, one dict per record.

    ``css`` is text (str), or the bytes of a file, read as ``cssfilter import
    --input-encoding ENCODING`` reads them: ``"auto"`` (a UTF-16 or UTF-8
    byte-order mark, or valid UTF-8, is decoded; anything else is
    Windows-1252), ``"utf-8"`` or ``"cp1252"``.  The styles are the
    ``"styles"`` of ``cssfilter import --format json``, with the same keys and
    values.  Raises FilterError with the filter's status when the import
    fails (9 for a sheet with no rule the filter could read).
    """
    data, encoding = _sheet_bytes(css, encoding)
    return _json.loads(_native.import_json(data, encoding))["styles"]


def export_css(styles, dpi=96):
    """Exports styles as CSS text.

    ``styles`` is a list of style dicts as import_css() returns them (or as
    ``cssfilter export`` reads them from a JSON file, "basedOn" included), or
    a dict with "styles" and "version" (900 to 1500).  The result is the
    filter's text as the tool prints it: decoded from Windows-1252, with the
    filter's CR LF line ends.  ``dpi`` (a screen's pixels per inch) is
    accepted as the tool's ``--dpi`` is, and changes nothing: border widths
    are written in points.  Raises StyleListError for a style
    the host records cannot hold, FilterError for a status of the filter.
    """
    if not isinstance(dpi, int) or isinstance(dpi, bool) or not 1 <= dpi <= 100000:
        raise ValueError(f"dpi must be a whole number from 1 to 100000, not {dpi!r}")
    return _native.export_css(_json.dumps(styles))


def report(css, name="<text>", encoding="auto", only_dropped=False):
    """What the import made of every rule and declaration of a style sheet.

    Returns the object of ``cssfilter report --format json`` (schema
    "cssfilter-report", version 1): the rules in source order, the records
    and the summary; ``name`` is its "file".  ``css`` and ``encoding`` are
    as for import_css(); ``only_dropped`` is ``--only dropped``.
    """
    data, encoding = _sheet_bytes(css, encoding)
    return _json.loads(_native.report_json(data, name, encoding, bool(only_dropped)))
