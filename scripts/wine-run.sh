#!/bin/sh
# Runs a Windows program under Wine in a prefix of the build's own, made on first use, with
# Wine's own messages off and UTF-8 arguments: scripts/wine-run.sh program.exe [arguments]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$here/build-windows/wineprefix}"
export WINEDEBUG=-all
export LANG=C.UTF-8
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver="${wine%/*}/wineserver"
mkdir -p "$(dirname "$WINEPREFIX")"
# Tests run side by side: one of them prepares Wine while the others wait for it.
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$wine" wineboot --init >/dev/null 2>&1 </dev/null 9>&- || true
        "$wineserver" -w 2>/dev/null 9>&- || true
    fi
    # A server that outlives each program by half a minute, since starting one costs a second
    # per run. Wine's own services start with the first program and live as long as the
    # server: they start here, away from the output of the program that is being run, whose
    # reader would otherwise wait for them to end.
    if "$wineserver" -p 30 >/dev/null 2>&1 </dev/null 9>&-; then
        "$wine" cmd.exe /c exit >/dev/null 2>&1 </dev/null 9>&- || true
    fi
) 9>"$WINEPREFIX.lock"
exec "$wine" "$@"
