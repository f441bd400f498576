# Helpers for the end-to-end scenarios: start the real program in a private
# tmux server of 80x25, type into it and read its screen.
set -u

: "${TOLVE_BIN:?TOLVE_BIN must name the tolve executable}"
E2E_SOCK="tolve-e2e-$$-$RANDOM"
E2E_ROOT=$(mktemp -d)
E2E_FAILS=0
# The home that every start gets, whoever runs the tests; with no XDG
# folders set, the settings file is in its ~/.config below $E2E_ROOT.
E2E_HOME=/home/user
# No language server unless a scenario asks for one (it unsets this).
export TOLVE_CLANGD=

e2e_cleanup() {
    tmux -L "$E2E_SOCK" kill-server >/dev/null 2>&1
    rm -rf "$E2E_ROOT"
}
trap e2e_cleanup EXIT

# The settings file that a start under TOLVE_ROOT=$E2E_ROOT uses.
e2e_conf() { echo "$E2E_ROOT$E2E_HOME/.config/tolve/tolve.conf"; }

# Writes standard input as that settings file, its folder made first.
e2e_write_conf() {
    mkdir -p "$(dirname "$(e2e_conf)")" && cat >"$(e2e_conf)"
}

# Runs a shell command line in directory $1 (the rest of the arguments)
# inside tmux, with HOME=$E2E_HOME and no XDG folders; its exit status lands
# in $E2E_ROOT/status.
# Every start gets a tmux server of its own: a server just told to stop may
# still hold its socket for a moment, and a new session there would die
# with it.
E2E_STARTS=0
e2e_start_in() {
    local dir=$1
    shift
    tmux -L "$E2E_SOCK" kill-server >/dev/null 2>&1
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_SOCK="tolve-e2e-$$-$RANDOM-$E2E_STARTS"
    rm -f "$E2E_ROOT/status"
    tmux -L "$E2E_SOCK" -f /dev/null new-session -d -x 80 -y 25 -s main \
        "cd '$dir' && export HOME='$E2E_HOME' && unset XDG_CONFIG_HOME XDG_STATE_HOME && $*; echo \$? > '$E2E_ROOT/status'; sleep 60"
    tmux -L "$E2E_SOCK" set-option -g status off >/dev/null
}

# Starts tolve in $E2E_ROOT under TOLVE_ROOT=$E2E_ROOT.
e2e_start() { e2e_start_in "$E2E_ROOT" "TOLVE_ROOT='$E2E_ROOT' '$TOLVE_BIN'"; }

# A first start (fresh home): waits past the first-run notice and the about
# box until the desktop is there.
e2e_start_at_desktop() {
    local i
    mkdir -p "$E2E_ROOT/home"
    e2e_start
    e2e_wait_for "Hinweis" || return 1
    e2e_keys Enter
    e2e_wait_for "AVR-Programming v0.002" || return 1
    e2e_keys Enter
    for i in $(seq 1 100); do
        e2e_screen | grep -qF "AVR-Programming" || return 0
        sleep 0.1
    done
    echo "FAIL: the about box does not close"
    E2E_FAILS=$((E2E_FAILS + 1))
    return 1
}

# Opens a file through F3 and its typed path; waits for its window.
e2e_open_file() {
    e2e_keys F3
    e2e_wait_for "Open file" || return 1
    e2e_keys "$1" Enter
    e2e_wait_for " $1 "
}

e2e_keys() { tmux -L "$E2E_SOCK" send-keys -t main "$@"; }

# A left click at column x, row y (1-based), as the terminal reports it.
e2e_click() {
    e2e_keys -l $'\e[<0;'"$1;$2"'M'
    sleep 0.05
    e2e_keys -l $'\e[<0;'"$1;$2"'m'
    sleep 0.2
}

e2e_screen() { tmux -L "$E2E_SOCK" capture-pane -p -N -t main; }

# Waits until the screen shows the text (a fixed string), up to 10 s.
e2e_wait_for() {
    local text=$1 i
    for i in $(seq 1 100); do
        if e2e_screen | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: timed out waiting for: $text"
    e2e_screen | sed 's/^/  | /'
    E2E_FAILS=$((E2E_FAILS + 1))
    return 1
}

# Waits for the program to end and prints its exit status.
e2e_wait_exit() {
    local i
    for i in $(seq 1 100); do
        if [ -s "$E2E_ROOT/status" ]; then cat "$E2E_ROOT/status"; return 0; fi
        sleep 0.1
    done
    echo "timeout"
}

e2e_check() {
    local what=$1 got=$2 want=$3
    if [ "$got" != "$want" ]; then
        echo "FAIL: $what: got '$got', want '$want'"
        E2E_FAILS=$((E2E_FAILS + 1))
    fi
}

# Like e2e_check, but runs the command again (up to 10 s) until its output
# is what is wanted, for checks that follow typing: e2e_expect what want cmd...
e2e_expect() {
    local what=$1 want=$2 got i
    shift 2
    for i in $(seq 1 100); do
        got=$("$@")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    e2e_check "$what" "$got" "$want"
}

e2e_stop() { tmux -L "$E2E_SOCK" kill-server >/dev/null 2>&1; }

e2e_finish() {
    if [ "$E2E_FAILS" -ne 0 ]; then
        echo "$E2E_FAILS check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}
