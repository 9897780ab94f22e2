"""The Windows installer as a user gets it: what it holds, and a silent install, use and
uninstall under Wine, in a Wine prefix of the test's own so that the shared one stays clean."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(__file__))
from rla_writer import disc_scene, encode_rla  # noqa: E402

SOURCE = os.environ["TESSARY_SOURCE"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
WINESERVER = "/usr/lib/wine/wineserver"
NSI = os.path.join(SOURCE, "packaging", "windows", "tessary.nsi")
WINDOW_BUILT = os.path.isfile(os.path.join(SOURCE, "build-windows", "ui", "tessary.exe"))
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessary"
CLASSES = r"HKLM\Software\Classes"
DOCUMENTS = {"README.md", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"}


def installed_files(with_window):
    return {"tessary-convert.exe", "Uninstall.exe"} | DOCUMENTS | ({"tessary.exe"} if with_window else set())


def shortcuts(with_window):
    return {"Tessary command prompt.lnk"} | ({"Tessary.lnk"} if with_window else set())


def read_shortcut(path):
    """(target, arguments) of a .lnk file (the Shell Link format's LinkInfo and StringData)."""
    with open(path, "rb") as link:
        data = link.read()
    flags, = struct.unpack_from("<I", data, 0x14)
    pos = 0x4C
    if flags & 0x1:  # a target ID list
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x2:  # LinkInfo, holding the local path
        size, base = struct.unpack_from("<I", data, pos)[0], struct.unpack_from("<I", data, pos + 16)[0]
        target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
        pos += size
    strings = {}
    width = 2 if flags & 0x80 else 1
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            text = data[pos + 2:pos + 2 + count * width]
            strings[name] = text.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            pos += 2 + count * width
    return target, strings.get("arguments", "")


def setUpModule():
    global SETUP, STAGE, VERSION
    made = subprocess.run([os.path.join(SOURCE, "scripts", "package-windows.sh")], cwd=SOURCE,
                          capture_output=True, text=True, timeout=600)
    assert made.returncode == 0, made.stderr
    setup = next(line for line in made.stdout.splitlines() if line.endswith("-setup.exe"))
    SETUP = os.path.join(SOURCE, setup)
    name = os.path.basename(setup)[:-len("-setup.exe")]
    STAGE = os.path.join(SOURCE, "build-windows", "package", name)
    VERSION = re.match(r"tessary-(\d+\.\d+\.\d+)-windows-x64$", name).group(1)


class InstallerContentsTest(unittest.TestCase):
    def test_holds_the_programs_and_documents_of_this_build(self):
        listing = subprocess.run(["7z", "l", "-slt", SETUP], capture_output=True, text=True, check=True).stdout
        self.assertIn("64-bit", listing)
        paths = set(re.findall(r"^Path = (.+)$", listing, re.M)) - {SETUP}
        self.assertEqual({path for path in paths if not path.startswith("$PLUGINSDIR")}, installed_files(WINDOW_BUILT))
        # The converter and documents packed are those of this build, not of an older one.
        for name in {"tessary-convert.exe"} | DOCUMENTS:
            packed = subprocess.run(["7z", "e", "-so", SETUP, name], capture_output=True, check=True).stdout
            with open(os.path.join(STAGE, name), "rb") as staged:
                self.assertEqual(packed, staged.read(), name)


class SilentInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="installer-test-", dir=os.path.join(SOURCE, "build-windows"))
        cls.env = dict(os.environ, WINEPREFIX=os.path.join(cls.folder, "prefix"))
        cls.drive_c = os.path.join(cls.env["WINEPREFIX"], "drive_c")
        cls.start_menu = os.path.join(cls.drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                                      "Tessary")

    @classmethod
    def tearDownClass(cls):
        subprocess.run([WINESERVER, "-k"], env=cls.env, capture_output=True, timeout=60)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def wine(self, *arguments, stdin=None, check=True):
        result = subprocess.run([WINE_RUN, *arguments], env=self.env, input=stdin, capture_output=True, timeout=120)
        if check:
            self.assertEqual(result.returncode, 0, (arguments, result.stdout, result.stderr))
        return result

    def host_path(self, windows_path):
        self.assertRegex(windows_path, r"^C:\\")
        return os.path.join(self.drive_c, *windows_path[3:].split("\\"))

    def registry(self, key):
        """The values of a key, by name ("" for the default), or None when the key is missing."""
        result = self.wine("reg", "query", key, check=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode().splitlines():
            fields = line.strip().split("    ")
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                name = "" if fields[0] == "(Default)" else fields[0]
                values[name] = fields[2] if len(fields) > 2 else ""
        return values

    def install(self, setup, *arguments):
        self.wine(setup, "/S", *arguments)

    def uninstall(self, install_dir):
        """Uninstalls the way Add/Remove Programs does, silently. The uninstaller returns at once and
        works from a copy of itself, so this waits for its work to be done."""
        quiet = self.registry(UNINSTALL_KEY)["QuietUninstallString"]
        self.assertEqual(quiet, f'"{install_dir}\\Uninstall.exe" /S')
        self.wine(self.host_path(install_dir + "\\Uninstall.exe"), "/S")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if not os.path.exists(self.host_path(install_dir)) and self.registry(UNINSTALL_KEY) is None:
                break
            time.sleep(0.5)
        try:
            left_behind = os.listdir(self.host_path(install_dir))
        except FileNotFoundError:
            left_behind = None
        self.assertIsNone(left_behind)
        self.assertIsNone(self.registry(UNINSTALL_KEY))
        self.assertFalse(os.path.exists(self.start_menu))
        for progid in ("Tessary.RlaFile", "Tessary.RpfFile"):
            self.assertIsNone(self.registry(f"{CLASSES}\\{progid}"))

    def check_installed(self, install_dir, with_window):
        folder = self.host_path(install_dir)
        self.assertEqual(set(os.listdir(folder)), installed_files(with_window))
        with open(os.path.join(folder, "tessary-convert.exe"), "rb") as installed, \
                open(os.path.join(STAGE, "tessary-convert.exe"), "rb") as staged:
            self.assertEqual(installed.read(), staged.read())
        self.assertEqual(set(os.listdir(self.start_menu)), shortcuts(with_window))
        if with_window:
            self.assertEqual(read_shortcut(os.path.join(self.start_menu, "Tessary.lnk"))[0],
                             install_dir + "\\tessary.exe")

        entry = self.registry(UNINSTALL_KEY)
        self.assertEqual({name: entry.get(name) for name in (
            "DisplayName", "DisplayVersion", "Publisher", "UninstallString", "InstallLocation", "NoModify",
            "NoRepair")}, {
            "DisplayName": "Tessary", "DisplayVersion": VERSION, "Publisher": "the Tessary authors",
            "UninstallString": f'"{install_dir}\\Uninstall.exe"', "InstallLocation": install_dir,
            "NoModify": "0x1", "NoRepair": "0x1"})
        # Add/Remove Programs reads the size in KiB.
        kib = sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)) / 1024
        self.assertAlmostEqual(int(entry["EstimatedSize"], 16), kib, delta=len(os.listdir(folder)))

    def test_default_install_gives_a_prompt_that_finds_the_converter_and_uninstalls_cleanly(self):
        install_dir = r"C:\Program Files\Tessary"
        self.install(SETUP)
        self.check_installed(install_dir, WINDOW_BUILT)
        if not WINDOW_BUILT:
            self.assertIsNone(self.registry(f"{CLASSES}\\Tessary.RlaFile"))

        # The command prompt entry, as its shortcut starts it, converts a file by the converter's
        # name alone in the folder it starts in.
        target, arguments = read_shortcut(os.path.join(self.start_menu, "Tessary command prompt.lnk"))
        self.assertEqual(target.lower(), r"c:\windows\system32\cmd.exe")
        self.assertTrue(arguments.startswith("/k "), arguments)
        home = self.wine("cmd.exe", "/c", "echo", "%USERPROFILE%").stdout.decode().strip()
        image = disc_scene(40, 20, 3)
        with open(os.path.join(self.host_path(home), "frame.rla"), "wb") as out:
            out.write(encode_rla(image))
        with open(os.path.join(self.drive_c, "prompt.cmd"), "w", newline="\r\n") as batch:
            batch.write(f'@"{target}" {arguments}\n')
        prompt = self.wine("cmd.exe", "/c", r"C:\prompt.cmd", stdin=b"tessary-convert frame.rla\r\nexit\r\n")
        self.assertIn(b"frame.rla -> frame.psd", prompt.stdout, prompt.stderr)
        layers = PSDImage.open(os.path.join(self.host_path(home), "frame.psd"))
        self.assertEqual(len(list(layers)), len(set(image[..., 5].flat)))

        self.uninstall(install_dir)

    def test_window_install_associates_files_and_gives_them_back(self):
        # The window is built elsewhere; any program stands in for it, as it is not run here.
        setup = os.path.join(self.folder, "with-window-setup.exe")
        subprocess.run(["makensis", "-V2", f"-DVERSION={VERSION}", f"-DSTAGE={STAGE}", f"-DOUTFILE={setup}",
                        f"-DWITH_WINDOW={STAGE}/tessary-convert.exe", NSI], check=True, capture_output=True)
        install_dir = r"C:\Tools\Tessary"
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
                    self.wine("reg", "add", f"{CLASSES}\\{extension}", "/ve", "/d", owner, "/f")
                self.install(setup, "/D=" + install_dir)
                self.check_installed(install_dir, with_window=True)
                for extension, progid in ((".rla", "Tessary.RlaFile"), (".rpf", "Tessary.RpfFile")):
                    self.assertEqual(self.registry(f"{CLASSES}\\{extension}")[""], progid)
                    self.assertIn(progid, self.registry(f"{CLASSES}\\{extension}\\OpenWithProgids"))
                    self.assertEqual(self.registry(f"{CLASSES}\\{progid}\\shell\\open\\command")[""],
                                     f'"{install_dir}\\tessary.exe" "%1"')
                for extension, owner in taken_over.items():
                    self.wine("reg", "add", f"{CLASSES}\\{extension}", "/ve", "/d", owner, "/f")

                self.uninstall(install_dir)
                for extension, owner in after.items():
                    self.assertEqual(self.registry(f"{CLASSES}\\{extension}"), {"": owner} if owner else None)
                    if owner:
                        self.wine("reg", "delete", f"{CLASSES}\\{extension}", "/f")


if __name__ == "__main__":
    unittest.main()
