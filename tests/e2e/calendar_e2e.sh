#!/usr/bin/env bash
# The calendar as a person sees it: opened from the system menu on the
# current month with today highlighted, paged by keys and by mouse, closed
# again.
. "$(dirname "$0")/lib.sh"

# "December  2026 ▲  ▼" for the month that lies n months from now.
heading() {
    local when
    when=$(LC_ALL=C date -d "$(date +%Y-%m-15) $1 month" '+%B %Y')
    printf '%-10s%4s \xe2\x96\xb2  \xe2\x96\xbc ' "${when% *}" "${when#* }"
}

open_calendar() {
    e2e_keys F10
    sleep 0.2
    e2e_keys Enter
    e2e_wait_for "Calculator  Alt-R"
    e2e_keys l
}

# Row 5 (1-based) holds the heading: the window's interior starts one row
# below its frame in row 4.
heading_row() { e2e_screen | sed -n 5p; }

e2e_start_at_desktop

open_calendar
e2e_wait_for "Su Mo Tu We Th Fr Sa"
e2e_check "title" "$(e2e_screen | sed -n 4p | grep -c ' Month ')" "1"
e2e_check "current month" "$(heading_row | grep -cF "$(heading 0)")" "1"

# Today stands out: its two digits carry the highlight colour (green
# background), and no other cell does.
today=$(printf '%2d' "$((10#$(date +%d)))")
colours=$(tmux -L "$E2E_SOCK" capture-pane -p -e -N -t main | sed -n 6,12p)
e2e_check "today highlighted" "$(grep -cF $'42m'"$today" <<<"$colours")" "1"

e2e_keys +
sleep 0.3
e2e_check "+ pages forward" "$(heading_row | grep -cF "$(heading 1)")" "1"
colours=$(tmux -L "$E2E_SOCK" capture-pane -p -e -N -t main | sed -n 6,12p)
e2e_check "no highlight in another month" "$(grep -cF $'42m' <<<"$colours")" "0"
e2e_keys Down
sleep 0.3
e2e_check "Down pages forward" "$(heading_row | grep -cF "$(heading 2)")" "1"
e2e_keys -l -
sleep 0.3
e2e_check "- pages back" "$(heading_row | grep -cF "$(heading 1)")" "1"
e2e_keys Up
sleep 0.3
e2e_check "Up pages back" "$(heading_row | grep -cF "$(heading 0)")" "1"

# A second calendar opens over the first and pages alone, here by mouse:
# the up triangle stands in column 20, the down triangle in column 23.
open_calendar
sleep 0.3
e2e_click 20 5
e2e_check "click on the up triangle" "$(heading_row | grep -cF "$(heading 1)")" "1"
e2e_click 23 5
e2e_click 23 5
e2e_check "clicks on the down triangle" "$(heading_row | grep -cF "$(heading -1)")" "1"
e2e_click 21 5
e2e_click 19 5
e2e_check "clicks beside the triangles" "$(heading_row | grep -cF "$(heading -1)")" "1"
# Holding the button on a triangle keeps paging.
e2e_keys -l $'\e[<0;20;5M'
sleep 1
e2e_keys -l $'\e[<0;20;5m'
sleep 0.3
held=$(heading_row)
for n in -1 0 1; do
    e2e_check "holding pages more than once (not $n)" "$(grep -cF "$(heading $n)" <<<"$held")" "0"
done
e2e_keys M-F3
sleep 0.3
e2e_check "first calendar still there" "$(heading_row | grep -cF "$(heading 0)")" "1"
e2e_keys M-F3
for i in $(seq 1 50); do e2e_screen | grep -qF "Su Mo Tu" || break; sleep 0.1; done
e2e_check "calendar closed" "$(e2e_screen | grep -c 'Su Mo Tu')" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
