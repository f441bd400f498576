#!/usr/bin/env bash
# Inside the chip as a person looks at it: stopped on a breakpoint, Alt+F2
# shows the registers, Alt+F6 the I/O registers by name (typing filters
# them to PORTB, Space on PB5 sets the bit, seen in the next read), Alt+F9
# the memory with the stack's depth; then a data watchpoint on the counter
# from the Breakpoints dialog stops the program after the store, the old
# and new value and the line that stored on the status line.
. "$(dirname "$0")/lib.sh"

for tool in avr-gcc avr-gdb; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is not on PATH"; exit 1; }
        echo "skipped: $tool is not on PATH"
        exit 77
    fi
done

cat >"$E2E_ROOT/count.c" <<'C'
#include <avr/io.h>
volatile unsigned char counter;
int main(void)
{
  DDRB = 0x20;
  for (;;) {
    counter++;
    PINB;
  }
}
C

e2e_start_at_desktop
e2e_open_file "$E2E_ROOT/count.c"
e2e_keys F9
e2e_wait_for "RAM   ["

# A breakpoint on the line that counts (line 7), and a start.
e2e_keys Down Down Down Down Down Down
e2e_keys C-F8
e2e_wait_for "Breakpoint set on line 7"
e2e_keys C-F7
e2e_wait_for "Stopped: breakpoint 1 at count.c:7"

e2e_keys M-F2
e2e_wait_for "Registers"
e2e_wait_for "r0 ="
e2e_check "SREG by its flags" "$(e2e_screen | grep -cE 'SREG=0x[0-9a-f]{2}  [ITHSVNZC.]{8}')" "1"
e2e_check "PC in bytes and words" "$(e2e_screen | grep -cE 'PC  =0x[0-9a-f]{4}  \(word 0x[0-9a-f]{4}\)')" "1"
e2e_check "cycles at the clock" "$(e2e_screen | grep -cE 'cycles [0-9,]+  \([0-9.]+ (us|ms|s) at [0-9]+ MHz\)')" "1"

e2e_keys M-F6
e2e_wait_for "I/O registers: ATmega"
e2e_keys p o r t b
e2e_wait_for "Filter: portb_"
e2e_check "only PORTB left" "$(e2e_screen | grep -cE 'PORTB  = 0x00  P(ORT)?B7=0')" "1"
e2e_check "DDRB filtered out" "$(e2e_screen | grep -c 'DDRB   = ')" "0"
# The cursor on PORTB: right over bits 7 and 6 to 5; Space flips it.
e2e_keys Right Right Right Space
e2e_wait_for "PORTB  = 0x20"
e2e_check "PB5 set" "$(e2e_screen | grep -cE 'P(ORT)?B5=1')" "1"
e2e_keys Escape
e2e_wait_for "Type a name to filter"

e2e_keys M-F9
e2e_wait_for "Memory: SRAM at 0x0100"
e2e_wait_for "0100  "
e2e_check "the stack's depth" "$(e2e_screen | grep -cE 'stack [0-9]+ bytes')" "1"

# A data watchpoint from the Breakpoints dialog.
e2e_keys C-F6
e2e_wait_for "Watchpoint..."
e2e_keys M-w
e2e_wait_for "Data watchpoint"
e2e_keys counter Enter
e2e_wait_for "watch counter  when written"
e2e_keys Escape
e2e_keys C-F7
e2e_wait_for "Stopped: watchpoint on counter: 0 '\\000' -> 1 '\\001' at count.c:7"
e2e_check "where it stands marked" "$(e2e_screen | grep -c '►    PINB;')" "1"

e2e_keys C-F2
e2e_wait_for "Debugging ended"
e2e_keys M-x
e2e_wait_exit >/dev/null
e2e_finish
