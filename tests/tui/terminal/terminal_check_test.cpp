/*
 * Compares the text TerminalProblem returns for a pair of descriptors and a terminal type, where
 * an empty string means usable. One test varies the type on a real pty; the other keeps a good
 * type but passes a pipe, so each refusal has a single cause.
 */
#include "tui/terminal/terminal_check.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace {

TEST(TerminalCheck, NamesTheTerminalTypeAndWhatToSet) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct TCase {
        const char* Type;
        std::string Want;  // empty: usable
    } cases[] = {
        {"xterm-256color", ""},
        {"linux", ""},
        {"screen", ""},
        {nullptr,
         "tolve: TERM is not set; set TERM to your terminal's type, for example "
         "TERM=xterm-256color"},
        {"",
         "tolve: TERM is not set; set TERM to your terminal's type, for example "
         "TERM=xterm-256color"},
        {"dumb",
         "tolve: terminal type 'dumb' cannot place the cursor; set TERM to your terminal's type, "
         "for example TERM=xterm-256color"},
        {"no-such-terminal",
         "tolve: unknown terminal type 'no-such-terminal'; set TERM to your terminal's type, for "
         "example TERM=xterm-256color"},
    };
    for (const TCase& c : cases) {
        // The null type gets its own label so its trace differs from the empty string's, though
        // both expect the same message.
        SCOPED_TRACE(c.Type ? c.Type : "(unset)");
        EXPECT_EQ(TerminalProblem(slave, slave, c.Type), c.Want);
    }
    close(master);
    close(slave);
}

TEST(TerminalCheck, OutputThatIsNoTerminalIsRefused) {
    int pipeFds[2];
    // A pipe gives two valid open descriptors, so being no terminal is the one thing wrong with
    // them.
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_EQ(TerminalProblem(pipeFds[0], pipeFds[1], "xterm-256color"),
              "tolve: standard input and output must be a terminal");
    close(pipeFds[0]);
    close(pipeFds[1]);
}

}  // namespace
