#!/usr/bin/python3
"""The help generator keeps its promise that no page can be missing or stale: it takes titles
from the descriptor, and it refuses to write the help when an entry lacks its text or its
example, or an example names an entry it does not use. Each case changes a copy of the inputs.

Usage: test_make_help.py SOURCE_ROOT
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = None


def copy_inputs(into):
    for folder in ("resources", "docs/help", "xml_object"):
        os.makedirs(os.path.join(into, folder), exist_ok=True)
    shutil.copy(os.path.join(ROOT, "resources", "Quillet.json"), os.path.join(into, "resources"))
    shutil.copy(os.path.join(ROOT, "xml_object", "xml_errors.cpp"), os.path.join(into, "xml_object"))
    for name in os.listdir(os.path.join(ROOT, "docs", "help")):
        shutil.copy(os.path.join(ROOT, "docs", "help", name), os.path.join(into, "docs", "help"))
    scenarios = os.path.join(into, "tests", "scenarios")
    os.makedirs(scenarios)
    for name in os.listdir(os.path.join(ROOT, "tests", "scenarios")):
        if name.startswith("help_"):
            shutil.copy(os.path.join(ROOT, "tests", "scenarios", name), scenarios)


def edit(path, change):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    changed = change(text)
    assert changed != text, "the case changed nothing in %s" % path
    with open(path, "w", encoding="utf-8") as f:
        f.write(changed)


def retitle_load_file(root):
    path = os.path.join(root, "resources", "Quillet.json")
    with open(path, encoding="utf-8") as f:
        descriptor = json.load(f)
    descriptor["UK English"]["Actions"][0]["Title"] = "Read the XML file %0"
    descriptor["UK English"]["Actions"][0]["Parameters"][0][1] = "Path of the file"
    with open(path, "w", encoding="utf-8") as f:
        json.dump(descriptor, f)


def drop_prose(root):
    edit(os.path.join(root, "docs", "help", "entries.txt"),
         lambda text: re.sub(r"== expression 27\n.*?(?=\n== |\Z)", "", text, flags=re.S))


def drop_example(root):
    os.remove(os.path.join(root, "tests", "scenarios", "help_parent.qscript"))


def claim_unused_entry(root):
    edit(os.path.join(root, "tests", "scenarios", "help_parse.qscript"),
         lambda text: text.replace("# help example: action 2", "# help example: action 2, expression 21", 1))


def undrawable_statement(root):
    edit(os.path.join(root, "tests", "scenarios", "help_parse.qscript"), lambda text: text + 'dump "save.xml"\n')


def unknown_action(root):
    edit(os.path.join(root, "tests", "scenarios", "help_parse.qscript"),
         lambda text: text.replace('do "Parse"', 'do "Parse Text"', 1))


def condition_without_its_parameter(root):
    edit(os.path.join(root, "tests", "scenarios", "help_xpath_first.qscript"),
         lambda text: text.replace('if "Expression Is True?" "@price > 5"', 'if "Expression Is True?"', 1))


class MakeHelpTest(unittest.TestCase):
    def run_generator(self, change):
        work = tempfile.mkdtemp(prefix="make-help-")
        self.addCleanup(shutil.rmtree, work)
        copy_inputs(work)
        if change:
            change(work)
        out = os.path.join(work, "pages")
        done = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_help.py"), "--source", work,
                               "--out", out], capture_output=True, text=True)
        return done, out

    def test_refuses_incomplete_or_stale_inputs(self):
        cases = [
            ("an entry without text", drop_prose, "describes none of: expression 27"),
            ("entries without an example", drop_example,
             "shows: expression 7, expression 8, expression 9, expression 20"),
            ("an example that claims an entry it does not use", claim_unused_entry,
             "names expression 21, which the script does not use"),
            ("a statement an event cannot show", undrawable_statement, "cannot draw 'dump'"),
            ("an action the descriptor does not have", unknown_action, "no action named 'Parse Text'"),
            ("a condition drawn without the value its title shows", condition_without_its_parameter,
             "condition 9 is drawn with 0 value(s), which leaves %0"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                done, _ = self.run_generator(change)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)

    def test_titles_and_parameter_names_come_from_the_descriptor(self):
        done, out = self.run_generator(retitle_load_file)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(out, "action_00.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("Read the XML file &lt;Path of the file&gt;", page)
        self.assertIn("Quillet: Read the XML file &quot;save.xml&quot;", page)  # the example too
        self.assertNotIn("Load File %0", page)

    def test_conditions_in_examples_show_their_parameters(self):
        done, out = self.run_generator(None)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(out, "condition_09.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("If Quillet: Expression &quot;@price &gt; 5&quot; Is True:", page)

    def test_every_example_shows_the_output_the_suite_checks(self):
        done, out = self.run_generator(None)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(ROOT, "tests", "scenarios", "help_walk_stop.out"), encoding="utf-8") as f:
            expected = f.read().rstrip("\n")
        with open(os.path.join(out, "action_07.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn('<pre class="output">%s</pre>' % html.escape(expected), page)
        self.assertIn("help_walk_stop.qscript", page)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
