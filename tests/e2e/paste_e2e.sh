#!/usr/bin/env bash
# Pasting from the terminal (tmux paste-buffer -p, which brackets the text
# when the program asks for it): an indented function goes into the editor
# as it stands, with auto-indent on, and one undo takes it back; a paste
# into a dialog's input line stays on the line. Once TOLVE has ended, by
# Alt+X or by SIGTERM, the terminal pastes plainly again.
. "$(dirname "$0")/lib.sh"

mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/w"
printf 'int main(void) {\n    DDRB = 0xFF;\n    while (1) {\n        PORTB ^= 1;\n    }\n}\n' \
    >"$E2E_ROOT/function.c"

# Starts TOLVE on a.c; once it has ended, the next line typed or pasted
# into the terminal lands in $E2E_ROOT/after, as the shell would get it.
paste_start() {
    rm -f "$E2E_ROOT/ended" "$E2E_ROOT/after"
    e2e_start_in "$E2E_ROOT/w" "TOLVE_ROOT='$E2E_ROOT' '$TOLVE_BIN' a.c;" \
        "echo \$? > '$E2E_ROOT/ended'; head -n 1 > '$E2E_ROOT/after'"
}
paste_buffer() { tmux -L "$E2E_SOCK" paste-buffer -p -b e2e -t main; }
paste_text() {
    printf '%s' "$1" | tmux -L "$E2E_SOCK" load-buffer -b e2e -
    paste_buffer
}
tolve_pid() { pgrep -P "$(tmux -L "$E2E_SOCK" display -p -t main '#{pane_pid}')" -f "$TOLVE_BIN" | head -1; }
wait_ended() {
    local i
    for i in $(seq 1 100); do
        [ -s "$E2E_ROOT/ended" ] && return 0
        sleep 0.1
    done
    echo "FAIL: TOLVE did not end ($1)"
    E2E_FAILS=$((E2E_FAILS + 1))
    return 1
}
# After the end, a paste must reach the shell without the paste markers.
check_plain_paste_after() {
    wait_ended "$1" || return
    paste_text $'probe\n'
    e2e_expect "the terminal pastes plainly after $1" "probe" cat "$E2E_ROOT/after"
}

# --- the editor (first start: past the first-run notice)
paste_start
e2e_wait_for "Hinweis"
e2e_keys Enter
e2e_wait_for " $E2E_ROOT/w/a.c "
tmux -L "$E2E_SOCK" load-buffer -b e2e "$E2E_ROOT/function.c"
paste_buffer
e2e_wait_for "PORTB ^= 1;"
# Each line with exactly its own indentation, right after the frame.
while IFS= read -r line; do
    e2e_check "pasted line '$line'" "$(e2e_screen | grep -cF -- "║$line   ")" "1"
done <"$E2E_ROOT/function.c"
e2e_keys C-u
e2e_expect "one undo takes the whole paste back" "0" sh -c \
    "tmux -L '$E2E_SOCK' capture-pane -p -t main | grep -c -e DDRB -e 'int main'"
paste_buffer
e2e_wait_for "PORTB ^= 1;"
e2e_keys F2
e2e_expect "saved text is the pasted text" "same" sh -c \
    "cmp -s '$E2E_ROOT/w/a.c' '$E2E_ROOT/function.c' && echo same"

# --- a dialog's input line: the paste stays on its one line
e2e_keys F3
e2e_wait_for "Open file"
paste_text $'two\nlines\n'
e2e_wait_for "two lines"
e2e_keys Escape
e2e_expect "the dialog closes" "0" sh -c \
    "tmux -L '$E2E_SOCK' capture-pane -p -t main | grep -c 'Open file'"

e2e_keys M-x
check_plain_paste_after "Alt+X"
e2e_check "normal end" "$(cat "$E2E_ROOT/ended" 2>/dev/null)" "0"

# --- ended by a signal
paste_start
e2e_wait_for " $E2E_ROOT/w/a.c "
kill -TERM "$(tolve_pid)"
check_plain_paste_after "SIGTERM"

e2e_finish
