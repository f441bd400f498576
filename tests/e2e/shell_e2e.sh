#!/usr/bin/env bash
# The application shell as a person sees it: first-run notice, desktop,
# about box, output window, exit and the settings file.
. "$(dirname "$0")/lib.sh"

# --- First run: the notice, then the desktop.
mkdir -p "$E2E_ROOT/home"
e2e_start
e2e_wait_for "Hinweis"
screen=$(e2e_screen)
# Row 5 (1-based) holds the notice's second line from column 18.
row5=$(sed -n 5p <<<"$screen")
e2e_check "notice line at row 5 col 18" "${row5:17:49}" "  ----------------- Hinweis -------------------  "
# Row 18 names the file made, as the user knows it (without TOLVE_ROOT).
conf=$(e2e_conf)
row18=$(sed -n 18p <<<"$screen")
e2e_check "file name line at row 18" "${row18:17:49}" "            /home/user/.config/tolve/tolve.conf  "
row22=$(sed -n 22p <<<"$screen")
e2e_check "enter line at row 22" "${row22:17:49}" "          ENTER fuer den Start von TOLVE ...     "
# The file is there before Enter is pressed.
e2e_check "settings file created at once" "$(od -An -t d4 -N 56 "$conf" 2>/dev/null | tr -s ' \n' ' ')" " 2 0 2 2 0 0 6 1 0 0 0 1 1 0 "
e2e_check "extension block after the record" "$(od -An -c -j 56 -N 4 "$conf" 2>/dev/null | tr -d ' ')" "TLVX"
sleep 0.5
e2e_check "notice waits for Enter" "$(e2e_screen | grep -c 'AVR-Programming')" "0"
e2e_keys Enter

e2e_wait_for "AVR-Programming v0.002"
e2e_wait_for "with ISP for beginners"
screen=$(e2e_screen)
grep -qF "File" <<<"$(sed -n 1p <<<"$screen")" || { echo "FAIL: no menu bar"; E2E_FAILS=$((E2E_FAILS + 1)); }
grep -qF "F10 Menu" <<<"$(sed -n 25p <<<"$screen")" || { echo "FAIL: no status line"; E2E_FAILS=$((E2E_FAILS + 1)); }
grep -qF "Alt+X exit" <<<"$(sed -n 25p <<<"$screen")" || { echo "FAIL: status line misses Alt+X"; E2E_FAILS=$((E2E_FAILS + 1)); }

# Closing the about box shows the output window's first line.
e2e_keys Enter
for i in $(seq 1 50); do e2e_screen | grep -qF "AVR-Programming" || break; sleep 0.1; done
e2e_check "about box closed" "$(e2e_screen | grep -c 'AVR-Programming')" "0"
e2e_wait_for "Systeminformations"
e2e_check "output window title" "$(e2e_screen | sed -n 15p | grep -c 'Output')" "1"

# Info > About opens the box again, from the keyboard.
e2e_keys F10
e2e_keys Left   # from the system menu, Left wraps round to Info
e2e_keys Enter
e2e_wait_for "About..."
e2e_keys Enter
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Escape
sleep 0.3

# The same by mouse: Info on the bar, About... in its box, then OK.
e2e_click 68 1
e2e_wait_for "About..."
e2e_click 69 3
e2e_wait_for "AVR-Programming v0.002"
e2e_click 40 15
for i in $(seq 1 50); do e2e_screen | grep -qF "AVR-Programming" || break; sleep 0.1; done
e2e_check "about box closed by clicking OK" "$(e2e_screen | grep -c 'AVR-Programming')" "0"

# "F3 Open" on the status line opens the file dialog; Esc closes it.
e2e_click 13 25
e2e_wait_for "Open file"
e2e_keys Escape
for i in $(seq 1 50); do e2e_screen | grep -qF "Open file" || break; sleep 0.1; done
e2e_check "file dialog closed" "$(e2e_screen | grep -c 'Open file')" "0"
# Clicking "F10 Menu" opens nothing.
e2e_click 3 25
sleep 0.3
e2e_check "F10 Menu click does nothing" "$(e2e_screen | grep -c 'About...')" "0"

# File > Change dir... by keys shows the directory dialog.
e2e_keys M-f
e2e_wait_for "Change dir..."
e2e_keys c
e2e_wait_for "Change Directory"
e2e_keys Escape
sleep 0.3

# Alt+X ends with status 0 and the defaults in the file.
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_check "config folder private" "$(stat -c %a "$(dirname "$conf")")" "700"
e2e_check "settings bytes" "$(od -An -v -t d4 -N 56 "$conf" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')" \
    "2 0 2 2 0 0 6 1 0 0 0 1 1 0"
e2e_stop

# --- Second run: no notice.
e2e_start
e2e_wait_for "AVR-Programming v0.002"
e2e_check "no notice on the second run" "$(e2e_screen | grep -c 'Hinweis')" "0"
e2e_keys Enter
e2e_keys M-x
e2e_check "exit status, second run" "$(e2e_wait_exit)" "0"
e2e_stop

# --- A settings path that cannot be written: the message and status 1.
rm -rf "$E2E_ROOT/home"
echo "not a directory" >"$E2E_ROOT/home"
e2e_start
e2e_wait_for "Unerwarteter Fehler"
# The message names the real file; -J joins the line the terminal wrapped.
e2e_check "write failure message" "$(tmux -L "$E2E_SOCK" capture-pane -p -J -t main | grep -cF 'Kann Datei "/home/user/.config/tolve/tolve.conf" nicht schreiben')" "1"
e2e_check "exit status on write failure" "$(e2e_wait_exit)" "1"
e2e_stop

e2e_finish
