#!/usr/bin/env bash
# Debugging as a person does it: F9 builds a counting program, Ctrl+F8 puts
# a breakpoint on the line that counts (a dot in the margin), a watch on the
# counter, Ctrl+F7 starts: the program is built again for debugging, stops
# on the breakpoint with its line marked and the counter's value in the
# Watches window; Ctrl+F7 again continues to the next round, where the
# value has grown. Ctrl+F2 ends it and leaves nothing running.
. "$(dirname "$0")/lib.sh"

for tool in avr-gcc avr-gdb; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-}" = true ] && { echo "FAIL: $tool is not on PATH"; exit 1; }
        echo "skipped: $tool is not on PATH"
        exit 77
    fi
done

cat >"$E2E_ROOT/count.c" <<'C'
volatile int counter;
int main(void)
{
  for (;;) {
    counter++;
  }
}
C

running() { pgrep -f "tolve-sim .*$E2E_ROOT/count.elf" | wc -l; }

e2e_start_at_desktop
e2e_open_file "$E2E_ROOT/count.c"
e2e_keys F9
e2e_wait_for "RAM   ["

# The cursor to line 5, the breakpoint there.
e2e_keys Down Down Down Down
e2e_keys C-F8
e2e_wait_for "Breakpoint set on line 5"
e2e_check "breakpoint dot in the margin" "$(e2e_screen | grep -c '║•     counter++;')" "1"

e2e_keys S-F4
e2e_wait_for "Watch expression"
e2e_keys counter Enter

e2e_keys C-F7
e2e_wait_for "Stopped: breakpoint 1 at count.c:5"
e2e_check "current line marked" "$(e2e_screen | grep -c '║•►    counter++;')" "1"
e2e_wait_for "counter = 0"
e2e_keys C-F7
e2e_wait_for "counter = 1"
e2e_check "the simulator runs" "$(running)" "1"

e2e_keys C-F2
e2e_wait_for "Debugging ended"
e2e_expect "nothing left running" "0" running
e2e_keys M-x
e2e_wait_exit >/dev/null
e2e_finish
