#!/usr/bin/env bash
# Opening a 100 MB and a 1 GB C-like file to the first drawn screen: TOLVE
# (F3, the path typed into the file dialog, Enter) next to `vim -u NONE
# file` on the 100 MB one, both in an 80x25 tmux pane. Each is timed from
# its Enter key until the file's first line shows on the screen
# (capture-pane asked again and again), three runs each: TOLVE's every run
# and its worst beside the goal, vim's median. The files are made by
# bench_editor and removed at the end; they are read once first, so that
# both programs find them in the page cache.
#
#   bench/open_large_file.sh [build directory]      (default: build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
tolve=$build/app/tolve
bench=$build/bench/bench_editor
runs=3
for tool in "$tolve" "$bench"; do
    [[ -x $tool ]] || { echo "error: $tool is not built (ninja -C $build tolve bench_editor)" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "error: tmux is not installed" >&2; exit 1; }
have_vim=1
command -v vim >/dev/null || have_vim=0

work=$(mktemp -d)
sock="tolve-open-$$"
cleanup() {
    tmux -L "$sock" kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

file=$work/big.c
first_line="TOLVE open-file benchmark text"
"$bench" --write-text "$file"
cat "$file" >/dev/null

# Milliseconds from bash's own clock: no process started per look.
now_ms() {
    local t=${EPOCHREALTIME/[.,]/}
    echo $((t / 1000))
}
screen() { tmux -L "$sock" capture-pane -p -t main; }
keys() { tmux -L "$sock" send-keys -t main "$@"; }

# Waits up to 30 s for a fixed string on the screen, looking again at once;
# false on a timeout.
wait_for() {
    local until=$(($(now_ms) + 30000)) shot
    while (($(now_ms) < until)); do
        shot=$(screen) || true
        [[ $shot == *"$1"* ]] && return 0
    done
    echo "timed out waiting for: $1" >&2
    screen | sed 's/^/  | /' >&2
    return 1
}

start_pane() {
    tmux -L "$sock" kill-server >/dev/null 2>&1 || true
    while tmux -L "$sock" has-session 2>/dev/null; do sleep 0.05; done
    tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s main "$1"
    tmux -L "$sock" set-option -g status off >/dev/null
}

# TOLVE with a fresh home: past the first-run notice and the about box to
# the desktop, F3, the path of $1, then the timed Enter until $2 shows.
open_in_tolve() {
    local path=$1 mark=$2 root=$work/root t0
    rm -rf "$root"
    mkdir -p "$root/home"
    start_pane "cd '$root' && TOLVE_ROOT='$root' '$tolve'; sleep 600"
    wait_for "Hinweis" || return 1
    keys Enter
    wait_for "AVR-Programming v0.002" || return 1
    keys Enter
    while [[ $(screen) == *"AVR-Programming v0.002"* ]]; do sleep 0.05; done
    keys F3
    wait_for "Open file" || return 1
    keys -l "$path"
    wait_for "$path" || return 1
    t0=$(now_ms)
    keys Enter
    wait_for "$mark" || return 1
    echo $(($(now_ms) - t0))
}

# vim from a shell prompt: the timed Enter starts it.
open_in_vim() {
    local t0
    start_pane "cd '$work' && PS1='ready\$ ' sh -i"
    wait_for "ready\$" || return 1
    rm -f "$work/.big.c.swp"
    keys -l "vim -u NONE big.c"
    t0=$(now_ms)
    keys Enter
    wait_for "$first_line" || return 1
    echo $(($(now_ms) - t0))
}

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

# A gigabyte: the same text ten times over (its first line stays first).
big=$work/g.c  # short, so that the whole path fits the dialog's input line
if (($(df -Pk "$work" | awk 'NR == 2 { print $4 }') > 3 * 1024 * 1024)); then
    for _ in $(seq 10); do cat "$file"; done >"$big"
    cat "$big" >/dev/null
else
    big=
    echo "less than 3 GB free in $work: the 1 GB file is left out"
fi

# Every run's time, then the worst beside the goal: the first screen of a
# large file no longer depends on its size.
goal_ms=20
worst=0
for f in "$file" ${big:+"$big"}; do
    times=$(for _ in $(seq "$runs"); do open_in_tolve "$f" "$first_line" || exit 1; done)
    [[ -n $times ]] || { echo "error: TOLVE did not show $f" >&2; exit 1; }
    size=$(($(stat -c %s "$f") / 1000000))
    max=$(sort -n <<<"$times" | tail -1)
    echo "TOLVE, ${size} MB: $(tr '\n' ' ' <<<"$times")ms from Enter to the first line (worst ${max} ms; goal: under ${goal_ms} ms)"
    ((max > worst)) && worst=$max
done
# The same way to the screen with a one-line file: what the keys, the event
# loop, tmux and the looking cost without any text to speak of.
echo "/* small $first_line */" >"$work/s.c"
small_ms=$(for _ in $(seq "$runs"); do open_in_tolve "$work/s.c" "small $first_line" || exit 1; done | median)
echo "TOLVE, a one-line file: ${small_ms} ms (median of $runs)"
if ((have_vim)); then
    vim_ms=$(for _ in $(seq "$runs"); do open_in_vim || exit 1; done | median)
    [[ -n $vim_ms ]] || { echo "error: vim did not show the file" >&2; exit 1; }
    echo "vim -u NONE: ${vim_ms} ms from Enter at the prompt to the first line on the screen (median of $runs)"
    awk -v t="$worst" -v v="$vim_ms" \
        'BEGIN { printf "vim / TOLVE (the worst run): %.1fx (goal: at least 10x)\n", (t > 0 ? v / t : 0) }'
else
    echo "vim is not installed: no comparison"
fi
