"""The Debian package CPack makes: lintian finds nothing wrong, it holds what a Linux install
needs where Debian puts it, its dependencies come from the programs' libraries, and the
converter's manual page carries every option of its --help."""
import glob
import gzip
import os
import re
import subprocess
import tempfile
import unittest

CPACK_CONFIG = os.environ["TESSARY_CPACK_CONFIG"]
CONVERT = os.environ["TESSARY_CONVERT"]

# Path in the package, and its mode as dpkg-deb lists it.
CONTENTS = [
    ("./usr/bin/tessary", "-rwxr-xr-x"),
    ("./usr/bin/tessary-convert", "-rwxr-xr-x"),
    ("./usr/share/man/man1/tessary.1.gz", "-rw-r--r--"),
    ("./usr/share/man/man1/tessary-convert.1.gz", "-rw-r--r--"),
    ("./usr/share/bash-completion/completions/tessary-convert", "-rw-r--r--"),
    ("./usr/share/applications/tessary.desktop", "-rw-r--r--"),
    ("./usr/share/mime/packages/tessary-rla.xml", "-rw-r--r--"),
    ("./usr/share/icons/hicolor/32x32/apps/tessary.png", "-rw-r--r--"),
    ("./usr/share/doc/tessary/README.md", "-rw-r--r--"),
    ("./usr/share/doc/tessary/copyright", "-rw-r--r--"),
    ("./usr/share/doc/tessary/THIRD-PARTY-NOTICES", "-rw-r--r--"),
    ("./usr/share/doc/tessary/changelog.gz", "-rw-r--r--"),
]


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
        (cls.deb,) = glob.glob(os.path.join(cls.folder.name, "tessary_*.deb"))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def field(self, name):
        return run("dpkg-deb", "--field", self.deb, name).stdout.strip()

    def member(self, path):
        unpacked = os.path.join(self.folder.name, "unpacked")
        if not os.path.isdir(unpacked):
            subprocess.run(["dpkg-deb", "--extract", self.deb, unpacked], check=True)
        with gzip.open(os.path.join(unpacked, path), "rt") as f:
            return f.read()

    def test_lintian_finds_no_error_or_warning(self):
        result = run("lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", self.deb)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_name_and_version(self):
        version = run(CONVERT, "--version").stdout.split()[-1]
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(os.path.basename(self.deb), "tessary_%s_%s.deb" % (version, architecture))
        self.assertEqual((self.field("Package"), self.field("Version")), ("tessary", version))

    def test_contents(self):
        listing = {}
        for line in run("dpkg-deb", "--contents", self.deb).stdout.splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            listing[path] = (mode, owner)
        for path, mode in CONTENTS:
            with self.subTest(path=path):
                self.assertEqual(listing.get(path), (mode, "root/root"))
        self.assertEqual([path for path in listing if not path.startswith("./usr/")], [])
        self.assertEqual([path for path in listing if path.startswith("./usr/local")], [])

    def test_dependencies_come_from_the_libraries(self):
        depends = [entry.strip() for entry in self.field("Depends").split(",")]
        for library in ("libc6", "libstdc++6", "libqt6core6", "libqt6widgets6"):
            with self.subTest(library=library):
                self.assertTrue(any(re.fullmatch(re.escape(library) + r" \(>= [^)]+\)", entry) for entry in depends),
                                depends)

    def test_converter_page_carries_every_option_of_its_help(self):
        page = self.member("usr/share/man/man1/tessary-convert.1.gz").replace("\\-", "-")
        options = re.findall(r"--[a-z][a-z-]*", run(CONVERT, "--help").stdout)
        self.assertGreater(len(options), 10)
        self.assertEqual([option for option in options if option not in page], [])
        sections = re.findall(r"^\.SH \"?([A-Z ]+)", page, re.MULTILINE)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXAMPLES", "EXIT STATUS", "FILES", "SEE ALSO"):
            self.assertIn(section, sections)

    def test_window_page_names_the_file_and_registration_switches(self):
        page = self.member("usr/share/man/man1/tessary.1.gz").replace("\\-", "-")
        for word in ("FILE", "-regserver", "-unregserver", "tessary-convert"):
            self.assertIn(word, page)


if __name__ == "__main__":
    unittest.main()
