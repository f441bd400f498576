// The project file: "tolve.project" in a program's folder says how the
// program is built (controller, clock, flags, folders) and flashed. It is
// UTF-8 text, one "key = value" a line, '#' starts a comment line. Keys
// this program does not know are kept (a newer TOLVE may have written
// them); every known key is checked, and the first wrong line is reported
// as "tolve.project:7: optimize must be one of 0 1 2 3 s g, not 4".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* ProjectFileName = "tolve.project";
// avr-libc's headers, where avr/io.h names every controller it has a header for.
inline constexpr std::string_view LibcIncludeDir = "/usr/lib/avr/include";

enum class TWarnings { None, All, Extra };

struct TProject {
    std::string Folder;  // the project's folder, no trailing slash
    std::string Name;    // the program: Name.elf, Name.hex in Folder
    // Empty: the global setting (the Microcontroller & Programmer dialog's).
    std::string Controller;
    uint64_t Clock = 16000000;
    std::string Programmer, Port;  // empty: the global setting
    uint32_t Baud = 0;             // 0: avrdude's own (or the boot loader's)
    std::string Std = "gnu99", CxxStd = "gnu++11";
    char Optimize = 's';
    TWarnings Warnings = TWarnings::All;
    bool Debug = true;
    std::vector<std::string> Defines, Include, Sources, Exclude, Libraries, CFlags, LdFlags;
    // Where the program is debugged; each one left out is the setting's.
    // debugtarget = simulator | serial | network, debugport = /dev/ttyACM0,
    // debugbaud = 115200, debugserver = localhost:4242, debugstart = the
    // words of the command started first, debugload = yes | no.
    std::string DebugTarget, DebugPort, DebugServer;
    uint32_t DebugBaud = 0;
    std::optional<std::vector<std::string>> DebugStart;
    std::optional<bool> DebugLoad;

    friend bool operator==(const TProject&, const TProject&) = default;
};

// A project, or the one line that says why there is none.
struct TProjectLoad {
    std::optional<TProject> Project;
    std::string Message;
};

// Splits words as a POSIX shell does, without running one: blanks separate,
// '...' is literal, "..." keeps blanks (backslash escapes " \ $ ` there),
// a backslash outside quotes takes the next character as it is. Nothing is
// expanded. None for an unclosed quote (problem says which).
std::optional<std::vector<std::string>> SplitWords(std::string_view text, std::string& problem);

// True for the controllers the program has always known and for every name
// avr/io.h (its text in ioHeader) has a header for.
bool KnownController(std::string_view ioHeader, std::string_view mcu);

// Reads a project file's text. folder names the project (and gives the
// default name); ioHeader is avr/io.h's text, for the controller check (the
// controller must also be a chip of Chips() that can be chosen).
TProjectLoad ParseProject(std::string_view text, const std::string& folder,
                          std::string_view ioHeader);

// Reads folder/tolve.project; libcInclude is where avr/io.h is.
TProjectLoad LoadProject(const std::string& folder, std::string_view libcInclude = LibcIncludeDir);

// The folder of the nearest tolve.project for file: its own folder or one
// above it, up to the file system root or home (when home is one of them,
// the search ends there). Empty when there is none.
std::string FindProject(const std::string& file, const std::string& home);
// The same, up to $HOME (when it is an absolute path).
std::string FindProject(const std::string& file);

// True when file lies in the project's folder or below it.
bool InProject(const TProject& project, const std::string& file);

// The text of a project file with key set to value: the first line of that
// key gets the new value (its comment lines and every other line stay as
// they are), or a line is added at the end. An empty value removes the key.
std::string SetProjectValue(std::string_view text, std::string_view key, std::string_view value);

// The value of key's first line in a project file's text, as it stands
// there; empty when no line sets it.
std::string ProjectValue(std::string_view text, std::string_view key);

// The words of a list as a value that SplitWords reads back the same.
std::string JoinWords(const std::vector<std::string>& words);
