# Pieces shared by scripts/run and scripts/test. Source it; do not run it.
# shellcheck shell=bash disable=SC2034

TOLVE_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and running the program needs.
TOLVE_RUN_PACKAGES=(cmake ninja-build g++ libncurses-dev gcc-avr binutils-avr avr-libc avrdude libsimavr-dev gdb-avr
                    nlohmann-json3-dev clangd-14 clang-format-14)
# What the tests, the sanitizer build, the benchmarks and the fuzzers need on top.
TOLVE_TEST_PACKAGES=(clang dpkg-dev libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev tmux)

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "error: need root or sudo for: $*" >&2
        return 1
    fi
}

# Installs those of the given Debian packages that are not installed yet.
install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [[ ${#missing[@]} -eq 0 ]]; then
        echo "== all needed packages are installed"
        return 0
    fi
    echo "== installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Number of parallel build jobs.
build_jobs() {
    nproc 2>/dev/null || echo 2
}
