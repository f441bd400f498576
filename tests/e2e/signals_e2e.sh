#!/usr/bin/env bash
# TOLVE ended by a signal: unsaved text rescued to NAME.save, the terminal
# handed back (no mouse reporting, normal screen, cursor shown), status 1,
# the settings file left as it was.
. "$(dirname "$0")/lib.sh"

# Starts "$@" (a command line) in the working directory $E2E_ROOT/w.
sig_start() { e2e_start_in "$E2E_ROOT/w" "TOLVE_ROOT='$E2E_ROOT' $*"; }

tolve_pid() { pgrep -P "$(tmux -L "$E2E_SOCK" display -p -t main '#{pane_pid}')" -f "$TOLVE_BIN" | head -1; }
pane() { tmux -L "$E2E_SOCK" display -p -t main "$1"; }

mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/w"
# A settings record that is not the defaults: its bytes must stay.
printf '\001\0\0\0\001\0\0\0\003\0\0\0\001\0\0\0\001\0\0\0\002\0\0\0\011\0\0\0\001\0\0\0\001\0\0\0\002\0\0\0\003\0\0\0\0\0\0\0\003\0\0\0\002\0\0\0' \
    >"$E2E_ROOT/home/tolve.conf"
cp "$E2E_ROOT/home/tolve.conf" "$E2E_ROOT/conf.before"
printf 'int main(void)\n{\n}\n' >"$E2E_ROOT/w/blink.c"

for sig in TERM HUP; do
    rm -f "$E2E_ROOT"/w/*.save*
    sig_start "'$TOLVE_BIN' blink.c"
    e2e_wait_for " $E2E_ROOT/w/blink.c " || continue
    e2e_keys -l "// typed"
    e2e_wait_for "// typedint main"
    # A second, untitled window with text of its own.
    e2e_keys F4
    e2e_wait_for "Untitled"
    e2e_keys -l "scratch"
    e2e_wait_for "scratch"
    e2e_check "mouse reporting on while running ($sig)" "$(pane '#{mouse_any_flag}')" "1"
    kill -"$sig" "$(tolve_pid)"
    e2e_check "exit status after SIG$sig" "$(e2e_wait_exit)" "1"
    e2e_check "rescued file text ($sig)" "$(cat "$E2E_ROOT/w/blink.c.save" 2>&1)" \
        "$(printf '// typedint main(void)\n{\n}')"
    e2e_check "rescued untitled text ($sig)" "$(cat "$E2E_ROOT/w/tolve.save" 2>&1)" "scratch"
    e2e_check "file itself untouched ($sig)" "$(cat "$E2E_ROOT/w/blink.c")" "$(printf 'int main(void)\n{\n}')"
    e2e_check "mouse reporting off ($sig)" "$(pane '#{mouse_any_flag}')" "0"
    e2e_check "normal screen ($sig)" "$(pane '#{alternate_on}')" "0"
    e2e_check "cursor shown ($sig)" "$(pane '#{cursor_flag}')" "1"
    e2e_wait_for "tolve: ended by signal"
    e2e_wait_for "tolve: unsaved untitled text written to $E2E_ROOT/w/tolve.save"
    cmp -s "$E2E_ROOT/home/tolve.conf" "$E2E_ROOT/conf.before" ||
        { echo "FAIL: settings file changed after SIG$sig"; E2E_FAILS=$((E2E_FAILS + 1)); }
done

# The next start that opens the file says that a rescued text is waiting.
sig_start "'$TOLVE_BIN' blink.c"
e2e_wait_for "rescued earlier into"
e2e_wait_for "blink.c.save"
e2e_keys Enter
e2e_keys M-x
e2e_check "normal end after the notice" "$(e2e_wait_exit)" "0"
# A normal end writes the settings back (with their extension block): from
# here on that file is the one the signals must leave as it is.
cp "$E2E_ROOT/home/tolve.conf" "$E2E_ROOT/conf.before"

# SIGINT from outside (Ctrl+C typed in TOLVE is a key, not a signal) and a
# crash signal: the terminal comes back in both cases.
for sig in INT SEGV; do
    sig_start "'$TOLVE_BIN'"
    e2e_wait_for "AVR-Programming v0.002" || continue
    e2e_keys C-c
    sleep 0.3
    e2e_check "Ctrl+C typed keeps TOLVE running ($sig)" "$(cat "$E2E_ROOT/status" 2>/dev/null)" ""
    kill -"$sig" "$(tolve_pid)"
    status=$(e2e_wait_exit)
    [ "$sig" = INT ] && e2e_check "exit status after SIGINT" "$status" "1"
    [ "$sig" = SEGV ] && e2e_check "exit status after SIGSEGV" "$status" "139"
    e2e_check "mouse reporting off ($sig)" "$(pane '#{mouse_any_flag}')" "0"
    e2e_check "normal screen ($sig)" "$(pane '#{alternate_on}')" "0"
    e2e_check "cursor shown ($sig)" "$(pane '#{cursor_flag}')" "1"
    cmp -s "$E2E_ROOT/home/tolve.conf" "$E2E_ROOT/conf.before" ||
        { echo "FAIL: settings file changed after SIG$sig"; E2E_FAILS=$((E2E_FAILS + 1)); }
done

e2e_finish
