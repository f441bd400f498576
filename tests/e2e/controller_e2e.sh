#!/usr/bin/env bash
# Choosing a controller as a person does: the controller dialog opened from
# the Compile menu, "2560" typed to find the ATmega2560, a click on another
# row of a wider search, OK, and the choice kept in the settings file (the
# record's old controller number untouched, the name in its extension
# block) for the next start.
. "$(dirname "$0")/lib.sh"

open_dialog() {
    e2e_keys M-c
    e2e_wait_for "Microcontroller & Programmer" || return 1
    e2e_keys m
    e2e_wait_for "Controller & Programmers"
}
# Row y (1-based) inside the dialog, whose left border is column 19; the
# frame's characters take several bytes, so sed counts characters.
dialog_row() { e2e_screen | sed -n "${1}p" | LC_ALL=C.UTF-8 sed -E 's/^.{19}//; s/║.*$//'; }
list_row() { dialog_row "$1" | LC_ALL=C.UTF-8 sed -E 's/^(.{17}).*/\1/; s/^ *//; s/ *$//'; }
info_row() { dialog_row "$1" | sed 's/^ *//; s/ *$//'; }
# The -mmcu name the line under the list names.
info_mmcu() { info_row 19 | sed 's/,.*//'; }

e2e_start_at_desktop
open_dialog

e2e_keys -l 2560
e2e_expect "the search" "Search: 2560" info_row 18
e2e_check "one chip is left" "$(list_row 7)|$(list_row 8)" "ATmega2560|"
e2e_check "what it is" "$(info_row 19)" "-mmcu=atmega2560, avrdude -p m2560"

# Backspace widens the search; a click chooses the chip on the second row.
e2e_keys BSpace
e2e_expect "the wider search" "Search: 256" info_row 18
second=$(list_row 8)
e2e_click 25 8
want="-mmcu=$(echo "$second" | tr 'A-Z' 'a-z')"
e2e_expect "the clicked chip" "$want" info_mmcu

# Back to the ATmega2560 by typing, and OK.
e2e_keys C-y
e2e_keys -l 2560
e2e_expect "the search again" "Search: 2560" info_row 18
e2e_keys Enter
e2e_wait_for "Untitled"
e2e_keys M-x
e2e_check "the program ends" "$(e2e_wait_exit)" "0"

conf=$(e2e_conf)
e2e_check "the record keeps the ATmega168" "$(od -A n -t x1 -N 4 "$conf" | tr -d ' ')" "02000000"
e2e_check "the name is in the block" "$(grep -c atmega2560 "$conf")" "1"

# The next start opens the dialog on it.
e2e_start
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
open_dialog
e2e_expect "chosen again" "-mmcu=atmega2560, avrdude -p m2560" info_row 19
e2e_keys Escape

e2e_finish
