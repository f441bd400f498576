#!/usr/bin/env bash
# The pins over time and the analog inputs as a person uses them: a
# program toggles PB5 every 50 ms from a timer and prints what ADC0 reads.
# On the simulated board, T in the Board window records, L shows the trace
# in the Logic analyser; N puts cursor A on PB5's next edge, Tab and N N
# put B one edge later, and the read-outs say 50 ms. A voltage set on ADC0
# reaches the program; the trace exported as VCD names the pin; Alt+X
# leaves no trace folder behind.
. "$(dirname "$0")/lib.sh"

if ! command -v avr-gcc >/dev/null; then
    [ "${CI:-}" = true ] && { echo "FAIL: avr-gcc is not on PATH"; exit 1; }
    echo "skipped: avr-gcc is not on PATH"
    exit 77
fi

# The IDE's private folders go here, where the test can see them go.
export XDG_RUNTIME_DIR="$E2E_ROOT/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$E2E_ROOT/blink.c" <<'C'
#define F_CPU 16000000UL
#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/delay.h>
static void put(char c) { while (!(UCSR0A & (1 << UDRE0))); UDR0 = c; }
ISR(TIMER1_COMPA_vect) { PORTB ^= 1 << 5; }
int main(void)
{
  UBRR0H = 0; UBRR0L = 103;
  UCSR0B = 1 << TXEN0;
  ADMUX = 1 << REFS0;  /* AVCC as the reference, ADC0 */
  ADCSRA = (1 << ADEN) | (7 << ADPS0);
  DDRB = 1 << 5;
  OCR1A = 12499;  /* 50 ms at 16 MHz / 64 */
  TCCR1B = (1 << WGM12) | (1 << CS11) | (1 << CS10);
  TIMSK1 = 1 << OCIE1A;
  sei();
  for (;;) {
    ADCSRA |= 1 << ADSC;
    while (ADCSRA & (1 << ADSC));
    unsigned v = ADC;
    char d[6];
    int n = 0;
    do { d[n++] = '0' + v % 10; v /= 10; } while (v);
    put('a'); put('d'); put('c'); put('=');
    while (n) put(d[--n]);
    put('\r'); put('\n');
    _delay_ms(100);
  }
}
C

e2e_start_at_desktop

# --- Controller & Programmers: ATmega328 and the Simulator
e2e_keys M-c
e2e_wait_for "Reset Controller"
e2e_keys m
e2e_wait_for "Simulator"
e2e_keys Down Tab Down Down Down Down Down
sleep 0.2
e2e_keys Enter
sleep 0.3

# --- build, flash into the simulator: the Board shows the ADC inputs
e2e_open_file "$E2E_ROOT/blink.c"
e2e_keys F9
e2e_wait_for "Data:"
e2e_keys F8
e2e_wait_for "Board"
e2e_wait_for "adc=0"
e2e_wait_for "ADC0 0.00 V"
e2e_check "AVCC at 5 V" "$(e2e_screen | grep -c 'AVCC 5.00 V')" "1"

# --- ADC0 at 2.5 V: Down from the last port onto ADC0, Enter, type it
e2e_click 60 3
e2e_keys Down Down Down Enter
e2e_wait_for "(V or mV)"
e2e_keys C-y
e2e_keys -l "2500 mV"
e2e_keys Enter
e2e_wait_for "ADC0 2.50 V"
e2e_wait_for "adc=51"  # 2.5 V of 5 V: 511 or 512 of 1024

# --- record, then show the trace
e2e_keys t
e2e_wait_for "Trace: recording"
sleep 0.5
e2e_keys l
e2e_wait_for "Logic analyser"
e2e_check "a row for PB5" "$(e2e_screen | grep -c '║PB5  ')" "1"
e2e_check "the ruler starts at 0 ms" "$(e2e_screen | grep -c '║         0 ms ')" "1"

# --- the cursors on two edges in a row
e2e_keys n
e2e_wait_for "for 50.000 ms"
e2e_keys Tab n n
e2e_wait_for "(20.000 Hz)  (B moves)"
e2e_check "the time between the edges" \
    "$(e2e_screen | grep -c 'Δt 50.000 ms (20.000 Hz)')" "1"
e2e_check "PB5's level run" "$(e2e_screen | grep -cE 'PB5 (high|low) for 50.000 ms')" "1"

# --- export as VCD, under the name the dialog proposes
e2e_keys M-c
e2e_wait_for "Export trace as VCD"
e2e_keys x
e2e_wait_for "blink.vcd"
e2e_keys Enter
e2e_expect "the VCD file is written" "1" \
    eval "grep -c 'var wire 1 . PB5 ' '$E2E_ROOT/blink.vcd' 2>/dev/null"
e2e_check "a trace folder while running" "$(ls -d "$XDG_RUNTIME_DIR"/tolve-trace-* | wc -l)" "1"

# --- Alt+X: the private folder goes with the program
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_check "no trace folder left" "$(ls -d "$XDG_RUNTIME_DIR"/tolve-trace-* 2>/dev/null | wc -l)" "0"
e2e_finish
