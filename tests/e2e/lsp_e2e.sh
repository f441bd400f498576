#!/usr/bin/env bash
# The editor with clangd: a call of an undeclared function is marked in the
# margin and listed in the Output window, the status line says it on its
# line, and Ctrl+Space completes a register name.
. "$(dirname "$0")/lib.sh"
unset TOLVE_CLANGD

if ! command -v clangd-14 >/dev/null && ! command -v clangd >/dev/null; then
    echo "clangd is not installed: skipped"
    exit 77
fi

mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/w"
printf '#include <avr/io.h>\n\nint main(void) {\n  undefined_fn();\n  DDRB = 1;\n  \n}\n' >"$E2E_ROOT/w/main.c"
e2e_start_in "$E2E_ROOT/w" "TOLVE_ROOT='$E2E_ROOT' '$TOLVE_BIN' main.c"
e2e_wait_for "Hinweis" && e2e_keys Enter
# Whether screen row $1 (0-based) holds the text $2: yes or what it holds.
row_has() {
    local row
    row=$(e2e_screen | sed -n "$(($1 + 1))p")
    if grep -qF -- "$2" <<<"$row"; then echo yes; else echo "$row"; fi
}

e2e_wait_for "main.c:4:3: warning: Implicit declaration"
# Line 4 of the text is screen row 5; its mark stands in the margin.
e2e_expect "the margin's mark" yes row_has 5 "W   undefined_fn();"
e2e_keys Down Down Down
e2e_expect "the status line on the line" yes row_has 24 " warning: Implicit declaration"

# The empty line 6: a register's name completed.
e2e_keys Down Down End
e2e_keys -l "UCSR0"
e2e_keys C-Space
e2e_wait_for "UCSR0B"
e2e_keys Enter
e2e_expect "the name inserted" yes row_has 7 "    UCSR0A "
e2e_stop
e2e_finish
