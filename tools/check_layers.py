#!/usr/bin/env python3
"""Fails when a project include points up a floor.

The floors, top to bottom. A file may include files of its own floor and of any floor below it.
Programs on the top floor (tools, the host simulator, tests, benchmarks, fuzz targets) may
include anything.
"""
import pathlib
import re
import sys

FLOORS = [
    ("programs", ["tools", "hostsim", "tests", "bench", "fuzz"]),
    ("exported entry points", ["exports"]),
    ("the XML object", ["xml_object"]),
    ("XPath queries", ["xpath"]),
    ("edit-time properties", ["properties"]),
    ("framework core", ["core"]),
    ("services", ["services"]),
    ("platform layer", ["platform"]),
    ("host interface", ["host"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path: str):
    top = path.split("/", 1)[0]
    for level, (_, folders) in enumerate(FLOORS):
        if top in folders:
            return level
    return None


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    faults = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        relative = source.relative_to(root).as_posix()
        if relative.startswith(("build/", ".deps/")):
            continue
        own = floor_of(relative)
        if own is None:
            continue
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            level = floor_of(target)
            if level is not None and level < own:
                faults.append(f"{relative}:{number}: includes {target} ({FLOORS[level][0]}, above {FLOORS[own][0]})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} include(s) point upwards")
        return 1
    print("layer check: every include points down or sideways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
