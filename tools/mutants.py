#!/usr/bin/env python3
"""Planted-fault runner: how many one-at-a-time faults the tests let through.

For a sample of sites in each folder of the library and the tool, plants one
fault at a time in a copy of the tree, rebuilds it and runs the tests (ctest);
a fault is caught ("killed") when some test fails or times out, and survives
when every test passes.  A fault that does not compile is left out of the
figures.  The faults:

  flip   a comparison negated:       <  >=   >  <=   ==  !=   (both ways)
  bound  a bound moved by one:       <  <=   >  >=   (both ways), and an
         integer compared with == or != moved by one (n == 4 -> n == 5)
  drop   a statement of its own line dropped (a call, an assignment,
         ++/--, break, continue, throw)

Sites are only looked for in .cpp files, outside comments and string
literals; a comparison is an operator with a space on both sides, as the
code is formatted, so template brackets and shifts are never taken.  The
sample of each folder is the N sites with the smallest hash of (file, the
line's text, the fault), so that two trees that share code (before and after
a change) are measured on the same sites where their code is the same.

  tools/mutants.py [--tree DIR] [--per-folder N] [--workers W] [--jobs J]
                   [--results FILE] [--folder F ...] [--list] [--rerun-survivors]

Each worker builds its own copy of the tree (build/mutants/wK, with a link
to the shared corpus beside it so that the corpus tests run as they do in
the tree), in a Debug-free build (-O1, no debug information) with Ninja.
Results are appended to FILE (one JSON object a line; a second run with the
same file skips what is already measured, so a stopped run can go on;
--rerun-survivors measures the survivors again, for tests written against
them; a later line of the file replaces an earlier one of the same fault),
and a table of survival per folder is printed at the end, then each
survivor.
Slow (a rebuild and the whole suite per fault): not part of CI.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time

FOLDERS = [
    "src/css", "src/values", "src/host", "src/import", "src/export", "src/filter",
    "src/platform/posix", "cli",
]

FLIP = {"<": ">=", ">=": "<", ">": "<=", "<=": ">", "==": "!=", "!=": "=="}
BOUND = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}
COMPARISON = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
INTEGER_AFTER = re.compile(r"^(\s+)(\d+)\b(?![.'xX])")
DECLARATION = re.compile(
    r"^(?:const\s+|constexpr\s+|static\s+|thread_local\s+|unsigned\s+)*"
    r"[A-Za-z_][\w:]*(?:<[^;]*>)?[\s*&]+[A-Za-z_]\w*\s*(?:=|\{|;|\(|\[)")
NOT_A_STATEMENT = re.compile(
    r"^(?:return|case|default|using|typedef|template|namespace|struct|class|enum|"
    r"public|private|protected|if|for|while|do|switch|else|static_assert|extern|goto)\b"
    r"|^[#})]")


def strip_code(line, in_block_comment):
    """The line with comments, strings and character literals blanked (same
    length), and whether a block comment is still open at its end."""
    out = []
    i = 0
    n = len(line)
    while i < n:
        if in_block_comment:
            end = line.find("*/", i)
            if end < 0:
                out.append(" " * (n - i))
                return "".join(out), True
            out.append(" " * (end + 2 - i))
            i = end + 2
            in_block_comment = False
            continue
        c = line[i]
        if line.startswith("//", i):
            out.append(" " * (n - i))
            break
        if line.startswith("/*", i):
            in_block_comment = True
            continue
        if c == 'R' and line.startswith('R"', i):
            # A raw string on one line; one that goes on is blanked to the end.
            m = re.match(r'R"([^(]*)\(', line[i:])
            if m:
                close = line.find(")" + m.group(1) + '"', i)
                end = n if close < 0 else close + len(m.group(1)) + 2
                out.append(" " * (end - i))
                i = end
                continue
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out), in_block_comment


def sites_of_file(root, relpath):
    with open(os.path.join(root, relpath), encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    sites = []
    in_comment = False
    previous_end = ";"
    seen = {}
    for number, line in enumerate(lines):
        code, in_comment = strip_code(line, in_comment)
        stripped = code.strip()
        if not stripped:
            continue
        if stripped.startswith(("#", "static_assert")):
            previous_end = ";"
            continue
        text = line.strip()
        occurrence = seen.get(text, 0)
        seen[text] = occurrence + 1

        def add(kind, column, old, new):
            sites.append({
                "file": relpath, "line": number + 1, "column": column,
                "offset": column - (len(line) - len(line.lstrip())), "kind": kind,
                "old": old, "new": new, "text": text, "occurrence": occurrence,
            })

        for m in COMPARISON.finditer(code):
            op = m.group(1)
            add("flip", m.start(), op, FLIP[op])
            if op in BOUND:
                add("bound", m.start(), op, BOUND[op])
            else:
                lit = INTEGER_AFTER.match(code[m.end():])
                if lit:
                    start = m.end() + len(lit.group(1))
                    value = lit.group(2)
                    add("bound", start, value, str(int(value) + 1))
        whole_statement = previous_end in (";", "{", "}", ":") and stripped.endswith(";")
        if whole_statement and not NOT_A_STATEMENT.match(stripped):
            droppable = (stripped.startswith(("throw ", "break;", "continue;", "++", "--"))
                         or (not DECLARATION.match(stripped)
                             and re.search(r"\(|[^=!<>]=[^=]|\+\+|--", stripped)))
            if droppable and not re.search(r"= *(default|delete) *;$", stripped):
                indent = len(line) - len(line.lstrip())
                add("drop", indent, line[indent:], "")
        previous_end = stripped[-1]
    return sites


def site_key(site):
    raw = "\0".join([site["file"], site["text"], str(site["occurrence"]), site["kind"],
                     str(site["offset"]), site["old"], site["new"]])
    return hashlib.sha1(raw.encode()).hexdigest()


def all_sites(root, folders):
    by_folder = {}
    for folder in folders:
        found = []
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            if folder == "src/platform/posix" or "/posix" not in dirpath:
                for name in sorted(files):
                    if name.endswith(".cpp"):
                        rel = os.path.relpath(os.path.join(dirpath, name), root)
                        found.extend(sites_of_file(root, rel))
        for site in found:
            site["key"] = site_key(site)
            site["folder"] = folder
        by_folder[folder] = found
    return by_folder


def apply(path, site):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    index = site["line"] - 1
    line = lines[index]
    if line.strip() != site["text"]:
        raise RuntimeError("site moved: %s:%d" % (site["file"], site["line"]))
    col = site["column"]
    if site["kind"] == "drop":
        lines[index] = line[:col] + ";  // dropped"
    else:
        assert line[col:col + len(site["old"])] == site["old"], (site, line)
        lines[index] = line[:col] + site["new"] + line[col + len(site["old"]):]
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(lines))


def run(cmd, cwd, timeout, log):
    with open(log, "ab") as out:
        try:
            return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return "timeout"


class Worker:
    def __init__(self, tree, base, jobs):
        self.tree = os.path.join(base, "tree")
        self.build = os.path.join(base, "build")
        self.log = os.path.join(base, "log")
        self.jobs = jobs
        os.makedirs(base, exist_ok=True)
        shared = os.path.join(base, "shared")
        real_shared = os.path.join(os.path.dirname(os.path.abspath(tree)), "shared")
        if not os.path.lexists(shared) and os.path.isdir(real_shared):
            os.symlink(real_shared, shared)
        if os.path.isdir(self.tree):
            shutil.rmtree(self.tree)
        files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others",
                                "--exclude-standard"], cwd=tree, check=True,
                               capture_output=True).stdout.split(b"\0")
        for rel in files:
            if not rel:
                continue
            rel = rel.decode()
            source = os.path.join(tree, rel)
            if not os.path.isfile(source):
                continue
            target = os.path.join(self.tree, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target)
        flags = "-O1 -g0"
        rc = run(["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja",
                  "-DCMAKE_BUILD_TYPE=None", "-DCMAKE_CXX_FLAGS=" + flags,
                  "-DCMAKE_C_FLAGS=" + flags], base, 600, self.log)
        if rc != 0:
            raise RuntimeError("configure failed, see " + self.log)
        if self.build_all() != 0:
            raise RuntimeError("the unmutated tree does not build, see " + self.log)
        if self.test() != "passed":
            raise RuntimeError("the unmutated tree fails its tests, see " + self.log)

    def build_all(self):
        return run(["ninja", "-C", self.build, "-j", str(self.jobs)], self.tree, 1800, self.log)

    def test(self):
        rc = run(["ctest", "--test-dir", self.build, "-j", str(self.jobs), "--stop-on-failure",
                  "--timeout", "120", "--output-on-failure"], self.tree, 1200, self.log)
        return "passed" if rc == 0 else "failed"

    def measure(self, site):
        path = os.path.join(self.tree, site["file"])
        with open(path, "rb") as f:
            original = f.read()
        try:
            apply(path, site)
            with open(self.log, "a") as out:
                out.write("\n=== %s:%d %s %r -> %r\n" % (site["file"], site["line"], site["kind"],
                                                      site["old"], site["new"]))
            if self.build_all() != 0:
                return "not-built"
            return "survived" if self.test() == "passed" else "killed"
        finally:
            with open(path, "wb") as f:
                f.write(original)


def report(results, folders):
    print("%-20s %7s %7s %8s %9s" % ("folder", "faults", "killed", "survived", "survival"))
    total = [0, 0]
    for folder in folders:
        mine = [r for r in results if r["folder"] == folder and r["outcome"] != "not-built"]
        survived = sum(1 for r in mine if r["outcome"] == "survived")
        total[0] += len(mine)
        total[1] += survived
        share = "%.0f %%" % (100.0 * survived / len(mine)) if mine else "-"
        print("%-20s %7d %7d %8d %9s" % (folder, len(mine), len(mine) - survived, survived, share))
    if total[0]:
        print("%-20s %7d %7d %8d %9s" % ("all", total[0], total[0] - total[1], total[1],
                                         "%.0f %%" % (100.0 * total[1] / total[0])))
    print()
    for r in results:
        if r["outcome"] == "survived":
            print("survived: %s:%d %s %r -> %r   %s" % (r["file"], r["line"], r["kind"], r["old"],
                                                      r["new"], r["text"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tree", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--per-folder", type=int, default=20)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--jobs", type=int, default=2, help="build and test jobs per worker")
    parser.add_argument("--results", default=None)
    parser.add_argument("--work", default=None, help="folder of the workers' copies")
    parser.add_argument("--folder", action="append", default=None)
    parser.add_argument("--list", action="store_true", help="only list the sampled sites")
    parser.add_argument("--rerun-survivors", action="store_true",
                        help="measure again the faults that survived (after tests were added)")
    args = parser.parse_args()

    tree = os.path.abspath(args.tree)
    folders = args.folder or FOLDERS
    by_folder = all_sites(tree, folders)
    sample = []
    for folder in folders:
        chosen = sorted(by_folder[folder], key=lambda s: s["key"])[:args.per_folder]
        sample.extend(sorted(chosen, key=lambda s: (s["file"], s["line"])))
    if args.list:
        for s in sample:
            print("%s:%d %s %r -> %r   %s" % (s["file"], s["line"], s["kind"], s["old"], s["new"],
                                              s["text"]))
        return 0

    results_path = args.results or os.path.join(tree, "build", "mutants", "results.jsonl")
    os.makedirs(os.path.dirname(os.path.abspath(results_path)), exist_ok=True)
    done = {}
    if os.path.exists(results_path):
        with open(results_path) as f:
            for line in f:
                if line.strip():
                    r = json.loads(line)
                    done[r["key"]] = r
    if args.rerun_survivors:
        done = {k: r for k, r in done.items() if r["outcome"] != "survived"}
    todo = [s for s in sample if s["key"] not in done]
    print("%d sampled faults, %d already measured, %d to run" % (len(sample), len(sample) - len(todo),
                                                                 len(todo)), flush=True)
    work = args.work or os.path.join(tree, "build", "mutants")
    workers = []
    if todo:
        with concurrent.futures.ThreadPoolExecutor(args.workers) as pool:
            workers = list(pool.map(lambda k: Worker(tree, os.path.join(work, "w%d" % k), args.jobs),
                                    range(min(args.workers, len(todo)))))
        queue = list(todo)
        lock = __import__("threading").Lock()

        def serve(worker):
            while True:
                with lock:
                    if not queue:
                        return
                    site = queue.pop(0)
                started = time.time()
                outcome = worker.measure(site)
                result = dict(site, outcome=outcome, seconds=round(time.time() - started, 1))
                with lock:
                    done[site["key"]] = result
                    with open(results_path, "a") as f:
                        f.write(json.dumps(result) + "\n")
                    print("%-9s %s:%d %s %r -> %r" % (outcome, site["file"], site["line"],
                                                      site["kind"], site["old"], site["new"]),
                          flush=True)

        with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
            list(pool.map(serve, workers))
    report([done[s["key"]] for s in sample if s["key"] in done], folders)
    return 0


if __name__ == "__main__":
    sys.exit(main())
