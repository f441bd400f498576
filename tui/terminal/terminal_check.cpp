#include "tui/terminal/terminal_check.h"

#include <curses.h>
#include <unistd.h>

// Last: it defines a macro for every terminal capability name.
#include <term.h>

namespace {

constexpr char kSuggestion[] = "set TERM to your terminal's type, for example TERM=xterm-256color";

// Asks the terminal database about termType, leaving no set-up behind.
// 1: known and able to place the cursor, 0: known but unable, -1: unknown.
int Describe(const char* termType, int fd) {
    int err = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(termType, fd, &err) != OK) return -1;
    char cup[] = "cup";
    const char* move = tigetstr(cup);
    bool canMove = move != nullptr && move != reinterpret_cast<char*>(-1);
    del_curterm(set_curterm(saved));
    return canMove ? 1 : 0;
}

}  // namespace

std::string TerminalProblem(int inFd, int outFd, const char* termType) {
    if (!isatty(inFd) || !isatty(outFd))
        return "tolve: standard input and output must be a terminal";
    if (termType == nullptr || *termType == '\0')
        return std::string("tolve: TERM is not set; ") + kSuggestion;
    std::string name = termType;
    switch (Describe(termType, outFd)) {
        case 1:
            return {};
        case 0:
            return "tolve: terminal type '" + name + "' cannot place the cursor; " + kSuggestion;
        default:
            return "tolve: unknown terminal type '" + name + "'; " + kSuggestion;
    }
}
