#!/usr/bin/env bash
# Debugging a board instead of the simulator: the board (a stand-in that
# speaks the gdb remote protocol on a pseudo-terminal, linked as
# /dev/ttyACM0) is chosen in "Debug target..." from the list of serial
# devices, the monitor is open on the same port. Ctrl+F7 writes the program
# into the board, stops on the breakpoint with the watch's value, names the
# board on the status line and starts no simulator and no Board window; the
# monitor lets go of the port meanwhile and takes it back at the end.
. "$(dirname "$0")/lib.sh"
: "${GDB_PEER:?GDB_PEER must name the gdb_peer helper}"

for tool in avr-gcc avr-gdb; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is not on PATH"; exit 1; }
        echo "skipped: $tool is not on PATH"
        exit 77
    fi
done

cat >"$E2E_ROOT/count.c" <<'C'
volatile int counter;
int main(void)
{
  for (;;) {
    counter++;
  }
}
C
# The board's flash holds some program when it is found; the debugger
# writes this one over it.
avr-gcc -mmcu=atmega168 -Os -o "$E2E_ROOT/old.elf" "$E2E_ROOT/count.c"
mkfifo "$E2E_ROOT/board.in"
"$GDB_PEER" tty atmega168 "$E2E_ROOT/old.elf" <"$E2E_ROOT/board.in" >"$E2E_ROOT/board.out" &
BOARD=$!
exec 9>"$E2E_ROOT/board.in"
# The terminal's server keeps a copy of the pipe's end: the board is ended by its id.
trap 'kill $BOARD 2>/dev/null; wait $BOARD; e2e_cleanup' EXIT
for i in $(seq 1 50); do grep -q '^tty ' "$E2E_ROOT/board.out" && break; sleep 0.1; done
mkdir -p "$E2E_ROOT/dev"
ln -s "$(sed -n 's/^tty //p' "$E2E_ROOT/board.out")" "$E2E_ROOT/dev/ttyACM0"

simulators() { pgrep -f "tolve-sim .*$E2E_ROOT/count.elf" | wc -l; }
count() { e2e_screen | grep -cF -- "$1"; }

e2e_start_at_desktop
# The monitor on ttyACM0 (the last of its port list's devices but the
# simulator's UART), opened.
e2e_keys M-r
e2e_wait_for "Open Monitor"
e2e_keys e
e2e_wait_for "RS-232 Settings"
e2e_keys BTab Space M-k
e2e_keys M-r
e2e_wait_for "Open Monitor"
e2e_keys o
e2e_wait_for "═ RS-232 ═"
e2e_open_file "$E2E_ROOT/count.c"

# The target: the gdb server on a serial port, ttyACM0 from the list.
e2e_keys S-F3
e2e_wait_for "Debug target"
e2e_check "the board's port is listed" "$(count '( ) ttyACM0')" "1"
e2e_keys Down Tab Space M-k
e2e_expect "the dialog closed" "0" count "Debug target"

e2e_keys Down Down Down Down
e2e_keys C-F8
e2e_wait_for "Breakpoint set on line 5"
e2e_keys S-F4
e2e_wait_for "Watch expression"
e2e_keys counter Enter

e2e_keys C-F7
e2e_wait_for "Stopped: breakpoint 1 at count.c:5 (gdb server on ttyACM0)"
e2e_wait_for "counter = 0"
e2e_check "no simulator" "$(simulators)" "0"
e2e_check "no Board window" "$(count 'Board')" "0"
e2e_keys C-F7
e2e_wait_for "counter = 1"

# The monitor let go of the port for the session.
e2e_keys F6
for i in $(seq 1 5); do
    e2e_screen | sed -n 2p | grep -qF "RS-232" && break
    e2e_keys F6
    sleep 0.2
done
e2e_wait_for "RS-232 - handed to the programmer"

e2e_keys C-F2
e2e_wait_for "Debugging ended"
e2e_wait_for "-- port reopened --"
e2e_check "the board was let go" "$(grep -c '^detached' "$E2E_ROOT/board.out")" "1"
e2e_keys M-x
e2e_wait_exit >/dev/null
e2e_finish
