// The simulator starts with the usual signal actions and none blocked,
// whatever the IDE ignores (SIGPIPE, SIGXFSZ) or blocks for itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/sim_client.h"
#include "tui/terminal/termination.h"

namespace fs = std::filesystem;

namespace {

// SigCgt follows the lines read here.
bool Complete(const fs::path& status) {
    // A file that does not exist yet gives a failed stream and so false, which lets the caller
    // poll before the script has written anything.
    std::ifstream f(status);
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("SigCgt:", 0) == 0) return true;
    return false;
}

TEST(SimClientStart, TheSimulatorGetsDefaultSignalActionsAndNoneBlocked) {
    // The fast style forks without running the test again, so the child works in the directory
    // made below; a rerun would make another one, and the parent would find no status in its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string pattern = (fs::temp_directory_path() / "tolve-simsig-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path program = dir / "fake-sim";
    const fs::path status = dir / "status";
    // The status of the process that the simulator's start execs.
    std::ofstream(program) << "#!/bin/sh\nexec cat /proc/self/status > '" << status.string()
                           << "'\n";
    fs::permissions(program, fs::perms::owner_all);

    // The signal changes stay in the forked child. Its exit code tells the failures apart: 2 for a
    // failed start, 3 for no complete status after 500 polls of 10 ms, about 5 s.
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            sigset_t usr;
            sigemptyset(&usr);
            sigaddset(&usr, SIGUSR1);
            sigprocmask(SIG_BLOCK, &usr, nullptr);
            TSimClient sim;
            std::string error;
            if (!sim.Start(program.string(), "x.elf", "atmega328p", 16000000, error)) _exit(2);
            for (int i = 0; i < 500 && !Complete(status); ++i) usleep(10000);
            sim.Stop();
            _exit(Complete(status) ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    std::ifstream f(status);
    std::string line;
    // All bits set, so a status without these lines fails the checks below.
    unsigned long long ignored = ~0ULL, blocked = ~0ULL;
    while (std::getline(f, line)) {
        if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    // Signal n is bit n - 1 of the mask: SIGPIPE, 13 on Linux, is 0x1000.
    EXPECT_EQ(ignored & ((1ULL << (SIGPIPE - 1)) | (1ULL << (SIGXFSZ - 1))), 0u);
    EXPECT_EQ(blocked, 0u);
    std::error_code ignore;
    fs::remove_all(dir, ignore);
}

}  // namespace
