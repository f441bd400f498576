/*
 * Builds a clang compilation database from the gcc commands that compile AVR sources. A lone file
 * or a whole project is first turned into compile commands, and each command becomes one entry
 * appended to a list, its gcc arguments rewritten for clang. The system include folders are asked
 * of the gcc compiler itself and kept per compiler and controller, since each question starts a
 * process. Choosing the database's folder and writing the entries out are separate steps that
 * share no state with the collecting.
 */
#include "lsp/compile_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "project/project_file.h"
#include "project/project_flags.h"
#include "settings/core/user_dirs.h"
#include "toolchain/build_plan.h"
#include "toolchain/command_runner.h"
#include "toolchain/project_build.h"
#include "toolchain/settings_check.h"

namespace fs = std::filesystem;

// Takes the folders between the two marker lines of the preprocessor's verbose output. Folders
// listed before the "<...>" marker, which serve quoted includes only, are left out, and a listing
// without that marker gives an empty result.
std::vector<std::string> IncludesOfListing(const std::vector<std::string>& lines) {
    std::vector<std::string> dirs;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.rfind("#include <...> search starts here:", 0) == 0) {
            inside = true;
            continue;
        }
        if (line.rfind("End of search list.", 0) == 0) break;
        // Folder lines are indented by a space; an unindented line inside the list is some other
        // message.
        if (!inside || line.empty() || line[0] != ' ') continue;
        std::string dir = line.substr(line.find_first_not_of(' '));
        while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\r')) dir.pop_back();
        std::error_code ec;
        // gcc often prints folders with ".." in them: "/usr/lib/gcc/avr/x/../../../avr/include"
        // becomes "/usr/lib/avr/include" when no links are involved. If resolving fails, the
        // printed spelling is kept.
        const fs::path normal = fs::weakly_canonical(dir, ec);
        if (!dir.empty()) dirs.push_back(ec ? dir : normal.string());
    }
    return dirs;
}

// Preprocesses the empty /dev/null, so the search list on stderr is the only thing of interest. A
// compiler that exits with an error gives an empty list, which callers can't tell from a listing
// without folders.
std::vector<std::string> AvrSystemIncludes(const std::string& compiler, const std::string& mcu) {
    const TToolCommand ask{{compiler, "-mmcu=" + mcu, "-E", "-Wp,-v", "-x", "c", "/dev/null"}};
    const TStepResult r = RunToolStep(ask, TToolStream::StdErr);
    if (r.Status != 0) return {};
    return IncludesOfListing(r.Lines);
}

namespace {

// gcc's words that clang refuses or misreads; a prefix ends in '*'.
constexpr std::array<std::string_view, 22> GccOnly = {
    "-mcall-prologues",
    "-mno-call-prologues",
    "-mrelax",
    "-mno-relax",
    "-mshort-calls",
    "-mstrict-X",
    "-mno-interrupts",
    "-mtiny-stack",
    "-mint8",
    "-maccumulate-args",
    "-mbranch-cost=*",
    "-mgas-isr-prologues",
    "-mno-gas-isr-prologues",
    "-mn-flash=*",
    "-fno-tree-*",
    "-ftree-*",
    "-finline-limit=*",
    "-fno-inline-small-functions",
    "-fno-split-wide-types",
    "-fno-move-loop-invariants",
    "-Wl,*",
    "-fdiagnostics-color*",
};

bool GccOnlyFlag(std::string_view arg) {
    for (std::string_view flag : GccOnly) {
        if (flag.back() == '*') {
            // The star is dropped before comparing, so "-mn-flash=*" matches "-mn-flash=4", while
            // "-mrelax" has to match in full.
            if (arg.substr(0, flag.size() - 1) == flag.substr(0, flag.size() - 1)) return true;
        } else if (arg == flag) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The compiler's own name is replaced and the other arguments keep their order: "avr-gcc
// -mmcu=atmega8 -mrelax -c a.c" becomes "clang --target=avr -mmcu=atmega8 -c a.c", followed by an
// -isystem pair for each folder.
std::vector<std::string> ClangArguments(const std::vector<std::string>& gccArgv,
                                        const std::vector<std::string>& systemIncludes) {
    std::vector<std::string> args = {"clang", "--target=avr"};
    const bool cxx = !gccArgv.empty() && gccArgv[0].find("g++") != std::string::npos;
    if (cxx) args[0] = "clang++";
    for (size_t i = 1; i < gccArgv.size(); ++i) {
        const std::string& a = gccArgv[i];
        // Here the value is a separate word; left behind, it would look like an input file to
        // clang.
        if (a == "--param") {
            ++i;  // and its value
            continue;
        }
        if (GccOnlyFlag(a)) continue;
        args.push_back(a);
    }
    for (const std::string& dir : systemIncludes) {
        args.push_back("-isystem");
        args.push_back(dir);
    }
    return args;
}

std::string CompileDbText(const std::vector<TCompileEntry>& entries) {
    nlohmann::json db = nlohmann::json::array();
    for (const TCompileEntry& e : entries)
        db.push_back({{"directory", e.Directory}, {"file", e.File}, {"arguments", e.Arguments}});
    // Paths may hold bytes that are not UTF-8. The replace handler writes a substitute character
    // for them, where the default one would throw.
    return db.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// On failure, problem holds a message fit to show, and a database already in the folder stays as
// it was.
bool WriteCompileDb(const std::string& folder, const std::vector<TCompileEntry>& entries,
                    std::string& problem) {
    std::error_code ec;
    // Each folder made on the way is the user's alone.
    fs::path made;
    for (const fs::path& part : fs::path(folder)) {
        made /= part;
        if (!fs::exists(made, ec) && mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    if (!fs::is_directory(folder, ec)) {
        problem = "cannot make " + folder + ": " + (ec ? ec.message() : "not a folder");
        return false;
    }
    const std::string path = (fs::path(folder) / "compile_commands.json").string();
    // The text goes to a neighbour in the same folder and is then renamed over the old file, so
    // clangd finds either the old database or the whole new one, never half of one.
    const std::string temp = path + ".new";
    const std::string text = CompileDbText(entries);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write may take only part of the text or be interrupted by a signal, so the loop goes on from
    // what was taken.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == text.size() && close(fd) == 0;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// When own comes back true, the folder returned is the project's and already holds a database;
// passing it to WriteCompileDb would replace that file. Otherwise the name is 16 hex digits made
// from the path as spelled, so the same folder written with a trailing slash gets another name.
std::string CompileDbFolderFor(const std::string& projectFolder, bool& own) {
    std::error_code ec;
    own = fs::is_regular_file(fs::path(projectFolder) / "compile_commands.json", ec);
    if (own) return projectFolder;
    // FNV-1a of the folder's path: one database folder per project folder.
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : projectFolder) h = (h ^ c) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return (fs::path(StateFolder()) / "clangd" / name).string();
}

// The compiler runs only for a pair not seen before, and its answer is stored even when empty.
const std::vector<std::string>& TCompileDb::Includes(const std::string& compiler,
                                                     const std::string& mcu) {
    const std::string key = compiler + " " + mcu;
    auto it = IncludeCache.find(key);
    if (it == IncludeCache.end())
        it = IncludeCache.emplace(key, AvrSystemIncludes(compiler, mcu)).first;
    return it->second;
}

// Finds the source and controller by scanning the arguments. With several candidates the last one
// wins, and a command without a source, such as one that only links objects, adds no entry.
void TCompileDb::AddCommand(const TToolCommand& compile, const std::string& directory) {
    const std::vector<std::string>& argv = compile.Argv;
    if (argv.empty()) return;
    std::string mcu, source;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.rfind("-mmcu=", 0) == 0) mcu = a.substr(6);
        if (a == "-o" || a == "-I" || a == "-isystem" || a == "-include" || a == "-x") {
            ++i;  // an option's value, never the source
            continue;
        }
        if (!a.empty() && a[0] != '-' && SourceKindOf(a) != TSourceKind::None) source = a;
    }
    if (source.empty()) return;
    std::error_code ec;
    // An absolute source replaces the directory in this join. A relative one is placed under it:
    // "../lib/a.c" in "/work/p" gives "/work/lib/a.c".
    const fs::path abs = fs::absolute(fs::path(directory) / source, ec);
    TCompileEntry entry;
    entry.Directory = directory;
    entry.File = ec ? source : abs.lexically_normal().string();
    // Without -mmcu there is no controller to ask about, so the compiler isn't run and no system
    // folders are added.
    entry.Arguments =
        ClangArguments(argv, mcu.empty() ? std::vector<std::string>{} : Includes(argv[0], mcu));
    All.push_back(std::move(entry));
}

bool TCompileDb::AddFile(const std::string& source, int32_t mcuTyp, std::string& problem) {
    const TBuildPlan plan = MakeBuildPlan(source, mcuTyp, 0);
    if (!plan.Problem.empty()) {
        problem = plan.Problem;
        return false;
    }
    std::error_code ec;
    const fs::path folder = fs::absolute(source, ec).parent_path();
    AddCommand(plan.Compile, ec ? std::string(".") : folder.string());
    return true;
}

// Entries are added only once the source list and the controller are both known, so a false return
// leaves the list unchanged.
bool TCompileDb::AddProject(const TProject& project, int32_t mcuTyp, std::string& problem) {
    const std::vector<std::string> sources = ProjectSourceFiles(project, problem);
    if (!problem.empty()) return false;
    const std::string mcu = ProjectController(project, mcuTyp);
    if (mcu.empty()) {
        problem = "the project names no controller";
        return false;
    }
    for (const std::string& source : sources) {
        const TSourceKind kind = SourceKindOf(source);
        if (kind == TSourceKind::Asm) continue;  // clangd reads C and C++
        TToolCommand compile{{CompilerOf(kind)}};
        const std::vector<std::string> flags = ProjectCompileFlags(project, mcu, kind);
        // The source goes last, after -c, where AddCommand's scan picks it over anything earlier
        // in the flags.
        compile.Argv.insert(compile.Argv.end(), flags.begin(), flags.end());
        compile.Argv.insert(compile.Argv.end(), {"-c", source});
        AddCommand(compile, project.Folder);
    }
    return true;
}
