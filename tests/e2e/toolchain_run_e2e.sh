#!/usr/bin/env bash
# Build feedback as a person uses it: F9 on a file with an error on line 5
# column 3 puts the cursor there; Alt+F8 walks through the two messages
# after it; Enter on a message line of the output window goes to its place;
# Esc stops an avrdude that hangs, with everything it started; Ctrl+F9
# builds and flashes in one go.
. "$(dirname "$0")/lib.sh"

fixtures="$(cd "$(dirname "$0")/../fixtures/bin" && pwd)"
printf '#include <avr/io.h>\nint main(void)\n{\n  DDRB = 1;\n  x = 2;\n  foo();\n  return 0;\n}\n' >"$E2E_ROOT/err.c"
printf '#include <avr/io.h>\nint main(void)\n{\n  DDRB = 1;\n  return 0;\n}\n' >"$E2E_ROOT/good.c"
# avrdude is swapped between a fake that hangs and one that plays a script.
mkdir -p "$E2E_ROOT/bin" "$E2E_ROOT/fake"
ln -sf "$fixtures/hang-with-child" "$E2E_ROOT/bin/avrdude"
export PATH="$E2E_ROOT/bin:$PATH"
export HANG_PIDS="$E2E_ROOT/hang.pids"
export FAKE_TOOL_DIR="$E2E_ROOT/fake"

e2e_start_at_desktop

# The frame of the front editor (screen row 14) with its line:column.
indicator() { e2e_screen | sed -n 14p | grep -o '[0-9]*:[0-9]*' | head -1; }
status() { e2e_screen | sed -n 25p; }
has() { grep -cF -- "$1"; }

# --- F9: the cursor lands on the error
e2e_open_file "$E2E_ROOT/err.c"
e2e_keys F9
e2e_wait_for "Output - build failed: 1 error, 1 warning"
e2e_expect "cursor on the error" "5:3" indicator
e2e_check "the message on the status line" "$(status | has "5:3 error: 'x' undeclared")" "1"

# --- Alt+F8 through the next two messages, Alt+F7 back
e2e_keys M-F8
e2e_wait_for "5:3 note: each undeclared identifier"
e2e_keys M-F8
e2e_wait_for "6:3 warning: implicit declaration of function 'foo'"
e2e_expect "cursor on the warning" "6:3" indicator
e2e_keys M-F8
e2e_wait_for "No further message"
e2e_keys M-F7
e2e_wait_for "5:3 note: each undeclared"

# --- a click on the error line of the output window, then Enter
e2e_keys Down Down
e2e_expect "cursor moved away" "7:3" indicator
row=$(e2e_screen | grep -n "err.c:5:3: error" | cut -d: -f1)
e2e_click 10 "$row"
e2e_check "output window active" "$(e2e_screen | sed -n 15p | has '╔')" "1"
e2e_keys Enter
e2e_expect "Enter leads to the error" "5:3" indicator

# --- F8 on the broken file builds first and flashes nothing
e2e_keys F8
e2e_wait_for "Build failed: avr-gcc ended with exit status 1"
# The reason came first; the build's messages may have scrolled it away.
e2e_click 10 "$(e2e_screen | grep -n "Build failed: avr-gcc" | cut -d: -f1)"
e2e_keys C-PPage
e2e_wait_for "there is no err.hex yet: building first"
e2e_check "the build failed, not avrdude" "$(e2e_screen | has 'Output - build failed')" "1"
e2e_check "avrdude never ran" "$(test -e "$HANG_PIDS" && echo ran || echo no)" "no"

# --- Esc stops an avrdude that hangs, on a program that is built
e2e_open_file "$E2E_ROOT/good.c"
e2e_keys F9
e2e_wait_for "Data:"
e2e_keys F8
e2e_wait_for "avrdude running - Esc cancels"
e2e_wait_for "avrdude: waiting for the device"
e2e_keys x y Enter
sleep 0.3
e2e_keys Escape
started=$(date +%s%N)
e2e_wait_for "avrdude was cancelled"
took=$(( ($(date +%s%N) - started) / 1000000 ))
e2e_check "cancelled within 3 s" "$([ "$took" -lt 3000 ] && echo yes)" "yes"
e2e_check "frame back to the count" "$(e2e_screen | has '─ Output ─')" "1"
e2e_check "keys typed meanwhile were dropped" "$(e2e_screen | sed -n 3,13p | has 'xy')" "0"
e2e_expect "no process of the run is left" "0" \
    sh -c "for p in \$(cat '$HANG_PIDS'); do ps -o stat= -p \$p | grep -v Z; done | wc -l"

# --- Ctrl+F9: build, then flash
ln -sf "$fixtures/fake_tool" "$E2E_ROOT/bin/avrdude"
printf 'avrdude: 176 bytes of flash written\n' >"$E2E_ROOT/fake/avrdude.err"
e2e_open_file "$E2E_ROOT/good.c"
e2e_keys C-F9
e2e_wait_for "avrdude: 176 bytes of flash written"
e2e_check "memory bar above the flash" "$(e2e_screen | has 'Flash [')" "1"
e2e_check "flash header" "$(e2e_screen | has "Flashes Controller using USBtiny: $E2E_ROOT/good.hex")" "1"
e2e_check "avrdude wrote the new HEX file" \
    "$(tr '\037' ' ' <"$E2E_ROOT/fake/calls")" "avrdude -c usbtiny -p m168 -U flash:w:$E2E_ROOT/good.hex:i"
e2e_check "HEX file built" "$(head -c 1 "$E2E_ROOT/good.hex")" ":"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
