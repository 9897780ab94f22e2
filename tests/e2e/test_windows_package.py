"""The Windows zip as a user gets it: what it holds, that its programs need no DLL beyond
Windows's own, say what they are in their version resources, and run unpacked, and that the
notices name every library each program holds."""
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

import pefile
from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(__file__))
from rla_writer import disc_scene, encode_rla  # noqa: E402

SOURCE = os.environ["TESSARY_SOURCE"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
# ole32 and SHLWAPI: the open dialog's first folder (the user's Pictures, a path beside the program).
SYSTEM_DLLS = {"ADVAPI32.dll", "COMCTL32.dll", "comdlg32.dll", "GDI32.dll", "KERNEL32.dll", "msvcrt.dll", "ole32.dll",
               "SHELL32.dll", "SHLWAPI.dll", "USER32.dll", "UxTheme.dll"}
PROGRAMS = ("tessary.exe", "tessary-convert.exe")
# Each library the notices name, and what its code leaves in a stripped program: type names of
# its C++ classes, or its own copyright and error texts.
LIBRARY_MARKS = {
    "CLI11": rb"N3CLI\d+ParseErrorE",
    "OpenEXR": rb"N7Imf_3_\d",
    "Imath": rb"Imath_3_\d",
    "zlib": rb"inflate \d+\.\d+\.\d+ Copyright",
    "nlohmann/json": rb"\[json\.exception\.",
    "The GCC runtime libraries": rb"St9exception",
    "The MinGW-w64 runtime and winpthreads": rb"Mingw-w64 runtime failure",
}


def version_resource(program):
    """The fixed file version (four numbers) and the strings of a program's version resource."""
    image = pefile.PE(program)
    fixed = image.VS_FIXEDFILEINFO[0]
    numbers = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16,
               fixed.FileVersionLS & 0xFFFF)
    strings = {}
    for info in image.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
    return numbers, strings


def listed_libraries(notices, program):
    """The libraries the notices list under "PROGRAM holds:", by the names LIBRARY_MARKS uses."""
    listing = notices.split(f"{program} holds:\r\n")[1].split("\r\n\r\n")[0]
    return {name for name in LIBRARY_MARKS for line in listing.split("\r\n")
            if re.match(rf"  - {re.escape(name)}\b", line)}


class WindowsPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        made = subprocess.run([os.path.join(SOURCE, "scripts", "package-windows.sh")], cwd=SOURCE,
                              capture_output=True, text=True, timeout=600)
        assert made.returncode == 0, made.stderr
        cls.zip_path = os.path.join(SOURCE, next(line for line in made.stdout.splitlines() if line.endswith(".zip")))
        cls.top = os.path.basename(cls.zip_path)[:-4]
        cls.version = re.match(r"^tessary-(\d+\.\d+\.\d+)-windows-x64$", cls.top).group(1)
        cls.folder = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(cls.zip_path) as archive:
            cls.files = {name for name in archive.namelist() if not name.endswith("/")}
            archive.extractall(cls.folder.name)
        cls.unpacked = os.path.join(cls.folder.name, cls.top)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def read(self, name):
        with open(os.path.join(self.unpacked, name), "rb") as f:
            return f.read()

    def test_holds_both_programs_and_their_documents(self):
        self.assertEqual(self.files, {f"{self.top}/{name}" for name in
                                      (*PROGRAMS, "README.md", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt")})
        licence = self.read("LICENSE.txt").decode()
        self.assertIn("MIT License", licence)
        self.assertIn("Copyright (c) 2026 the Tessary authors", licence)
        notices = self.read("THIRD-PARTY-NOTICES.txt").decode()
        for component in ("CLI11", "=== OpenEXR ===", "Contributors to the OpenEXR Project", "=== Imath ===",
                          "Jean-loup Gailly", "Niels Lohmann", "GCC RUNTIME LIBRARY EXCEPTION", "winpthreads",
                          "GNU GENERAL PUBLIC LICENSE"):
            self.assertIn(component, notices)

    def test_notices_name_each_library_that_each_program_holds(self):
        notices = self.read("THIRD-PARTY-NOTICES.txt").decode()
        for program in PROGRAMS:
            with self.subTest(program):
                code = self.read(program)
                held = {name for name, mark in LIBRARY_MARKS.items() if re.search(mark, code)}
                self.assertEqual(listed_libraries(notices, program), held)

    def test_programs_carry_their_version_product_and_copyright(self):
        for program in PROGRAMS:
            with self.subTest(program):
                numbers, strings = version_resource(os.path.join(self.unpacked, program))
                self.assertEqual(numbers, (*map(int, self.version.split(".")), 0))
                self.assertEqual({key: strings.get(key) for key in (
                    "ProductName", "ProductVersion", "FileVersion", "LegalCopyright", "OriginalFilename")}, {
                    "ProductName": "Tessary", "ProductVersion": self.version, "FileVersion": self.version,
                    "LegalCopyright": "Copyright (c) 2026 the Tessary authors", "OriginalFilename": program})

    def test_unpacked_programs_run_alone(self):
        for program in PROGRAMS:
            with self.subTest(program):
                imports = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(self.unpacked, program)],
                                         capture_output=True, text=True, check=True).stdout
                self.assertEqual(set(re.findall(r"DLL Name: (\S+)", imports)) - SYSTEM_DLLS, set())
        # The window's registration switches end at once, with no display needed.
        started = subprocess.run([WINE_RUN, os.path.join(self.unpacked, "tessary.exe"), "-regserver"],
                                 capture_output=True, timeout=120)
        self.assertEqual(started.returncode, 0, started.stderr)
        image = disc_scene(40, 20, 3)
        with open(os.path.join(self.unpacked, "frame.rla"), "wb") as out:
            out.write(encode_rla(image))
        result = subprocess.run([WINE_RUN, os.path.join(self.unpacked, "tessary-convert.exe"), "frame.rla"],
                                cwd=self.unpacked, capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"frame.rla -> frame.psd\n")
        self.assertEqual(len(list(PSDImage.open(os.path.join(self.unpacked, "frame.psd")))),
                         len(set(image[..., 5].flat)))


if __name__ == "__main__":
    unittest.main()
