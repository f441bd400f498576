#!/usr/bin/env bash
# Flashing a board with a serial boot loader as a person does it: choose
# ATmega328 and "Bootloader 115200" (the port stays COM1), F9 builds the
# program, F8 flashes it through the installed avrdude; the output window
# shows avrdude's success and the board (boot_loader_peer on the pseudo-
# terminal at COM1) holds the HEX file's bytes. The fuses are refused for
# the boot loader without the warning question, and so is the port "USB".
. "$(dirname "$0")/lib.sh"

: "${BOOT_LOADER_PEER:?BOOT_LOADER_PEER must name the boot loader peer}"
for tool in avr-gcc avr-objcopy avrdude; do
    if ! command -v $tool >/dev/null; then
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is not on PATH"; exit 1; }
        echo "skipped: $tool is not on PATH"
        exit 77
    fi
done

printf '#include <avr/io.h>\nint main(void)\n{\n  DDRB = 0x20;\n  for (;;) PORTB ^= 0x20;\n}\n' \
    >"$E2E_ROOT/blink.c"
# COM1 is $TOLVE_ROOT/dev/ttyS0.
mkdir -p "$E2E_ROOT/dev"
"$BOOT_LOADER_PEER" "$E2E_ROOT/dev/ttyS0" "$E2E_ROOT/flash.bin" 120 2>"$E2E_ROOT/peer.log" &
PEER=$!

e2e_start_at_desktop

output() { e2e_screen | sed -n '16,23p'; }
has() { grep -cF -- "$1"; }

# --- Controller & Programmers: ATmega328 and the boot loader at 115200
e2e_keys M-c
e2e_wait_for "Reset Controller"
e2e_keys m
e2e_wait_for "Bootloader 57600"
e2e_keys Down Tab Down Down Down Enter
sleep 0.3

# --- F9, then F8
e2e_open_file "$E2E_ROOT/blink.c"
e2e_keys F9
e2e_wait_for "Data:"
e2e_keys F8
e2e_wait_for "Flashes Controller using Bootloader: $E2E_ROOT/blink.hex"
e2e_wait_for "avrdude done.  Thank you."
# Verify after flashing is on: avrdude read the flash back, and its last
# lines say so.
e2e_check "avrdude wrote and verified the flash" \
    "$(output | grep -cE 'avrdude: [0-9]+ bytes of flash verified')" "1"
# The board ends a second after avrdude has left programming mode.
for _ in $(seq 1 100); do kill -0 $PEER 2>/dev/null || break; sleep 0.1; done
kill $PEER 2>/dev/null
wait $PEER
e2e_check "the board is done" "$?" "0"
avr-objcopy -I ihex -O binary --gap-fill 0xff --pad-to 0x8000 "$E2E_ROOT/blink.hex" \
    "$E2E_ROOT/expected.bin"
e2e_check "the board's flash holds the HEX file" \
    "$(cmp "$E2E_ROOT/expected.bin" "$E2E_ROOT/flash.bin" >/dev/null 2>&1 && echo same)" "same"

# --- Fuses with the boot loader: refused at once
e2e_keys M-c
e2e_wait_for "Reset Controller"
e2e_keys u
e2e_wait_for "Crystal > 8 MHz"
# A click marks "Bootloader 115200" (screen row 10), Alt+F presses Flash.
e2e_click 45 10
e2e_check "boot loader marked" "$(e2e_screen | sed -n 10p | has '(•) Bootloader 115200')" "1"
e2e_keys M-f
e2e_wait_for "A Bootloader can not write fuses."
e2e_check "no warning question" "$(e2e_screen | has 'Do you want to continue')" "0"
e2e_keys Enter

# --- port "USB" with the boot loader: refused
e2e_keys M-c
e2e_wait_for "Reset Controller"
e2e_keys p
e2e_wait_for "Programmer-Port"
e2e_keys Up Enter
sleep 0.3
e2e_keys F8
e2e_wait_for "The Bootloader needs the board's"
e2e_keys Enter

if [ "$E2E_FAILS" -ne 0 ]; then
    echo "--- peer.log"
    sed 's/^/  | /' "$E2E_ROOT/peer.log"
fi
e2e_finish
