"""The two Debian packages CPack makes, tessary-convert (the converter) and tessary (the window):
lintian finds nothing wrong, each holds what its part of a Linux install needs where Debian puts
it, their dependencies come from the programs' libraries (the converter's name no Qt, GTK, Mesa
or Wayland library, so a farm node takes none), the window's names the converter's package, and
the converter's manual page carries every option of its --help."""
import glob
import gzip
import os
import re
import subprocess
import tempfile
import unittest

CPACK_CONFIG = os.environ["TESSARY_CPACK_CONFIG"]
CONVERT = os.environ["TESSARY_CONVERT"]

EXECUTABLE, DATA = "-rwxr-xr-x", "-rw-r--r--"
# Each package's files (every one of them), and their modes as dpkg-deb lists them.
CONTENTS = {
    "tessary-convert": {
        "./usr/bin/tessary-convert": EXECUTABLE,
        "./usr/share/man/man1/tessary-convert.1.gz": DATA,
        "./usr/share/bash-completion/completions/tessary-convert": DATA,
        "./usr/share/tessary-convert/listing.schema.json": DATA,
        "./usr/share/doc/tessary-convert/README.md": DATA,
        "./usr/share/doc/tessary-convert/copyright": DATA,
        "./usr/share/doc/tessary-convert/THIRD-PARTY-NOTICES": DATA,
        "./usr/share/doc/tessary-convert/changelog.gz": DATA,
    },
    "tessary": {
        "./usr/bin/tessary": EXECUTABLE,
        "./usr/share/man/man1/tessary.1.gz": DATA,
        "./usr/share/applications/tessary.desktop": DATA,
        "./usr/share/mime/packages/tessary-rla.xml": DATA,
        "./usr/share/icons/hicolor/32x32/apps/tessary.png": DATA,
        "./usr/share/doc/tessary/copyright": DATA,
        "./usr/share/doc/tessary/THIRD-PARTY-NOTICES": DATA,
        "./usr/share/doc/tessary/changelog.gz": DATA,
    },
}
# What a window system brings: none of it in the converter's dependencies.
WINDOW_SYSTEM = re.compile(r"^(libqt|libgtk|libgl|libegl|libgbm|libwayland|libx11|libxcb|libdrm|mesa)")


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        made = run("cpack", "--config", CPACK_CONFIG, "-B", cls.folder.name,
                   "-D", "CPACK_OUTPUT_FILE_PREFIX=" + cls.folder.name)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        cls.version = run(CONVERT, "--version").stdout.split()[-1]
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        cls.debs = {package: os.path.join(cls.folder.name, "%s_%s_%s.deb" % (package, cls.version, architecture))
                    for package in CONTENTS}

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def field(self, package, name):
        return run("dpkg-deb", "--field", self.debs[package], name).stdout.strip()

    def depends(self, package):
        return [entry.strip() for entry in self.field(package, "Depends").split(",")]

    def member(self, package, path):
        unpacked = os.path.join(self.folder.name, "unpacked-" + package)
        if not os.path.isdir(unpacked):
            subprocess.run(["dpkg-deb", "--extract", self.debs[package], unpacked], check=True)
        with gzip.open(os.path.join(unpacked, path), "rt") as f:
            return f.read()

    def test_one_package_for_each_part_and_no_other(self):
        self.assertEqual(sorted(glob.glob(os.path.join(self.folder.name, "*.deb"))), sorted(self.debs.values()))

    def test_lintian_finds_no_error_or_warning(self):
        result = run("lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", *self.debs.values())
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_name_and_version(self):
        for package in CONTENTS:
            with self.subTest(package):
                self.assertEqual((self.field(package, "Package"), self.field(package, "Version")), (package, self.version))

    def test_contents(self):
        for package, contents in CONTENTS.items():
            with self.subTest(package):
                listing = {}
                for line in run("dpkg-deb", "--contents", self.debs[package]).stdout.splitlines():
                    mode, owner, _size, _date, _time, path = line.split(None, 5)
                    if not mode.startswith("d"):
                        listing[path] = (mode, owner)
                self.assertEqual(listing, {path: (mode, "root/root") for path, mode in contents.items()})

    def test_dependencies_come_from_the_libraries(self):
        def declared(library, depends):
            return any(re.fullmatch(re.escape(library) + r" \(>= [^)]+\)", entry) for entry in depends)

        converter, window = self.depends("tessary-convert"), self.depends("tessary")
        for library in ("libc6", "libstdc++6", "libopenexr-3-1-30"):
            self.assertTrue(declared(library, converter), converter)
        self.assertEqual([entry for entry in converter if WINDOW_SYSTEM.match(entry)], [])
        for library in ("libc6", "libstdc++6", "libqt6core6", "libqt6widgets6"):
            self.assertTrue(declared(library, window), window)
        self.assertIn("tessary-convert (= %s)" % self.version, window)
        self.assertEqual(self.field("tessary", "Recommends"), "fonts-wine")
        self.assertEqual(self.field("tessary-convert", "Recommends"), "")

    def test_converter_page_carries_every_option_of_its_help(self):
        page = self.member("tessary-convert", "usr/share/man/man1/tessary-convert.1.gz").replace("\\-", "-")
        options = re.findall(r"--[a-z][a-z-]*", run(CONVERT, "--help").stdout)
        self.assertGreater(len(options), 10)
        self.assertEqual([option for option in options if option not in page], [])
        sections = re.findall(r"^\.SH \"?([A-Z ]+)", page, re.MULTILINE)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXAMPLES", "EXIT STATUS", "FILES", "SEE ALSO"):
            self.assertIn(section, sections)

    def test_window_page_names_the_file_and_registration_switches(self):
        page = self.member("tessary", "usr/share/man/man1/tessary.1.gz").replace("\\-", "-")
        for word in ("FILE", "-regserver", "-unregserver", "--help", "--version", "tessary-convert"):
            self.assertIn(word, page)


if __name__ == "__main__":
    unittest.main()
