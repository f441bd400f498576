#!/usr/bin/env bash
# Fuses as a person uses them, with avrdude played by the fake tool and a
# chip on its factory fuses: Read Fuses shows the bytes decoded and the
# clock source; the Fuses dialog's Flash asks with the change shown, Enter
# alone writes nothing, Yes writes the clock fields only (the boot loader
# bits stay) and the check after it says the chip holds the new values; a
# second Read Fuses shows the new clock.
. "$(dirname "$0")/lib.sh"

fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
mkdir -p "$E2E_ROOT/fake" "$E2E_ROOT/chip"
echo 0x62 >"$E2E_ROOT/chip/lfuse"
echo 0xdf >"$E2E_ROOT/chip/hfuse"
echo 0xf8 >"$E2E_ROOT/chip/efuse"
export PATH="$fixtures/bin:$PATH"
export FAKE_TOOL_DIR="$E2E_ROOT/fake"
export FAKE_AVRDUDE_FUSES="$E2E_ROOT/chip"

e2e_start_at_desktop

# The output window's interior: screen rows 16..23.
output() { e2e_screen | sed -n '16,23p'; }
has() { grep -cF -- "$1"; }

# --- Read Fuses: Compile menu, hot letter d
e2e_keys M-c
e2e_wait_for "Read Fuses"
e2e_keys d
e2e_wait_for "Clock source: internal RC 8 MHz, divided by 8"
e2e_check "the header" "$(output | has 'Read fuses of ATmega168 using USBtiny:')" "1"
e2e_check "the low byte by name" \
    "$(output | has 'lfuse 0x62  CKDIV8=0 CKOUT=1 SUT1..0=10 CKSEL3..0=0010')" "1"
e2e_check "the boot loader bits" "$(output | has 'efuse 0xf8  BOOTSZ1..0=00 BOOTRST=0')" "1"

# --- the Fuses dialog's Flash: the change, then the question; Enter is Cancel
e2e_keys M-c
e2e_wait_for "Read Fuses"
e2e_keys u
e2e_wait_for "Crystal > 8 MHz"
e2e_keys M-f
e2e_wait_for "MCU. Do you want to continue ?"
e2e_keys Enter
e2e_wait_for "Flash fuses was canceld"
e2e_check "nothing written" "$(cat "$E2E_ROOT/chip/lfuse")" "0x62"

# --- again, and Yes writes
e2e_keys M-c
e2e_wait_for "Read Fuses"
e2e_keys u
e2e_wait_for "Crystal > 8 MHz"
e2e_keys M-f
e2e_wait_for "MCU. Do you want to continue ?"
e2e_check "old and new low byte" \
    "$(e2e_screen | has 'lfuse 0x62 -> 0xcf: CKDIV8 0->1, SUT1..0 10->00, CKSEL3..0 0010->1111')" "1"
e2e_check "the crystal warning" "$(e2e_screen | has 'This needs a crystal (or clock) on XTAL1/XTAL2')" "1"
e2e_check "only the clock byte" "$(e2e_screen | has 'efuse 0xf8 ->')" "0"
e2e_keys y
e2e_wait_for "Fuses verified: the chip holds the new values."
e2e_check "the chip's low byte" "$(cat "$E2E_ROOT/chip/lfuse")" "0xcf"
e2e_check "the boot loader kept" "$(cat "$E2E_ROOT/chip/efuse")" "0xf8"

# --- read again: the new clock
e2e_keys M-c
e2e_wait_for "Read Fuses"
e2e_keys d
e2e_wait_for "Clock source: external crystal above 8 MHz"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
