#!/bin/sh
# Render every Blender scene in this folder again. Each script rebuilds its
# scene from nothing, writes its EXR next to itself and updates its entry
# in expected.json. Works from any directory; set BLENDER to use another
# binary (the files here came from Blender 3.4).
set -e
here=$(cd "$(dirname "$0")" && pwd)
blender=${BLENDER:-blender}
"$blender" --version | head -n 1
for scene in passes view_layers quoted_names raw_hashes half_ids stereo; do
    echo "== $scene"
    "$blender" -b --factory-startup --python-exit-code 1 --python "$here/$scene.py"
done
