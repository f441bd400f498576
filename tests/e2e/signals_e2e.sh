#!/usr/bin/env bash
# TOLVE ended by a signal: unsaved text rescued to NAME.save, the terminal
# handed back (no mouse reporting, normal screen, cursor shown), status 1,
# the settings file left as it was. However many requests to end come back
# to back, one orderly end rescues the text; a crash writes it from the
# signal handler; a stop from outside hands the terminal back until `fg`.
. "$(dirname "$0")/lib.sh"

# Starts "$@" (a command line) in the working directory $E2E_ROOT/w.
sig_start() { e2e_start_in "$E2E_ROOT/w" "TOLVE_ROOT='$E2E_ROOT' $*"; }

tolve_pid() { pgrep -P "$(tmux -L "$E2E_SOCK" display -p -t main '#{pane_pid}')" -f "$TOLVE_BIN" | head -1; }
pane() { tmux -L "$E2E_SOCK" display -p -t main "$1"; }

mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/w"
# A settings record that is not the defaults: its bytes must stay.
printf '\001\0\0\0\001\0\0\0\003\0\0\0\001\0\0\0\001\0\0\0\002\0\0\0\011\0\0\0\001\0\0\0\001\0\0\0\002\0\0\0\003\0\0\0\0\0\0\0\003\0\0\0\002\0\0\0' |
    e2e_write_conf
cp "$(e2e_conf)" "$E2E_ROOT/conf.before"
printf 'int main(void)\n{\n}\n' >"$E2E_ROOT/w/blink.c"

# Requests to end raised back to back, as a closing terminal sends them.
for sigs in "TERM" "HUP HUP" "TERM HUP" "INT TERM" "USR1" "ALRM"; do
    sig=${sigs// /+}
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
    pid=$(tolve_pid)
    for one in $sigs; do kill -"$one" "$pid"; done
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
    cmp -s "$(e2e_conf)" "$E2E_ROOT/conf.before" ||
        { echo "FAIL: settings file changed after SIG$sig"; E2E_FAILS=$((E2E_FAILS + 1)); }
done

# The next start that opens the file says that a rescued text is waiting.
sig_start "'$TOLVE_BIN' blink.c"
e2e_wait_for "rescued earlier into"
e2e_wait_for "blink.c.save"
e2e_keys Enter
e2e_keys M-x
e2e_check "normal end after the notice" "$(e2e_wait_exit)" "0"
# That normal end saved the settings (with their extension block): what a
# signal must leave alone is the file as it is now.
cp "$(e2e_conf)" "$E2E_ROOT/conf.before"

# SIGINT from outside (Ctrl+C typed in TOLVE is a key, not a signal) and
# crash signals: the terminal comes back, and a crash still writes the text
# (from the signal handler).
for sig in INT SEGV ABRT; do
    rm -f "$E2E_ROOT"/w/*.save*
    sig_start "'$TOLVE_BIN' blink.c"
    e2e_wait_for " $E2E_ROOT/w/blink.c " || continue
    e2e_keys C-c
    sleep 0.3
    e2e_check "Ctrl+C typed keeps TOLVE running ($sig)" "$(cat "$E2E_ROOT/status" 2>/dev/null)" ""
    e2e_keys -l "// $sig"
    e2e_wait_for "// ${sig}int main"
    kill -"$sig" "$(tolve_pid)"
    status=$(e2e_wait_exit)
    [ "$sig" = INT ] && e2e_check "exit status after SIGINT" "$status" "1"
    [ "$sig" = SEGV ] && e2e_check "exit status after SIGSEGV" "$status" "139"
    [ "$sig" = ABRT ] && e2e_check "exit status after SIGABRT" "$status" "134"
    e2e_check "rescued file text ($sig)" "$(cat "$E2E_ROOT/w/blink.c.save" 2>&1)" \
        "$(printf '// %sint main(void)\n{\n}' "$sig")"
    e2e_wait_for "tolve: ended by signal"
    e2e_check "the rescue listed ($sig)" "$(e2e_screen | tr -d '\n' | grep -c "unsaved $E2E_ROOT/w/blink.c written to $E2E_ROOT/w/blink.c.save")" "1"
    e2e_check "mouse reporting off ($sig)" "$(pane '#{mouse_any_flag}')" "0"
    e2e_check "normal screen ($sig)" "$(pane '#{alternate_on}')" "0"
    e2e_check "cursor shown ($sig)" "$(pane '#{cursor_flag}')" "1"
    cmp -s "$(e2e_conf)" "$E2E_ROOT/conf.before" ||
        { echo "FAIL: settings file changed after SIG$sig"; E2E_FAILS=$((E2E_FAILS + 1)); }
done

# A real shell in a terminal window that is closed: the kernel and the
# shell each send SIGHUP, and the text is rescued all the same.
shell_start() {
    e2e_start_in "$E2E_ROOT/w" "PS1='sh> ' bash --norc --noprofile -i"
    e2e_wait_for "sh> "
    e2e_keys "TOLVE_ROOT='$E2E_ROOT' '$TOLVE_BIN' '$E2E_ROOT/w/blink.c'" Enter
    e2e_wait_for " $E2E_ROOT/w/blink.c "
}
shell_tolve_pid() { pgrep -f "^$TOLVE_BIN $E2E_ROOT/w/blink.c" | head -1; }

rm -f "$E2E_ROOT"/w/*.save*
shell_start
e2e_keys -l "// closed"
e2e_wait_for "// closedint main"
pid=$(shell_tolve_pid)
tmux -L "$E2E_SOCK" kill-session -t main
for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
e2e_check "TOLVE ended with its terminal" "$(kill -0 "$pid" 2>/dev/null && echo running)" ""
e2e_check "rescued text after the window closed" "$(cat "$E2E_ROOT/w/blink.c.save" 2>&1)" \
    "$(printf '// closedint main(void)\n{\n}')"

# Stopped from outside: the shell gets its terminal back (no mouse
# reporting, its own screen); a resize while stopped is drawn after `fg`.
rm -f "$E2E_ROOT"/w/*.save*
shell_start
e2e_keys -l "// stopped"
e2e_wait_for "// stoppedint main"
pid=$(shell_tolve_pid)
kill -TSTP "$pid"
e2e_wait_for "Stopped"
e2e_check "mouse reporting off while stopped" "$(pane '#{mouse_any_flag}')" "0"
e2e_check "normal screen while stopped" "$(pane '#{alternate_on}')" "0"
tmux -L "$E2E_SOCK" resize-window -t main -x 100 -y 30
e2e_keys "fg" Enter
e2e_wait_for "// stoppedint main"
e2e_expect "the status line on the new last row" "1" \
    sh -c "tmux -L '$E2E_SOCK' capture-pane -p -t main | sed -n 30p | grep -c 'Alt+X exit'"
e2e_expect "the window's frame as wide as the new size" "100" \
    sh -c "tmux -L '$E2E_SOCK' capture-pane -p -t main | sed -n 2p | tr -d '\n' | wc -m"
e2e_check "mouse reporting on again" "$(pane '#{mouse_any_flag}')" "1"
e2e_check "our screen again" "$(pane '#{alternate_on}')" "1"
kill -TERM "$pid"
e2e_wait_for "tolve: ended by signal"
e2e_check "rescued text after the stop" "$(cat "$E2E_ROOT/w/blink.c.save" 2>&1)" \
    "$(printf '// stoppedint main(void)\n{\n}')"

e2e_finish
