#!/usr/bin/env bash
# "tolve --build" from a script: no terminal, the real tool chain, the
# Output lines on standard output, status 0 / 1 / 2, the settings file read
# but never written, compile_commands.json, and --flash through a stand-in
# avrdude.
. "$(dirname "$0")/lib.sh"

if ! command -v avr-gcc >/dev/null; then
    [ "${CI:-}" = true ] && { echo "FAIL: avr-gcc is not on PATH"; exit 1; }
    echo "avr-gcc is not on PATH: skipped"
    exit 77
fi

fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/w/prog" "$E2E_ROOT/w/broken" "$E2E_ROOT/w/two"
export TOLVE_ROOT=$E2E_ROOT
# The settings' place follows HOME, as for the starts in tmux.
export HOME=$E2E_HOME
unset XDG_CONFIG_HOME XDG_STATE_HOME
# The compiler's quotes are plain ASCII ones in the C locale, whatever the
# caller's locale is.
export LC_ALL=C
cd "$E2E_ROOT/w" || exit 1
# Not a terminal in sight: standard input is /dev/null, output a file.
run() { "$TOLVE_BIN" "$@" </dev/null >"$E2E_ROOT/out" 2>"$E2E_ROOT/err"; }

cat >prog/main.c <<'C'
#include <avr/io.h>
int blink(void);
int main (void) { DDRB = 1; for (;;) PORTB ^= blink(); }
C
cat >prog/blink.c <<'C'
int blink(void) { return 1; }
C

# --- No settings file: the defaults, and none is written.
run --build prog
e2e_check "good build status" "$?" "0"
e2e_check "header names the front file" "$(head -1 "$E2E_ROOT/out")" \
    "Build all: main.c   Target-Controller: atmega168"
e2e_check "both sources compiled" "$(grep -c '^Compile: ' "$E2E_ROOT/out")" "2"
e2e_check "memory bar" "$(grep -c '^Flash \[' "$E2E_ROOT/out")" "1"
e2e_check "nothing on stderr" "$(cat "$E2E_ROOT/err")" ""
e2e_check "HEX ends with the end record" "$(tail -1 prog/main.hex | tr -d '\r')" ":00000001FF"
e2e_check "no settings file written" "$(ls "$(dirname "$(e2e_conf)")" 2>/dev/null)" ""

# --- Nothing changed: nothing compiled again, still status 0.
run --build prog
e2e_check "no-op build status" "$?" "0"
e2e_check "no-op build compiles nothing" "$(grep -c '^Compile: ' "$E2E_ROOT/out")" "0"

# --- A settings file for the atmega8: used, and left byte for byte alone.
printf '\001\0\0\0\0\0\0\0\002\0\0\0\002\0\0\0\0\0\0\0\0\0\0\0\006\0\0\0\001\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\001\0\0\0\001\0\0\0\0\0\0\0' |
    e2e_write_conf
before=$(md5sum <"$(e2e_conf)")
run --build prog
e2e_check "atmega8 build status" "$?" "0"
e2e_check "the settings' controller" "$(head -1 "$E2E_ROOT/out")" \
    "Build all: main.c   Target-Controller: atmega8"
e2e_check "settings file unchanged" "$(md5sum <"$(e2e_conf)")" "$before"
rm "$(e2e_conf)"

# --- A broken file: status 1, the message in the usual form, a last line
# on stderr.
printf 'int main(void) { return x; }\n' >broken/main.c
run --build broken
e2e_check "broken build status" "$?" "1"
e2e_check "error line" "$(grep -c "^broken/main.c:1:25: error: 'x' undeclared" "$E2E_ROOT/out")" "1"
e2e_check "failure on stderr" "$(cat "$E2E_ROOT/err")" \
    "tolve: build failed: avr-gcc ended with exit status 1"

# --- Two files with main: status 1 and why.
printf 'int main(void) { return 0; }\n' >two/a.c
printf 'int main(void) { return 1; }\n' >two/b.c
run --build two
e2e_check "two mains status" "$?" "1"
e2e_check "two mains message" "$(cat "$E2E_ROOT/err")" \
    "tolve: several C files in two have main( in them: a.c b.c"
run --build no-such-folder
e2e_check "missing folder status" "$?" "1"
e2e_check "missing folder message" "$(cat "$E2E_ROOT/err")" "tolve: no-such-folder is no folder"

# --- Wrong command lines: status 2, the usage on stderr, nothing built.
for args in "--flash prog" "--build prog two" "--build +3 prog" "--build --bogus prog"; do
    # shellcheck disable=SC2086
    run $args
    e2e_check "status of '$args'" "$?" "2"
    e2e_check "usage after '$args'" "$(tail -1 "$E2E_ROOT/err")" \
        "Usage: tolve [--help] [--version] [[+LINE] FILE]..."
done

# --- compile_commands.json: valid JSON, one entry per source, the
# compile's own argument vector.
run --compile-commands prog
e2e_check "compile commands status" "$?" "0"
json=$(python3 -c '
import json, sys
db = json.load(open(sys.argv[1]))
for e in sorted(db, key=lambda e: e["file"]):
    print(e["directory"] == sys.argv[2], e["file"], " ".join(e["arguments"]))
' prog/compile_commands.json "$E2E_ROOT/w")
e2e_check "compile commands" "$json" "True prog/blink.c avr-gcc prog/blink.c -c -std=c99 -o prog/.tolve-objects/blink.o -Os -mmcu=atmega168
True prog/main.c avr-gcc prog/main.c -c -std=c99 -o prog/.tolve-objects/main.o -Os -mmcu=atmega168"

# --- --flash: avrdude (a stand-in that records its call) gets the HEX.
mkdir -p "$E2E_ROOT/bin" "$E2E_ROOT/fake"
ln -s "$fixtures/bin/fake_tool" "$E2E_ROOT/bin/avrdude"
PATH="$E2E_ROOT/bin:$PATH" FAKE_TOOL_DIR="$E2E_ROOT/fake" run --build --flash prog
e2e_check "flash status" "$?" "0"
e2e_check "avrdude was given the HEX" \
    "$(tr '\037' ' ' <"$E2E_ROOT/fake/calls" | grep -c 'flash:w:prog/main.hex')" "1"
echo 1 >"$E2E_ROOT/fake/avrdude.exit"
PATH="$E2E_ROOT/bin:$PATH" FAKE_TOOL_DIR="$E2E_ROOT/fake" run --build --flash prog
e2e_check "failed flash status" "$?" "1"
e2e_check "failed flash message" "$(cat "$E2E_ROOT/err")" \
    "tolve: flash failed: avrdude ended with exit status 1"
e2e_check "still no settings file" "$(ls "$(dirname "$(e2e_conf)")" 2>/dev/null)" ""

# --- A folder with a project file builds the project's program with its
# flags: its controller, its clock as F_CPU, its sources folder.
mkdir -p proj/src
cat >proj/tolve.project <<'P'
# a program of its own
name = lamp
controller = atmega328p
clock = 8000000
sources = src
P
cat >proj/src/main.c <<'C'
#include <avr/io.h>
_Static_assert(F_CPU == 8000000UL, "the project's clock");
int main(void) { DDRB = 1; for (;;) PORTB ^= 1; }
C
run --build proj
e2e_check "project build status" "$?" "0"
e2e_check "the project's program" "$(tail -1 proj/lamp.hex 2>&1 | tr -d '\r')" ":00000001FF"
e2e_check "for the project's controller" "$(head -1 "$E2E_ROOT/out")" "Build: lamp   Target-Controller: atmega328p"
run --compile-commands proj
e2e_check "project compile commands status" "$?" "0"
e2e_check "project compile commands carry its flags" \
    "$(python3 -c '
import json, sys
db = json.load(open(sys.argv[1]))
print(len(db), all("-DF_CPU=8000000UL" in e["arguments"] and "-mmcu=atmega328p" in e["arguments"] for e in db))
' proj/compile_commands.json)" "1 True"
printf 'optimize = 4\n' >>proj/tolve.project
run --build proj
e2e_check "a wrong project line: status" "$?" "1"
e2e_check "a wrong project line: the message names it" \
    "$(grep -c 'tolve.project:6: optimize' "$E2E_ROOT/err")" "1"

e2e_finish
