#!/usr/bin/env python3
"""Checks that the library's folders include one another only downwards.

    tools/check_layers.py [SRC_DIR]

Each folder of src/ is a layer (platform, host, values, css, import and
export side by side, filter on top); a file may include headers of its own
folder and of the layers below it, never of a layer above it or of another
folder of its own layer.  A sub-folder (platform/posix, css/shorthands)
belongs to its folder.  Prints every include that breaks this and exits 1
when there is one.
"""
import pathlib
import re
import sys

LAYERS = {"platform": 0, "host": 1, "values": 2, "css": 3, "import": 4, "export": 4, "filter": 5}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"/]+)/[^"]*"')


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    wrong = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h") or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in LAYERS:
            wrong.append(f"{path}: the folder {folder} has no layer")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) not in LAYERS or match.group(1) == folder:
                continue
            if LAYERS[match.group(1)] >= LAYERS[folder]:
                wrong.append(f"{path}:{number}: {folder} includes {match.group(1)}: {line.strip()}")
    for message in wrong:
        print(message)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
