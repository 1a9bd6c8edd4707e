#!/usr/bin/python3
"""Reads the compiled help file back with Debian's CHM reader (python3-chm) and checks it:
every action, condition and expression of the descriptor has its page, with its title and its
parameter names; the table of contents reaches every page; every link and image of every page
resolves inside the file; and the plain pages that ship beside it are the same pages.

Usage: check_help.py --chm FILE --pages DIR --descriptor JSON
Prints the table of contents and exits 0, or prints every fault and exits 1.
"""
import argparse
import html
import json
import os
import posixpath
import re
import sys
from html.parser import HTMLParser

from chm import chm, chmlib

KINDS = (("action", "Actions"), ("condition", "Conditions"), ("expression", "Expressions"))


class Links(HTMLParser):
    """Collects the links, images and anchors of a page, and its text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.targets = []   # (attribute, value)
        self.ids = set()
        self.text = []
        self.sitemap = []   # (Name, Local) of a contents or index file

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("href", "src"):
            if attrs.get(name) is not None:
                self.targets.append((name, attrs[name]))
        for name in ("id", "name"):
            if attrs.get(name) and tag != "param":
                self.ids.add(attrs[name])
        if tag == "param" and attrs.get("name") in ("Name", "Local"):
            if attrs["name"] == "Name":
                self.sitemap.append([attrs.get("value", ""), None])
            elif self.sitemap:
                self.sitemap[-1][1] = attrs.get("value", "")

    def handle_data(self, data):
        self.text.append(data)


def read_chm(path):
    archive = chm.CHMFile()
    if not archive.LoadCHM(path.encode()):
        raise SystemExit("check_help.py: %s is not a readable CHM file" % path)
    names = []

    def collect(_, entry, __):
        names.append(entry.path.decode("utf-8"))
        return chmlib.CHM_ENUMERATOR_CONTINUE

    chmlib.chm_enumerate(archive.file, chmlib.CHM_ENUMERATE_NORMAL | chmlib.CHM_ENUMERATE_FILES, collect, None)
    files = {}
    for name in names:
        if name.startswith("/#") or name.startswith("/$") or name.endswith("/"):
            continue
        status, entry = archive.ResolveObject(name.encode("utf-8"))
        if status != chmlib.CHM_RESOLVE_SUCCESS:
            continue
        size, data = archive.RetrieveObject(entry)
        files[name.lstrip("/")] = data[:size]
    home = archive.home.decode("utf-8").lstrip("/") if archive.home else ""
    topics = archive.topics.decode("utf-8").lstrip("/") if archive.topics else ""
    return files, home, topics


def parse(data):
    parser = Links()
    parser.feed(data.decode("utf-8", errors="replace"))
    parser.close()
    return parser


def default_block(descriptor):
    for value in descriptor.values():
        if isinstance(value, dict) and isinstance(value.get("About"), dict) and "Name" in value["About"]:
            return value
    raise SystemExit("check_help.py: the descriptor has no language block")


def menu_texts(menu):
    texts = {}
    for item in menu:
        if isinstance(item, list) and item and isinstance(item[0], str) and len(item) > 1:
            texts.update(menu_texts(item[1:]))
        elif isinstance(item, list) and item and isinstance(item[0], int):
            texts[item[0]] = item[1] if len(item) > 1 else ""
    return texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chm", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--descriptor", required=True)
    args = parser.parse_args()

    files, home, topics = read_chm(args.chm)
    faults = []
    pages = {name: parse(data) for name, data in files.items() if name.endswith(".html")}
    if not home or home not in files:
        faults.append("the default topic %r is not in the file" % home)

    # Every entry of the descriptor has its page, with its title and parameter names.
    with open(args.descriptor, encoding="utf-8") as f:
        block = default_block(json.load(f))
    counts = {}
    for kind, array in KINDS:
        menu = menu_texts(block.get({"action": "ActionMenu", "condition": "ConditionMenu",
                                     "expression": "ExpressionMenu"}[kind], []))
        entries = block.get(array, [])
        counts[kind] = len(entries)
        for number, info in enumerate(entries):
            page = "%s_%02d.html" % (kind, number)
            if page not in pages:
                faults.append("%s %d has no page %s" % (kind, number, page))
                continue
            text = html.unescape("".join(pages[page].text))
            expected = [info.get("Title", "")] + [p[1] for p in info.get("Parameters", []) if len(p) > 1]
            if kind != "expression":
                expected.append(menu.get(number, ""))
            for part in expected:
                # The event-editor line shows a title with its placeholders filled in; the title's
                # words around them must be there.
                for piece in re.split(r"%[o0-9]", part):
                    if piece.strip() and piece.strip() not in text:
                        faults.append("%s does not show %r (from %r)" % (page, piece.strip(), part))
            if "Example" not in text or "Shows:" not in text:
                faults.append("%s has no example" % page)

    # No page shows a title's placeholder ("%o", "%0".."%9") unfilled: every example fills in the
    # parameters of its actions and conditions.
    for page, links in pages.items():
        left = re.search(r"%[o0-9]", html.unescape("".join(links.text)))
        if left:
            faults.append("%s shows the placeholder %s unfilled" % (page, left.group(0)))

    # The table of contents reaches every page of an entry and only pages that exist.
    contents = parse(files.get(topics, b"")).sitemap if topics in files else []
    if not contents:
        faults.append("the table of contents %r is missing or empty" % topics)
    listed = {local for _, local in contents}
    for name, local in contents:
        if local not in files:
            faults.append("the contents entry %r points to %r, which is not in the file" % (name, local))
    for page in pages:
        if re.fullmatch(r"(action|condition|expression)_\d\d\.html", page) and page not in listed:
            faults.append("%s is not in the table of contents" % page)

    # Every link and image of every page resolves inside the file.
    for page, links in pages.items():
        for attribute, target in links.targets:
            if re.match(r"^[a-z]+:", target):  # web and mail addresses leave the file
                continue
            path, _, fragment = target.partition("#")
            resolved = posixpath.normpath(posixpath.join(posixpath.dirname(page), path)) if path else page
            if resolved not in files:
                faults.append("%s: %s=%r does not resolve" % (page, attribute, target))
            elif fragment and resolved in pages and fragment not in pages[resolved].ids:
                faults.append("%s: %s=%r names no anchor of %s" % (page, attribute, target, resolved))

    # The plain pages are the same pages.
    shipped = sorted(n for n in os.listdir(args.pages) if n.endswith((".html", ".css")))
    compiled = sorted(n for n in files if n.endswith((".html", ".css")))
    if shipped != compiled:
        faults.append("the plain pages differ from the compiled ones: only plain %s, only compiled %s"
                      % (sorted(set(shipped) - set(compiled)), sorted(set(compiled) - set(shipped))))
    for name in set(shipped) & set(compiled):
        with open(os.path.join(args.pages, name), "rb") as f:
            if f.read() != files[name]:
                faults.append("the plain %s differs from the compiled one" % name)

    if faults:
        print("\n".join(faults))
        return 1
    print("%s: %d pages (%s), every link resolves. Table of contents:" %
          (os.path.basename(args.chm), len(pages), ", ".join("%d %ss" % (counts[k], k) for k, _ in KINDS)))
    for name, local in contents:
        print("  %s%s  [%s]" % ("  " if re.match(r"(action|condition|expression)_", local) else "", name, local))
    return 0


if __name__ == "__main__":
    sys.exit(main())
