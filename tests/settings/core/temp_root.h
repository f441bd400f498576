// A private TOLVE_ROOT for one test: a fresh directory with "home" in it,
// removed again afterwards, with the old environment restored.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

class TTempRoot {
public:
    TTempRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolve-app-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs a writable string, and
        // pattern holds the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        Root = pattern;
        std::filesystem::create_directory(Root / "home");
        // Stays empty when the variable was unset, so the destructor can tell that from a variable
        // set to "".
        if (const char* old = getenv("TOLVE_ROOT")) OldRoot = old;
        setenv("TOLVE_ROOT", Root.c_str(), 1);
    }
    ~TTempRoot() {
        if (OldRoot) {
            setenv("TOLVE_ROOT", OldRoot->c_str(), 1);
        } else {
            unsetenv("TOLVE_ROOT");
        }
        // With an error code remove_all reports failure without throwing a filesystem error out of
        // the destructor; at worst the directory stays behind.
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    // A copy would remove the same directory and restore the environment a second time.
    TTempRoot(const TTempRoot&) = delete;
    TTempRoot& operator=(const TTempRoot&) = delete;

    std::filesystem::path ConfPath() const { return Root / "home/tolve.conf"; }

    std::vector<uint8_t> ReadConf() const {
        // If the file is missing the stream has nothing to read, and the result is an empty
        // vector.
        std::ifstream f(ConfPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // The file's first 56 bytes: the record an older reader sees.
    std::vector<uint8_t> ReadRecordPart() const {
        std::vector<uint8_t> all = ReadConf();
        // A shorter file is returned as it is, not padded, so a test can see that it is too short.
        if (all.size() > 56) all.resize(56);
        return all;
    }
    void WriteConf(const std::vector<uint8_t>& bytes) const {
        std::ofstream f(ConfPath(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path Root;

private:
    std::optional<std::string> OldRoot;
};

// Fourteen values as the file stores them: little-endian 32-bit.
inline std::vector<uint8_t> LittleEndianRecord(const std::vector<int32_t>& values) {
    std::vector<uint8_t> bytes;
    for (int32_t v : values) {
        // Shifting the unsigned value gives the two's complement bytes: -2 becomes fe ff ff ff.
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(u >> shift));
    }
    return bytes;
}
