#!/usr/bin/python3
"""Unpacks the release archive and checks what a game maker gets: the archive's name carries the
version; it holds exactly the expected files (so no build leftover slips in); the two copies of
Quillet.mfx are the same stripped PE32 DLL with every export of exports/exports.txt; quillet.exe
is a stripped 32-bit Windows program; the help file is the one built, at the path the descriptor
names; the plain help pages are there; the install note names every installed path, the
library's checksum, and whether (and where) the build checks for updates; its settings keys are
checked against the framework's list by check_settings_docs.py.

Usage: check_archive.py --archive ZIP --version V --help-path P --help-file CHM --exports TXT
                        --descriptor JSON [--update-server=HOST]
Prints the archive's listing and exits 0, or prints every fault and exits 1.
"""
import argparse
import hashlib
import os
import struct
import sys
import zipfile

IMAGE_FILE_MACHINE_I386 = 0x14C
IMAGE_FILE_DLL = 0x2000
IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002
PE32_MAGIC = 0x10B


class PeImage:
    """The few facts of a PE image the checks need, read straight from its headers."""

    def __init__(self, data):
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, sections, _, self.symbol_table, self.symbol_count, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.sections = []
        table = optional + optional_size
        # Names longer than eight bytes ("/4") are offsets into the string table that follows the
        # symbol table; a stripped image keeps that table for them but has no symbols.
        strings = self.symbol_table + 18 * self.symbol_count
        for i in range(sections):
            name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            name = name.rstrip(b"\0").decode("latin-1")
            if name.startswith("/") and name[1:].isdigit() and self.symbol_table:
                at = strings + int(name[1:])
                name = data[at:data.index(b"\0", at)].decode("latin-1")
            self.sections.append((name, vaddr, max(vsize, rsize), raddr))
        self.data = data
        self.exports = []
        if self.magic == PE32_MAGIC:
            export_rva, export_size = struct.unpack_from("<II", data, optional + 96)
            if export_rva:
                self._read_exports(export_rva)

    def stripped(self):
        return self.symbol_count == 0 and not any(name.startswith(".debug") for name, _, _, _ in self.sections)

    def offset(self, rva):
        for _, vaddr, size, raddr in self.sections:
            if vaddr <= rva < vaddr + size:
                return raddr + rva - vaddr
        raise ValueError("RVA %#x is in no section" % rva)

    def _read_exports(self, rva):
        at = self.offset(rva)
        count, names_rva = struct.unpack_from("<I", self.data, at + 24)[0], struct.unpack_from("<I", self.data, at + 32)[0]
        names = self.offset(names_rva)
        for i in range(count):
            name_at = self.offset(struct.unpack_from("<I", self.data, names + 4 * i)[0])
            end = self.data.index(b"\0", name_at)
            self.exports.append(self.data[name_at:end].decode("ascii"))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--archive", "--version", "--help-path", "--help-file", "--exports", "--descriptor"):
        parser.add_argument(option, required=True)
    parser.add_argument("--update-server", default="")
    args = parser.parse_args()
    faults = []
    top = "Quillet-%s" % args.version
    if os.path.basename(args.archive) != top + ".zip":
        faults.append("the archive is named %s, not %s.zip" % (os.path.basename(args.archive), top))

    with zipfile.ZipFile(args.archive) as archive:
        bad = archive.testzip()
        if bad:
            faults.append("%s is damaged in the archive" % bad)
        members = {info.filename.rstrip("/"): info for info in archive.infolist()}
        contents = {name: archive.read(info) for name, info in members.items() if not info.is_dir()}

    help_path = "Fusion/" + args.help_path
    with open(args.help_file, "rb") as f:
        built_help = f.read()
    pages = sorted(n for n in os.listdir(os.path.join(os.path.dirname(args.help_file), "pages"))
                   if n.endswith((".html", ".css")))
    expected = {
        "Install.txt", "Licence.txt", "Tools/quillet.exe",
        "Fusion/Extensions/Unicode/Quillet.mfx", "Fusion/Data/Runtime/Unicode/Quillet.mfx", help_path,
    } | {"Help pages/" + page for page in pages}
    files = {name[len(top) + 1:]: data for name, data in contents.items() if name.startswith(top + "/")}
    outside = [name for name in contents if not name.startswith(top + "/")]
    if outside:
        faults.append("files outside the folder %s: %s" % (top, outside))
    # Named first, so that a leftover is reported as what it is.
    leftovers = [name for name in files if name.lower().endswith(
        (".o", ".obj", ".a", ".lib", ".pdb", ".map", ".ilk", ".exp", ".hhp", ".hhc", ".hhk", ".log", ".ninja",
         ".cmake", ".txt.in", "~")) or "CMakeFiles" in name or "/." in "/" + name]
    for name in leftovers:
        faults.append("a build leftover in the archive: %s" % name)
    for name in sorted(set(files) - expected - set(leftovers)):
        faults.append("an unexpected file in the archive: %s" % name)
    for name in sorted(expected - set(files)):
        faults.append("missing from the archive: %s" % name)

    editor = files.get("Fusion/Extensions/Unicode/Quillet.mfx")
    runtime = files.get("Fusion/Data/Runtime/Unicode/Quillet.mfx")
    if editor is not None and runtime is not None:
        if editor != runtime:
            faults.append("the two copies of Quillet.mfx differ")
        wanted = [line.strip() for line in open(args.exports, encoding="utf-8")
                  if line.strip() and (line[0].isalpha() or line[0] == "_")]
        try:
            image = PeImage(editor)
            if image.machine != IMAGE_FILE_MACHINE_I386 or image.magic != PE32_MAGIC:
                faults.append("Quillet.mfx is not a PE32 image for i386 (machine %#x, magic %#x)" %
                              (image.machine, image.magic))
            if not image.characteristics & IMAGE_FILE_DLL:
                faults.append("Quillet.mfx is not marked as a DLL")
            missing = [name for name in wanted if name not in image.exports]
            if missing:
                faults.append("Quillet.mfx lacks the exports %s" % missing)
            if not image.stripped():
                faults.append("Quillet.mfx is not stripped")
            if not any(s[0] == ".reloc" for s in image.sections):
                faults.append("Quillet.mfx lost its relocations")
        except (ValueError, struct.error) as problem:
            faults.append("Quillet.mfx is not a PE image: %s" % problem)

    tool = files.get("Tools/quillet.exe")
    if tool is not None:
        try:
            image = PeImage(tool)
            if image.machine != IMAGE_FILE_MACHINE_I386 or image.magic != PE32_MAGIC:
                faults.append("quillet.exe is not a 32-bit Windows program")
            if image.characteristics & IMAGE_FILE_DLL or not image.characteristics & IMAGE_FILE_EXECUTABLE_IMAGE:
                faults.append("quillet.exe is not a program")
            if not image.stripped():
                faults.append("quillet.exe is not stripped")
        except (ValueError, struct.error) as problem:
            faults.append("quillet.exe is not a PE image: %s" % problem)

    if files.get(help_path) is not None and files[help_path] != built_help:
        faults.append("%s is not the help file that was built" % help_path)
    for page in pages:
        with open(os.path.join(os.path.dirname(args.help_file), "pages", page), "rb") as f:
            shipped = files.get("Help pages/" + page)
            if shipped is not None and shipped != f.read():
                faults.append("Help pages/%s is not the page that was built" % page)

    note = files.get("Install.txt", b"").decode("utf-8", errors="replace")
    needed = ["Extensions\\Unicode\\Quillet.mfx", "Data\\Runtime\\Unicode\\Quillet.mfx",
              args.help_path.replace("/", "\\"), "Tools\\quillet.exe", "Extensions\\Kestrune.ini",
              "quillet.exe --version", "Quillet %s" % args.version]
    if editor is not None:
        needed.append(hashlib.sha256(editor).hexdigest())
        needed.append("%d bytes" % len(editor))
    for part in needed:
        if part not in note:
            faults.append("Install.txt does not mention %r" % part)
    # The note says whether the build checks for updates, and where.
    words = " ".join(note.split())
    if args.update_server:
        if "asks the update server %s" % args.update_server not in words:
            faults.append("Install.txt does not name the update server %s" % args.update_server)
    else:
        if "names no update server" not in words:
            faults.append("Install.txt does not say that this build names no update server")
    if "\r\n" not in note or "\n" in note.replace("\r\n", ""):
        faults.append("Install.txt does not end its lines as Windows programs expect (CR LF)")
    licence = files.get("Licence.txt", b"").decode("utf-8", errors="replace")
    for part in ("TinyXML", "Permission is granted to anyone to use this software", "mingw-w64"):
        if part not in licence:
            faults.append("Licence.txt does not carry %r" % part)

    if faults:
        print("\n".join(faults))
        return 1
    print("%s: %d files, every check passed" % (os.path.basename(args.archive), len(files)))
    for name in sorted(members):
        info = members[name]
        if not info.is_dir():
            print("  %9d  %s" % (info.file_size, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
