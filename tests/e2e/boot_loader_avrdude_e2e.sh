#!/usr/bin/env bash
# The installed avrdude against a board with a serial boot loader (played by
# boot_loader_peer on a pseudo-terminal), with the command lines the
# boot loader programmers use: flashing a HEX file built by avr-gcc leaves
# exactly its bytes in the board's flash, and the reset reads the
# signature and writes nothing.
. "$(dirname "$0")/lib.sh"

: "${BOOT_LOADER_PEER:?BOOT_LOADER_PEER must name the boot loader peer}"
for tool in avr-gcc avr-objcopy avrdude; do
    if ! command -v $tool >/dev/null; then
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is not on PATH"; exit 1; }
        echo "skipped: $tool is not on PATH"
        exit 77
    fi
done

cd "$E2E_ROOT" || exit 1
printf '#include <avr/io.h>\nint main(void)\n{\n  DDRB = 0x20;\n  for (;;) PORTB ^= 0x20;\n}\n' >blink.c
# Some pages: page boundaries and a last page that is not full.
printf 'const char text[300] = "boot loader";\n' >text.c
avr-gcc -mmcu=atmega328p -Os -o blink.elf blink.c text.c || exit 1
avr-objcopy -j .text -j .data -O ihex blink.elf blink.hex || exit 1
# What the flash must hold afterwards: the HEX data, erased (0xFF) elsewhere.
avr-objcopy -I ihex -O binary --gap-fill 0xff --pad-to 0x8000 blink.hex expected.bin || exit 1
avr-objcopy -I ihex -O binary blink.hex data.bin || exit 1
pages=$((($(stat -c %s data.bin) + 127) / 128))

# Starts the peer on $E2E_ROOT/port; its image goes to $1.
start_peer() {
    rm -f "$1" port
    "$BOOT_LOADER_PEER" "$E2E_ROOT/port" "$1" 30 2>"$1.log" &
    PEER=$!
    for _ in $(seq 1 50); do [ -L port ] && return 0; sleep 0.1; done
    echo "FAIL: the peer made no port"
    E2E_FAILS=$((E2E_FAILS + 1))
}

# --- flash at 115200 baud
start_peer flash.bin
timeout 60 avrdude -c arduino -p m328p -P "$E2E_ROOT/port" -b 115200 -V -U blink.hex \
    >flash.out 2>&1
e2e_check "avrdude's exit status" "$?" "0"
wait $PEER
e2e_check "the peer's exit status" "$?" "0"
e2e_check "signature read" "$(grep -c 'device signature = 0x1e950f' flash.out)" "1"
e2e_check "flash written" "$(grep -cE '[0-9]+ bytes of flash written' flash.out)" "1"
e2e_check "the board's flash holds the HEX file" \
    "$(cmp expected.bin flash.bin >/dev/null 2>&1 && echo same)" "same"
e2e_check "every page programmed once" "$(grep -c 'program page F' flash.bin.log)" "$pages"

# --- reset at 57600 baud: the signature only
start_peer reset.bin
timeout 60 avrdude -c arduino -p m328p -P "$E2E_ROOT/port" -b 57600 >reset.out 2>&1
e2e_check "reset's exit status" "$?" "0"
wait $PEER
e2e_check "signature read on reset" "$(grep -c 'device signature = 0x1e950f' reset.out)" "1"
e2e_check "nothing programmed on reset" "$(grep -c 'program page' reset.bin.log)" "0"
e2e_check "flash still erased" \
    "$(tr -d '\377' <reset.bin | wc -c)" "0"

if [ "$E2E_FAILS" -ne 0 ]; then
    for f in flash.out flash.bin.log reset.out reset.bin.log; do
        echo "--- $f"
        sed 's/^/  | /' "$f"
    done
fi
e2e_finish
