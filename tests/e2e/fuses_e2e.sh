#!/usr/bin/env bash
# Fuses as a person uses them, with avrdude played by the fake tool and a
# chip on its factory fuses: Read Fuses shows the bytes decoded and the
# clock source; the Fuses dialog's Flash asks with the change shown, Enter
# alone writes nothing, Yes writes the clock fields only (the boot loader
# bits stay) and the check after it says the chip holds the new values; a
# second Read Fuses shows the new clock, the lock byte and the signature; the
# bit editor's SPIEN off is refused until the controller's name is typed.
. "$(dirname "$0")/lib.sh"

fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
mkdir -p "$E2E_ROOT/fake" "$E2E_ROOT/chip"
echo 0x62 >"$E2E_ROOT/chip/lfuse"
echo 0xdf >"$E2E_ROOT/chip/hfuse"
echo 0xf8 >"$E2E_ROOT/chip/efuse"
echo 0xff >"$E2E_ROOT/chip/lock"
echo 0x1e,0x94,0x06 >"$E2E_ROOT/chip/signature"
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
e2e_check "who answered, and the lock byte" \
    "$(output | has 'Signature 1E9406: ATmega168 / ATmega168A; lock byte 0xff: no memory lock')" "1"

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

# --- the bit editor: SPIEN off is refused unless the controller's name is typed
e2e_keys M-c
e2e_wait_for "Read Fuses"
e2e_keys u
e2e_wait_for "Crystal > 8 MHz"
e2e_keys M-b
e2e_wait_for "Fuse bits - ATmega168"
e2e_check "the boot section in words" "$(e2e_screen | has 'Boot size 1024 words at 0x1C00')" "1"
e2e_keys Down Down Down Down Down Down Space
e2e_wait_for "serial programming off"
e2e_keys M-w
e2e_wait_for "Type ATmega168 to write them"
e2e_keys Enter
e2e_wait_for "Flash fuses was refused"
e2e_check "SPIEN kept" "$(cat "$E2E_ROOT/chip/hfuse")" "0xdf"
# again, with the name typed: the change is asked for, then written and read back
e2e_keys M-c
e2e_wait_for "Read Fuses"
e2e_keys u
e2e_wait_for "Crystal > 8 MHz"
e2e_keys M-b
e2e_wait_for "Fuse bits - ATmega168"
e2e_keys Down Down Down Down Down Down Space M-w
e2e_wait_for "Type ATmega168 to write them"
e2e_keys -l ATmega168
e2e_keys Enter
e2e_wait_for "MCU. Do you want to continue ?"
e2e_check "the change asked for" "$(e2e_screen | has "hfuse 0xdf -> 0xff: SPIEN 0->1")" "2"
e2e_keys y
e2e_wait_for "Fuses verified: the chip holds the new values."
e2e_check "SPIEN written" "$(cat "$E2E_ROOT/chip/hfuse")" "0xff"

e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"
e2e_finish
