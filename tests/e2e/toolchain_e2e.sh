#!/usr/bin/env bash
# The tool chain as a person uses it, with the real AVR tools: F9 on a file
# with an error shows the compiler's message and stops; F9 on a good file
# shows the memory report; F8 shows its banner while avrdude runs and then
# avrdude's own error (no programmer is attached); the fuse dialog ended
# with Esc asks, and Cancel programs nothing; a controller chosen in the
# settings dialog is still chosen after a restart.
. "$(dirname "$0")/lib.sh"

printf 'int main(void)\n{\n  return 0\n}\n' >"$E2E_ROOT/bad.c"
printf '#include <avr/io.h>\nint main(void)\n{\n  DDRB = 1;\n  for (;;) PORTB ^= 1;\n}\n' >"$E2E_ROOT/good.c"
# avrdude as installed, only slower to start, so the banner can be seen.
mkdir -p "$E2E_ROOT/bin"
real_avrdude=$(command -v avrdude)
printf '#!/bin/sh\nsleep 2\nexec %s "$@"\n' "$real_avrdude" >"$E2E_ROOT/bin/avrdude"
chmod +x "$E2E_ROOT/bin/avrdude"
export PATH="$E2E_ROOT/bin:$PATH"

e2e_start_at_desktop

open_file() { e2e_open_file "$E2E_ROOT/$1"; }
# The output window's interior: screen rows 16..23.
output() { e2e_screen | sed -n '16,23p'; }
has() { grep -cF -- "$1"; }

# --- a compile error stops the build
open_file bad.c
e2e_keys F9
e2e_wait_for "Compile: bad.c   Target-Controller: atmega168"
e2e_wait_for "error: expected ';' before '}' token"
e2e_check "no linking after the error" "$(output | has 'Generate .elf')" "0"
e2e_check "no object file" "$(ls -a "$E2E_ROOT" "$E2E_ROOT/.tolve-objects" 2>/dev/null | grep -c 'bad\.o')" "0"

# --- a good build ends with the memory report
open_file good.c
e2e_keys F9
e2e_wait_for "Data:"
e2e_check "memory report" "$(output | has 'Program:')" "1"
e2e_check "HEX file written" "$(head -c 1 "$E2E_ROOT/good.hex")" ":"

# --- flash: banner while avrdude runs, then its own error under the header
e2e_keys F8
e2e_wait_for "AVRDUDE is writing to the device, please wait..."
e2e_wait_for "Flashes Controller using USBtiny: $E2E_ROOT/good.hex"
e2e_wait_for "avrdude done.  Thank you."
e2e_check "header first" "$(output | grep -n 'Flashes Controller' | cut -d: -f1)" "1"
e2e_check "avrdude's error under it" "$(output | sed -n 2p | grep -c '^.avrdude')" "1"
# avrdude found no programmer and ended with status 1: the run failed,
# whatever its last line says, in the title and on the status line.
e2e_check "the title says the flash failed" "$(e2e_screen | has 'Output - flash failed')" "1"
e2e_check "so does the status line" \
    "$(e2e_screen | tail -n 1 | has 'Flash failed: avrdude ended with exit status 1')" "1"

# --- fuses: Esc on the dialog goes to programming; with no chip to read
# nothing is asked and nothing written
e2e_keys M-c
e2e_wait_for "Microcontroller & Programmer"
e2e_keys u
e2e_wait_for "Crystal > 8 MHz"
e2e_keys Escape
e2e_wait_for "could not be read"
e2e_keys Escape
e2e_wait_for "The current fuse values are unknown: nothing was written."

# --- a setting that survives a restart
e2e_keys M-c
e2e_wait_for "Reset Controller"
e2e_keys m
e2e_wait_for "Controller & Programmers"
e2e_keys Down Enter
sleep 0.3
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_check "controller stored" "$(od -An -tu4 -N4 "$(e2e_conf)" | tr -d ' ')" "3"
e2e_stop
e2e_start
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
sleep 0.3
e2e_keys M-c
e2e_wait_for "Reset Controller"
e2e_keys m
e2e_wait_for "Controller & Programmers"
e2e_check "ATmega328P chosen after the restart" \
    "$(e2e_screen | has '-mmcu=atmega328p, avrdude -p m328p')" "1"
e2e_keys Escape
e2e_keys M-x
e2e_check "second exit status" "$(e2e_wait_exit)" "0"

e2e_finish
