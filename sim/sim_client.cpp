/*
 * Runs the simulator as a child process and keeps a board state built from the lines it prints.
 * Start forks the child and connects a socket for its input and a pipe for its output; Poll drains
 * the pipe without blocking, cuts the text into lines and applies each parsed message to Board,
 * while Send carries commands the other way. Once the pipe reports its end, Poll collects the
 * child and marks the board as ended. Stop is the orderly way out and also comes first in Start,
 * so one object holds one child at a time.
 */
#include "sim/sim_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Monotonic, so setting the wall clock cannot stretch or cut a wait measured with it.
uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000;
}

}  // namespace

std::string FindSimProgram() {
    if (const char* env = std::getenv("TOLVE_SIM"); env && *env) return env;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto dir = self.parent_path();
        // For /b/app/tolve this tries /b/app/tolve-sim, then /b/sim/tolve-sim.
        for (const auto& candidate : {dir / "tolve-sim", dir.parent_path() / "sim" / "tolve-sim"})
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "tolve-sim";
}

// Matches the text the child in Start writes when exec fails; reword one and the hint is lost.
std::vector<std::string> SimProgramHint(const std::string& reason) {
    if (!reason.starts_with("cannot run ")) return {};
    // Cut to the Output window's width.
    return {"  tolve-sim is built beside tolve by \"cmake --build build\" and installed",
            "  beside it by \"cmake --install build\"; TOLVE_SIM may name another one."};
}

bool TSimClient::Start(const std::string& program, const std::string& elf, const std::string& mcu,
                       uint64_t clockHz, std::string& error, bool paused) {
    Stop();
    Board = TBoardState{};
    int in[2], out[2];
    // Its input is a socket, so a write after it has gone fails with an
    // error (MSG_NOSIGNAL) instead of a SIGPIPE that would end the IDE.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        error = std::string("cannot start the simulator: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("cannot start the simulator: ") + std::strerror(errno);
        close(in[0]);
        close(in[1]);
        return false;
    }
    std::vector<std::string> args{program, "--mcu", mcu, "--clock", std::to_string(clockHz)};
    if (paused) args.push_back("--paused");
    args.push_back(elf);
    // argv points into the strings of args, so args must not grow or change after this.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    Pid = fork();
    if (Pid < 0) {
        error = std::string("cannot start the simulator: ") + std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        Pid = -1;
        return false;
    }
    if (Pid == 0) {
        // Should the IDE end without a word, the simulation ends with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would come; a
        // changed parent id shows it.
        if (getppid() != parent) _exit(1);
        setpgid(0, 0);  // keys typed at the terminal are not its business
        // What we ignore or block would be inherited across exec.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // Reached when exec has failed. The reason travels as an ordinary error line, since Start
        // may have returned true already: true means the fork worked, not the program.
        const std::string line = "error cannot run " + program + ": " + std::strerror(errno) + "\n";
        (void)!write(STDOUT_FILENO, line.data(), line.size());
        _exit(127);
    }
    // With out[1] still open here, read would not report the end when the child exits.
    close(in[0]);
    close(out[1]);
    In = in[1];
    Out = out[0];
    fcntl(Out, F_SETFL, O_NONBLOCK);
    return true;
}

bool TSimClient::WaitUntilUp(int limitMs) {
    const uint64_t end = NowMs() + static_cast<uint64_t>(limitMs);
    while (Active() && !Board.UartKnown()) {
        const uint64_t now = NowMs();
        if (now >= end) return false;
        pollfd p{Out, POLLIN, 0};
        poll(&p, 1, static_cast<int>(end - now));
        Poll();
    }
    return Board.UartKnown() && Board.Run != TBoardState::TRun::Ended;
}

bool TSimClient::Poll() {
    if (Out < 0) return false;
    bool changed = false;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(Out, buf, sizeof buf);
        if (n > 0) {
            Buffer.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {  // its output closed: it has ended
            close(Out);
            Out = -1;
        }
        break;
    }
    std::size_t nl;
    // An unfinished line stays in Buffer until a later read completes it.
    while ((nl = Buffer.find('\n')) != std::string::npos) {
        changed |= Board.Apply(ParseSimMessage(std::string_view(Buffer).substr(0, nl)));
        Buffer.erase(0, nl + 1);
    }
    if (Buffer.size() > 64 * 1024) Buffer.clear();  // no line is that long
    // Checked after the lines are applied, so a last error line can still become the reason. With
    // Out at -1 the next Poll returns at once, so the end is reported once.
    if (Out < 0) {
        Reap();
        Board.Run = TBoardState::TRun::Ended;
        if (Board.Reason.empty())
            Board.Reason = Board.LastError.empty() ? "the simulator has ended" : Board.LastError;
        changed = true;
    }
    return changed;
}

void TSimClient::Send(const TSimCommand& c) {
    if (In < 0) return;
    const std::string line = FormatSimCommand(c) + "\n";
    // A line this short goes into the socket whole or not at all.
    (void)!send(In, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void TSimClient::Reap() {
    if (Pid <= 0) return;
    const uint64_t end = NowMs() + 300;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(Pid, &status, WNOHANG);
        if (r == Pid || (r < 0 && errno == ECHILD)) break;
        if (NowMs() >= end) {
            kill(Pid, SIGKILL);
            waitpid(Pid, &status, 0);
            break;
        }
        usleep(5'000);
    }
    Pid = -1;
}

void TSimClient::Stop() {
    if (In >= 0) {
        Send({TSimCommandKind::Quit});
        close(In);  // the end of its input ends it too
        In = -1;
    }
    // Quit and the closed input come before this, giving the child its chance to leave before the
    // kill. Board keeps the last state until the next Start.
    Reap();
    if (Out >= 0) {
        close(Out);
        Out = -1;
    }
    Buffer.clear();
}
