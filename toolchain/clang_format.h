// The formatter of C text: which program, with which arguments. The text
// goes through its standard input and comes back on its standard output;
// the file's name only tells it where to look for the project's
// .clang-format (from the file's folder up) and which language it is.
#pragma once

#include <string>

#include "toolchain/tool_command.h"

// clang-format-14 where it is in PATH, else clang-format; empty when
// neither is.
std::string FindClangFormat(const std::string& path);

// The whole text, or with firstLine > 0 the lines firstLine..lastLine
// (1-based, inclusive) of it.
TToolCommand ClangFormatCommand(const std::string& program, const std::string& file,
                                int firstLine = 0, int lastLine = 0);

// The status line's word when no formatter is installed.
inline constexpr const char* ClangFormatMissing =
    "clang-format is not installed: install the package clang-format-14";
