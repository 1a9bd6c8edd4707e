#!/usr/bin/python3
"""Checks the documents that list the settings keys against the framework's own list of them,
as `quillet settings --help` prints it: every key, with what it does in the list's words, must
stand in each document (line breaks and indentation aside), so that no document can say that a
key does something else, or nothing.

Usage: check_settings_docs.py --tool QUILLET DOCUMENT...
Exits 0, or prints every key a document misses and exits 1.
"""
import argparse
import subprocess
import sys


def keys_from_help(text):
    """(key, effect) pairs: a key line indented by two spaces, its effect by six."""
    keys = []
    listing = text.split("The keys the framework reads:\n", 1)
    if len(listing) != 2:
        return keys
    for line in listing[1].splitlines():
        if line.startswith("      ") and keys:
            keys[-1][1].append(line.strip())
        elif line.startswith("  ") and line.strip():
            keys.append((line.strip(), []))
    return [(key, " ".join(effect)) for key, effect in keys]


def words(text):
    return " ".join(text.split())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    help_text = subprocess.run([args.tool, "settings", "--help"], check=True, stdout=subprocess.PIPE,
                               text=True).stdout
    keys = keys_from_help(help_text)
    if not keys:
        print("quillet settings --help lists no keys")
        return 1
    faults = []
    for document in args.documents:
        with open(document, encoding="utf-8") as f:
            text = words(f.read())
        for key, effect in keys:
            if words(key + " " + effect) not in text:
                faults.append("%s: no %s with the framework's words: %s" % (document, key, effect))
    print("\n".join(faults) if faults else "%d keys, every document lists them all" % len(keys))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
