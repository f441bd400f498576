#!/usr/bin/env bash
# A first start as an ordinary user would make it: no TOLVE_ROOT, a fresh
# home of its own (uid 65534), and no right to write anywhere else. The
# settings file goes to ~/.config/tolve, made private.
. "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a start as uid 65534 needs root to change user"
    exit 77
fi

# mktemp -d is private to root: let every user pass through to the home.
chmod 755 "$E2E_ROOT"
home="$E2E_ROOT/home"
mkdir "$home"
chown 65534:65534 "$home"
bin=$TOLVE_BIN
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if ! "${as_nobody[@]}" test -x "$bin"; then
    # The build tree may lie below a folder only root may enter.
    cp "$bin" "$E2E_ROOT/tolve"
    chmod 755 "$E2E_ROOT/tolve"
    bin="$E2E_ROOT/tolve"
fi

e2e_start_in "$home" "${as_nobody[*]} env -u TOLVE_ROOT HOME='$home' '$bin'"
e2e_wait_for "Hinweis"
e2e_check "notice names the file in the home" \
    "$(e2e_screen | sed -n 18p | grep -cF '.config/tolve/tolve.conf')" "1"
e2e_keys Enter
e2e_wait_for "AVR-Programming v0.002"
e2e_keys Enter
e2e_keys M-x
e2e_check "exit status" "$(e2e_wait_exit)" "0"

conf="$home/.config/tolve/tolve.conf"
usual=$(printf '%o' $((0666 & ~0$(umask))))
e2e_check "settings file made by that user" "$(stat -c '%u %a' "$conf" 2>&1)" "65534 $usual"
e2e_check "the record in it" "$(od -An -t d4 -N 56 "$conf" 2>/dev/null | tr -s ' \n' ' ')" \
    " 2 0 2 2 0 0 6 1 0 0 0 1 1 0 "
e2e_check "config folders private" \
    "$(stat -c '%u %a' "$home/.config" "$home/.config/tolve" 2>&1 | tr '\n' ' ')" \
    "65534 700 65534 700 "
e2e_check "nothing written outside the home" "$(find "$E2E_ROOT" -name tolve.conf)" "$conf"
e2e_stop

# The second start finds the file: no notice.
e2e_start_in "$home" "${as_nobody[*]} env -u TOLVE_ROOT HOME='$home' '$bin'"
e2e_wait_for "AVR-Programming v0.002"
e2e_check "no notice on the second start" "$(e2e_screen | grep -c 'Hinweis')" "0"
e2e_keys Enter
e2e_keys M-x
e2e_check "exit status, second start" "$(e2e_wait_exit)" "0"
e2e_stop

e2e_finish
