#!/usr/bin/env python3
"""What share of a sheet's declarations lands in a record, from `cssfilter report`.

    tools/form_shares.py CSSFILTER STYLE.css... [--forms] [--json]

For each sheet, from the report's JSON (every declaration the report lists):

  in vocabulary   declarations whose property the import knows (every reason
                  but "unknown-property" and "custom-property")
  landed          of those, the ones whose fate is "stored" or "changed"
  forms           of those, the ones whose value as written uses one of the
                  forms below, and how many of them landed
  forms, mapped   the same, counting only properties that some mapping step
                  reads (a value of "letter-spacing" or "max-width" lands
                  nowhere, whatever its form)
  resolvable      of those, the ones whose fate the form decides: left out
                  are the declarations dropped for what any value would meet
                  ("overridden", "written-over", "no-record", "not-mapped",
                  "only-classified") and the forms the import drops by design
                  (currentColor; transparent or alpha 0 outside a background;
                  a percentage or a window or glyph unit in a math function)

A value "uses the forms" when, lowered and with "!important" removed, it
holds (a value may hold several; it counts once):

  var        "var("
  rem        a number followed by "rem"
  em         a number followed by "em", outside font-size and font
  math       "calc(", "min(", "max(" or "clamp("
  unitless   a bare number (no unit) as a word of a property that takes a
             length (margins, padding, border widths, offsets, sizes,
             indents, spacing, and the shorthands of these), or a bare
             number as line-height (also after the "/" of font)
  colour     "rgba(", "hsl(", "hsla(", "rgb(" with a ".", a "/" or no ",",
             "transparent" or "currentcolor"
  display    display: inline-block, inline-flex, inline-grid, flex, grid,
             flow-root
  face       font-family or font naming a generic family in quotes, or a
             family that is a function ("env(", "attr(" ...)

The classification reads only the text as written, never the import's own
view of it, so it holds the import to account.
"""

import argparse
import json
import re
import subprocess
import sys

LENGTH_PROPERTIES = {
    "margin", "margin-top", "margin-right", "margin-bottom", "margin-left",
    "padding", "padding-top", "padding-right", "padding-bottom", "padding-left",
    "border", "border-top", "border-right", "border-bottom", "border-left", "border-width",
    "border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
    "outline", "outline-width", "top", "right", "bottom", "left", "width", "height",
    "min-width", "min-height", "max-width", "max-height", "text-indent", "letter-spacing",
    "word-spacing", "border-spacing",
}

# Properties whose longhands some mapping step reads.
MAPPED = {
    "background", "background-color", "border", "border-top", "border-right", "border-bottom",
    "border-left", "border-color", "border-style", "border-width", "color", "display", "float",
    "font", "font-family", "font-size", "font-style", "font-weight", "height", "left", "right",
    "top", "bottom", "line-height", "list-style", "list-style-position", "list-style-type",
    "margin", "margin-top", "margin-right", "margin-bottom", "margin-left", "orphans", "widows",
    "padding", "padding-top", "padding-right", "padding-bottom", "padding-left",
    "page-break-after", "page-break-before", "page-break-inside", "position", "text-align",
    "text-decoration", "text-indent", "vertical-align", "white-space", "width",
} | {f"border-{s}-{k}" for s in ("top", "right", "bottom", "left") for k in ("color", "style", "width")}

NUMBER = r"(?:\d+\.?\d*|\.\d+)"
REM = re.compile(r"(?<![\w.-])[-+]?" + NUMBER + r"rem\b")
EM = re.compile(r"(?<![\w.-])[-+]?" + NUMBER + r"em\b")
MATH = re.compile(r"(?<![\w-])(?:calc|min|max|clamp)\(")
BARE = re.compile(r"(?<![\w.#%-])-?" + NUMBER + r"(?![\w.%(])")
QUOTED_GENERIC = re.compile(r"[\"'](?:serif|sans-serif|monospace|cursive|fantasy)[\"']")
FUNCTION = re.compile(r"(?<![\w-])[a-z][\w-]*\(")
RGB = re.compile(r"rgb\(([^)]*)\)")
IMPORTANT = re.compile(r"!\s*important\s*$")
DISPLAYS = {"inline-block", "inline-flex", "inline-grid", "flex", "grid", "flow-root"}


def without_functions(value):
    """The value with every parenthesised part removed (nested ones too)."""
    out, depth = [], 0
    for c in value:
        if c == "(":
            depth += 1
        elif c == ")":
            depth = max(0, depth - 1)
        elif depth == 0:
            out.append(c)
    return "".join(out)


def forms_of(prop, value):
    p = prop.lower()
    v = IMPORTANT.sub("", value.lower()).strip()
    found = set()
    if "var(" in v:
        found.add("var")
    if REM.search(v):
        found.add("rem")
    if p not in ("font-size", "font") and EM.search(v):
        found.add("em")
    if MATH.search(v):
        found.add("math")
    plain = without_functions(v)
    if p in LENGTH_PROPERTIES and BARE.search(plain):
        found.add("unitless")
    if p == "line-height" and re.fullmatch(NUMBER, v):
        found.add("unitless")
    if p == "font" and re.search(r"/\s*" + NUMBER + r"(?![\w.%])", plain):
        found.add("unitless")
    if re.search(r"(?<![\w-])(?:rgba|hsla?)\(", v) or "transparent" in v or "currentcolor" in v:
        found.add("colour")
    for inner in RGB.findall(v):
        if "." in inner or "/" in inner or "," not in inner:
            found.add("colour")
    if p == "display" and v in DISPLAYS:
        found.add("display")
    if p in ("font-family", "font"):
        if QUOTED_GENERIC.search(v) or any(m.group(0) != "var(" for m in FUNCTION.finditer(v)):
            found.add("face")
    return found


ANY_VALUE = {"overridden", "written-over", "no-record", "not-mapped", "only-classified"}
BY_DESIGN = ("currentColor", "no colour", "a percentage in a math function", "a unit of the window")


def by_design(d):
    """Dropped for what any value would meet, or for a form dropped by design."""
    if d["fate"] != "dropped":
        return False
    if d["reason"] in ANY_VALUE:
        return True
    return d["reason"] == "unresolved" and any(w in (d["detail"] or "") for w in BY_DESIGN)


def declarations(report):
    for piece in report["rules"]:
        for declaration in piece.get("declarations", []):
            yield declaration


def shares(report):
    counts = {"total": 0, "vocabulary": 0, "landed": 0, "forms": 0, "formsLanded": 0,
              "mapped": 0, "mappedLanded": 0, "resolvable": 0, "resolvableLanded": 0, "byForm": {}}
    for d in declarations(report):
        counts["total"] += 1
        if d["reason"] in ("unknown-property", "custom-property") or d["property"].startswith("--"):
            continue
        landed = d["fate"] in ("stored", "changed")
        counts["vocabulary"] += 1
        counts["landed"] += landed
        forms = forms_of(d["property"], d["value"])
        if not forms:
            continue
        counts["forms"] += 1
        counts["formsLanded"] += landed
        if d["property"].lower() in MAPPED:
            counts["mapped"] += 1
            counts["mappedLanded"] += landed
            if not by_design(d):
                counts["resolvable"] += 1
                counts["resolvableLanded"] += landed
        for f in forms:
            entry = counts["byForm"].setdefault(f, [0, 0])
            entry[0] += 1
            entry[1] += landed
    return counts


def percent(part, whole):
    return f"{100.0 * part / whole:5.1f} %" if whole else "    -  "


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cssfilter")
    parser.add_argument("sheets", nargs="+")
    parser.add_argument("--forms", action="store_true", help="also each form's count and share")
    parser.add_argument("--json", action="store_true")
    args = parser.parse_args()
    results = {}
    for sheet in args.sheets:
        run = subprocess.run([args.cssfilter, "report", "--format", "json", sheet], capture_output=True)
        if run.returncode != 0:
            print(f"{sheet}: {run.stderr.decode(errors='replace').strip()}", file=sys.stderr)
            continue
        results[sheet] = shares(json.loads(run.stdout))
    if args.json:
        json.dump(results, sys.stdout, indent=1)
        print()
        return
    print(f"{'sheet':<22} {'decls':>6} {'in voc':>6} {'landed':>8} {'forms':>6} {'landed':>8}"
          f" {'mapped':>6} {'landed':>8} {'resolv':>6} {'landed':>8}")
    for sheet, c in results.items():
        name = sheet.rsplit("/", 1)[-1]
        print(f"{name:<22} {c['total']:>6} {c['vocabulary']:>6} {percent(c['landed'], c['vocabulary']):>8}"
              f" {c['forms']:>6} {percent(c['formsLanded'], c['forms']):>8}"
              f" {c['mapped']:>6} {percent(c['mappedLanded'], c['mapped']):>8}"
              f" {c['resolvable']:>6} {percent(c['resolvableLanded'], c['resolvable']):>8}")
        if args.forms:
            for form, (n, landed) in sorted(c["byForm"].items()):
                print(f"    {form:<10} {n:>6} {percent(landed, n):>8}")


if __name__ == "__main__":
    main()
