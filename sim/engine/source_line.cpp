/*
 * Turns a program counter into a place in the source by asking avr-addr2line. SourceLine() runs
 * the tool with its output on a pipe, collects the answer under a time limit and passes it to
 * ParseAddr2Line(), which prefers file and line and falls back to the function's name. Each
 * failure, from a tool that is not installed to an unknown address, gives an empty string. The
 * call blocks its caller until the tool ends or the limit is reached.
 */
#include "sim/engine/source_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

extern char** environ;

namespace {

// One limit for reading and for waiting together, not one for each.
constexpr int LimitMs = 2000;

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

namespace {

// "file:line" with the file's name alone; empty for "??:0", "??:?".
std::string FileLine(std::string line) {
    // Cuts a note after the number: "/src/main.c:42 (discriminator 3)" becomes "main.c:42" in the
    // end.
    const auto extra = line.find(" (");
    if (extra != std::string::npos) line.erase(extra);
    // The last colon, since a path may hold others.
    const auto colon = line.rfind(':');
    if (colon == std::string::npos || colon == 0) return {};
    const std::string number = line.substr(colon + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number == "0")
        return {};
    std::string file = line.substr(0, colon);
    if (file.find("??") == 0) return {};
    const auto slash = file.rfind('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    return file + ":" + number;
}

}  // namespace

std::string ParseAddr2Line(const std::string& output) {
    const auto nl = output.find('\n');
    if (nl == std::string::npos) return {};
    const std::string function = output.substr(0, nl);
    const std::string rest = output.substr(nl + 1);
    const std::string line = FileLine(rest.substr(0, rest.find('\n')));
    if (!line.empty()) return line;
    // Without line information the symbol table still names the function.
    if (function.empty() || function.find("??") == 0 ||
        function.find_first_of(" \t") != std::string::npos)
        return {};
    return function + "()";
}

std::string SourceLine(const std::string& elf, uint32_t pc) {
    int out[2];
    // Close-on-exec, so the child keeps only the copy made on its standard output.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    char address[16];
    std::snprintf(address, sizeof address, "0x%x", pc);
    std::string program = "avr-addr2line", f = "-f", e = "-e", file = elf;
    std::vector<char*> argv{program.data(), f.data(), e.data(), file.data(), address, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end must go, or the read below would never see the end of the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {};
    }
    // A tool that hangs must not hold the simulation: its answer is given
    // up on after a while.
    std::string text;
    const int64_t end = NowMs() + LimitMs;
    for (;;) {
        const int64_t left = end - NowMs();
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        // On a timeout or a signal the loop works out the time left again.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[512];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Further output is read but dropped, so the tool cannot block on a full pipe.
        if (text.size() < 4096) text.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // Its output closed, the tool is ending: wait for that, within the limit.
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() < end) usleep(1000);
    if (done != pid) {
        kill(pid, SIGKILL);
        // Collects the killed child, which would otherwise stay as a zombie.
        waitpid(pid, &status, 0);
        return {};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return ParseAddr2Line(text);
}
