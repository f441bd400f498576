// File > OS shell: the shell starts with the usual signal actions and none
// blocked, whatever the program ignores or blocks for itself (an ignored
// SIGPIPE would be inherited by everything the user runs there).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"
#include "tui/terminal/termination.h"

namespace fs = std::filesystem;

namespace {

// The SigIgn and SigBlk masks of a /proc/PID/status copy.
bool Masks(const fs::path& status, unsigned long long& ignored, unsigned long long& blocked) {
    std::ifstream f(status);
    std::string line;
    int found = 0;
    while (std::getline(f, line)) {
        if (line.rfind("SigIgn:", 0) == 0) {
            ignored = std::stoull(line.substr(7), nullptr, 16);
            ++found;
        } else if (line.rfind("SigBlk:", 0) == 0) {
            blocked = std::stoull(line.substr(7), nullptr, 16);
            ++found;
        }
    }
    return found == 2;
}

unsigned long long Bit(int signo) {
    return 1ULL << (signo - 1);
}

TEST(OsShell, StartsWithDefaultSignalActionsAndNoneBlocked) {
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string pattern = (fs::temp_directory_path() / "tolve-shell-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path shell = dir / "shell";
    std::ofstream(shell) << "#!/bin/sh\nexec cat /proc/self/status > '" << (dir / "status").string()
                         << "'\n";
    fs::permissions(shell, fs::perms::owner_all);

    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            sigset_t usr;
            sigemptyset(&usr);
            sigaddset(&usr, SIGUSR1);
            sigprocmask(SIG_BLOCK, &usr, nullptr);
            setenv("SHELL", shell.c_str(), 1);
            TMemoryTerminal term;
            TApplication app(term);
            app.DosShell();
            _exit(term.Suspends == 1 && term.Resumes == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    unsigned long long ignored = 0, blocked = ~0ULL;
    ASSERT_TRUE(Masks(dir / "status", ignored, blocked));
    EXPECT_EQ(ignored & (Bit(SIGPIPE) | Bit(SIGXFSZ)), 0u);
    EXPECT_EQ(blocked, 0u);
    std::error_code ignore;
    fs::remove_all(dir, ignore);
}

// Told to end while the user is in the shell: the shell is hung up, so
// that the program gets to its orderly end (it would otherwise wait for the
// user, and the watchdog would rescue from the signal handler).
TEST(OsShell, ARequestToEndHangsUpTheShell) {
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string pattern = (fs::temp_directory_path() / "tolve-shell-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path shell = dir / "shell";
    std::ofstream(shell) << "#!/bin/sh\nkill -TERM $PPID\nexec sleep 30\n";
    fs::permissions(shell, fs::perms::owner_all);
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            setenv("SHELL", shell.c_str(), 1);
            TMemoryTerminal term;
            TApplication app(term);
            app.DosShell();
            _exit(PendingTermination() == SIGTERM ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    std::error_code ignore;
    fs::remove_all(dir, ignore);
}

}  // namespace
