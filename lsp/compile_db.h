// The compile database clangd reads: for each source, the command TOLVE
// builds it with, turned from avr-gcc's into clang's words, so that the
// editor's diagnostics are the compiler's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "toolchain/tool_command.h"

struct TProject;

struct TCompileEntry {
    std::string Directory;  // where the command runs
    std::string File;       // the source, absolute
    std::vector<std::string> Arguments;
};

// avr-gcc's own include folders for a controller, from what the compiler
// itself lists (`avr-gcc -mmcu=NAME -E -Wp,-v -x c /dev/null`); empty when
// it cannot be asked. compiler is the driver's name ("avr-gcc").
std::vector<std::string> AvrSystemIncludes(const std::string& compiler, const std::string& mcu);
// The folders out of that listing's lines.
std::vector<std::string> IncludesOfListing(const std::vector<std::string>& lines);

// avr-gcc's compile argv as clang's: "clang --target=avr", the same flags
// without those clang does not know, and -isystem for each of the
// compiler's own folders.
std::vector<std::string> ClangArguments(const std::vector<std::string>& gccArgv,
                                        const std::vector<std::string>& systemIncludes);

// The database as JSON text.
std::string CompileDbText(const std::vector<TCompileEntry>& entries);

// Writes compile_commands.json into folder (made, mode 0700, when missing)
// in one step: a reader sees the old file or the new one. False with a
// reason in problem.
bool WriteCompileDb(const std::string& folder, const std::vector<TCompileEntry>& entries,
                    std::string& problem);

// Where the database of a project or folder goes: the folder itself when
// it already has a compile_commands.json of its own (which is then left
// as it is: own is set), else a folder of TOLVE's own in the state folder,
// one per project folder.
std::string CompileDbFolderFor(const std::string& projectFolder, bool& own);

// Gathers the entries, asking avr-gcc for its folders once per controller.
class TCompileDb {
public:
    // A loose source file, compiled as Compile-Build does for mcuTyp.
    bool AddFile(const std::string& source, int32_t mcuTyp, std::string& problem);
    // Every source of a project, compiled as the project build does.
    bool AddProject(const TProject& project, int32_t mcuTyp, std::string& problem);
    // One avr-gcc/avr-g++ compile command run in directory.
    void AddCommand(const TToolCommand& compile, const std::string& directory);

    const std::vector<TCompileEntry>& Entries() const { return All; }

private:
    const std::vector<std::string>& Includes(const std::string& compiler, const std::string& mcu);
    std::map<std::string, std::vector<std::string>> IncludeCache;
    std::vector<TCompileEntry> All;
};
