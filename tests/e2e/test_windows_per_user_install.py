"""The installation for one user, by a user without administrator rights, under Wine: Wine
gives every program an administrator's rights, so the installer and the uninstaller run with
the Administrators group for denying only, as Windows runs a standard user's programs."""
import os
import sys
import unittest

import pefile

sys.path.insert(0, os.path.dirname(__file__))
from windows_installation import SOURCE, Installation, Package, WinePrefix  # noqa: E402

RUN_WITHOUT_ADMIN = os.environ["TESSARY_RUN_WITHOUT_ADMIN_EXE"]


def requested_execution_level(program):
    """The rights a program's manifest asks Windows for, or None without a manifest."""
    image = pefile.PE(program)
    for kind in image.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            data = kind.directory.entries[0].directory.entries[0].data.struct
            manifest = image.get_data(data.OffsetToData, data.Size).decode()
            return manifest.split('requestedExecutionLevel level="')[1].split('"')[0]
    return None


def windows_name(path):
    """A Linux path as a Windows program names it, through Wine's drive Z:."""
    return "Z:" + path.replace("/", "\\")


def setUpModule():
    global PACKAGE
    PACKAGE = Package()


class RequestedRightsTest(unittest.TestCase):
    def test_only_administrators_are_asked_for_their_rights(self):
        # highestAvailable: Windows asks an administrator to confirm and asks anyone else
        # nothing. Uninstall.exe asks for nothing itself (a program named so would otherwise be
        # taken for an installer); the uninstaller it starts is the installer's own.
        launcher = os.path.join(SOURCE, "build-windows", "package", "Uninstall.exe")
        self.assertEqual({program: requested_execution_level(program) for program in (PACKAGE.setup, launcher)},
                         {PACKAGE.setup: "highestAvailable", launcher: "asInvoker"})


class InstallWithoutAdministratorRightsTest(unittest.TestCase):
    def setUp(self):
        self.prefix = WinePrefix()
        self.folder = self.prefix.environment_variable("LOCALAPPDATA") + r"\Programs\Tessary"

    def tearDown(self):
        self.prefix.close()

    def without_admin(self, program, *arguments):
        """Runs a program, named as Windows names it, without administrator rights."""
        return self.prefix.wine(RUN_WITHOUT_ADMIN, program, *arguments).returncode

    def check_nothing_for_everyone(self):
        everyone = Installation(self.prefix, "HKLM", r"C:\Program Files\Tessary")
        everyone.check_removed(self)
        self.assertIsNone(everyone.classes(".rla"))

    def test_installs_for_the_user_alone_and_uninstalls(self):
        # Without administrator rights the installation is the user's, asked for or not.
        for arguments in ((), ("/CurrentUser",)):
            with self.subTest(arguments=arguments):
                self.assertEqual(self.without_admin(windows_name(PACKAGE.setup), "/S", *arguments), 0)
                installation = Installation(self.prefix, "HKCU", self.folder)
                installation.check_complete(self, PACKAGE)
                self.check_nothing_for_everyone()
                self.assertEqual(self.without_admin(self.folder + r"\Uninstall.exe", "/S"), 0)
                installation.check_removed(self)
                self.assertIsNone(installation.classes(".rla"))

    def test_an_installation_for_everyone_is_refused(self):
        self.assertEqual(self.without_admin(windows_name(PACKAGE.setup), "/S", "/AllUsers"), 2)
        self.check_nothing_for_everyone()
        Installation(self.prefix, "HKCU", self.folder).check_removed(self)


if __name__ == "__main__":
    unittest.main()
