#!/usr/bin/env bash
# Build all (Shift+F9) on a program of three files with the real AVR tools:
# a change not yet saved in a second window is saved and every file is
# compiled and linked; a second Build all compiles nothing; an error in
# uart.c stops the build, opens uart.c at the line, and Enter on the message
# opens it again. A folder with a Makefile runs make with the controller.
. "$(dirname "$0")/lib.sh"

prog="$E2E_ROOT/prog"
mkdir -p "$prog"
cat >"$prog/uart.h" <<'EOF'
void uart_init(void);
void uart_putc(char c);
EOF
cat >"$prog/uart.c" <<'EOF'
#include <avr/io.h>
#include "uart.h"

void uart_init(void) { UCSR0B = 1 << TXEN0; }

void uart_putc(char c)
{
    while (!(UCSR0A & (1 << UDRE0)))
        ;
    UDR0 = c;
}
EOF
cat >"$prog/main.c" <<'EOF'
#include "uart.h"

int main(void)
{
    uart_init();
    uart_putc('A');
    for (;;)
        ;
}
EOF

# make as the fake tools play it: it records its arguments and fails with a
# compiler message that names a file of its folder.
mk="$E2E_ROOT/mk"
mkdir -p "$mk" "$E2E_ROOT/bin" "$E2E_ROOT/fake"
printf 'int main(void) { return 0; }\n' >"$mk/main.c"
printf 'int a;\nint b = ;\n' >"$mk/uart.c"
printf 'all:\n' >"$mk/Makefile"
ln -s "$(cd "$(dirname "$0")/../fixtures/bin" && pwd)/make" "$E2E_ROOT/bin/make"
printf "uart.c:2:9: error: expected expression before ';' token\n" >"$E2E_ROOT/fake/make.err"
echo 2 >"$E2E_ROOT/fake/make.exit"
export FAKE_TOOL_DIR="$E2E_ROOT/fake"
export PATH="$E2E_ROOT/bin:$PATH"

# The output window's interior: screen rows 16..23; the front window's
# title row and its frame's bottom row (with line:column).
output() { e2e_screen | sed -n '16,23p'; }
title() { e2e_screen | sed -n 2p; }
indicator() { e2e_screen | sed -n 14p | grep -o '[0-9]*:[0-9]*' | head -1; }
has() { grep -cF -- "$1"; }
# The output window shows its first lines: click into it, then to the top.
output_top() {
    e2e_click 40 18
    e2e_keys C-PageUp
    sleep 0.3
}

e2e_start_at_desktop

# --- uart.c changed in a window behind main.c; Shift+F9 saves and builds all
e2e_open_file "$prog/uart.c"
e2e_keys C-PageDown Enter "/* changed here */" Enter
e2e_wait_for "/* changed here */"
e2e_open_file "$prog/main.c"
e2e_keys S-F9
e2e_wait_for "RAM   ["
e2e_check "uart.c saved" "$(grep -c 'changed here' "$prog/uart.c")" "1"
e2e_check "objects of both files" "$(ls "$prog/.tolve-objects" | grep -c '^\(main\|uart\)\.o$')" "2"
e2e_check "HEX file of the front file" "$(head -c 1 "$prog/main.hex")" ":"
e2e_check "memory report" "$(output | has 'Flash [')" "1"
output_top
e2e_check "header" "$(output | has 'Build all: main.c   Target-Controller: atmega168')" "1"
e2e_check "main.c compiled" "$(output | has 'Compile: main.c')" "1"
e2e_check "uart.c compiled" "$(output | has 'Compile: uart.c')" "1"
e2e_check "link line" "$(output | has 'Generate .elf file from: main.o uart.o')" "1"
e2e_check "hex line" "$(output | has 'Generate .hex file from: main.elf')" "1"
e2e_check "size report" "$(output | has 'AVR Memory Usage')" "1"

# --- nothing changed: nothing is compiled again
# The output window is in front now, main.c still the front edit window.
objects_before="$(stat -c %y "$prog/main.o" "$prog/uart.o")"
e2e_keys S-F9
e2e_wait_for "RAM   ["
output_top
e2e_check "nothing compiled" "$(output | has 'Nothing to compile: every object is up to date')" "1"
e2e_check "no compile line" "$(output | has 'Compile: ')" "0"
e2e_check "objects untouched" "$(stat -c %y "$prog/main.o" "$prog/uart.o")" "$objects_before"

# --- an error in uart.c (not open) stops the build and opens uart.c there
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
printf '#include <avr/io.h>\n#include "uart.h"\nint broken = ;\n' >"$prog/uart.c"
e2e_start
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
e2e_open_file "$prog/main.c"
e2e_keys S-F9
e2e_wait_for "uart.c:3:14: error: expected"
e2e_check "only uart.c compiled" "$(output | has 'Compile: ')" "1"
e2e_check "no link after the error" "$(output | has 'Generate .elf')" "0"
e2e_expect "uart.c in front" "1" eval 'title | has " $prog/uart.c "'
e2e_expect "cursor on the error" "3:14" indicator

# Enter on the message opens the file again once its window is closed.
e2e_keys M-F3
e2e_expect "main.c in front again" "1" eval 'title | has " $prog/main.c "'
row=$(e2e_screen | grep -n "uart.c:3:14: error" | cut -d: -f1)
e2e_click 20 "$row"
e2e_keys Enter
e2e_expect "Enter opens uart.c" "1" eval 'title | has " $prog/uart.c "'
e2e_expect "at the error" "3:14" indicator

# --- a folder with a Makefile: make runs there with the controller
e2e_open_file "$mk/main.c"
e2e_keys S-F9
e2e_wait_for "Make: $mk/Makefile   Target-Controller: atmega168"
e2e_check "make's arguments" "$(tr '\037' ' ' <"$E2E_ROOT/fake/calls")" \
    "make -C $mk MCU=atmega168 MCU_TARGET=atmega168 DEVICE=atmega168"
e2e_expect "make's message opens its file" "1" eval 'title | has " $mk/uart.c "'
e2e_expect "at make's line" "2:9" indicator

e2e_keys M-x
e2e_check "final exit status" "$(e2e_wait_exit)" "0"
e2e_finish
