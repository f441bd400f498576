/*
 * Finds a formatter in a colon-separated folder list and builds the arguments that run it on a
 * whole text or a range of lines.
 */
#include "toolchain/clang_format.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace {

bool InPath(const std::string& path, const std::string& program) {
    std::string_view rest = path;
    while (true) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty entry means the current folder, so "/bin:" also tries "./" at its end.
        if (dir.empty()) dir = ".";
        const std::string full = dir + "/" + program;
        if (access(full.c_str(), X_OK) == 0) return true;
        // The last entry has no colon after it, so it is tried before the loop ends.
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

std::string FindClangFormat(const std::string& path) {
    for (const char* name : {"clang-format-14", "clang-format"})
        if (InPath(path, name)) return name;
    return {};
}

TToolCommand ClangFormatCommand(const std::string& program, const std::string& file, int firstLine,
                                int lastLine) {
    TToolCommand command;
    command.Argv = {program, "--assume-filename=" + file, "--style=file", "--fallback-style=LLVM"};
    // The end is never below the start: firstLine 5 with the default lastLine gives "--lines=5:5".
    if (firstLine > 0)
        command.Argv.push_back("--lines=" + std::to_string(firstLine) + ":" +
                               std::to_string(std::max(firstLine, lastLine)));
    return command;
}
