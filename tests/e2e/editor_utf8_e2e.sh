#!/usr/bin/env bash
# A C source in UTF-8 as a person sees it: the comment "Schleife für jede
# LED" in grey with its "ü", the register name in magenta; a typed "ä" is
# saved as the bytes C3 A4; the Edit menu switches the colours off, and the
# next start remembers that.
. "$(dirname "$0")/lib.sh"

printf '/* Schleife f\xc3\xbcr jede LED */\nint main(void) {\n    PORTB = 0x01;\n}\n' \
    >"$E2E_ROOT/led.c"

e2e_start_at_desktop
e2e_open_file "$E2E_ROOT/led.c"

# Screen rows (1-based): 2 the top frame, 3.. the text.
coloured_row() { tmux -L "$E2E_SOCK" capture-pane -p -e -N -t main | sed -n "$1p"; }
has() { grep -cF -- "$1"; }
e2e_check "the ü is one character" "$(e2e_screen | sed -n 3p | has '║/* Schleife für jede LED */ ')" "1"
e2e_check "the comment is grey" "$(coloured_row 3 | has $'\e[37m/* Schleife für jede LED */')" "1"
e2e_check "the register is magenta" "$(coloured_row 5 | has $'\e[95mPORTB')" "1"
e2e_check "the keyword is white" "$(coloured_row 4 | has $'\e[97mvoid')" "1"

# The cursor stands at the start of the text.
e2e_keys -l 'ä'
e2e_wait_for "║ä/* Schleife für"
e2e_expect "one column further" "1" eval 'e2e_screen | has " 1:2 "'
e2e_keys F2
e2e_expect "saved as UTF-8" " c3 a4 2f 2a" eval "od -An -tx1 -N4 '$E2E_ROOT/led.c'"

# Edit > Syntax colours: off, and the menu says so.
e2e_keys M-e
e2e_wait_for "Syntax colours"
e2e_check "the switch shows On" "$(e2e_screen | grep -c 'Syntax colours *On')" "1"
e2e_keys s
e2e_expect "the comment in the text colour" "0" eval "coloured_row 3 | has $'\e[37m'"
e2e_keys M-e
e2e_wait_for "Syntax colours"
e2e_check "the switch shows Off" "$(e2e_screen | grep -c 'Syntax colours *Off')" "1"
e2e_keys Escape Escape

# The settings file keeps the choice for the next start.
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_start_in "$E2E_ROOT" "TOLVE_ROOT='$E2E_ROOT' '$TOLVE_BIN' led.c"
e2e_wait_for "led.c"
e2e_check "still one colour" "$(coloured_row 3 | has $'\e[37m')" "0"
e2e_check "the text is as saved" "$(e2e_screen | sed -n 3p | has '║ä/* Schleife für jede LED */ ')" "1"

e2e_finish
