#!/usr/bin/env bash
# Searching and formatting as a person does it: find a word through the
# Search menu, search again with Ctrl+L, replace all without prompting, go
# to a line, reformat a paragraph; the saved file shows the result.
. "$(dirname "$0")/lib.sh"

printf 'int count = 0;\ncount++;\nreturn count;\n\nsome words\nthat wrap\n' >"$E2E_ROOT/find.c"

row() { e2e_screen | sed -n "$1p"; }
has() { grep -cF -- "$1"; }
indicator() { row 14 | grep -o '[0-9]*:[0-9]*' | head -1; }

e2e_start_at_desktop
e2e_keys F3
e2e_wait_for "Open file"
e2e_keys "$E2E_ROOT/find.c" Enter
e2e_wait_for " $E2E_ROOT/find.c "

# --- Search > Find, then search again
e2e_keys M-s
e2e_wait_for "Search again"
e2e_keys Enter
e2e_wait_for "Text to find"
e2e_keys count Enter
sleep 0.3
e2e_check "found the first" "$(indicator)" "1:10"
e2e_keys C-l
sleep 0.3
e2e_check "search again" "$(indicator)" "2:6"

# --- replace all without prompting: Ctrl+Q A, texts, options by keys
e2e_keys C-q r C-q a
e2e_wait_for "New text"
e2e_keys C-y count Tab n Tab
# The check boxes: Prompt on replace off, Replace all on.
e2e_keys Down Down Space Down Space Enter
sleep 0.3
e2e_check "no prompt shown" "$(e2e_screen | has 'Replace this occurence?')" "0"
e2e_check "line 1 replaced" "$(row 3 | has '║int n = 0; ')" "1"
e2e_check "line 3 replaced" "$(row 5 | has '║return n; ')" "1"

# --- go to line 5, reformat its paragraph
e2e_keys C-j l
e2e_wait_for "Jump To"
e2e_keys 5 Enter
sleep 0.3
e2e_check "went to line 5" "$(indicator)" "5:1"
e2e_keys C-b
sleep 0.3
e2e_check "paragraph joined" "$(row 7 | has '║some words that wrap ')" "1"
e2e_check "word wrap now on" "$(row 14 | has 'W═')" "1"

e2e_keys F2
sleep 0.5
e2e_check "saved text" "$(cat "$E2E_ROOT/find.c")" "$(printf 'int n = 0;\nn++;\nreturn n;\n\nsome words that wrap\n')"
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
