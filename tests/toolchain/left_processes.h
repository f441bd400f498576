// Whether the processes a fake tool started are gone: the hanging tools
// write their own process id and their child's into a file.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A process that is still there and not merely waiting to be reaped.
inline bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

inline std::vector<pid_t> ReadPids(const std::filesystem::path& file) {
    std::vector<pid_t> pids;
    std::ifstream f(file);
    for (pid_t pid; f >> pid;) pids.push_back(pid);
    return pids;
}

// Each has had its signal; the exit itself may take a moment on a busy
// machine, so they get a second. One that is still there fails the test
// and is killed, so that it does not outlive it.
inline void ExpectAllGone(const std::vector<pid_t>& pids) {
    const auto anyRunning = [&] { return std::any_of(pids.begin(), pids.end(), Running); };
    for (int i = 0; i < 100 && anyRunning(); ++i) usleep(10000);
    for (pid_t pid : pids) {
        EXPECT_FALSE(Running(pid)) << "process " << pid << " is left";
        if (Running(pid)) kill(pid, SIGKILL);
    }
}
