#!/usr/bin/env python3
"""Writes the help pages of the Quillet object: an overview, one page per action, condition and
expression, a contents file, an index and a project file for the compiled help (chmcmd).

Nothing that the extension itself defines is retyped here:
  - titles, parameter names, result types and menu places come from the descriptor
    (resources/Quillet.json), in its default language block;
  - the error numbers and texts come from the object's error table (xml_object/xml_errors.cpp);
  - each entry's example is a scenario of the test suite (tests/scenarios/help_*.qscript, whose
    first line names the entries it shows) with the output that the suite checks (NAME.out),
    drawn here in the form of the event editor.
What is written by hand is the prose: docs/help/overview.html and docs/help/entries.txt.

Usage: make_help.py --source ROOT --out DIR [--chm-name Example.chm]
Fails (status 1) when an entry has no text or no example, or an example uses something that
cannot be drawn, so a page can never be missing or stale.
"""
import argparse
import html
import json
import os
import re
import sys

KINDS = ("action", "condition", "expression")
DESCRIPTOR_ARRAYS = {"action": "Actions", "condition": "Conditions", "expression": "Expressions"}
MENUS = {"action": "ActionMenu", "condition": "ConditionMenu", "expression": "ExpressionMenu"}
MENU_TITLES = {"action": "Actions", "condition": "Conditions", "expression": "Expressions"}
OBJECT_NAME = "Quillet"


class HelpError(Exception):
    pass


# A parameter placeholder of a descriptor title: "%o" (the object) or "%0".."%9".
PLACEHOLDER = re.compile(r"%[o0-9]")


# ---------------------------------------------------------------------------------------------
# The descriptor
# ---------------------------------------------------------------------------------------------

def default_language_block(descriptor):
    """The first top-level object whose "About" holds a "Name", as the framework's start-up in a
    built application chooses it."""
    for key, value in descriptor.items():
        if isinstance(value, dict) and isinstance(value.get("About"), dict) and "Name" in value["About"]:
            return key, value
    raise HelpError("the descriptor has no language block with About.Name")


def menu_places(menu, path=()):
    """Yields (number, menu text, submenu path) for every entry of a descriptor menu."""
    for item in menu:
        if not isinstance(item, list) or not item:
            continue
        if isinstance(item[0], str) and len(item) > 1 and isinstance(item[1], list):
            yield from menu_places(item[1:], path + (item[0],))
        elif isinstance(item[0], int):
            yield item[0], (item[1] if len(item) > 1 and isinstance(item[1], str) else ""), path


class Entry:
    def __init__(self, kind, number, info, menu_text, menu_path):
        self.kind = kind
        self.number = number
        self.title = info.get("Title", "")
        self.parameters = [(p[0], p[1] if len(p) > 1 else "") for p in info.get("Parameters", [])]
        self.returns = info.get("Returns")
        self.triggered = bool(info.get("Triggered", False))
        self.menu_text = menu_text
        self.menu_path = menu_path
        self.text = None      # the prose paragraphs
        self.errors = None    # the "Errors:" paragraph
        self.see = []         # (kind, number) of related entries
        self.example = None   # Example

    @property
    def key(self):
        return (self.kind, self.number)

    @property
    def page(self):
        return "%s_%02d.html" % (self.kind, self.number)

    @property
    def heading(self):
        # Expressions are known by their title; actions and conditions by their menu text.
        if self.kind == "expression":
            return self.title
        return self.menu_text or self.title

    def event_text(self):
        """The title as the event editor shows it, with parameter names in angle brackets."""
        text = self.title
        if self.kind == "expression":
            names = [name for _, name in self.parameters]
            return "%s \"%s\"%s )" % (text, OBJECT_NAME, "".join(", <%s>" % n for n in names))
        text = text.replace("%o", OBJECT_NAME + ":")
        for index, (_, name) in enumerate(self.parameters):
            text = text.replace("%%%d" % index, "<%s>" % name)
        return text


def read_entries(descriptor):
    _, block = default_language_block(descriptor)
    entries = {}
    for kind in KINDS:
        places = {number: (text, path) for number, text, path in menu_places(block.get(MENUS[kind], []))}
        for number, info in enumerate(block.get(DESCRIPTOR_ARRAYS[kind], [])):
            text, path = places.get(number, ("", ()))
            entries[(kind, number)] = Entry(kind, number, info, text, path)
    return block, entries


# ---------------------------------------------------------------------------------------------
# The prose
# ---------------------------------------------------------------------------------------------

ENTRY_HEADER = re.compile(r"^== (action|condition|expression) (\d+)\s*$")
REFERENCE = re.compile(r"\b(action|condition|expression) (\d+)\b")


def read_prose(path, entries):
    """docs/help/entries.txt: '== KIND NUMBER' starts an entry; paragraphs follow, separated by
    blank lines; a paragraph starting 'Errors:' lists the entry's errors and one starting 'See:'
    names related entries as 'KIND NUMBER'."""
    current = None
    paragraphs = {}
    with open(path, encoding="utf-8") as f:
        for line_number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            match = ENTRY_HEADER.match(line)
            if match:
                current = (match.group(1), int(match.group(2)))
                if current not in entries:
                    raise HelpError("%s:%d: the descriptor has no %s %d" % (path, line_number, *current))
                if current in paragraphs:
                    raise HelpError("%s:%d: %s %d is described twice" % (path, line_number, *current))
                paragraphs[current] = [[]]
                continue
            if current is None:
                if line.strip() and not line.startswith("#"):
                    raise HelpError("%s:%d: text before the first entry" % (path, line_number))
                continue
            if line.strip():
                paragraphs[current][-1].append(line.strip())
            elif paragraphs[current][-1]:
                paragraphs[current].append([])
    for key, groups in paragraphs.items():
        entry = entries[key]
        entry.text = []
        for group in groups:
            if not group:
                continue
            text = " ".join(group)
            if text.startswith("Errors:"):
                entry.errors = text[len("Errors:"):].strip()
            elif text.startswith("See:"):
                for kind, number in REFERENCE.findall(text):
                    if (kind, int(number)) not in entries:
                        raise HelpError("%s: %s %d refers to %s %s, which does not exist" % (path, *key, kind, number))
                    entry.see.append((kind, int(number)))
            else:
                entry.text.append(text)


# ---------------------------------------------------------------------------------------------
# Examples: scenario scripts drawn as events
# ---------------------------------------------------------------------------------------------

EXAMPLE_HEADER = re.compile(r"^# help example: (.*)$")


class Token:
    def __init__(self, kind, value):
        self.kind = kind    # "text", "number", "name", "ref", "(", ")", ",", "=="
        self.value = value


def tokenize(line, where):
    tokens = []
    i = 0
    while i < len(line):
        c = line[i]
        if c in " \t":
            i += 1
        elif c == "#" and not (i + 1 < len(line) and line[i + 1].isdigit()):
            break
        elif c == "#":
            j = i + 1
            while j < len(line) and line[j].isdigit():
                j += 1
            tokens.append(Token("ref", int(line[i + 1:j])))
            i = j
        elif c == '"':
            j = i + 1
            value = []
            while True:
                if j >= len(line):
                    raise HelpError("%s: unterminated text" % where)
                if line[j] == '"':
                    break
                if line[j] == "\\":
                    escape = line[j + 1:j + 2]
                    if escape in ('"', "\\"):
                        value.append(escape)
                        j += 2
                    elif escape in ("n", "r", "t"):
                        value.append({"n": "\n", "r": "\r", "t": "\t"}[escape])
                        j += 2
                    elif escape == "u":
                        end = line.index("}", j)
                        value.append(chr(int(line[j + 3:end], 16)))
                        j = end + 1
                    else:
                        raise HelpError("%s: bad escape" % where)
                else:
                    value.append(line[j])
                    j += 1
            tokens.append(Token("text", "".join(value)))
            i = j + 1
        elif c.isdigit() or (c == "-" and i + 1 < len(line) and line[i + 1].isdigit()):
            j = i + 1
            while j < len(line) and (line[j].isdigit() or line[j] == "."):
                j += 1
            tokens.append(Token("number", line[i:j]))
            i = j
        elif c.isalpha() or c == "_":
            j = i
            while j < len(line) and (line[j].isalnum() or line[j] == "_"):
                j += 1
            tokens.append(Token("name", line[i:j]))
            i = j
        elif line.startswith("==", i) or line.startswith("!=", i):
            tokens.append(Token("==", line[i:i + 2]))
            i += 2
        elif c in "(),":
            tokens.append(Token(c, c))
            i += 1
        else:
            raise HelpError("%s: cannot read %r" % (where, c))
    return tokens


class Drawer:
    """Draws scenario statements as the event editor shows events and actions."""

    def __init__(self, entries, where):
        self.entries = entries
        self.where = where
        self.by_menu = {}
        self.by_expression = {}
        for entry in entries.values():
            if entry.kind == "expression":
                self.by_expression[entry.title.rstrip("(")] = entry
            else:
                self.by_menu.setdefault((entry.kind, entry.menu_text), entry)
        self.used = set()

    def named(self, kinds, token):
        for kind in kinds:
            if token.kind == "ref" and (kind, token.value) in self.entries:
                return self.entries[(kind, token.value)]
            if token.kind == "text" and (kind, token.value) in self.by_menu:
                return self.by_menu[(kind, token.value)]
        raise HelpError("%s: no %s named %r" % (self.where, " or ".join(kinds), token.value))

    def value(self, tokens, position):
        """Draws the value at tokens[position]; answers (text, next position)."""
        token = tokens[position]
        if token.kind == "text":
            return '"%s"' % token.value.replace("\n", "\\n"), position + 1
        if token.kind == "number":
            return token.value, position + 1
        if token.kind in ("name", "ref"):
            if token.kind == "name":
                entry = self.by_expression.get(token.value)
            else:
                entry = self.entries.get(("expression", token.value))
            if entry is None:
                raise HelpError("%s: no expression %r" % (self.where, token.value))
            self.used.add(entry.key)
            if position + 1 >= len(tokens) or tokens[position + 1].kind != "(":
                raise HelpError("%s: %s without its parentheses" % (self.where, token.value))
            position += 2
            arguments = ['"%s"' % OBJECT_NAME]
            while tokens[position].kind != ")":
                text, position = self.value(tokens, position)
                arguments.append(text)
                if tokens[position].kind == ",":
                    position += 1
            return "%s %s )" % (entry.title, ", ".join(arguments)), position + 1
        raise HelpError("%s: unexpected %r" % (self.where, token.value))

    def values(self, tokens, position):
        drawn = []
        while position < len(tokens):
            text, position = self.value(tokens, position)
            drawn.append(text)
        return drawn

    def filled_title(self, entry, arguments):
        """The entry's title as the event editor shows it: each %N replaced by the drawn value
        of parameter N. A value missing for a placeholder is an error, never a page with "%0"."""
        text = entry.title.replace("%o", OBJECT_NAME + ":")
        for index, argument in enumerate(arguments):
            text = text.replace("%%%d" % index, argument)
        left = PLACEHOLDER.search(text)
        if left:
            raise HelpError("%s: %s %d is drawn with %d value(s), which leaves %s in %r" %
                            (self.where, entry.kind, entry.number, len(arguments), left.group(0), entry.title))
        return text

    def action(self, tokens):
        entry = self.named(("action",), tokens[1])
        self.used.add(entry.key)
        return "%s: %s" % (OBJECT_NAME, self.filled_title(entry, self.values(tokens, 2)))

    def condition(self, tokens, position):
        negated = tokens[position].kind == "name" and tokens[position].value == "not"
        if negated:
            position += 1
        entry = self.named(("condition",), tokens[position])
        self.used.add(entry.key)
        text = self.filled_title(entry, self.values(tokens, position + 1))
        return ("NOT " if negated else "") + text, entry


class Example:
    def __init__(self, name, keys, properties, events, output):
        self.name = name
        self.keys = keys
        self.properties = properties  # ["TITLE: VALUE"] set in the editor
        self.events = events          # [(condition lines, [action lines])]
        self.output = output


def draw_script(path, entries):
    """Draws a scenario as events: the top-level statements form the event "Start of Frame"
    (each `frame` starts another frame), an `if` block a sub-event, an `on` block an event of
    its own. Answers (entries named in the header, events, entries the script uses)."""
    name = os.path.basename(path)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    header = EXAMPLE_HEADER.match(lines[0])
    if not header:
        raise HelpError("%s:1: expected '# help example: KIND NUMBER, ...'" % name)
    keys = []
    for part in header.group(1).split(","):
        match = re.fullmatch(r"\s*(action|condition|expression) (\d+)\s*", part)
        if not match or (match.group(1), int(match.group(2))) not in entries:
            raise HelpError("%s:1: %r names no entry of the descriptor" % (name, part.strip()))
        keys.append((match.group(1), int(match.group(2))))

    events = []
    properties = []     # the object's edit-time properties, as "TITLE: VALUE"
    frame_number = 1
    main = (["Start of Frame"], [])
    events.append(main)
    stack = []          # open blocks: (kind, event) with event = (conditions, actions)
    current = main
    drawer = Drawer(entries, name)
    for line_number, line in enumerate(lines, 1):
        where = "%s:%d" % (name, line_number)
        drawer.where = where
        tokens = tokenize(line, where)
        if not tokens:
            continue
        word = tokens[0].value if tokens[0].kind == "name" else None
        indent = "    " * len([b for b in stack if b[0] == "if"])
        if word == "property":
            properties.append("%s: %s" % (tokens[1].value, drawer.value(tokens, 2)[0]))
        elif word == "do":
            current[1].append(indent + drawer.action(tokens))
        elif word == "print":
            current[1].append(indent + "Output: Show line " + ", ".join(drawer.values(tokens, 1)))
        elif word == "write":
            current[1].append(indent + "(the file %s holds %s)" % (drawer.value(tokens, 1)[0], drawer.value(tokens, 2)[0]))
        elif word == "cat":
            current[1].append(indent + "(the file %s, as written, is in the output below)" % drawer.value(tokens, 1)[0])
        elif word == "frame":
            count = int(tokens[1].value) if len(tokens) > 1 else 1
            for _ in range(count):
                frame_number += 1
                current = (["(frame %d: the object's per-frame handling runs)" % frame_number], [])
                events.append(current)
        elif word == "on":
            text, _ = drawer.condition(tokens, 1)
            event = ([text], [])
            stack.append(("on", current))
            events.append(event)
            current = event
        elif word == "if":
            text, _ = drawer.condition(tokens, 1)
            current[1].append(indent + "If " + text + ":")
            stack.append(("if", current))
        elif word == "end":
            if not stack:
                raise HelpError("%s: end without a block" % where)
            kind, outer = stack.pop()
            current = outer
        else:
            raise HelpError("%s: the help cannot draw %r in an example" % (where, tokens[0].value))
    used = drawer.used
    missing = [k for k in keys if k not in used]
    if missing:
        raise HelpError("%s: the header names %s, which the script does not use" %
                        (name, ", ".join("%s %d" % k for k in missing)))
    # Events without actions (a frame in which nothing is drawn) are left out.
    events = [e for e in events if e[1] or e is events[0]]
    return keys, properties, events


def read_examples(scenario_dir, entries):
    for file_name in sorted(os.listdir(scenario_dir)):
        if not (file_name.startswith("help_") and file_name.endswith(".qscript")):
            continue
        path = os.path.join(scenario_dir, file_name)
        keys, properties, events = draw_script(path, entries)
        out_path = path[:-len(".qscript")] + ".out"
        with open(out_path, encoding="utf-8") as f:
            output = f.read()
        example = Example(file_name[:-len(".qscript")], keys, properties, events, output)
        for key in keys:
            if entries[key].example is not None:
                raise HelpError("%s: %s %d already has its example in %s" %
                                (file_name, *key, entries[key].example.name))
            entries[key].example = example


def read_error_table(path):
    """The object's error texts, in number order, from xml_object/xml_errors.cpp."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    match = re.search(r"kErrorTexts\[kErrorCount\] = \{(.*?)\};", source, re.S)
    if not match:
        raise HelpError("%s: the error table was not found" % path)
    texts = re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1))
    if len(texts) < 15:
        raise HelpError("%s: the error table has only %d texts" % (path, len(texts)))
    return texts


# ---------------------------------------------------------------------------------------------
# Pages
# ---------------------------------------------------------------------------------------------

def esc(text):
    return html.escape(text, quote=True)


def page(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>%s</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n%s\n"
            "<p class=\"foot\">Quillet &#8212; XML object &#183; <a href=\"index.html\">Contents</a></p>\n"
            "</body>\n</html>\n") % (esc(title), body)


def link(entries, key):
    entry = entries[key]
    return '<a href="%s">%s</a>' % (entry.page, esc(entry.heading))


def linked_prose(text, entries):
    """Escapes prose and turns '[KIND NUMBER]' into a link to that entry."""
    def replace(match):
        key = (match.group(1), int(match.group(2)))
        if key not in entries:
            raise HelpError("the prose refers to %s %d, which does not exist" % key)
        return link(entries, key)
    return re.sub(r"\[(action|condition|expression) (\d+)\]", replace, esc(text))


def type_name(descriptor_type):
    return {"Text": "text", "Integer": "integer", "Float": "number"}.get(descriptor_type, descriptor_type.lower())


def entry_page(entry, entries):
    body = []
    kind_title = MENU_TITLES[entry.kind][:-1]
    body.append('<p class="nav"><a href="index.html">Quillet help</a> &#8250; <a href="%s">%s</a></p>'
                % (entry.kind + "s.html", MENU_TITLES[entry.kind]))
    body.append("<h1>%s</h1>" % esc(entry.heading))
    facts = []
    place = " &#8250; ".join(esc(p) for p in (MENU_TITLES[entry.kind],) + entry.menu_path + (entry.menu_text,))
    facts.append("<tr><th>Menu</th><td>%s</td></tr>" % place)
    facts.append("<tr><th>In the event editor</th><td><code>%s</code></td></tr>" % esc(entry.event_text()))
    if entry.kind == "condition":
        facts.append("<tr><th>Kind</th><td>%s</td></tr>" %
                     ("triggered condition: it starts an event that the object runs at once" if entry.triggered
                      else "ordinary condition: tested when the event is read"))
    if entry.kind == "expression":
        facts.append("<tr><th>Result</th><td>%s</td></tr>" % esc(type_name(entry.returns or "Integer")))
    facts.append("<tr><th>Number</th><td>%s %d</td></tr>" % (kind_title.lower(), entry.number))
    body.append('<table class="facts">%s</table>' % "".join(facts))
    if entry.parameters:
        rows = "".join("<tr><td>%s</td><td>%s</td></tr>" % (esc(name), esc(type_name(kind)))
                       for kind, name in entry.parameters)
        body.append("<h2>Parameters</h2>\n<table class=\"params\"><tr><th>Name</th><th>Type</th></tr>%s</table>"
                    % rows)
    body.append("<h2>What it does</h2>")
    body.extend("<p>%s</p>" % linked_prose(p, entries) for p in entry.text)
    body.append("<h2>Errors</h2>")
    body.append("<p>%s</p>" % linked_prose(entry.errors or "None.", entries))
    example = entry.example
    body.append("<h2>Example</h2>")
    if example.properties:
        body.append('<p class="props">Object properties: %s</p>' %
                    "; ".join("<code>%s</code>" % esc(p) for p in example.properties))
    body.append('<div class="events">')
    for conditions, actions in example.events:
        body.append('<div class="event"><div class="cond">%s</div>' % "<br>".join(esc(c) for c in conditions))
        for action in actions:
            body.append('<div class="act">%s</div>' % esc(action).replace("    ", "&#160;&#160;&#160;&#160;"))
        body.append("</div>")
    body.append("</div>")
    body.append("<p>Shows:</p>\n<pre class=\"output\">%s</pre>" % esc(example.output.rstrip("\n")))
    body.append('<p class="source">This example is the test scenario <code>%s.qscript</code>; the test suite '
                "runs it and checks that it shows exactly this.</p>" % esc(example.name))
    if entry.see:
        body.append("<h2>See also</h2>\n<p>%s</p>" % ", ".join(link(entries, k) for k in entry.see))
    return page("%s - Quillet" % entry.heading, "\n".join(body))


def kind_page(kind, block, entries):
    """The entries of one kind in menu order, as the menu groups them."""
    body = ['<p class="nav"><a href="index.html">Quillet help</a></p>', "<h1>%s</h1>" % MENU_TITLES[kind]]
    group = None
    items = []
    for number, text, path in menu_places(block.get(MENUS[kind], [])):
        heading = " &#8250; ".join(esc(p) for p in path) or "Top of the menu"
        if heading != group:
            if items:
                body.append("<ul>%s</ul>" % "".join(items))
            body.append("<h2>%s</h2>" % heading)
            group, items = heading, []
        entry = entries[(kind, number)]
        items.append("<li>%s &#8212; <code>%s</code></li>" % (link(entries, entry.key), esc(entry.event_text())))
    if items:
        body.append("<ul>%s</ul>" % "".join(items))
    return page("%s - Quillet" % MENU_TITLES[kind], "\n".join(body))


def overview_page(source_body, error_texts, about, entries):
    rows = "".join("<tr><td>%d</td><td>%s</td></tr>" % (n, esc(t)) for n, t in enumerate(error_texts))
    body = source_body.replace("<!-- error table -->",
                               '<table class="params"><tr><th>Number</th><th>Text</th></tr>%s</table>' % rows)
    body = linked_prose_html(body, entries)
    header = ('<h1>%s</h1>\n<p class="about">%s &#183; %s</p>\n'
              % (esc(about.get("Name", "")), esc(about.get("Comment", "")), esc(about.get("Copyright", ""))))
    return page("Quillet help", header + body)


def linked_prose_html(body, entries):
    """In hand-written HTML, '[KIND NUMBER]' becomes a link to that entry."""
    def replace(match):
        key = (match.group(1), int(match.group(2)))
        if key not in entries:
            raise HelpError("the overview refers to %s %d, which does not exist" % key)
        return link(entries, key)
    return re.sub(r"\[(action|condition|expression) (\d+)\]", replace, body)


def sitemap_object(name, local):
    return ('<LI> <OBJECT type="text/sitemap">\n<param name="Name" value="%s">\n'
            '<param name="Local" value="%s">\n</OBJECT>\n' % (esc(name), local))


def contents_file(block, entries):
    parts = ['<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML>\n<BODY>\n<UL>\n',
             sitemap_object("Quillet XML object", "index.html")]
    for kind in KINDS:
        parts.append(sitemap_object(MENU_TITLES[kind], kind + "s.html"))
        parts.append("<UL>\n")
        for number, text, path in menu_places(block.get(MENUS[kind], [])):
            entry = entries[(kind, number)]
            label = " / ".join(path + (entry.heading,))
            parts.append(sitemap_object(label, entry.page))
        parts.append("</UL>\n")
    parts.append("</UL>\n</BODY>\n</HTML>\n")
    return "".join(parts)


def index_file(entries):
    names = []
    for entry in entries.values():
        names.append((entry.heading, entry.page))
        if entry.kind != "expression" and entry.title:
            names.append((entry.event_text(), entry.page))
    names.sort(key=lambda item: item[0].lower())
    return ('<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML>\n<BODY>\n<UL>\n%s</UL>\n</BODY>\n</HTML>\n'
            % "".join(sitemap_object(name, local) for name, local in names))


def project_file(chm_name, files):
    return ("[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=%s\nContents file=contents.hhc\n"
            "Index file=index.hhk\nDefault topic=index.html\nDisplay compile progress=No\n"
            "Language=0x809 English (United Kingdom)\nTitle=Quillet help\n\n[FILES]\n%s\n"
            % (chm_name, "\n".join(files)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True, help="the source tree's root")
    parser.add_argument("--out", required=True, help="the folder to write the pages into")
    parser.add_argument("--chm-name", default="Example.chm", help="the compiled file's name")
    args = parser.parse_args()
    root = args.source
    try:
        with open(os.path.join(root, "resources", "Quillet.json"), encoding="utf-8") as f:
            descriptor = json.load(f)
        block, entries = read_entries(descriptor)
        read_prose(os.path.join(root, "docs", "help", "entries.txt"), entries)
        read_examples(os.path.join(root, "tests", "scenarios"), entries)
        error_texts = read_error_table(os.path.join(root, "xml_object", "xml_errors.cpp"))
        lacking = ["%s %d" % key for key, entry in sorted(entries.items()) if entry.text is None]
        if lacking:
            raise HelpError("docs/help/entries.txt describes none of: " + ", ".join(lacking))
        lacking = ["%s %d" % key for key, entry in sorted(entries.items()) if entry.example is None]
        if lacking:
            raise HelpError("no tests/scenarios/help_*.qscript shows: " + ", ".join(lacking))

        os.makedirs(args.out, exist_ok=True)
        pages = {}
        with open(os.path.join(root, "docs", "help", "overview.html"), encoding="utf-8") as f:
            pages["index.html"] = overview_page(f.read(), error_texts, block.get("About", {}), entries)
        for kind in KINDS:
            pages[kind + "s.html"] = kind_page(kind, block, entries)
        for entry in entries.values():
            pages[entry.page] = entry_page(entry, entries)
        for name, text in pages.items():
            left = PLACEHOLDER.search(text)
            if left:
                raise HelpError("%s: a placeholder %s is left in the page: %r" %
                                (name, left.group(0), text[max(0, left.start() - 40):left.end() + 20]))
        with open(os.path.join(root, "docs", "help", "style.css"), encoding="utf-8") as f:
            pages["style.css"] = f.read()
        for name, text in pages.items():
            with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        # The compiler's own files stay beside the pages; the archive takes only the pages.
        with open(os.path.join(args.out, "contents.hhc"), "w", encoding="utf-8") as f:
            f.write(contents_file(block, entries))
        with open(os.path.join(args.out, "index.hhk"), "w", encoding="utf-8") as f:
            f.write(index_file(entries))
        with open(os.path.join(args.out, "quillet.hhp"), "w", encoding="utf-8") as f:
            f.write(project_file(args.chm_name, sorted(pages)))
    except (HelpError, OSError, ValueError, KeyError, IndexError) as problem:
        print("make_help.py: %s" % problem, file=sys.stderr)
        return 1
    print("make_help.py: %d pages in %s" % (len(pages) - 1, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
