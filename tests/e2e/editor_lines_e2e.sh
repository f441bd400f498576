#!/usr/bin/env bash
# Long lines and trailing blanks as a person meets them: the end of a 5000
# character line is shown with the cursor on it; a selection drawn with
# Shift over lines ending in blanks stays; Ctrl+U right after Enter takes
# the new line back (and with it the mark of unsaved changes); closing a file deep in a directory tree asks about it
# with the path shortened and the question whole.
. "$(dirname "$0")/lib.sh"

long=$(printf 'abcdefghijklmnopqrstuvwxyz%.0s' $(seq 1 192))0123456789ABCDEFGHIJKLMN
deep="$E2E_ROOT/projects/avr/firmware/boards/arduino-uno-rev3/src/application"
mkdir -p "$deep"
printf 'int x;\n%s\nab   \ncd   \n' "$long" >"$deep/blink.c"

e2e_start_at_desktop
# The window title is too long to show the name: wait for the text.
e2e_keys F3
e2e_wait_for "Open file"
e2e_keys "$deep/blink.c" Enter
e2e_wait_for "int x;"
row() { e2e_screen | sed -n "$1p"; }
row_has() { row "$1" | grep -cF -- "$2"; }

# --- the end of the long line, with the cursor right after it
e2e_keys Down End
e2e_wait_for "2:5017"
e2e_expect "end of the long line shown" "1" row_has 4 "vwxyz0123456789ABCDEFGHIJKLMN "
e2e_check "cursor after it" "$(tmux -L "$E2E_SOCK" display -p -t main '#{cursor_x},#{cursor_y}')" "78,3"

# --- a Shift selection over lines ending in blanks is kept: copied and
# pasted at the end, with its blanks
e2e_keys Home Down x Home S-Down S-Down
e2e_wait_for "5:1"
e2e_keys C-Insert C-q c C-k c
e2e_wait_for "7:1"
e2e_keys F2
want=$(printf 'int x;\n%s\nxab   \ncd   \nxab   \ncd   \n' "$long" | od -An -c)
e2e_expect "saved with the copied lines" "$want" eval 'od -An -c "$deep/blink.c"'

# --- Enter, then Ctrl+U: the line as it was
e2e_keys C-q r End
e2e_wait_for "1:7"
e2e_keys Enter
e2e_wait_for "2:1"
e2e_keys C-u
e2e_wait_for "1:7"
e2e_check "the new line is gone" "$(row_has 4 '║abcdefghij')" "1"
e2e_check "back to the saved text" "$(row_has 14 '╚═I═')" "1"

# --- the save question names the file shortened and asks in full
e2e_keys x
e2e_wait_for "1:8"
e2e_keys M-F3
e2e_wait_for "has been modified.  Save?"
e2e_check "path shortened" "$(e2e_screen | grep -c '/tmp/.../src/application/blink.c')" "1"
e2e_keys n
e2e_expect "closed without saving" "0" eval 'e2e_screen | grep -c "has been modified"'
e2e_check "file as saved" "$(od -An -c "$deep/blink.c")" "$want"

e2e_finish
