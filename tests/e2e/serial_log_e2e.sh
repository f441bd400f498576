#!/usr/bin/env bash
# The monitor's log file as a person uses it: turned on from the menu with
# the offered name, LOG in the frame, what the peer sends lands in the
# file; turned off again, nothing more is written. A FIFO is refused as a
# log without a wait. Scrolling back with PgUp
# keeps the view while lines arrive and counts them; End returns.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/serial_lib.sh"

serial_peer_start

e2e_start_at_desktop
rs232_menu o
e2e_wait_for "RS-232"
peer_send 'before the log\r\n'
e2e_wait_for "before the log"

rs232_menu g
e2e_wait_for "Log to file"
# The name field is narrow: its first letter is scrolled out of sight.
e2e_check "name offered" "$(e2e_screen | grep -cE 'onitor-[0-9]{8}-[0-9]{6}\.log')" "1"
e2e_keys Enter
e2e_check "dialog closed" "$(wait_gone 'Log to file')" "0"
e2e_wait_for "RS-232 LOG"
e2e_wait_for "logging to"

peer_send 'logged line one\r\nlogged line two\r\n'
e2e_wait_for "logged line two"
rs232_menu g
e2e_check "LOG gone from the frame" "$(wait_gone 'RS-232 LOG')" "0"
peer_send 'after the log\r\n'
e2e_wait_for "after the log"

log=$(ls "$E2E_ROOT"/monitor-*.log 2>/dev/null | head -1)
e2e_check "log file made" "$([ -n "$log" ] && echo yes)" "yes"
e2e_check "log holds what came" "$(cat "$log" 2>/dev/null | od -An -c | tr -s ' \n' ' ')" \
    "$(printf 'logged line one\r\nlogged line two\r\n' | od -An -c | tr -s ' \n' ' ')"

# A FIFO as the log is refused at once (opening it would wait for a
# reader, writing it once the reader stops), and TOLVE goes on.
mkfifo "$E2E_ROOT/pipe.log"
rs232_menu g
e2e_wait_for "Log to file"
e2e_keys "$E2E_ROOT/pipe.log" Enter
e2e_wait_for "A FIFO, not a regular file"
e2e_keys Enter
e2e_check "message closed" "$(wait_gone 'Cannot log to')" "0"
e2e_wait_for "(A FIFO, not a regular file) --"
e2e_check "no log" "$(e2e_screen | grep -c 'RS-232 LOG')" "0"

# Scrolled back, the view keeps its lines and counts the new ones.
lines=""
for i in $(seq 1 60); do lines="${lines}row $i\\r\\n"; done
peer_send "$lines"
e2e_wait_for "row 60"
e2e_keys PPage
e2e_wait_for "row 30"
peer_send 'more 1\r\nmore 2\r\nmore 3\r\n'
e2e_wait_for "-- 3 new lines --"
e2e_check "view stayed" "$(e2e_screen | grep -c 'more 3')" "0"
e2e_keys End
e2e_wait_for "more 3"
e2e_check "counter gone" "$(wait_gone 'new lines')" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
