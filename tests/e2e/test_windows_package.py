"""The Windows zip as a user gets it: what it holds, that its converter needs no DLL beyond
Windows's own, and that the unpacked converter converts."""
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

from psd_tools import PSDImage

sys.path.insert(0, os.path.dirname(__file__))
from rla_writer import disc_scene, encode_rla  # noqa: E402

SOURCE = os.environ["TESSARY_SOURCE"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
SYSTEM_DLLS = {"ADVAPI32.dll", "KERNEL32.dll", "msvcrt.dll", "USER32.dll"}


class WindowsPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        made = subprocess.run([os.path.join(SOURCE, "scripts", "package-windows.sh")], cwd=SOURCE,
                              capture_output=True, text=True, timeout=600)
        assert made.returncode == 0, made.stderr
        cls.zip_path = os.path.join(SOURCE, next(line for line in made.stdout.splitlines() if line.endswith(".zip")))

    def test_holds_the_converter_and_its_documents(self):
        with zipfile.ZipFile(self.zip_path) as archive:
            top = os.path.basename(self.zip_path)[:-4]
            self.assertRegex(top, r"^tessary-\d+\.\d+\.\d+-windows-x64$")
            files = {name for name in archive.namelist() if not name.endswith("/")}
            self.assertEqual(files, {f"{top}/{name}" for name in
                                     ("tessary-convert.exe", "README.md", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt")})
            licence = archive.read(f"{top}/LICENSE.txt").decode()
            notices = archive.read(f"{top}/THIRD-PARTY-NOTICES.txt").decode()
        self.assertIn("MIT License", licence)
        self.assertIn("Copyright (c) 2026 the Tessary authors", licence)
        for component in ("CLI11", "=== OpenEXR ===", "Contributors to the OpenEXR Project", "=== Imath ===",
                          "Jean-loup Gailly", "Niels Lohmann", "GCC RUNTIME LIBRARY EXCEPTION", "winpthreads",
                          "GNU GENERAL PUBLIC LICENSE"):
            self.assertIn(component, notices)

    def test_unpacked_converter_runs_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            with zipfile.ZipFile(self.zip_path) as archive:
                archive.extractall(folder)
            exe = next(os.path.join(root, "tessary-convert.exe") for root, _, names in os.walk(folder)
                       if "tessary-convert.exe" in names)
            imports = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True, text=True,
                                     check=True).stdout
            self.assertEqual(set(re.findall(r"DLL Name: (\S+)", imports)) - SYSTEM_DLLS, set())
            image = disc_scene(40, 20, 3)
            with open(os.path.join(folder, "frame.rla"), "wb") as out:
                out.write(encode_rla(image))
            result = subprocess.run([WINE_RUN, exe, "frame.rla"], cwd=folder, capture_output=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout, b"frame.rla -> frame.psd\n")
            self.assertEqual(len(list(PSDImage.open(os.path.join(folder, "frame.psd")))), len(set(image[..., 5].flat)))


if __name__ == "__main__":
    unittest.main()
