#!/usr/bin/python3
"""Checks that the examples of a guide show what the simulator really runs and prints.

An example in the guide is a line `<!-- example: PATH -->` (PATH relative to the source root,
without a suffix), followed by two indented blocks: the script, then what it prints. The script
block must be PATH.qscript without its comment lines (a `# args:` line, which gives
quillet-host its arguments, stays), and the output block must be PATH.out. The suite runs PATH.qscript as a scenario and
compares its output with PATH.out, so an example checked here cannot drift from the program.

Usage: check_guide_examples.py SOURCE_ROOT GUIDE
Exits 0, or prints every example that differs and exits 1.
"""
import difflib
import os
import re
import sys

MARKER = re.compile(r"^<!-- example: (\S+) -->$")


def indented_blocks(lines, start):
    """The indented blocks (four spaces) from lines[start] on, each as a list of lines with the
    indentation removed; blank lines inside a block belong to it."""
    blocks, current = [], None
    for line in lines[start:]:
        if MARKER.match(line):
            break
        if line.startswith("    "):
            if current is None:
                current = []
                blocks.append(current)
            current.append(line[4:])
        elif line.strip() == "" and current is not None:
            current.append("")
        else:
            current = None
    for block in blocks:
        while block and block[-1] == "":
            block.pop()
    return blocks


def script_lines(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    kept = [line for line in lines if not line.startswith("#") or line.startswith("# args:")]
    while kept and kept[-1] == "":
        kept.pop()
    return kept


def output_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().rstrip("\n").split("\n")


def differences(what, shown, actual):
    if shown == actual:
        return []
    diff = difflib.unified_diff(actual, shown, "the file", "the guide", lineterm="", n=1)
    return ["%s differs:" % what] + ["    " + line for line in diff]


def main():
    if len(sys.argv) != 3:
        print("usage: check_guide_examples.py SOURCE_ROOT GUIDE", file=sys.stderr)
        return 2
    root, guide = sys.argv[1], sys.argv[2]
    with open(guide, encoding="utf-8") as f:
        lines = f.read().split("\n")
    faults, checked = [], 0
    for number, line in enumerate(lines):
        match = MARKER.match(line)
        if not match:
            continue
        where = "%s:%d" % (os.path.basename(guide), number + 1)
        base = os.path.join(root, match.group(1))
        blocks = indented_blocks(lines, number + 1)
        if len(blocks) < 2:
            faults.append("%s: the example %s needs a script block and an output block" % (where, match.group(1)))
            continue
        try:
            faults += ["%s: %s" % (where, fault) for fault in
                       differences("the script " + match.group(1) + ".qscript", blocks[0], script_lines(base + ".qscript")) +
                       differences("the output " + match.group(1) + ".out", blocks[1], output_lines(base + ".out"))]
        except OSError as problem:
            faults.append("%s: %s" % (where, problem))
        checked += 1
    if checked == 0:
        faults.append("%s has no example marked `<!-- example: PATH -->`" % guide)
    if faults:
        print("\n".join(faults))
        return 1
    print("%s: %d examples match their scenarios" % (os.path.basename(guide), checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
