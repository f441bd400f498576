#!/usr/bin/env bash
# The calculator as a person uses it: opened from the system menu, driven
# by keys, Esc correcting instead of closing, several open at once, each
# with its own number, closed with Alt+F3.
. "$(dirname "$0")/lib.sh"

# The calculator stands at columns 6..29, rows 5..19 (1-based); its display
# is row 7. Between the two double bars lie two blanks, the display (18
# columns, right-aligned with one blank at its end) and two more blanks.
calc_shows() {
    local want interior
    want=$(printf '  %17s   ' "$1")
    interior=$(e2e_screen | sed -n 7p | awk -F'║' '{print $2}')
    e2e_check "$2" "$interior" "$want"
}
calc_count() { e2e_screen | grep -c '═ Calc ═'; }
open_calc() {
    e2e_keys F10
    sleep 0.2
    e2e_keys Enter
    e2e_wait_for "Calculator"
    e2e_keys c
    sleep 0.4
}

e2e_start_at_desktop

# System menu > Calculator: the dialog with its buttons and a 0.
open_calc
e2e_wait_for "═ Calc ═"
e2e_check "button row" "$(e2e_screen | sed -n 9p | awk -F'║' '{print $2}')" "   C ▄  ← ▄  % ▄  ± ▄ "
calc_shows "0" "fresh display"

# Typed arithmetic; Enter is "=".
e2e_keys -l '12+30'
e2e_keys Enter
sleep 0.3
calc_shows "42" "12+30 Enter"
e2e_keys -l '/8='
sleep 0.3
calc_shows "5.25" "42/8="

# Esc corrects (a new entry of 0 after a result) and keeps the window open.
e2e_keys Escape
sleep 0.5
e2e_check "Esc keeps the calculator open" "$(calc_count)" "1"
calc_shows "0" "Esc after a result"

# Division by zero: only C leaves the error.
e2e_keys -l '7/0='
sleep 0.3
calc_shows "Error" "7/0="
e2e_keys -l '5+'
sleep 0.3
calc_shows "Error" "keys ignored after an error"
e2e_keys -l 'c5_'
sleep 0.3
calc_shows "-5" "c clears, _ changes the sign"

# A second calculator over the first has its own state; Alt+F3 closes it.
open_calc
calc_shows "0" "second calculator starts at 0"
e2e_keys -l '99'
sleep 0.3
calc_shows "99" "second calculator"
e2e_keys M-F3
sleep 0.5
calc_shows "-5" "first calculator kept its number"
e2e_keys M-F3
for i in $(seq 1 30); do [ "$(calc_count)" = "0" ] && break; sleep 0.1; done
e2e_check "all calculators closed" "$(calc_count)" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_stop
e2e_finish
