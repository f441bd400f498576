#!/usr/bin/env bash
# A fresh copy of the committed sources, built as scripts/run builds it and
# installed into a scratch prefix: the installed tolve-sim runs a program,
# tolve answers --version, and the help file and manual pages are there.
set -euo pipefail

: "${TOLVE_SOURCE_DIR:?TOLVE_SOURCE_DIR must name the source tree}"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILS=0
fail() {
    echo "FAIL: $*"
    FAILS=$((FAILS + 1))
}

if ! command -v avr-gcc >/dev/null; then
    # In CI the tool chain is installed: a missing one is a failure there.
    [[ "${CI:-}" == true ]] && { echo "FAIL: avr-gcc is missing"; exit 1; }
    echo "SKIP: avr-gcc is not installed"
    exit 77
fi

# Only what is committed counts: a file left out of git breaks this build.
mkdir "$WORK/src"
git -C "$TOLVE_SOURCE_DIR" archive HEAD | tar -x -C "$WORK/src"

# scripts/run's own cmake lines, run in the copy (lib.sh gives them
# TOLVE_REPO and build_jobs), so this builds what a user's first run builds.
# shellcheck source=scripts/lib.sh
source "$WORK/src/scripts/lib.sh"
mapfile -t steps < <(grep -E '^cmake ' "$WORK/src/scripts/run")
[[ ${#steps[@]} -ge 2 ]] || { echo "FAIL: no cmake lines in scripts/run"; exit 1; }
for step in "${steps[@]}"; do
    echo "== $step"
    eval "$step" >"$WORK/build.log" 2>&1 || { tail -30 "$WORK/build.log"; echo "FAIL: $step"; exit 1; }
done

PREFIX="$WORK/prefix"
cmake --install "$TOLVE_REPO/build" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; echo "FAIL: cmake --install"; exit 1; }

# tolve --version names the project's version.
version=$(sed -nE 's/^project\(tolve VERSION ([0-9.]+).*/\1/p' "$WORK/src/CMakeLists.txt")
first=$("$PREFIX/bin/tolve" --version | head -1)
[[ "$first" == "tolve $version" ]] || fail "tolve --version says '$first', not 'tolve $version'"

# The files beside the programs, as installed.
for f in share/tolve/tolve.help share/man/man1/tolve.1 share/man/man1/tolve-sim.1; do
    [[ -s "$PREFIX/$f" ]] || fail "$f is not installed"
done
cmp -s "$PREFIX/share/tolve/tolve.help" "$WORK/src/doc/tolve.help" ||
    fail "the installed help file is not doc/tolve.help"
if command -v groff >/dev/null; then
    for page in tolve.1 tolve-sim.1; do
        warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$PREFIX/share/man/man1/$page" 2>&1)
        [[ -z "$warnings" ]] || fail "$page: $warnings"
    done
fi

# The installed simulator runs a tiny program and ends at "quit".
printf '#include <avr/io.h>\nint main(void) { DDRB = 1; for (;;) PORTB ^= 1; }\n' >"$WORK/tiny.c"
avr-gcc -mmcu=atmega328p -Os -o "$WORK/tiny.elf" "$WORK/tiny.c"
out=$(printf 'quit\n' | timeout 20 "$PREFIX/bin/tolve-sim" --mcu atmega328p --clock 1000000 \
    "$WORK/tiny.elf") || fail "tolve-sim ended with status $?"
[[ "$(head -1 <<<"$out")" == "hello tolve-sim 1" ]] || fail "tolve-sim said: $out"
grep -qx 'mcu atmega328p 1000000 option' <<<"$out" || fail "tolve-sim named no controller: $out"

[[ $FAILS -eq 0 ]] && echo "PASS: built, installed and run from the committed sources"
exit $((FAILS > 0))
