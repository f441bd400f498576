#!/usr/bin/env bash
# One serial port, two users, and a board pulled out: the monitor is open
# on COM1 and the serial cable programmer uses COM1 too. F8 makes the
# monitor let go of the port while avrdude (a fake one that insists on
# having the port to itself) runs, and take it back afterwards; then the
# device (a pseudo-terminal) disappears, the window says so and stays, and
# a new pseudo-terminal under the same name (most often with the old one's
# number) is not opened by itself nor by typing: only closing and opening
# the monitor again takes it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/serial_lib.sh"
fixtures="$(cd "$(dirname "$0")/../fixtures" && pwd)"

peer_do() { touch "$E2E_ROOT/peer.$1"; }
# The screen row (1-based) of the first line showing the text.
row_of() { e2e_screen | grep -nF -- "$1" | head -1 | cut -d: -f1; }
count() { e2e_screen | grep -cF -- "$1"; }

mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/fake"
# The settings record: the defaults (COM1 for the monitor and for the
# programmer), with the serial cable as the programmer.
for v in 2 2 2 2 0 0 6 1 0 0 0 1 1 0; do printf "\\x$(printf %02x "$v")\\x00\\x00\\x00"; done |
    e2e_write_conf
printf 'int main(void) { return 0; }\n' >"$E2E_ROOT/blink.c"
touch "$E2E_ROOT/fake/avrdude.exclusive"
# F8 finds no HEX file yet and builds first; the stand-in objcopy writes one.
printf ':00000001FF\n' >"$E2E_ROOT/fake/avr-objcopy.write-last"
export PATH="$fixtures/bin:$PATH" FAKE_TOOL_DIR="$E2E_ROOT/fake"

serial_peer_start

e2e_start
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
e2e_open_file "$E2E_ROOT/blink.c"

rs232_menu o
e2e_wait_for "RS-232"
peer_send 'Hello from the AVR\r\n'
e2e_wait_for "Hello from the AVR"

# --- F8: the port goes to avrdude and comes back
e2e_keys F8
e2e_wait_for "-- port handed to the programmer --"
e2e_wait_for "-- port reopened --"
e2e_check "avrdude had the port to itself" "$(cat "$E2E_ROOT/fake/avrdude.port")" "free"
e2e_check "avrdude got COM1" "$(tr '\037' ' ' <"$E2E_ROOT/fake/calls" | grep -c -- "-P $E2E_ROOT/dev/ttyS0 ")" "1"
peer_send 'booted again\r\n'
e2e_wait_for "booted again"
handed=$(row_of "-- port handed to the programmer --")
booted=$(row_of "booted again")
e2e_check "the board's text comes after the hand-over" "$([ "$handed" -lt "$booted" ] && echo yes)" "yes"
e2e_check "the monitor still runs" "$(count 'RS-232 - ')" "0"

# --- the board is pulled out: the window stays and says so
peer_do unplug
e2e_wait_for "-- device gone: /dev/ttyS0"
e2e_wait_for "-- a pseudo-terminal: not opened again by its name --"
e2e_wait_for "RS-232 - closed"
e2e_keys -l "q"
e2e_wait_for "-- keys are not sent: /dev/ttyS0 is closed --"

# --- a new terminal under the name: nothing of it shows, nothing typed
# reaches it
peer_do plug
for i in $(seq 1 50); do [ -e "$E2E_ROOT/peer.plug" ] || break; sleep 0.1; done
peer_send 'not for the monitor\r\n'
# The new terminal echoes what its far end writes: that is no typing.
for i in $(seq 1 50); do [ -e "$E2E_ROOT/peer.out" ] || break; sleep 0.1; done
sleep 0.2
: > "$E2E_ROOT/peer.in"
e2e_keys -l "secret"
sleep 0.6  # more than the monitor's look for a gone port
e2e_check "the new terminal is not shown" "$(count 'not for the monitor')" "0"
e2e_check "typing does not reach it" "$(cat "$E2E_ROOT/peer.in")" ""
e2e_check "not reopened" "$(count '-- port reopened --')" "1"

# --- closed and opened again by the user, the monitor takes it
rs232_menu c
e2e_expect "the monitor closed" "0" count "RS-232 - closed"
rs232_menu o
e2e_wait_for "RS-232"
peer_send 'hello again\r\n'
e2e_wait_for "hello again"
: > "$E2E_ROOT/peer.in"
e2e_keys -l "x"
for i in $(seq 1 50); do grep -q x "$E2E_ROOT/peer.in" && break; sleep 0.1; done
e2e_check "typing reaches the device again" "$(cat "$E2E_ROOT/peer.in")" "x"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
