// The command line, read before anything else happens: files to open (each
// with the line to start on), or a request for help or the version, or a
// mistake to report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TStartFile {
    std::string Name;
    int32_t Line = 0;  // from "+N" before the name; 0 when none was given
    friend bool operator==(const TStartFile&, const TStartFile&) = default;
};

struct TCommandLine {
    enum class TAction { Run, Help, Version, Error, Build };
    TAction Action = TAction::Run;
    std::vector<TStartFile> Files;
    // For Build: the program's folder (empty: the working directory); flash
    // it afterwards; write compile_commands.json into the folder first.
    // --compile-commands alone writes the file without building.
    std::string Directory;
    bool Compile = false, Flash = false, CompileCommands = false;
    std::string Error;  // for Error: what was wrong, without the usage line
};

// argv[0] is the program's name and is skipped. "--build", "--flash" and
// "--compile-commands" take at most one folder and no files or "+LINE";
// "--flash" needs "--build". "--" ends the options;
// after it every argument is a file name, even one starting with "-" or "+".
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// "Usage: tolve [+LINE] [FILE]..." and the rest of the --help text.
std::string UsageLine();
std::string HelpText();
std::string VersionText();
