// tolve-sim as a child process for tests: commands go to its standard
// input, its lines are read with a time limit, so no test can hang on it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Owns the child and the test's ends of both pipes. It cannot be copied, since two owners would
// close the same descriptors and end the same process.
class TSimProcess {
public:
    explicit TSimProcess(const std::vector<std::string>& args) {
        int in[2], out[2];
        // Close-on-exec keeps the pipe ends out of the new program. If it inherited the write end
        // of its own input, it would never see that input end. The copies made by dup2 do not
        // carry the flag.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        Pid = fork();
        if (Pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            std::vector<char*> argv;
            static std::string program = TOLVE_SIM_PATH;
            argv.push_back(program.data());
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // _exit skips the exit handlers and buffered output copied from the test process,
            // which would otherwise run or appear twice.
            _exit(127);
        }
        // The parent has to drop the child's ends, or reading Out would never report the end of
        // the output.
        close(in[0]);
        close(out[1]);
        In = in[1];
        Out = out[0];
    }
    ~TSimProcess() {
        if (In >= 0) close(In);
        if (Out >= 0) close(Out);
        // A child already collected by Wait is left alone, as its process number may belong to
        // another process by now.
        if (Pid > 0 && !Exited) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    void Send(const std::string& line) {
        const std::string l = line + "\n";
        (void)!write(In, l.data(), l.size());
    }
    void CloseInput() {
        close(In);
        // Marks it closed, so the destructor does not close the same number again.
        In = -1;
    }

    // The next line, or nothing when none comes within the time or the
    // process closed its output.
    std::optional<std::string> Line(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        // One deadline for the whole call, so output arriving in small pieces cannot stretch the
        // limit.
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // A single read may bring several lines. The rest stays in Buffer and is served first
            // by the next call, without waiting.
            const auto nl = Buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = Buffer.substr(0, nl);
                Buffer.erase(0, nl + 1);
                Lines.push_back(line);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{Out, POLLIN, 0};
            // A timeout or an interrupted poll goes round again, and the check of the time left
            // decides.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(Out, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            Buffer.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Reads lines until one satisfies want; that line, or nothing.
    std::optional<std::string> WaitFor(const std::function<bool(const std::string&)>& want,
                                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            // Passing on only the time left makes all lines share one limit. Lines that do not
            // match are used up, so a later wait cannot find them; they remain only in Lines.
            const auto line = Line(left);
            if (!line) return std::nullopt;
            if (want(*line)) return line;
        }
    }
    std::optional<std::string> WaitForPrefix(
        const std::string& prefix, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return WaitFor([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, limit);
    }

    // The exit status, or -1 when it does not end within the time.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Exited = true;
                // A death by signal is reported as a shell does it, for example 137 for signal 9.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10'000);
        }
        return -1;
    }

    std::vector<std::string> Lines;  // every line read so far

private:
    pid_t Pid = -1;
    int In = -1, Out = -1;
    bool Exited = false;
    std::string Buffer;
};
