"""The Windows installer under Wine, as the installer tests drive it: the installer made anew by
scripts/package-windows.sh, a Wine prefix of a test's own (so that the shared one stays clean),
its registry and files as seen from Linux, and the Start-menu shortcuts read back."""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time

SOURCE = os.environ["TESSARY_SOURCE"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
WINESERVER = "/usr/lib/wine/wineserver"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessary"
PROGRAMS = ("tessary.exe", "tessary-convert.exe")
DOCUMENTS = ("README.md", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt")
INSTALLED_FILES = {*PROGRAMS, *DOCUMENTS, "Uninstall.exe", "Uninstall.dat"}
SHORTCUTS = {"Tessary.lnk", "Tessary command prompt.lnk"}


class Package:
    """The installer and the staged files it packs, made from this source tree."""

    def __init__(self):
        made = subprocess.run([os.path.join(SOURCE, "scripts", "package-windows.sh")], cwd=SOURCE,
                              capture_output=True, text=True, timeout=600)
        assert made.returncode == 0, made.stderr
        setup = next(line for line in made.stdout.splitlines() if line.endswith("-setup.exe"))
        self.setup = os.path.join(SOURCE, setup)
        name = os.path.basename(setup)[:-len("-setup.exe")]
        self.stage = os.path.join(SOURCE, "build-windows", "package", name)
        self.version = re.match(r"tessary-(\d+\.\d+\.\d+)-windows-x64$", name).group(1)


class WinePrefix:
    """A new Wine prefix in a folder of its own under build-windows/, removed by close()."""

    def __init__(self, **environment):
        self.folder = tempfile.mkdtemp(prefix="installer-test-", dir=os.path.join(SOURCE, "build-windows"))
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.folder, "prefix"), **environment)
        self.drive_c = os.path.join(self.env["WINEPREFIX"], "drive_c")
        self.wine("cmd.exe", "/c", "exit")

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True, timeout=60)
        shutil.rmtree(self.folder, ignore_errors=True)

    def wine(self, *arguments, stdin=None):
        # On a loaded machine Wine's launcher now and then fails to start a program (reg.exe,
        # cmd.exe) while the prefix's services are still coming up; it starts at the next try.
        for _ in range(3):
            result = subprocess.run([WINE_RUN, *arguments], env=self.env, input=stdin, capture_output=True, timeout=180)
            if b"Application could not be started" not in result.stdout:
                break
            time.sleep(2)
        return result

    def start(self, *arguments):
        return subprocess.Popen([WINE_RUN, *arguments], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def environment_variable(self, name):
        return self.wine("cmd.exe", "/c", "echo", f"%{name}%").stdout.decode().strip()

    def host_path(self, windows_path):
        """The Linux path of a path on drive C: or on a drive that links to a Linux folder."""
        drive, rest = windows_path[0].lower(), windows_path[3:]
        root = os.path.realpath(os.path.join(self.env["WINEPREFIX"], "dosdevices", drive + ":"))
        return os.path.join(root, *rest.split("\\")) if rest else root

    def map_drive(self, letter, folder):
        os.makedirs(os.path.join(self.env["WINEPREFIX"], "dosdevices"), exist_ok=True)
        os.symlink(folder, os.path.join(self.env["WINEPREFIX"], "dosdevices", letter.lower() + ":"))

    def registry(self, key):
        """The values of a key, by name ("" for the default), or None when the key is missing."""
        result = self.wine("reg", "query", key)
        if result.returncode != 0:
            assert b"Unable to find the specified registry key" in result.stderr + result.stdout, result
            return None
        values = {}
        for line in result.stdout.decode().splitlines():
            fields = line.strip().split("    ")
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                name = "" if fields[0] == "(Default)" else fields[0]
                values[name] = fields[2] if len(fields) > 2 else ""
        return values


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


class Installation:
    """What an installation for everyone (root HKLM) or for one user (root HKCU) in FOLDER puts
    where, checked whole after an install and gone after an uninstall."""

    def __init__(self, prefix, root, folder):
        self.prefix, self.root, self.folder = prefix, root, folder
        menus = prefix.environment_variable("ProgramData" if root == "HKLM" else "APPDATA")
        self.start_menu = os.path.join(prefix.host_path(menus), "Microsoft", "Windows", "Start Menu", "Programs",
                                       "Tessary")
        self.uninstall_key = f"{root}\\{UNINSTALL_KEY}"

    def classes(self, name):
        return self.prefix.registry(f"{self.root}\\Software\\Classes\\{name}")

    def uninstall(self):
        """Runs the uninstaller as Add/Remove Programs' quiet command does; returns its status."""
        return self.prefix.wine(self.prefix.host_path(self.folder + "\\Uninstall.exe"), "/S").returncode

    def check_complete(self, test, package, associated=True):
        files = self.prefix.host_path(self.folder)
        test.assertEqual(set(os.listdir(files)), INSTALLED_FILES)
        for name in (*PROGRAMS, *DOCUMENTS):
            with open(os.path.join(files, name), "rb") as installed, \
                    open(os.path.join(package.stage, name), "rb") as staged:
                test.assertEqual(installed.read(), staged.read(), name)
        test.assertEqual(set(os.listdir(self.start_menu)), SHORTCUTS)
        test.assertEqual(read_shortcut(os.path.join(self.start_menu, "Tessary.lnk"))[0], self.folder + "\\tessary.exe")

        entry = self.prefix.registry(self.uninstall_key)
        test.assertEqual({name: entry.get(name) for name in (
            "DisplayName", "DisplayVersion", "Publisher", "UninstallString", "QuietUninstallString", "InstallLocation",
            "NoModify", "NoRepair")}, {
            "DisplayName": "Tessary", "DisplayVersion": package.version, "Publisher": "the Tessary authors",
            "UninstallString": f'"{self.folder}\\Uninstall.exe"', "QuietUninstallString":
            f'"{self.folder}\\Uninstall.exe" /S', "InstallLocation": self.folder, "NoModify": "0x1", "NoRepair": "0x1"})
        # Add/Remove Programs reads the size in KiB.
        kib = sum(os.path.getsize(os.path.join(files, name)) for name in os.listdir(files)) / 1024
        test.assertAlmostEqual(int(entry["EstimatedSize"], 16), kib, delta=len(os.listdir(files)))
        if associated:
            for extension, progid in ((".rla", "Tessary.RlaFile"), (".rpf", "Tessary.RpfFile")):
                test.assertEqual(self.classes(extension)[""], progid)
                test.assertIn(progid, self.classes(f"{extension}\\OpenWithProgids"))
                test.assertEqual(self.classes(f"{progid}\\shell\\open\\command")[""],
                                 f'"{self.folder}\\tessary.exe" "%1"')

    def check_removed(self, test):
        test.assertFalse(os.path.exists(self.prefix.host_path(self.folder)), self.folder)
        test.assertIsNone(self.prefix.registry(self.uninstall_key))
        test.assertFalse(os.path.exists(self.start_menu))
        for progid in ("Tessary.RlaFile", "Tessary.RpfFile"):
            test.assertIsNone(self.classes(progid))
