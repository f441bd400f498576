#!/usr/bin/env bash
# The simulated board as a person uses it: ATmega328 and the "Simulator"
# programmer chosen, F9 builds a program that greets, echoes what it
# receives and blinks PB0; F8 starts it in tolve-sim. The monitor opens on
# the board's UART and shows the greeting, typed text comes back, the Board
# window's PB0 LED changes, Space pauses (the simulated time stands still)
# and resumes; closing the Board ends the simulation and the monitor's use
# of its terminal, F8 starts again. A second program that recurses without
# end stops with a stack overflow shown on the Board, and Alt+X leaves no
# simulator behind.
. "$(dirname "$0")/lib.sh"

if ! command -v avr-gcc >/dev/null; then
    [ "${CI:-}" = true ] && { echo "FAIL: avr-gcc is not on PATH"; exit 1; }
    echo "skipped: avr-gcc is not on PATH"
    exit 77
fi

cat >"$E2E_ROOT/hello.c" <<'C'
#define F_CPU 16000000UL
#include <avr/io.h>
#include <util/delay.h>
static void put(char c) { while (!(UCSR0A & (1 << UDRE0))); UDR0 = c; }
int main(void)
{
  UBRR0H = 0; UBRR0L = 103;
  UCSR0B = (1 << TXEN0) | (1 << RXEN0);
  DDRB = 1;
  for (const char *s = "Hello\r\n"; *s; ++s) put(*s);
  for (;;) {
    for (int i = 0; i < 150; ++i) {
      if (UCSR0A & (1 << RXC0)) put(UDR0);
      _delay_ms(1);
    }
    PORTB ^= 1;
  }
}
C

cat >"$E2E_ROOT/deep.c" <<'C'
volatile int sink;
int deep(int n) { volatile char frame[8]; frame[0] = n; return deep(n + 1) + frame[0]; }
int main(void) { sink = deep(0); for (;;); }
C

sims() { pgrep -f "tolve-sim .*$E2E_ROOT/hello.elf" | wc -l; }
all_sims() { pgrep -f "tolve-sim .*$E2E_ROOT/" | wc -l; }

e2e_start_at_desktop

# --- Controller & Programmers: ATmega328 and the Simulator
e2e_keys M-c
e2e_wait_for "Reset Controller"
e2e_keys m
e2e_wait_for "Simulator"
e2e_keys Down Tab Down Down Down Down Down
sleep 0.2
e2e_check "simulator marked" "$(e2e_screen | grep -c '(•) Simulator')" "1"
e2e_keys Enter
sleep 0.3

# --- F9, then F8
e2e_open_file "$E2E_ROOT/hello.c"
e2e_keys F9
e2e_wait_for "Data:"
e2e_keys F8
e2e_wait_for "Board"
e2e_wait_for "Hello"
e2e_check "one simulator runs" "$(sims)" "1"
e2e_check "the Board names the controller" \
    "$(e2e_screen | grep -c 'ATmega328P at 16 MHz (setting)')" "1"
e2e_check "the monitor is on the simulated UART" "$(e2e_screen | grep -c 'RS-232')" "1"

# --- typed text reaches the program and comes back
e2e_keys -l "echo me"
e2e_wait_for "echo me"

# --- PB0 blinks: its LED row looks different over a second
pb_rows=$(for _ in $(seq 1 12); do
    tmux -L "$E2E_SOCK" capture-pane -e -p -t main | grep ' PB ' | head -1
    sleep 0.1
done | sort -u | wc -l)
e2e_check "PB0 changes" "$([ "$pb_rows" -ge 2 ] && echo yes)" "yes"

# --- Space on the Board window pauses: the simulated time stands still
e2e_click 60 3
e2e_keys Space
e2e_wait_for "Paused"
first=$(e2e_screen | grep -o 'Paused *[0-9.]* s')
sleep 0.6
e2e_check "time stands still while paused" "$(e2e_screen | grep -o 'Paused *[0-9.]* s')" "$first"
e2e_keys Space
e2e_wait_for "Running"

# --- closing the Board window ends the simulation: the monitor lets go of
# its terminal and says so; F8 starts a new one and the monitor follows
e2e_keys M-F3
e2e_wait_for "-- the simulation ended --"
e2e_wait_for "RS-232 - simulation ended"
e2e_expect "the simulator ended" "0" sims
e2e_keys F8
e2e_wait_for "Board"
e2e_expect "the new simulation greets in the monitor" "2" \
    eval "e2e_screen | grep -c Hello"
e2e_check "the monitor is open again" "$(e2e_screen | grep -c 'RS-232 - ')" "0"

# --- a stack overflow stops the board with its reason, and the IDE lives on
e2e_open_file "$E2E_ROOT/deep.c"
e2e_keys C-F9
e2e_wait_for "stack overflow at 0x"
e2e_check "the Board says it stopped" "$(e2e_screen | grep -c '│ Stopped ')" "1"
# The Board's rows joined, however the reason wraps there.
board_text() { e2e_screen | sed -n 's/.*│\(.*\)│$/\1/p' | tr '\n' ' ' | tr -s ' '; }
e2e_check "below RAM, in which function" "$(board_text | grep -c 'below RAM) at PC 0x.* in')" "1"

# --- Alt+X ends the simulation with the program
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_check "no simulator left" "$(all_sims)" "0"
e2e_finish
