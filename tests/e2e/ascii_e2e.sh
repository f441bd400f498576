#!/usr/bin/env bash
# The ASCII chart as a person sees it: opened from the system menu, the
# cursor moved by keys and by dragging the mouse, the report line following
# it, closed again.
. "$(dirname "$0")/lib.sh"

# The report line sits in row 12 (1-based) between the window's borders.
report() { e2e_screen | sed -n 12p; }
cursor() { tmux -L "$E2E_SOCK" display -p -t main '#{cursor_x},#{cursor_y}'; }

e2e_start_at_desktop

e2e_keys F10
sleep 0.2
e2e_keys Enter
e2e_wait_for "Calculator  Alt-R"
e2e_keys a
e2e_wait_for "ASCII Chart"
# The grid: code 32 * row + column in every cell, as code page 437 glyphs.
e2e_check "row of the digits" "$(e2e_screen | sed -n 4p | grep -cF '║ !"#$%&'"'"'()*+,-./0123456789:;<=>?║')" "1"
e2e_check "row of the capitals" "$(e2e_screen | sed -n 5p | grep -cF '║@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_║')" "1"
e2e_check "first row starts with the faces" "$(e2e_screen | sed -n 3p | grep -cF '║ ☺☻♥♦♣♠•◘○◙')" "1"
e2e_check "report on code 0" "$(report | grep -cF '║  Char:   Decimal:   0 Hex: 00  ║')" "1"
e2e_check "cursor on code 0" "$(cursor)" "1,2"

e2e_keys A
sleep 0.3
e2e_check "report after A" "$(report | grep -cF '║  Char: A Decimal:  65 Hex: 41  ║')" "1"
e2e_check "cursor on A" "$(cursor)" "2,4"

e2e_keys End
sleep 0.2
e2e_keys Right Down
sleep 0.3
e2e_check "End, no wrap past the last cell" "$(report | grep -cF 'Decimal: 255 Hex: FF  ║')" "1"
e2e_check "cursor on the last cell" "$(cursor)" "32,9"

e2e_keys Home Up Left
sleep 0.3
e2e_check "Home, no wrap before the first cell" "$(report | grep -cF 'Decimal:   0 Hex: 00  ║')" "1"
e2e_keys Right Down
sleep 0.3
e2e_check "Right and Down" "$(report | grep -cF '║  Char: ! Decimal:  33 Hex: 21  ║')" "1"
e2e_check "cursor on !" "$(cursor)" "2,3"

# Dragging the mouse: the grid's cell (x, y) is at column x + 2, row y + 3.
e2e_keys -l $'\e[<0;3;5M'
sleep 0.3
e2e_check "press on A" "$(report | grep -cF '║  Char: A Decimal:  65 Hex: 41  ║')" "1"
e2e_keys -l $'\e[<32;4;5M'
sleep 0.3
e2e_check "report follows the drag" "$(report | grep -cF '║  Char: B Decimal:  66 Hex: 42  ║')" "1"
e2e_keys -l $'\e[<32;5;6M'
sleep 0.1
e2e_keys -l $'\e[<32;50;10M'
sleep 0.1
e2e_keys -l $'\e[<0;50;10m'
sleep 0.3
e2e_check "dragging outside keeps the last cell" "$(report | grep -cF '║  Char: c Decimal:  99 Hex: 63  ║')" "1"
e2e_check "cursor on c" "$(cursor)" "4,5"

e2e_keys M-F3
for i in $(seq 1 50); do e2e_screen | grep -qF "ASCII Chart" || break; sleep 0.1; done
e2e_check "chart closed" "$(e2e_screen | grep -c 'ASCII Chart')" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
