/*
 * Turns a project's settings into argument lists for avr-gcc and avr-g++ and into the paths of its
 * sources, objects, ELF and HEX files. No tool is run and nothing is written; only the source
 * search looks at the disk. The kind found from a file's extension decides whether that search
 * keeps it, and the same kind selects compiler and language flags. Exclude patterns and object
 * paths both work on paths relative to the project folder.
 */
#include "project/project_flags.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* ObjectFolder = ".tolve-objects";

// Works on the text of the paths alone, so links are not resolved. With the folder /p,
// /p/src/../a.c gives "a.c", /q gives "../q" and /p itself gives ".".
std::string Relative(const TProject& project, const fs::path& path) {
    return path.lexically_normal()
        .lexically_relative(fs::path(project.Folder).lexically_normal())
        .string();
}

bool Excluded(const TProject& project, const std::string& rel) {
    const std::string name = fs::path(rel).filename().string();
    for (std::string pattern : project.Exclude) {
        while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
        if (rel == pattern || rel.starts_with(pattern + "/")) return true;
        if (fnmatch(pattern.c_str(), rel.c_str(), 0) == 0 ||
            fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// The slash in "../" matters: a folder named "..data" is still inside.
bool Outside(const std::string& rel) {
    return rel.empty() || rel == ".." || rel.starts_with("../");
}

}  // namespace

TSourceKind SourceKindOf(const std::string& file) {
    // Case counts: ".S" is assembler, while ".s" gives None.
    const std::string ext = fs::path(file).extension().string();
    if (ext == ".c") return TSourceKind::C;
    if (ext == ".cpp" || ext == ".cc") return TSourceKind::Cxx;
    if (ext == ".S") return TSourceKind::Asm;
    return TSourceKind::None;
}

std::string CompilerOf(TSourceKind kind) {
    return kind == TSourceKind::Cxx ? "avr-g++" : "avr-gcc";
}

std::vector<std::string> ProjectCompileFlags(const TProject& project, const std::string& mcu,
                                             TSourceKind kind) {
    std::vector<std::string> flags{"-mmcu=" + mcu,
                                   "-DF_CPU=" + std::to_string(project.Clock) + "UL"};
    if (kind == TSourceKind::Asm)
        flags.insert(flags.end(), {"-x", "assembler-with-cpp"});
    else
        flags.push_back("-std=" + (kind == TSourceKind::Cxx ? project.CxxStd : project.Std));
    flags.push_back(std::string("-O") + project.Optimize);
    if (project.Warnings != TWarnings::None) flags.push_back("-Wall");
    if (project.Warnings == TWarnings::Extra) flags.push_back("-Wextra");
    if (project.Debug) flags.push_back("-g");
    for (const std::string& d : project.Defines) flags.push_back("-D" + d);
    for (const std::string& folder : project.Include)
        flags.push_back("-I" + (fs::path(project.Folder) / folder).lexically_normal().string());
    // Last, so that the user's own flags win where the compiler lets a later option override an
    // earlier one, as with -O.
    flags.insert(flags.end(), project.CFlags.begin(), project.CFlags.end());
    return flags;
}

std::vector<std::string> ProjectLinkFlags(const TProject& project) {
    std::vector<std::string> flags(project.LdFlags);
    for (const std::string& l : project.Libraries) flags.push_back("-l" + l);
    return flags;
}

std::vector<std::string> ProjectSourceFiles(const TProject& project, std::string& problem) {
    const std::vector<std::string> folders =
        project.Sources.empty() ? std::vector<std::string>{"."} : project.Sources;
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        const fs::path root = (fs::path(project.Folder) / folder).lexically_normal();
        const std::string rel = Relative(project, root);
        if (Outside(rel) && rel != ".") {
            problem = "sources folder " + folder + " lies outside the project folder";
            return {};
        }
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            problem = "sources folder " + folder + " is not there";
            return {};
        }
        fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::string relPath = Relative(project, it->path());
            // Kept apart from ec, so one entry whose type cannot be read, such as a dangling link,
            // is skipped without ending the search.
            std::error_code typeEc;
            if (it->is_directory(typeEc)) {
                // Pruned before the iterator moves on, so nothing below is visited. The root
                // itself is not tested: a hidden folder listed in Sources is searched.
                if (name.starts_with(".") || Excluded(project, relPath))
                    it.disable_recursion_pending();
                continue;
            }
            if (SourceKindOf(name) == TSourceKind::None || !it->is_regular_file(typeEc)) continue;
            if (!Excluded(project, relPath))
                files.push_back(it->path().lexically_normal().string());
        }
        // An error while walking discards the files found so far, so a partial list is never
        // returned.
        if (ec) {
            problem = "cannot read the folder " + root.string() + ": " + ec.message();
            return {};
        }
    }
    // Overlapping folders such as "." and "src" find a file twice; unique drops only neighbours,
    // hence the sort first.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::string ProjectObjectOf(const TProject& project, const std::string& source) {
    fs::path rel = Relative(project, fs::path(source));
    rel.replace_extension(".o");
    return (fs::path(project.Folder) / ObjectFolder / rel).string();
}

std::string ProjectElf(const TProject& project) {
    // Appended, not set as an extension: the name "v1.2" gives "v1.2.elf".
    return (fs::path(project.Folder) / (project.Name + ".elf")).string();
}

std::string ProjectHex(const TProject& project) {
    return (fs::path(project.Folder) / (project.Name + ".hex")).string();
}
