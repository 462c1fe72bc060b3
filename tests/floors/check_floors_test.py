#!/usr/bin/env python3
"""scripts/check-floors on a small fixture house whose wrong arrows and misplaced namespaces are
known, and its floor map of the real tree."""
import os
import subprocess
import sys
import tempfile
import unittest
from importlib.machinery import SourceFileLoader
from importlib.util import module_from_spec, spec_from_loader

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, "scripts", "check-floors")
FIXTURE = os.path.join(HERE, "fixture")

WRONG_ARROWS = [
    'src/alpha/alpha.cpp:2: includes "app/wiring.h", a root file, from the feature floor below it',
    'src/back/back.cpp:3: includes "alpha/alpha.h", a feature file, from a backend',
    'src/back/back.cpp:4: includes "other_back/other.h", a backend file, from a backend',
    'src/back/back.cpp:5: includes "app/wiring.h", a root file, from the backend floor below it',
    'src/cmd/reaches_up.h:2: includes "tools/tool.h", a top file, from the command floor below it',
]
MISPLACED_NAMESPACES = [
    "src/back/sub/deep.h:3: namespace tandlet::back, expected tandlet::back::sub (or beneath it)",
    "src/gamma/hidden.cpp:2: namespace tandlet::alpha, expected tandlet::gamma (or beneath it)",
    "src/gamma/lent.h:3: namespace tandlet::seam, expected tandlet::gamma (or beneath it)",
    "src/gamma/loose.cpp:2: namespace tandlet, expected tandlet::gamma (or beneath it)",
    "src/gamma/near_miss.h:4: namespace tandlet::gamma_extra, expected tandlet::gamma (or beneath it)",
    "src/gamma/sibling.h:3: namespace tandlet::beta, expected tandlet::gamma (or beneath it)",
]


def load_check():
    loader = SourceFileLoader("check_floors", CHECK)
    check = module_from_spec(spec_from_loader("check_floors", loader))
    loader.exec_module(check)
    return check


def run(*args):
    return subprocess.run([sys.executable, CHECK, *args], capture_output=True, text=True)


def run_with_map(text, *args):
    with tempfile.NamedTemporaryFile("w", suffix="-floors.txt", encoding="utf-8") as f:
        f.write(text)
        f.flush()
        return run("--root", FIXTURE, "--map", f.name, *args)


class FixtureHouse(unittest.TestCase):
    def test_every_wrong_arrow_and_misplaced_namespace_is_named_with_file_and_line(self):
        result = run("--root", FIXTURE, "--map", os.path.join(FIXTURE, "floors.txt"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.splitlines(), WRONG_ARROWS + MISPLACED_NAMESPACES)
        self.assertIn("5 include(s) break the floors", result.stderr)
        self.assertIn("6 namespace(s) do not match their folder", result.stderr)

    def test_report_lists_without_failing(self):
        result = run("--root", FIXTURE, "--map", os.path.join(FIXTURE, "floors.txt"), "--report")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(len(result.stdout.splitlines()), 11)

    def test_a_misplaced_namespace_alone_fails_the_check(self):
        # Only the folder whose includes are all right but whose namespaces are not.
        result = run_with_map("src/gamma/ feature\n")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [l for l in MISPLACED_NAMESPACES if "gamma" in l])

    def test_a_house_whose_arrows_all_point_down_passes(self):
        # Only the folders without a wrong arrow or a misplaced namespace; their namespaces show
        # what is allowed: nested beneath the folder's, anonymous, aliases, forward declarations
        # of another folder's types, common/ in tandlet itself, tools/ files outside any.
        result = run_with_map("src/common/ common\nsrc/cmd/registry.h command\nsrc/seam/ seam\n"
                              "src/beta/ feature\nsrc/app/ root\ntools/ top\n")
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)

    def test_a_malformed_map_is_refused(self):
        result = run_with_map("src/common/ basement\n")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("-floors.txt:1: expected 'prefix floor'", result.stderr)


class FolderNamespace(unittest.TestCase):
    def test_the_namespace_of_a_path(self):
        check = load_check()
        cases = [
            ("src/common/result.h", "tandlet"),
            ("src/timer/engine.cpp", "tandlet::timer"),
            ("src/platform/platform.h", "tandlet::platform"),
            ("src/platform/gtk/sni_tray.cpp", "tandlet::platform::gtk"),
            ("src/app/desktop/run.cpp", "tandlet::app::desktop"),
            ("src/a/b/c/deeper.h", "tandlet::a::b"),
            ("tools/headless/driver.cpp", "tandlet::headless"),
            ("src/main.cpp", None),
            ("tools/tool.cpp", None),
        ]
        for path, expected in cases:
            with self.subTest(path=path):
                self.assertEqual(check.expected_namespace(path), expected)


class RealMap(unittest.TestCase):
    def test_every_source_file_of_src_and_tools_has_a_floor(self):
        check = load_check()
        floor_map = check.read_map(os.path.join(ROOT, "scripts", "floors.txt"))
        unplaced = [p for p in check.sources(ROOT, floor_map) if check.place(floor_map, p) is None]
        self.assertEqual(unplaced, [])
        everything = []
        for top in ("src", "tools"):
            for folder, _, files in os.walk(os.path.join(ROOT, top)):
                everything += [os.path.relpath(os.path.join(folder, n), ROOT) for n in files
                               if n.endswith(check.SOURCE_ENDINGS)]
        self.assertEqual([p for p in everything if check.place(floor_map, p) is None], [])


if __name__ == "__main__":
    unittest.main()
