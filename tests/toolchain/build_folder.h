// A scratch folder of C sources for the Build all tests: files written by
// name (subfolders made as needed) and modification times set in seconds
// after a fixed moment in the past, so that "newer" never depends on how
// fast the test runs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "toolchain/real_tools.h"

class TBuildFolder {
public:
    static constexpr time_t Base = 1600000000;

    // "/tmp/.../name", the way an edit window's title names a file.
    std::string Path(const std::string& name) const { return (Scratch.Path / name).string(); }
    std::string Dir() const { return Scratch.Path.string(); }

    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        std::ostringstream text;
        text << f.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    void SetAge(const std::string& name, time_t seconds) const {
        const timespec times[2] = {{Base + seconds, 0}, {Base + seconds, 0}};
        if (utimensat(AT_FDCWD, Path(name).c_str(), times, 0) != 0)
            throw std::runtime_error("cannot set the time of " + name);
    }
    int64_t Mtime(const std::string& name) const {
        struct stat st;
        if (stat(Path(name).c_str(), &st) != 0) return -1;
        return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }

private:
    TScratchDir Scratch;
};
