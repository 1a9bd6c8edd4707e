#!/usr/bin/env python3
"""The shipped Quillet.mfx for the win32-tests lane's scenarios.

unpack:  copies the library out of the release archive (Fusion/Extensions/Unicode/Quillet.mfx,
         which must equal the archive's other copy, Fusion/Data/Runtime/Unicode/Quillet.mfx) to
         --library and prints its SHA-256.
compare: fails unless both copies in the archive are byte for byte the file at --library, i.e.
         the archive still ships what the scenarios loaded.
"""
import argparse
import os
import hashlib
import sys
import zipfile

COPIES = ("Fusion/Extensions/Unicode/Quillet.mfx", "Fusion/Data/Runtime/Unicode/Quillet.mfx")


def copies_in(archive_path):
    with zipfile.ZipFile(archive_path) as archive:
        found = {}
        for name in archive.namelist():
            for copy in COPIES:
                # Entries sit under the archive's top folder, Quillet-VERSION/.
                if name.split("/", 1)[-1] == copy:
                    found[copy] = archive.read(name)
    missing = [copy for copy in COPIES if copy not in found]
    if missing:
        sys.exit("%s: no %s" % (archive_path, ", ".join(missing)))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=("unpack", "compare"))
    parser.add_argument("--archive", required=True)
    parser.add_argument("--library", required=True)
    args = parser.parse_args()
    copies = copies_in(args.archive)
    editor, runtime = (copies[copy] for copy in COPIES)
    if editor != runtime:
        sys.exit("%s: its two copies of Quillet.mfx differ" % args.archive)
    if args.mode == "unpack":
        os.makedirs(os.path.dirname(args.library), exist_ok=True)
        with open(args.library, "wb") as out:
            out.write(editor)
        print("shipped Quillet.mfx: %d bytes, SHA-256 %s" % (len(editor), hashlib.sha256(editor).hexdigest()))
        return 0
    with open(args.library, "rb") as tested_file:
        tested = tested_file.read()
    if tested != editor:
        sys.exit("the archive's Quillet.mfx (SHA-256 %s) is not the file the scenarios loaded (%s)" %
                 (hashlib.sha256(editor).hexdigest(), hashlib.sha256(tested).hexdigest()))
    print("the archive ships the tested Quillet.mfx: SHA-256 %s" % hashlib.sha256(tested).hexdigest())
    return 0


if __name__ == "__main__":
    sys.exit(main())
