#!/bin/sh
# Configures and builds one variant: scripts/build.sh [release|sanitize]
set -eu
cd "$(dirname "$0")/.."
variant=${1:-release}
case "$variant" in
    release) cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null ;;
    sanitize) cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON >/dev/null ;;
    *) echo "unknown variant $variant" >&2; exit 2 ;;
esac
cmake --build "$( [ "$variant" = release ] && echo build || echo build-sanitize )"
