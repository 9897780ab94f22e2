"""The bash completion of tessary-convert, driven as bash drives it: COMP_WORDS split at the
word breaks, COMP_CWORD, COMP_LINE and COMP_POINT set, the function called, COMPREPLY read."""
import os
import re
import subprocess
import tempfile
import unittest

CONVERT = os.environ["TESSARY_CONVERT"]
COMPLETION = os.environ["TESSARY_COMPLETION"]
COMPLETION_LIBRARY = "/usr/share/bash-completion/bash_completion"

# Stands in for a converter that lists Cryptomatte layers and views: a line per input, the keys
# only for EXR files, one name holding a bracket and an escaped quote.
LISTING_STUB = r"""#!/bin/sh
for input; do
    case "$input" in
        *.exr) printf '%s\n' '{"file": "z.exr", "width": 4, "cryptomattes": ["CryptoObject", "CryptoMaterial", "Odd ]\"name"], "views": ["left", "right"], "ids": []}' ;;
        *.rla) printf '%s\n' '{"file": "x.rla", "width": 4, "ids": [{"id": 1, "name": "cryptomattes"}]}' ;;
    esac
done
"""

DRIVER = r"""
source "$COMPLETION_LIBRARY"
source "$COMPLETION"
# compopt works only while readline completes; record what was asked instead.
compopt() { [[ " $* " == *" -o nospace "* ]] && nospace=1; return 0; }
nospace=0
COMP_LINE=$1
COMP_POINT=${#COMP_LINE}
shift
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
_tessary_convert "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf 'nospace=%s\n' "$nospace"
printf '%s\n' "${COMPREPLY[@]}"
"""

# Each case: the line after the program's name, up to the cursor; whether the stub lists; what
# the completion offers (exactly); and whether it keeps the cursor at the word's end.
CASES = [
    ("--fo", False, {"--force-background", "--format="}, False),
    ("--form", False, {"--format="}, True),
    ("--format=", False, {"text", "json", "tsv"}, False),
    ("--format=j", False, {"json"}, False),
    ("--format t", False, {"text", "tsv"}, False),
    ("--id-channel=", False, {"object", "node", "material", "aux:"}, False),
    ("--id-channel=au", False, {"aux:"}, True),
    ("--depth=", False, {"8", "16"}, False),
    ("--edges=", False, {"split", "whole"}, False),
    ("--group=", False, {"none", "material"}, False),
    ("-j ", False, set(), False),
    ("", False, {"x.rla", "y.RPF", "z.exr", "sub"}, False),
    ("x.", False, {"x.rla"}, False),
    ("-q sub/", False, {"sub/inner.rla"}, False),
    ("-o ", False, {"notes.psd", "sub"}, False),
    ("z.exr --cryptomatte=", True, {"CryptoObject", "CryptoMaterial", 'Odd ]"name'}, False),
    ("z.exr --cryptomatte CryptoM", True, {"CryptoMaterial"}, False),
    ("x.rla z.exr --cryptomatte=Crypto", True, {"CryptoObject", "CryptoMaterial"}, False),
    ("x.rla --cryptomatte=", True, set(), False),
    ("missing.exr --cryptomatte=", True, set(), False),
    ("z.exr --view=", True, {"left", "right"}, False),
    ("z.exr --view r", True, {"right"}, False),
    ("z.exr --beauty=", True, set(), False),
]


def comp_words(line):
    """The words bash hands a completion function: split at blanks, then at = and :."""
    words = []
    for word in line.split(" "):
        words.extend(re.findall(r"[=:]+|[^=:]+", word) or [""])
    return words


class BashCompletionTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        for name in ("x.rla", "x.txt", "y.RPF", "z.exr", "notes.psd", "sub/inner.rla", "sub/inner.txt"):
            os.makedirs(os.path.dirname(os.path.join(self.dir, name)), exist_ok=True)
            open(os.path.join(self.dir, name), "wb").close()
        self.stub = os.path.join(self.dir, "tessary-convert")
        with open(self.stub, "w") as out:
            out.write(LISTING_STUB)
        os.chmod(self.stub, 0o755)

    def tearDown(self):
        self.folder.cleanup()

    def complete(self, line, program):
        # The cursor sits on the last word; the words before it are as typed.
        words = [program] + comp_words(line)
        result = subprocess.run(
            ["bash", "-c", DRIVER, "driver", program + " " + line] + words[:-1] + [words[-1]],
            cwd=self.dir, capture_output=True, text=True,
            env=dict(os.environ, COMPLETION_LIBRARY=COMPLETION_LIBRARY, COMPLETION=COMPLETION))
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.split("\n")[:-1]
        return set(line for line in lines[1:] if line), lines[0] == "nospace=1"

    def test_completions(self):
        for line, stub, offered, nospace in CASES:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line, self.stub if stub else CONVERT), (offered, nospace))


if __name__ == "__main__":
    unittest.main()
