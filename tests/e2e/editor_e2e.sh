#!/usr/bin/env bash
# The editor as a person uses it: open an existing file with F3, type, copy
# a block with Ctrl+K B/K/C, undo, save with F2 (the old file is kept as
# .bak, line ends and tabs untouched); closing a modified untitled window
# asks to save it; Alt+X with a modified file asks, and Yes saves it.
. "$(dirname "$0")/lib.sh"

original=$'int main(void)\r\n{\r\n\treturn 0;\r\n}\r\n'
printf '%s' "$original" >"$E2E_ROOT/prog.c"

e2e_start_at_desktop

# --- open, type, block copy, undo, save
e2e_open_file "$E2E_ROOT/prog.c"
# Screen rows (1-based): 2 the top frame, 3.. the text, 14 the bottom frame.
row() { e2e_screen | sed -n "$1p"; }
has() { grep -cF -- "$1"; }
# row_has N text: 1 when screen row N holds the text.
row_has() { row "$1" | has "$2"; }
bytes() { od -An -c "$1" 2>/dev/null; }
e2e_check "file shown" "$(row_has 5 '║        return 0;   ')" "1"

e2e_keys Down End " x"
e2e_wait_for "{ x"
e2e_expect "indicator" "1" row_has 14 '╚═IM════ 2:4 CRLF ◄' 

# The first line as a block, copied to the end of the text.
e2e_keys C-q r C-k b Down C-k k C-q c C-k c
e2e_wait_for "6:1"
e2e_expect "pasted line" "1" row_has 7 '║int main(void) ' 

# Typed text after a cursor move is one undo group.
e2e_keys Up C-q c zz
e2e_wait_for "6:3"
e2e_keys C-u
e2e_wait_for "6:1"
e2e_check "undo removed the typing" "$(e2e_screen | grep -c 'zz')" "0"

e2e_keys F2
want=$'int main(void)\r\n{ x\r\n\treturn 0;\r\n}\r\nint main(void)\r\n'
e2e_expect "not modified after saving" "1" row_has 14 '╚═I═════ 6:1 CRLF ◄'
e2e_expect "saved bytes" "$(printf '%s' "$want" | od -An -c)" bytes "$E2E_ROOT/prog.c"
e2e_check "backup bytes" "$(bytes "$E2E_ROOT/prog.bak")" "$(printf '%s' "$original" | od -An -c)"

# --- a modified untitled window asks before it closes
e2e_keys F4
e2e_wait_for "═ Untitled ═"
e2e_keys abc
e2e_wait_for "1:4"
e2e_keys M-F3
e2e_wait_for "Save untitled file?"
e2e_keys Escape
e2e_expect "Cancel keeps the window" "0" eval 'e2e_screen | has "Save untitled file?"'
e2e_check "the text is still there" "$(row_has 3 '║abc ')" "1"
e2e_keys M-F3
e2e_wait_for "Save untitled file?"
e2e_keys n
e2e_wait_for " $E2E_ROOT/prog.c "
e2e_check "No closes without a file" "$(ls "$E2E_ROOT" | grep -vc -e home -e prog)" "0"

# --- Alt+X with a modified file: the question, then Yes saves and quits
e2e_keys C-q r "// "
e2e_wait_for "// int main"
e2e_keys M-x
e2e_wait_for "has been modified.  Save?"
e2e_check "file named in the question" "$(e2e_screen | grep -c "$E2E_ROOT/prog.c  *║")" "1"
e2e_keys Enter
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_check "saved on exit" "$(head -c 17 "$E2E_ROOT/prog.c")" "// int main(void)"
e2e_check "backup of the first save" "$(bytes "$E2E_ROOT/prog.bak")" "$(printf '%s' "$want" | od -An -c)"

e2e_finish
