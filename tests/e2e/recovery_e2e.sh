#!/usr/bin/env bash
# A run killed outright (SIGKILL: no handler, no rescue) still leaves the
# unsaved texts in recovery files of the state folder; the next start offers
# them, and a normal end leaves none behind.
. "$(dirname "$0")/lib.sh"

STATE="$E2E_ROOT/home/.local/state/tolve"
rec_start() {
    e2e_start_in "$E2E_ROOT/w" "env -u XDG_STATE_HOME HOME=/home TOLVE_ROOT='$E2E_ROOT' '$TOLVE_BIN' blink.c"
}
tolve_pid() { pgrep -P "$(tmux -L "$E2E_SOCK" display -p -t main '#{pane_pid}')" -f "$TOLVE_BIN" | head -1; }
rec_count() { find "$STATE" -name '*.rec' 2>/dev/null | wc -l; }
# The text kept in the recovery file(s) matching a pattern, header line left out.
rec_text() { tail -q -n +2 "$STATE"/$1 2>/dev/null; }

mkdir -p "$E2E_ROOT/home" "$E2E_ROOT/w"
printf 'int main(void)\n{\n}\n' >"$E2E_ROOT/w/blink.c"

rec_start
e2e_wait_for "Hinweis" && e2e_keys Enter
e2e_wait_for " $E2E_ROOT/w/blink.c "
e2e_keys -l "// typed"
e2e_wait_for "// typedint main"
e2e_keys F4
e2e_wait_for "Untitled"
e2e_keys -l "scratch"
e2e_wait_for "scratch"
# Written once the typing pauses: wait for both files, not for a time.
e2e_expect "recovery files while typing paused" "2" rec_count
e2e_expect "recovered file text" "$(printf '// typedint main(void)\n{\n}')" rec_text 'blink.c.*.rec'
e2e_expect "recovered untitled text" "scratch" rec_text 'untitled.*.rec'
e2e_check "header of the file's recovery" "$(head -1 "$STATE"/blink.c.*.rec)" \
    "tolve-recovery 1 file $E2E_ROOT/w/blink.c"
e2e_check "recovery file mode" "$(stat -c %a "$STATE"/blink.c.*.rec)" "600"

kill -KILL "$(tolve_pid)"
e2e_check "exit status after SIGKILL" "$(e2e_wait_exit)" "137"
e2e_check "no rescue file after SIGKILL" "$(ls "$E2E_ROOT/w")" "blink.c"
e2e_check "recovery files kept" "$(rec_count)" "2"

# The next start asks about the file's text, then brings the untitled one back.
rec_start
e2e_wait_for "Unsaved changes of blink.c"
e2e_wait_for "Open the file as it is"
e2e_wait_for "Delete the recovery file"
e2e_keys Enter
e2e_wait_for "untitled text of an earlier"
e2e_keys Enter
# The file named on the command line in front, the untitled text behind it.
e2e_wait_for "// typedint main"
e2e_check "the file on disk as it was" "$(cat "$E2E_ROOT/w/blink.c")" "$(printf 'int main(void)\n{\n}')"
# Still safe now: the recovered texts are this run's recovery files.
e2e_check "recovery files of the new run" "$(rec_count)" "2"

# Saved, the file's recovery file goes; the untitled text is given up at the
# end, and the normal end leaves the folder empty.
e2e_keys F2
e2e_expect "recovery file removed on save" "1" rec_count
e2e_check "saved text" "$(cat "$E2E_ROOT/w/blink.c")" "$(printf '// typedint main(void)\n{\n}')"
e2e_keys F6
e2e_wait_for "scratch"
e2e_keys M-x
e2e_wait_for "Save untitled file?"
e2e_keys n
e2e_check "normal end" "$(e2e_wait_exit)" "0"
e2e_check "nothing left in the state folder" "$(ls -A "$STATE")" ""

[ "$E2E_FAILS" -eq 0 ] || exit 1
echo "recovery e2e: all checks passed"
