#!/bin/sh
# Installs what is missing, then builds and runs every test, normally and under the sanitizers,
# and fuzzes the load and save paths for a minute.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
ctest --test-dir build --output-on-failure -j2
scripts/build.sh sanitize
ctest --test-dir build-sanitize --output-on-failure -j2
fuzz/run.sh 60
