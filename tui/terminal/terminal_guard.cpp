#include "tui/terminal/terminal_guard.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Written by the main flow only while Armed is 0, so a handler that finds
// Armed set reads a complete record.
volatile sig_atomic_t Armed = 0;
int GuardFd = -1;
struct termios GuardModes;
char GuardBytes[512];
size_t GuardLength = 0;

}  // namespace

void ArmTerminalGuard(int fd, const struct termios& modes, std::string_view bytes) {
    Armed = 0;
    GuardFd = fd;
    GuardModes = modes;
    GuardLength = std::min(bytes.size(), sizeof GuardBytes);
    std::memcpy(GuardBytes, bytes.data(), GuardLength);
    Armed = 1;
}

void DisarmTerminalGuard() {
    Armed = 0;
}

bool TerminalGuardArmed() {
    return Armed != 0;
}

void RestoreTerminalNow() {
    if (!Armed) return;
    Armed = 0;
    int saved = errno;
    const char* p = GuardBytes;
    size_t left = GuardLength;
    while (left > 0) {
        ssize_t n = write(GuardFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the terminal is gone: nothing left to repair
        p += n;
        left -= static_cast<size_t>(n);
    }
    tcsetattr(GuardFd, TCSANOW, &GuardModes);
    errno = saved;
}
