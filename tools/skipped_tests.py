#!/usr/bin/env python3
"""Lists the tests of the last ctest run that were skipped, each with the
reason it gave.

    tools/skipped_tests.py BUILD_DIR

CTest's own summary names a skipped test but not why.  The reason is the
test's own words in its output: a GoogleTest skip prints the message after
"FILE:LINE: Skipped", a case of tests/cli/cli_tests.sh a line "skipped: ...".
Reads BUILD_DIR/Testing/Temporary/LastTest.log; prints nothing when nothing
was skipped (or there is no log).
"""
import pathlib
import re
import sys


def skipped_tests(log: str):
    """(name, reason) of each test of the log that says it was skipped."""
    found = []
    for block in re.split(r"\n(?=\d+/\d+ Testing: )", log):
        name = re.search(r"^\d+/\d+ Testing: (.+)$", block, re.M)
        output = re.search(r"^Output:\n-{58}\n(.*?)^<end of output>$", block, re.M | re.S)
        if not name or not output:
            continue
        lines = output.group(1).splitlines()
        reason = None
        for i, line in enumerate(lines):
            if re.search(r":\d+: Skipped$", line):
                reason = lines[i + 1].strip() if i + 1 < len(lines) else ""
                break
            if line.startswith("skipped: "):
                reason = line[len("skipped: "):].strip()
                break
        if reason is not None:
            found.append((name.group(1).strip(), reason or "(no reason given)"))
    return found


def main() -> int:
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    log = build / "Testing" / "Temporary" / "LastTest.log"
    if not log.is_file():
        return 0
    found = skipped_tests(log.read_text(errors="replace"))
    if found:
        print(f"{len(found)} test(s) skipped in {build}:")
        for name, reason in found:
            print(f"  {name}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
