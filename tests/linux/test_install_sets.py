"""scripts/install-deps.sh's sets: running installs nothing that only the tests need, each set
holds the one before it, and each command asks for its own set."""
import os
import re
import subprocess
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# What only the tests, the Windows build or the package checks use.
TEST_ONLY = re.compile(r"^(wine|gimp|krita|valgrind|clang|libclang|nsis|lintian|debootstrap|xvfb|xdotool|"
                       r"openbox|imagemagick|python3-|libgtest|libgmock|libbenchmark|nodejs|npm)|mingw")


def package_set(name):
    result = subprocess.run([os.path.join(ROOT, "scripts/install-deps.sh"), "--list", name],
                            capture_output=True, text=True, check=True)
    return result.stdout.split()


class InstallSetsTest(unittest.TestCase):
    def test_running_needs_none_of_the_test_tools(self):
        run = package_set("run")
        self.assertIn("qt6-base-dev", run)
        self.assertEqual([name for name in run if TEST_ONLY.search(name)], [])

    def test_each_set_holds_the_one_before(self):
        run, package, test = package_set("run"), package_set("package"), package_set("test")
        self.assertLess(set(run), set(package))
        self.assertLess(set(package), set(test))
        self.assertTrue({"wine64", "gimp", "krita", "valgrind", "clang", "nsis", "lintian"} <= set(test))

    def test_the_windows_build_needs_neither_qt_nor_wine_and_the_tests_have_it(self):
        windows, test = package_set("windows"), package_set("test")
        self.assertLess(set(windows), set(test))
        self.assertEqual([name for name in windows if re.match(r"qt|wine|libopenexr", name)], [])

    def test_each_set_names_a_package_once(self):
        for name in ("run", "package", "windows", "test"):
            with self.subTest(name):
                packages = package_set(name)
                self.assertEqual(len(packages), len(set(packages)))

    def test_an_unknown_set_is_a_usage_error(self):
        result = subprocess.run([os.path.join(ROOT, "scripts/install-deps.sh"), "--list", "everything"],
                                capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (2, ""))

    def test_each_command_installs_its_own_set(self):
        for script, wanted in (("scripts/run.sh", "run"), ("scripts/test.sh", "test")):
            with self.subTest(script=script):
                with open(os.path.join(ROOT, script)) as f:
                    calls = re.findall(r"^scripts/install-deps\.sh(.*)$", f.read(), re.MULTILINE)
                self.assertEqual([call.split() for call in calls], [[wanted]])


if __name__ == "__main__":
    unittest.main()
