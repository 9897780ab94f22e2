"""scripts/build-windows-libraries.sh without a network, in a network namespace of its own and a
copy of the source tree's scripts: it stops on the first source tarball it cannot fetch, naming
the file, where it was to come from, and where to put it by hand."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["TESSARY_SOURCE"]


class OfflineLibrariesTest(unittest.TestCase):
    def test_a_failed_download_names_the_file_and_its_address(self):
        if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
            self.skipTest("no network namespace can be made here (it needs root)")
        with tempfile.TemporaryDirectory() as tree:
            for part in ("scripts/build-windows-libraries.sh", "cmake/windows-x64-mingw.cmake"):
                os.makedirs(os.path.join(tree, os.path.dirname(part)), exist_ok=True)
                shutil.copy2(os.path.join(SOURCE, part), os.path.join(tree, part))
            result = subprocess.run(["unshare", "--net", os.path.join(tree, "scripts/build-windows-libraries.sh")],
                                    capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, re.compile(
            r"^build-windows-libraries\.sh: cannot download imath_[\d.]+\.orig\.tar\.gz \(imath's source\) from "
            r"http://\S+/pool/main/i/imath/imath_[\d.]+\.orig\.tar\.gz: curl: \(\d+\) .+\n"
            rf"Put that file into {re.escape(tree)}/build-windows/sources/ and build again\.\n$"))


if __name__ == "__main__":
    unittest.main()
