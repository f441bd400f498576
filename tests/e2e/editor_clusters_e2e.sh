#!/usr/bin/env bash
# Whole characters on a real terminal: "é" written as e + U+0301 shows as
# one letter and the cursor steps over it at once; a family emoji (man,
# woman, girl joined by ZWJ) takes two cells and goes with one Backspace; a
# tab after "中" ends on the next tab stop of the screen.
. "$(dirname "$0")/lib.sh"

printf 'cafe\xcc\x81 \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7|x\n\xe4\xb8\xad\tx\nab\tx\n' \
    >"$E2E_ROOT/names.c"

e2e_start_at_desktop
e2e_open_file "$E2E_ROOT/names.c"

has() { grep -cF -- "$1"; }
cursor() { tmux -L "$E2E_SOCK" display -p -t main '#{cursor_x},#{cursor_y}'; }
e_acute=$'e\xcc\x81'
family=$'\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7'
e2e_check "the letter with its mark" "$(e2e_screen | sed -n 3p | has "║caf$e_acute $family|x ")" "1"
e2e_check "the tab stop after 中" "$(e2e_screen | sed -n 4p | has '║中      x ')" "1"
e2e_check "the same stop after ab" "$(e2e_screen | sed -n 5p | has '║ab      x ')" "1"

# Four steps right: past "caf" and the whole "é"; the cursor stands on the blank.
e2e_keys Right Right Right Right
e2e_expect "after é" "1" eval 'e2e_screen | has " 1:5 "'
e2e_expect "on the blank's cell" "5,2" cursor
# Two more: past the family (two cells) onto "|".
e2e_keys Right Right
e2e_expect "after the family" "8,2" cursor
e2e_keys BSpace
e2e_wait_for "║caf$e_acute |x "
e2e_expect "one Backspace took it whole" "1" eval 'e2e_screen | has " 1:6 "'
e2e_keys BSpace BSpace
e2e_wait_for "║caf|x "

e2e_keys M-x
e2e_wait_for "names.c"
e2e_keys n
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
