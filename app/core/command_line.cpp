/*
 * Turns the program's arguments into one TCommandLine value and supplies the usage, help and
 * version texts. ParseCommandLine goes through the arguments once from left to right, tying a
 * "+LINE" to the next file name. Mistakes become a value with the Error action made by Fail;
 * nothing is printed here. If a build option was seen, BuildCommandLine checks the combination at
 * the end and reinterprets the single file name as the folder.
 */
#include "app/core/command_line.h"

#include <cstdint>
#include <string_view>

#ifndef TOLVE_VERSION
// Must be a string literal when defined from outside, since VersionText joins it to its neighbours
// at compile time.
#define TOLVE_VERSION "unknown"
#endif

namespace {

// "+N": N as a line number (saturated), or -1 when the rest is no number.
int32_t LineArgument(std::string_view arg) {
    // A lone "+" has no digits and is no number.
    if (arg.size() < 2) return -1;
    int64_t n = 0;
    for (char c : arg.substr(1)) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
        // Capped after each digit, so n stays below 2147483647 * 10 + 10 and a number of any
        // length cannot overflow the 64 bits.
        if (n > INT32_MAX) n = INT32_MAX;
    }
    return n == 0 ? 1 : static_cast<int32_t>(n);
}

// Starts from a fresh value, so files and options read before the mistake are not passed on.
TCommandLine Fail(std::string message) {
    TCommandLine cl;
    cl.Action = TCommandLine::TAction::Error;
    cl.Error = std::move(message);
    return cl;
}

// The terminal-free build's options, once the arguments are read: the
// files given are its folder.
TCommandLine BuildCommandLine(TCommandLine cl, bool lineGiven) {
    // Also catches --flash with --compile-commands alone, as neither of them sets Compile.
    if (cl.Flash && !cl.Compile) return Fail("tolve: --flash needs --build");
    if (lineGiven) return Fail("tolve: +LINE does not go with --build or --compile-commands");
    if (cl.Files.size() > 1) return Fail("tolve: --build takes one folder, not several");
    cl.Action = TCommandLine::TAction::Build;
    if (!cl.Files.empty()) cl.Directory = cl.Files.front().Name;
    // The name has become the folder, so it must not remain as a file to open.
    cl.Files.clear();
    return cl;
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
    TCommandLine cl;
    bool lineGiven = false;
    int32_t line = 0;
    std::string lineArg;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            // Returns at once and ignores what follows: "--help --bogus" shows the help, while
            // "--bogus --help" is an error.
            cl.Action = TCommandLine::TAction::Help;
            return cl;
        } else if (options && (arg == "--version" || arg == "-V")) {
            cl.Action = TCommandLine::TAction::Version;
            return cl;
        } else if (options && arg == "--build") {
            cl.Compile = true;
        } else if (options && arg == "--flash") {
            cl.Flash = true;
        } else if (options && arg == "--compile-commands") {
            cl.CompileCommands = true;
        } else if (options && !arg.empty() && arg[0] == '-') {
            return Fail("tolve: unknown option '" + std::string(arg) + "'");
        } else if (options && arg.size() > 0 && arg[0] == '+') {
            line = LineArgument(arg);
            if (line < 0) return Fail("tolve: '" + std::string(arg) + "' is not a line number");
            // lineArg is the "+LINE" still waiting for its file and is cleared by the next name;
            // lineGiven stays set, because build mode refuses a line even if a name followed. Of
            // two in a row, the later wins.
            lineArg = arg;
            lineGiven = true;
        } else if (arg.empty()) {
            return Fail("tolve: an empty file name");
        } else {
            cl.Files.push_back({std::string(arg), line});
            line = 0;
            lineArg.clear();
        }
    }
    // Tested before the dangling "+LINE", so "--build +5" is told that the two do not go together,
    // not that a file name is missing.
    if (cl.Compile || cl.Flash || cl.CompileCommands)
        return BuildCommandLine(std::move(cl), lineGiven);
    if (!lineArg.empty()) return Fail("tolve: '" + lineArg + "' must be followed by a file name");
    return cl;
}

std::string UsageLine() {
    return "Usage: tolve [--help] [--version] [[+LINE] FILE]...";
}

std::string HelpText() {
    return UsageLine() +
           "\n"
           "       tolve --build [--flash] [--compile-commands] [DIR]\n"
           "       tolve --compile-commands [DIR]\n"
           "A text-mode IDE for programming AVR microcontrollers in C.\n"
           "\n"
           "  FILE       open FILE in an edit window (a new file when it does not exist)\n"
           "  +LINE      put the cursor on line LINE of the FILE that follows\n"
           "  --         every argument after it is a file name\n"
           "  --build [DIR]  build the program in DIR (default: the working directory)\n"
           "                 as Build all does, without a terminal, and exit\n"
           "  --flash        with --build: flash the program afterwards\n"
           "  --compile-commands  write DIR/compile_commands.json (with --build: before\n"
           "                 building)\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Without files it starts with an empty edit window.\n"
           "--build reads the settings (controller, linker, programmer) but never writes\n"
           "them; it builds DIR's tolve.project, or else DIR's C file with main( in it\n"
           "(or its only C file) as Build all does.\n"
           "Settings are kept in $XDG_CONFIG_HOME/tolve/tolve.conf, by default\n"
           "~/.config/tolve/tolve.conf (below $TOLVE_ROOT when that is set).\n"
           "Exit status: 0 after a normal end; 1 when the settings file cannot be written,\n"
           "the terminal cannot be used, or a signal ended the program; 2 for a wrong\n"
           "command line. With --build: 0 when it built (and flashed), 1 when not.\n"
           "See tolve(1) for the keys.\n";
}

std::string VersionText() {
    return "tolve " TOLVE_VERSION
           "\n"
           "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
