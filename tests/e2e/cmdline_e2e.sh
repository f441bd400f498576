#!/usr/bin/env bash
# The command line and the terminal check: --help, --version, a wrong
# option, an unusable TERM, and files to open (+N for the line).
. "$(dirname "$0")/lib.sh"

# Starts a command line in the working directory $E2E_ROOT/w.
cl_start() { e2e_start_in "$E2E_ROOT/w" "$*"; }

mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/w"
export TOLVE_ROOT=$E2E_ROOT HOME=$E2E_HOME
unset XDG_CONFIG_HOME XDG_STATE_HOME

# --- Printing options: stdout, status 0. A wrong one: stderr, status 2.
# None of them may touch the settings file (there is none: it stays so).
out=$("$TOLVE_BIN" --help 2>"$E2E_ROOT/err"); status=$?
e2e_check "--help status" "$status" "0"
e2e_check "--help starts with the usage" "$(head -1 <<<"$out")" "Usage: tolve [--help] [--version] [[+LINE] FILE]..."
e2e_check "--help writes no error" "$(cat "$E2E_ROOT/err")" ""
out=$("$TOLVE_BIN" --version 2>/dev/null); status=$?
e2e_check "--version status" "$status" "0"
e2e_check "--version line" "$(head -1 <<<"$out")" "tolve 0.3"
out=$("$TOLVE_BIN" --bogus a.c 2>"$E2E_ROOT/err"); status=$?
e2e_check "unknown option status" "$status" "2"
e2e_check "unknown option prints nothing on stdout" "$out" ""
e2e_check "unknown option message" "$(cat "$E2E_ROOT/err")" \
    "$(printf "tolve: unknown option '--bogus'\nUsage: tolve [--help] [--version] [[+LINE] FILE]...")"
"$TOLVE_BIN" +5 2>/dev/null
e2e_check "+N without a file" "$?" "2"
e2e_check "no settings file written by any of them" "$(ls -A "$E2E_ROOT$E2E_HOME" 2>/dev/null)" ""

# --- A terminal that cannot carry the screen: one line, status 1, before
# the settings file is read or written.
for term in dumb no-such-terminal ""; do
    if [ -n "$term" ]; then setting="TERM='$term'"; else setting="env -u TERM"; fi
    cl_start "$setting '$TOLVE_BIN' 2>'$E2E_ROOT/err'"
    e2e_check "status with TERM='$term'" "$(e2e_wait_exit)" "1"
    case $term in
        "") want="tolve: TERM is not set; set TERM to your terminal's type, for example TERM=xterm-256color" ;;
        dumb) want="tolve: terminal type 'dumb' cannot place the cursor; set TERM to your terminal's type, for example TERM=xterm-256color" ;;
        *) want="tolve: unknown terminal type '$term'; set TERM to your terminal's type, for example TERM=xterm-256color" ;;
    esac
    e2e_check "message with TERM='$term'" "$(cat "$E2E_ROOT/err")" "$want"
    e2e_check "settings untouched with TERM='$term'" "$(ls -A "$E2E_ROOT$E2E_HOME" 2>/dev/null)" ""
done

# --- Files: each in a window, the first in front, the cursor on +N; a
# missing one is a new file of that name. No about box, no empty window.
printf 'one\ntwo\nthree\nfour\n' >"$E2E_ROOT/w/a.c"
printf 'bee\n' >"$E2E_ROOT/w/b.c"
printf '\002\0\0\0\0\0\0\0\002\0\0\0\002\0\0\0\0\0\0\0\0\0\0\0\006\0\0\0\001\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\001\0\0\0\001\0\0\0\0\0\0\0' |
    e2e_write_conf
cl_start "'$TOLVE_BIN' +3 a.c b.c new.c"
e2e_wait_for " $E2E_ROOT/w/a.c "
e2e_wait_for " 3:1 "
e2e_check "no about box" "$(e2e_screen | grep -c 'AVR-Programming')" "0"
# F6 goes through them in the order named.
e2e_keys F6
e2e_wait_for " $E2E_ROOT/w/b.c "
e2e_keys F6
e2e_wait_for " $E2E_ROOT/w/new.c "
e2e_keys -l "int x = 1"
e2e_keys F2
e2e_expect "new file saved" "int x = 1" cat "$E2E_ROOT/w/new.c"
e2e_check "no untitled window" "$(e2e_screen | grep -c 'Untitled')" "0"
e2e_keys M-x
e2e_check "normal end" "$(e2e_wait_exit)" "0"

e2e_finish
