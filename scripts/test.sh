#!/bin/sh
# Installs what is missing, then builds and runs every test, normally and under the sanitizers.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
ctest --test-dir build --output-on-failure -j2
scripts/build.sh sanitize
ctest --test-dir build-sanitize --output-on-failure -j2
