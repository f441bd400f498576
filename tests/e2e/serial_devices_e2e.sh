#!/usr/bin/env bash
# A USB serial converter as a person uses it: the device at
# $TOLVE_ROOT/dev/ttyUSB0 (a pseudo-terminal a peer plays) shows by its
# name in the RS-232 settings and in the programmer port list; chosen, the
# monitor talks to it; the choice survives a restart, and a device that is
# gone still shows as the choice.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/serial_lib.sh"

serial_peer_start
# The peer's terminal becomes the converter: ttyUSB0 with its by-id name,
# and no ttyS0 any more.
mv "$E2E_ROOT/dev/ttyS0" "$E2E_ROOT/dev/ttyUSB0"
mkdir -p "$E2E_ROOT/dev/serial/by-id"
ln -s ../../ttyUSB0 "$E2E_ROOT/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"

e2e_start_at_desktop

# The RS-232 settings offer the device below the fixed ports and still fit
# the screen; Shift+Tab from the port list reaches it, Space marks it.
rs232_menu e
e2e_wait_for "RS-232 Settings"
e2e_check "device offered" "$(e2e_screen | grep -c '( ) ttyUSB0  FTDI FT232R USB UART')" "1"
# (One row more for the simulated board's UART, always offered last.)
e2e_check "dialog whole on screen" "$(e2e_screen | sed -n 21p | grep -c '╚')" "1"
e2e_keys BTab Space
e2e_wait_for "(•) ttyUSB0"
e2e_keys M-k
e2e_check "dialog closed" "$(wait_gone 'RS-232 Settings')" "0"

rs232_menu o
e2e_wait_for "RS-232"
peer_send 'Hello over USB'
e2e_wait_for "Hello over USB"
rs232_menu c
e2e_check "monitor closed" "$(wait_gone 'Hello over USB')" "0"

# The programmer's port list offers it too; a click marks it.
e2e_keys M-c
e2e_wait_for "Microcontroller"
e2e_keys p
e2e_wait_for "USB serial devices"
row=$(e2e_screen | grep -n 'ttyUSB0  FTDI' | cut -d: -f1)
col=$(e2e_screen | sed -n "${row}p" | awk '{ print index($0, "ttyUSB0") }')
e2e_click "$col" "$row"
e2e_wait_for "(•) ttyUSB0"
e2e_keys Enter
e2e_check "port dialog closed" "$(wait_gone 'USB serial devices')" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
conf="$(e2e_conf)"
# Offsets 20 and 48 of the record: the "device" values; the paths follow.
e2e_check "monitor port stored" "$(od -An -t d4 -j 20 -N 4 "$conf" | tr -d ' ')" "12"
e2e_check "programmer port stored" "$(od -An -t d4 -j 48 -N 4 "$conf" | tr -d ' ')" "9"
e2e_check "device path stored" "$(tail -c +57 "$conf" | grep -ac '/dev/ttyUSB0')" "1"

# A second run: the device is marked and the monitor opens on it.
e2e_stop
e2e_start
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
e2e_check "about box closed" "$(wait_gone 'AVR-Programming v0.002')" "0"
rs232_menu e
e2e_wait_for "RS-232 Settings"
e2e_check "device still chosen" "$(e2e_screen | grep -c '(•) ttyUSB0  FTDI FT232R USB UART')" "1"
e2e_keys Escape
e2e_check "dialog cancelled" "$(wait_gone 'RS-232 Settings')" "0"
rs232_menu o
e2e_wait_for "RS-232"
peer_send 'again over USB'
e2e_wait_for "again over USB"
rs232_menu c
e2e_check "monitor closed again" "$(wait_gone 'again over USB')" "0"

# The board unplugged: the choice still shows, marked as not connected.
mv "$E2E_ROOT/dev/ttyUSB0" "$E2E_ROOT/dev/ttyS0"
rs232_menu e
e2e_wait_for "RS-232 Settings"
e2e_check "gone device still chosen" "$(e2e_screen | grep -c '(•) ttyUSB0  (not connected)')" "1"
e2e_keys Escape
e2e_check "dialog cancelled again" "$(wait_gone 'RS-232 Settings')" "0"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
