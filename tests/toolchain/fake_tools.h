// The fake avr-gcc, avr-objcopy, avr-size, avrdude and make of fixtures/bin, first
// in PATH for the life of the object, each with a private directory that
// says what they print and how they end, and that records their calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class TFakeTools {
public:
    TFakeTools() {
        const char* fixtures = getenv("TOLVE_FIXTURES");
        if (!fixtures) throw std::runtime_error("TOLVE_FIXTURES is not set");
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolve-fake-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        Dir = pattern;
        OldPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (std::string(fixtures) + "/bin:" + OldPath).c_str(), 1);
        setenv("FAKE_TOOL_DIR", Dir.c_str(), 1);
    }
    ~TFakeTools() {
        setenv("PATH", OldPath.c_str(), 1);
        unsetenv("FAKE_TOOL_DIR");
        unsetenv("FAKE_AVRDUDE_FUSES");
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    TFakeTools(const TFakeTools&) = delete;
    TFakeTools& operator=(const TFakeTools&) = delete;

    // What a tool does: what is "out", "err", "flood-out", "flood-err",
    // "signal" or "exit"; "avr-gcc.2" means the second call only.
    void Play(const std::string& tool, const std::string& what, const std::string& content) const {
        std::ofstream(Dir / (tool + "." + what), std::ios::binary) << content;
    }

    // avrdude plays a chip with these fuse bytes ({"lfuse", "0x62"}, ...);
    // a byte not given cannot be read until it is written. A stuck chip
    // keeps its values whatever is written.
    void PlayChip(const std::vector<std::pair<std::string, std::string>>& fuses,
                  bool stuck = false) const {
        const std::filesystem::path chip = Dir / "chip";
        std::filesystem::create_directories(chip);
        for (const auto& [name, value] : fuses) std::ofstream(chip / name) << value << "\n";
        if (stuck) std::ofstream(chip / "stuck") << "";
        setenv("FAKE_AVRDUDE_FUSES", chip.c_str(), 1);
    }

    // The value of a fuse byte of the played chip; empty when it has none.
    std::string ChipFuse(const std::string& name) const {
        std::ifstream f(Dir / "chip" / name);
        std::string value;
        std::getline(f, value);
        return value;
    }

    // Every call so far: the program name and its arguments.
    std::vector<std::vector<std::string>> Calls() const {
        std::vector<std::vector<std::string>> calls;
        std::ifstream f(Dir / "calls", std::ios::binary);
        std::string line;
        while (std::getline(f, line)) {
            std::vector<std::string> argv;
            std::string word;
            std::istringstream words(line);
            while (std::getline(words, word, '\x1f')) argv.push_back(word);
            calls.push_back(argv);
        }
        return calls;
    }

    std::filesystem::path Dir;

private:
    std::string OldPath;
};
