#!/usr/bin/env python3
"""Fails when a project include points up a floor, or up a room inside a floor.

The floors, top to bottom. A file may include files of its own floor and of any floor below it.
Programs on the top floor (tools, the host simulator, tests, benchmarks, fuzz targets) may
include anything.

The two big folders are split into rooms (sub-folders), which are floors of their own inside the
folder: a file may include files of its own room and of the rooms below it, never of a room
above. Files at the folder's own level are its top room (""). Includes between folders are the
floors' business, not the rooms'.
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

# Rooms of a folder, top to bottom.
ROOMS = {
    # The edit-time properties: run-time reads; the grid's requests (values, buttons, sets,
    # visibility); upgrading old blocks and the readers that fill new ones; what start-up reads
    # from the descriptor (type table, context, grid list, sizes); the stored block itself.
    "properties": ["runtime", "grid", "upgrade", "descriptor", "block"],
    # The host simulator: the program and its interpreter; the simulated editor; the simulated
    # run-time host and library loading; images; the scenario language.
    "hostsim": ["", "editor", "runtime", "imaging", "script"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path: str):
    top = path.split("/", 1)[0]
    for level, (_, folders) in enumerate(FLOORS):
        if top in folders:
            return level
    return None


def room_of(path: str):
    """(folder, room index) for a file in a folder with rooms; None otherwise."""
    parts = path.split("/")
    rooms = ROOMS.get(parts[0])
    if rooms is None:
        return None
    room = parts[1] if len(parts) > 2 else ""
    if room not in rooms:
        return (parts[0], -1)
    return (parts[0], rooms.index(room))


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
                continue
            own_room, target_room = room_of(relative), room_of(target)
            if own_room is None or target_room is None or own_room[0] != target_room[0]:
                continue
            folder, rooms = own_room[0], ROOMS[own_room[0]]
            if own_room[1] < 0 or target_room[1] < 0:
                unknown = relative if own_room[1] < 0 else target
                faults.append(f"{relative}:{number}: {unknown} lies in no room of {folder}/ ({', '.join(r or '.' for r in rooms)})")
            elif target_room[1] < own_room[1]:
                faults.append(f"{relative}:{number}: includes {target} (room {rooms[target_room[1]] or '.'}, above room {rooms[own_room[1]] or '.'} of {folder}/)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} include(s) point upwards or out of the rooms")
        return 1
    print("layer check: every include points down or sideways, between floors and between rooms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
