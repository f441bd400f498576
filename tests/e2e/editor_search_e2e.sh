#!/usr/bin/env bash
# Searching and formatting as a person does it: find a word through the
# Search menu, search again with Ctrl+L, replace all without prompting, go
# to a line, reformat a paragraph; the saved file shows the result.
. "$(dirname "$0")/lib.sh"

printf 'int count = 0;\ncount++;\nreturn count;\n\nsome words\nthat wrap\n' >"$E2E_ROOT/find.c"

row() { e2e_screen | sed -n "$1p"; }
has() { grep -cF -- "$1"; }
row_has() { row "$1" | has "$2"; }
indicator() { row 14 | grep -o '[0-9]*:[0-9]*' | head -1; }

e2e_start_at_desktop
e2e_open_file "$E2E_ROOT/find.c"

# --- Search > Find, then search again
e2e_keys M-s
e2e_wait_for "Search again"
e2e_keys Enter
e2e_wait_for "Text to find"
e2e_keys count Enter
e2e_expect "found the first" "1:10" indicator
e2e_keys C-l
e2e_expect "search again" "2:6" indicator

# --- replace all without prompting: Ctrl+Q A, texts, options by keys
e2e_keys C-q r C-q a
e2e_wait_for "New text"
e2e_keys C-y count Tab n Tab
# The check boxes: Prompt on replace off, Replace all on.
e2e_keys Down Down Space Down Space Enter
e2e_expect "line 3 replaced" "1" row_has 5 '║return n; '
e2e_check "line 1 replaced" "$(row_has 3 '║int n = 0; ')" "1"
e2e_check "no prompt shown" "$(e2e_screen | has 'Replace this occurence?')" "0"

# --- go to line 5, reformat its paragraph
e2e_keys C-j l
e2e_wait_for "Jump To"
e2e_keys 5 Enter
e2e_expect "went to line 5" "5:1" indicator
e2e_keys C-b
e2e_expect "paragraph joined" "1" row_has 7 '║some words that wrap '
e2e_check "word wrap now on" "$(row_has 14 'W═')" "1"

e2e_keys F2
e2e_expect "saved text" "$(printf 'int n = 0;\nn++;\nreturn n;\n\nsome words that wrap\n')" cat "$E2E_ROOT/find.c"
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
