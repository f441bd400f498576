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
    enum class TAction { Run, Help, Version, Error };
    TAction Action = TAction::Run;
    std::vector<TStartFile> Files;
    std::string Error;  // for Error: what was wrong, without the usage line
};

// argv[0] is the program's name and is skipped. "--" ends the options;
// after it every argument is a file name, even one starting with "-" or "+".
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// "Usage: tolve [+LINE] [FILE]..." and the rest of the --help text.
std::string UsageLine();
std::string HelpText();
std::string VersionText();
