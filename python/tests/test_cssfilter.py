"""The Python module against the cssfilter tool: the same conversions, the same
JSON, and the filter's failures as exceptions that carry its status.

CSSFILTER_TOOL names the tool and CSSFILTER_EXAMPLES_DIR the examples (the
CTest test sets both); CSSFILTER_VERSION is the project's version.
"""

import json
import os
import pathlib
import subprocess

import pytest

import cssfilter

EXAMPLES = pathlib.Path(os.environ.get("CSSFILTER_EXAMPLES_DIR", pathlib.Path(__file__).parents[2] / "examples"))
SHEETS = sorted(EXAMPLES.glob("*.css"))

# Sheets beside the examples: non-ASCII selectors in UTF-8, and the parts a
# report names (a passed-over at-rule, a dropped and an overridden value).
EXTRA_SHEETS = {
    "utf8-names": ".caf\u00e9, .\u00fcber { color: #336699; font-weight: bold }\n".encode("utf-8"),
    "report-parts": b"@font-face { font-family: x }\nh1 { color: red; color: blue; float: sideways }\n",
}


def tool(*args, stdin=None):
    path = os.environ.get("CSSFILTER_TOOL")
    if not path:
        pytest.skip("CSSFILTER_TOOL does not name the cssfilter tool")
    return subprocess.run([path, *args], input=stdin, capture_output=True, check=True).stdout


def sheet_cases():
    return [pytest.param(p.read_bytes(), id=p.name) for p in SHEETS] + [
        pytest.param(data, id=name) for name, data in EXTRA_SHEETS.items()
    ]


@pytest.mark.parametrize("css", sheet_cases())
def test_import_gives_the_tools_styles(css):
    expected = json.loads(tool("import", "--format", "json", "-", stdin=css))["styles"]
    assert cssfilter.import_css(css) == expected
    # Text is read as the tool reads a UTF-8 file.
    assert cssfilter.import_css(css.decode("utf-8")) == expected


@pytest.mark.parametrize("css", sheet_cases())
def test_export_writes_the_tools_text(css):
    # The tool's export of the JSON the tool's import printed.
    styles_json = tool("import", "--format", "json", "-", stdin=css)
    expected = tool("export", "-", stdin=styles_json).decode("utf-8")
    assert cssfilter.export_css(cssfilter.import_css(css)) == expected
    assert cssfilter.export_css(json.loads(styles_json)) == expected  # the whole object, "styles" in it


def test_export_of_a_style_list_file():
    styles = EXAMPLES / "styles.json"
    expected = tool("export", str(styles)).decode("utf-8")
    assert cssfilter.export_css(json.loads(styles.read_text("utf-8"))) == expected
    # dpi is accepted and changes nothing: border widths are points.
    assert cssfilter.export_css(json.loads(styles.read_text("utf-8")), dpi=144) == expected


@pytest.mark.parametrize("css", sheet_cases())
@pytest.mark.parametrize("only_dropped", [False, True])
def test_report_is_the_tools_json(css, only_dropped):
    args = ["report", "--format", "json", "-"] + (["--only", "dropped"] if only_dropped else [])
    expected = json.loads(tool(*args, stdin=css))
    got = cssfilter.report(css, name="standard input", only_dropped=only_dropped)
    assert got == expected
    assert got["schema"] == "cssfilter-report" and got["version"] == 1


def test_encodings_of_bytes():
    text = ".caf\u00e9 { color: red }"
    expected = [("." + "caf\u00e9")]
    for data, encoding in [
        (text.encode("utf-8"), "auto"),
        (text.encode("utf-8"), "utf-8"),
        (text.encode("cp1252"), "auto"),
        (text.encode("cp1252"), "cp1252"),
        (b"\xff\xfe" + text.encode("utf-16-le"), "auto"),
        (b"\xfe\xff" + text.encode("utf-16-be"), "auto"),
        (bytearray(text.encode("utf-8")), "auto"),
    ]:
        assert [s["name"] for s in cssfilter.import_css(data, encoding=encoding)] == expected, (data, encoding)
    # UTF-8 read as Windows-1252 is two characters per letter, as the tool reads it.
    assert cssfilter.import_css(text.encode("utf-8"), encoding="cp1252")[0]["name"] == ".caf\u00c3\u00a9"


@pytest.mark.parametrize(
    "call, status, message",
    [
        (lambda: cssfilter.import_css("@media print { }"), 9, "import failed: conversion failed (9)"),
        (lambda: cssfilter.import_css(""), 1, "import failed: bad input (1)"),
        (lambda: cssfilter.export_css({"version": 1501, "styles": [{"name": "a"}]}), 10,
         "export failed: version too new (10)"),
        (lambda: cssfilter.export_css({"version": 899, "styles": [{"name": "a"}]}), 1,
         "export failed: bad input (1)"),
    ],
)
def test_filter_failures_carry_the_status(call, status, message):
    with pytest.raises(cssfilter.FilterError) as failure:
        call()
    assert failure.value.status == status
    assert str(failure.value) == message


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda: cssfilter.export_css([{"name": "a", "fontsize": 12}]), cssfilter.StyleListError,
         '"fontsize" is not a style field'),
        (lambda: cssfilter.export_css([{"name": "b", "color": "red"}]), cssfilter.StyleListError, '"color" must be'),
        (lambda: cssfilter.export_css([{"name": "b", "basedOn": "nothing"}]), cssfilter.StyleListError,
         '"basedOn" names no style'),
        (lambda: cssfilter.export_css([object()]), TypeError, "not JSON serializable"),
        (lambda: cssfilter.export_css([], dpi=0), ValueError, "dpi"),
        (lambda: cssfilter.import_css(12), TypeError, "str or bytes"),
        (lambda: cssfilter.import_css(b"p {}", encoding="latin-1"), ValueError, "encoding"),
    ],
)
def test_bad_arguments_are_python_errors(call, error, words):
    with pytest.raises(error) as failure:
        call()
    assert words in str(failure.value)
    assert not isinstance(failure.value, cssfilter.FilterError)


def test_style_list_errors_are_value_errors():
    assert issubclass(cssfilter.StyleListError, ValueError)


def test_version_is_the_projects():
    assert cssfilter.__version__ == cssfilter._native.library_version
    expected = os.environ.get("CSSFILTER_VERSION")
    if expected:
        assert cssfilter.__version__ == expected
    assert tool("--version").decode().strip() == "cssfilter " + cssfilter.__version__


def test_the_modules_example_holds():
    import doctest

    result = doctest.testmod(cssfilter)
    assert result.attempted > 0 and result.failed == 0
