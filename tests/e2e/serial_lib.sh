# Helpers for the serial monitor scenarios, on top of lib.sh: the peer that
# plays the device at the far end of $TOLVE_ROOT/dev/ttyS0, and the monitor's
# menu. Source it after lib.sh; do not run it.
: "${SERIAL_PEER:?SERIAL_PEER must name the serial_peer helper}"

# Starts the peer; it is stopped when the scenario ends. Returns once its
# terminal is linked at $E2E_ROOT/dev/ttyS0.
serial_peer_start() {
    local i
    mkdir -p "$E2E_ROOT/home"
    "$SERIAL_PEER" "$E2E_ROOT" &
    E2E_PEER=$!
    trap 'touch "$E2E_ROOT/peer.stop"; wait $E2E_PEER; e2e_cleanup' EXIT
    for i in $(seq 1 50); do [ -L "$E2E_ROOT/dev/ttyS0" ] && break; sleep 0.1; done
}

# The peer sends the bytes (as printf writes them).
peer_send() {
    printf "$1" > "$E2E_ROOT/peer.out.tmp"
    mv "$E2E_ROOT/peer.out.tmp" "$E2E_ROOT/peer.out"
}

# Waits (up to 5 s) until the screen no longer shows the text; says how
# often it still shows (0 when gone).
wait_gone() {
    local i
    for i in $(seq 1 50); do
        e2e_screen | grep -qF -- "$1" || break
        sleep 0.1
    done
    e2e_screen | grep -cF -- "$1"
}

# Alt+R opens the RS232-Monitor menu; the letter picks the item.
rs232_menu() {
    e2e_keys M-r
    e2e_wait_for "Open Monitor"
    e2e_keys "$1"
}
