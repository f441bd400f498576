#!/usr/bin/env bash
# Undo and redo as a person meets them in a real terminal: typing undone and
# redone with Ctrl+U and Ctrl+P, the "M" of unsaved changes going away when
# undo comes back to the saved text, Redo from the Edit menu by mouse, and a
# line of 300 characters typed at 80 columns kept whole.
. "$(dirname "$0")/lib.sh"

printf 'int x;\n' >"$E2E_ROOT/a.c"
e2e_start_at_desktop
e2e_open_file "$E2E_ROOT/a.c"
e2e_wait_for "int x;"
row() { e2e_screen | sed -n "$1p"; }
# The frame line with the indicator: its flags ("IM" or "I") and position.
flags() { row 14 | sed 's/[^A-Z0-9:]/ /g' | awk '{ print $1, $2 }'; }

# --- typed, saved, typed on: undo stops at the saved text, and the "M" goes
e2e_keys -l "hello "
e2e_expect "typed" "IM 1:7" flags
e2e_keys F2
e2e_expect "saved" "I 1:7" flags
e2e_keys -l "world"
e2e_expect "typed on" "IM 1:12" flags
e2e_keys C-u
e2e_expect "undone to the saved text" "I 1:7" flags
e2e_check "its text" "$(row 3 | grep -c '║hello int x;')" "1"
e2e_keys C-u
e2e_expect "undone past it" "IM 1:1" flags
e2e_keys C-p
e2e_expect "redone to the saved text" "I 1:7" flags

# --- Redo from the Edit menu, by mouse: "Edit" in the menu bar, then "Redo"
e2e_click 12 1
e2e_wait_for "Ctrl+P"
y=$(e2e_screen | grep -n "Redo" | head -1 | cut -d: -f1)
e2e_click 14 "$y"
e2e_expect "redone from the menu" "IM 1:12" flags
e2e_check "the whole text back" "$(row 3 | grep -c '║hello worldint x;')" "1"

# --- a line of 300 characters typed key by key (no bracketed paste)
line=$(for i in $(seq 1 30); do printf '%09d,' "$i"; done)
e2e_keys C-q c Enter
e2e_keys -l "$line"
e2e_expect "the cursor after the 300th character" "IM 3:301" flags
e2e_check "its end shown" "$(row 5 | grep -c '000000029,000000030, ')" "1"
e2e_keys F2
e2e_expect "saved" "I 3:301" flags
e2e_check "written whole" "$(sed -n 3p "$E2E_ROOT/a.c")" "$line"

e2e_finish
