#!/usr/bin/env bash
# The serial monitor as a person uses it: opened on a pseudo-terminal that
# a peer process plays, showing what the peer sends, sending what is typed,
# refusing its settings while open; the settings survive a restart.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/serial_lib.sh"

# Waits until the peer has received the given bytes (as printf writes them).
peer_wait_for() {
    local want i
    want=$(printf "$1" | od -An -c | tr -s ' ')
    for i in $(seq 1 50); do
        if od -An -c "$E2E_ROOT/peer.in" | tr -s ' ' | grep -qF -- "$want"; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: the peer did not receive: $1 (got: $(od -An -c "$E2E_ROOT/peer.in"))"
    E2E_FAILS=$((E2E_FAILS + 1))
}

serial_peer_start

e2e_start
e2e_wait_for "Hinweis"
e2e_keys Enter
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
e2e_wait_for "Systeminformations"

rs232_menu o
e2e_wait_for "RS-232"
peer_send 'Hello from the AVR\r\nsecond line'
e2e_wait_for "Hello from the AVR"
e2e_wait_for "second line"
# On 80 x 25 the monitor fills the desktop: the text starts its interior,
# right of its frame on the 3rd row.
e2e_check "first line in place" "$(e2e_screen | sed -n 3p | grep -c '^║Hello from the AVR')" "1"
e2e_check "second line in place" "$(e2e_screen | sed -n 4p | grep -c '^║second line')" "1"

e2e_keys -l "hi"
e2e_keys Enter
peer_wait_for 'hi\r'

# Settings cannot change while the monitor runs.
rs232_menu e
e2e_wait_for "Monitor is stopped"
e2e_check "no settings dialog" "$(e2e_screen | grep -c 'RS-232 Settings')" "0"
# The monitor reads on behind the message, and shows it where it is seen.
peer_send 'behind the message\r\n'
e2e_wait_for "behind the message"
e2e_check "message still open" "$(e2e_screen | grep -c 'Monitor is stopped')" "1"
e2e_keys Enter
e2e_check "message closed" "$(wait_gone 'Monitor is stopped')" "0"

# Clear empties the window.
rs232_menu l
e2e_check "cleared" "$(wait_gone 'Hello from the AVR')" "0"

rs232_menu c
e2e_check "monitor closed" "$(wait_gone 'RS-232')" "0"

# Now the settings open: choose 19200 baud and "CR + LF", then OK.
rs232_menu e
e2e_wait_for "RS-232 Settings"
e2e_keys Tab Down
sleep 0.1
e2e_keys Tab Tab Tab Tab Tab Up
sleep 0.1
e2e_keys M-k
e2e_check "dialog closed" "$(wait_gone 'RS-232 Settings')" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
# Offsets 24 and 44 of the settings file: baud index 7 (19200), Return key 0.
e2e_check "baud stored" "$(od -An -t d4 -j 24 -N 4 "$(e2e_conf)" | tr -d ' ')" "7"
e2e_check "return key stored" "$(od -An -t d4 -j 44 -N 4 "$(e2e_conf)" | tr -d ' ')" "0"

# A second run shows the stored choices and the monitor uses them.
e2e_stop
e2e_start
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
e2e_wait_for "Systeminformations"
rs232_menu e
e2e_wait_for "RS-232 Settings"
e2e_check "19200 marked" "$(e2e_screen | grep -c '(•) 19200')" "1"
e2e_check "CR + LF marked" "$(e2e_screen | grep -c '(•) CR + LF')" "1"
e2e_keys Escape
e2e_check "dialog cancelled" "$(wait_gone 'RS-232 Settings')" "0"
rs232_menu o
e2e_wait_for "RS-232"
: > "$E2E_ROOT/peer.in"
e2e_keys -l "x"
e2e_keys Enter
peer_wait_for 'x\r\n'
peer_send 'again'
e2e_wait_for "again"

# The close box (row 2, columns 3 to 5) ends the monitor too; it opens again.
e2e_click 4 2
e2e_check "closed by its close box" "$(wait_gone 'RS-232')" "0"
rs232_menu o
e2e_wait_for "RS-232"
e2e_check "reopened empty" "$(e2e_screen | grep -c 'again')" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
