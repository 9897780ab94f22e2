"""The Windows installer as a user gets it: what it holds, and silent installs, uses, upgrades and
uninstalls for everyone under Wine, in a Wine prefix of the test's own with an X display, on
which the window runs while an uninstallation is tried."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(__file__))
from rla_writer import disc_scene, encode_rla  # noqa: E402
from windows_installation import (DOCUMENTS, PROGRAMS, SOURCE, Installation, Package, WinePrefix,  # noqa: E402
                                  read_shortcut)
from x_display import MAIN_WINDOW, Display  # noqa: E402

DEFAULT_FOLDER = r"C:\Program Files\Tessary"
# The uninstaller's window (its caption ends in a space) and its message boxes.
UNINSTALLER = r"^Tessary Uninstall $"
UNINSTALLER_BOX = r"^Tessary Uninstall$"


def setUpModule():
    global PACKAGE
    PACKAGE = Package()


class InstallerContentsTest(unittest.TestCase):
    def test_holds_the_programs_documents_and_uninstaller_of_this_build(self):
        launcher = os.path.join(SOURCE, "build-windows", "package", "Uninstall.exe")
        for packed_name, built in [(name, os.path.join(PACKAGE.stage, name)) for name in (*PROGRAMS, *DOCUMENTS)] + [
                ("Uninstall.exe", launcher)]:
            with self.subTest(packed_name):
                packed = subprocess.run(["7z", "e", "-so", PACKAGE.setup, packed_name], capture_output=True,
                                        check=True).stdout
                with open(built, "rb") as staged:
                    self.assertEqual(packed, staged.read())


class InstallForEveryoneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.prefix = WinePrefix(DISPLAY=cls.display.name)

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        cls.display.close()

    def install(self, *arguments, folder=DEFAULT_FOLDER):
        result = self.prefix.wine(PACKAGE.setup, "/S", *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        installation = Installation(self.prefix, "HKLM", folder)
        installation.check_complete(self, PACKAGE)
        return installation

    def uninstall(self, installation):
        """Uninstalls silently; right as the uninstaller returns, all of it is gone."""
        self.assertEqual(installation.uninstall(), 0)
        installation.check_removed(self)

    def test_default_install_gives_a_prompt_that_finds_the_converter_and_uninstalls(self):
        installation = self.install()
        # The command prompt entry, as its shortcut starts it, converts a file by the converter's
        # name alone in the folder it starts in.
        target, arguments = read_shortcut(os.path.join(installation.start_menu, "Tessary command prompt.lnk"))
        self.assertEqual(target.lower(), r"c:\windows\system32\cmd.exe")
        self.assertTrue(arguments.startswith("/k "), arguments)
        home = self.prefix.host_path(self.prefix.environment_variable("USERPROFILE"))
        image = disc_scene(40, 20, 3)
        with open(os.path.join(home, "frame.rla"), "wb") as out:
            out.write(encode_rla(image))
        with open(os.path.join(self.prefix.drive_c, "prompt.cmd"), "w", newline="\r\n") as batch:
            batch.write(f'@"{target}" {arguments}\n')
        prompt = self.prefix.wine("cmd.exe", "/c", r"C:\prompt.cmd", stdin=b"tessary-convert frame.rla\r\nexit\r\n")
        self.assertIn(b"frame.rla -> frame.psd", prompt.stdout, prompt.stderr)
        self.assertEqual(len(list(PSDImage.open(os.path.join(home, "frame.psd")))), len(set(image[..., 5].flat)))
        self.uninstall(installation)

    def test_an_upgrade_leaves_a_whole_installation(self):
        # Over the old installation, or right after uninstalling it.
        for name, uninstall_first in (("over it", False), ("after uninstalling", True)):
            with self.subTest(name):
                installation = self.install()
                if uninstall_first:
                    self.uninstall(installation)
                self.uninstall(self.install())

    def test_uninstalling_while_the_window_runs_is_refused_and_removes_nothing(self):
        installation = self.install()
        window = self.prefix.start(self.prefix.host_path(DEFAULT_FOLDER + r"\tessary.exe"))
        try:
            self.assertIsNotNone(self.display.wait_window(MAIN_WINDOW, timeout=60), "the window did not appear")
            self.assertEqual(installation.uninstall(), 2)
            installation.check_complete(self, PACKAGE)
        finally:
            window.kill()
            window.wait()
        self.uninstall(installation)

    def test_uninstalling_interactively_while_the_window_runs_asks_to_close_it(self):
        installation = self.install()
        window = self.prefix.start(self.prefix.host_path(DEFAULT_FOLDER + r"\tessary.exe"))
        uninstaller = None
        try:
            self.assertIsNotNone(self.display.wait_window(MAIN_WINDOW, timeout=60), "the window did not appear")
            uninstaller = self.prefix.start(self.prefix.host_path(DEFAULT_FOLDER + r"\Uninstall.exe"))
            confirm = self.display.wait_window(UNINSTALLER, timeout=60)
            self.press_enter(confirm)  # "Uninstall"
            box = self.display.wait_window(UNINSTALLER_BOX, timeout=60)
            self.assertIsNotNone(box, "no box asked to close the window")
            installation.check_complete(self, PACKAGE)
            window.kill()
            window.wait()
            self.press_enter(box)  # "Retry"
            self.assertTrue(self.wait_until(lambda: self.prefix.registry(installation.uninstall_key) is None))
            self.press_enter(confirm)  # "Close"
            self.assertEqual(uninstaller.wait(timeout=60), 0)
        finally:
            for process in (window, uninstaller):
                if process and process.poll() is None:
                    process.kill()
                    process.wait()
        installation.check_removed(self)

    def press_enter(self, window):
        self.display.x("xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "Return", check=True)

    @staticmethod
    def wait_until(condition, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            result = condition()
            if result:
                return result
            time.sleep(0.2)
        return None

    def test_an_installation_on_another_drive_is_gone_when_the_uninstaller_returns(self):
        # The uninstaller cannot move the running Uninstall.exe into the temporary folder on
        # drive C: from another drive, a folder on another file system.
        with tempfile.TemporaryDirectory(dir="/dev/shm") as drive:
            if os.stat(drive).st_dev == os.stat(self.prefix.drive_c).st_dev:
                self.skipTest("/dev/shm is on the file system of the Wine prefix")
            self.prefix.map_drive("D", drive)
            self.uninstall(self.install(r"/D=D:\Tools\Tessary", folder=r"D:\Tools\Tessary"))

    def test_associations_are_given_back_unless_taken_over(self):
        classes = r"HKLM\Software\Classes"
        # Who opens each extension before the installation, who takes it over after it (None:
        # nobody), and who opens it once Tessary is uninstalled: the association is given back
        # only while it is still Tessary's.
        cases = (
            ("nobody before", {}, {}, {".rla": None, ".rpf": None}),
            ("one before, one taken over", {".rpf": "Other.RpfFile"}, {".rla": "Later.RlaFile"},
             {".rla": "Later.RlaFile", ".rpf": "Other.RpfFile"}),
        )
        for name, before, taken_over, after in cases:
            with self.subTest(name):
                for extension, owner in before.items():
                    self.prefix.wine("reg", "add", f"{classes}\\{extension}", "/ve", "/d", owner, "/f")
                installation = self.install(r"/D=C:\Tools\Tessary", folder=r"C:\Tools\Tessary")
                for extension, owner in taken_over.items():
                    self.prefix.wine("reg", "add", f"{classes}\\{extension}", "/ve", "/d", owner, "/f")
                self.uninstall(installation)
                for extension, owner in after.items():
                    self.assertEqual(self.prefix.registry(f"{classes}\\{extension}"), {"": owner} if owner else None)
                    if owner:
                        self.prefix.wine("reg", "delete", f"{classes}\\{extension}", "/f")


if __name__ == "__main__":
    unittest.main()
