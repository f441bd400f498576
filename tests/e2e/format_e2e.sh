#!/usr/bin/env bash
# Edit > Format file and Format block as a person uses them: the menu by
# mouse and by keys, the project's .clang-format followed, one Ctrl+U taking
# the formatting back, and the formatted text saved as clang-format made it.
. "$(dirname "$0")/lib.sh"

if ! command -v clang-format-14 >/dev/null && ! command -v clang-format >/dev/null; then
    [ "${CI:-}" = true ] && { echo "clang-format is not installed"; exit 1; }
    echo "clang-format is not installed"; exit 77
fi

printf 'IndentWidth: 8\n' >"$E2E_ROOT/.clang-format"
printf 'int  main( ){if(1){return 0;}}\nint   x=1;\n' >"$E2E_ROOT/m.c"
e2e_start_at_desktop
e2e_open_file "$E2E_ROOT/m.c"
e2e_wait_for "int   x=1;"
row() { e2e_screen | sed -n "$1p"; }

# --- Edit > Format file, by mouse
e2e_click 12 1
e2e_wait_for "Format file"
y=$(e2e_screen | grep -n "Format file" | head -1 | cut -d: -f1)
e2e_click 14 "$y"
e2e_wait_for "File formatted"
e2e_check "the braces on lines of their own" "$(row 3 | grep -c '║int main() {')" "1"
e2e_check "indented by the project's eight" "$(row 4 | grep -c '║        if (1) {')" "1"
e2e_check "the last line" "$(e2e_screen | grep -c '║int x = 1;')" "1"

# --- one undo takes all of it back
e2e_keys C-u
e2e_wait_for "int   x=1;"
e2e_check "the text as it was" "$(row 3 | grep -c '║int  main( ){if(1){return 0;}}')" "1"

# --- Format block by keys: the cursor's line alone (the second, from the top)
e2e_keys C-q r
e2e_keys Down
e2e_keys M-e
e2e_wait_for "Format block"
e2e_keys b
e2e_wait_for "Block formatted"
e2e_check "the second line formatted" "$(row 4 | grep -c '║int x = 1;')" "1"
e2e_check "the first one left" "$(row 3 | grep -c '║int  main( ){if(1){return 0;}}')" "1"
e2e_keys F2
saved() { cat "$E2E_ROOT/m.c"; }
e2e_expect "saved as formatted" "$(printf 'int  main( ){if(1){return 0;}}\nint x = 1;')" saved

e2e_finish
