// Feeds arbitrary bytes to the settings loader as the configuration file and
// checks what the rest of the program relies on: a whole record loads as it
// is and saves back byte for byte, anything shorter gives the defaults, the
// extension block after the record loads when it is whole and is otherwise
// ignored, and the file always ends up as the record and a block that loads
// back to the same settings. The same bytes as a former file with no file at
// the new place move there when whole.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "settings/core/settings_file.h"

namespace {

// A plain array: the exit handler that removes the directory runs after
// static strings are gone.
char TempDir[4096];

void RemoveTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(TempDir, ignored);
}

// The folder of the settings file inside TempDir, as a user's config
// folder lies below TOLVE_ROOT.
const std::string& ConfFolder() {
    static const std::string path = [] {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / "tolve-fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof TempDir) abort();
        std::strcpy(TempDir, pattern.c_str());
        if (mkdtemp(TempDir) == nullptr) abort();
        std::atexit(RemoveTempDir);
        const std::string folder = std::string(TempDir) + "/home/user/.config/tolve";
        std::filesystem::create_directories(folder);
        return folder;
    }();
    return path;
}

const std::string& ConfPath() {
    static const std::string path = ConfFolder() + "/tolve.conf";
    return path;
}

const std::string& FormerPath() {
    static const std::string path = std::string(TempDir) + "/home/tolve.conf";
    return path;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) abort();
    close(fd);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes(SettingsRecordSize + SettingsExtMaxFields + 64);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) abort();
    const ssize_t n = read(fd, bytes.data(), bytes.size());
    close(fd);
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return bytes;
}

SumSettings Current() {
    return {McuSettings, FuseSettings, TermParams, ProgPortSetting, LinkerSettings};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool whole = size >= SettingsRecordSize;

    // The codec on its own.
    SumSettings decoded = DefaultSettings;
    Check(DecodeSettings(std::span<const uint8_t>(data, size), decoded) == whole, "decode result");
    if (whole) {
        const SettingsBytes again = EncodeSettings(decoded);
        Check(std::memcmp(again.data(), data, SettingsRecordSize) == 0, "codec round trip");
    } else {
        Check(decoded == DefaultSettings, "failed decode left its target alone");
    }

    TSettingsExt ext;
    const bool hasBlock =
        whole &&
        DecodeSettingsExt(std::span<const uint8_t>(data, size).subspan(SettingsRecordSize), ext);
    if (hasBlock) {
        TSettingsExt again;
        Check(DecodeSettingsExt(EncodeSettingsExt(ext), again) && again == ext, "block round trip");
    }

    // The same bytes as the file on disk.
    const std::string& path = ConfPath();
    WriteFile(path, data, size);
    const TLoadResult result = LoadSettings(path);
    if (whole) {
        Check(result == TLoadResult::Loaded, "whole record loads");
        Check(Current() == decoded, "loaded values are the decoded ones");
        Check(SettingsExt == ext, "a good block loads, anything else gives its defaults");
    } else {
        Check(result == TLoadResult::Created, "short file is replaced");
        Check(Current() == DefaultSettings, "short file gives defaults");
        Check(SettingsExt == TSettingsExt{}, "short file gives block defaults");
        const SettingsBytes defaults = EncodeSettings(DefaultSettings);
        std::vector<uint8_t> expected(defaults.begin(), defaults.end());
        const std::vector<uint8_t> block = EncodeSettingsExt(TSettingsExt{});
        expected.insert(expected.end(), block.begin(), block.end());
        Check(ReadFile(path) == expected, "defaults written at once");
    }

    Check(SaveSettings(path), "save");
    const std::vector<uint8_t> saved = ReadFile(path);
    Check(saved.size() >= SettingsRecordSize, "save leaves the record");
    if (whole) Check(std::memcmp(saved.data(), data, SettingsRecordSize) == 0, "save round trip");
    const TSettingsExt before = SettingsExt;
    Check(LoadSettings(path) == TLoadResult::Loaded && SettingsExt == before,
          "the saved block loads back");

    // The same bytes left by an earlier version, nothing at the new place.
    const std::string& former = FormerPath();
    WriteFile(former, data, size);
    std::remove(path.c_str());
    const TLoadResult moved = LoadSettings(path, former);
    Check(moved == (whole ? TLoadResult::Moved : TLoadResult::Created), "former file result");
    if (whole) {
        Check(Current() == decoded && SettingsExt == ext, "the former file's settings");
        Check(std::memcmp(ReadFile(path).data(), data, SettingsRecordSize) == 0,
              "moved record written");
    } else {
        Check(Current() == DefaultSettings, "short former file gives defaults");
    }
    const std::vector<uint8_t> left = ReadFile(former);
    const size_t readable = std::min(size, SettingsRecordSize + SettingsExtMaxFields + 64);
    Check(left.size() == readable &&
              (left.empty() || std::memcmp(left.data(), data, left.size()) == 0),
          "the former file is left alone");
    return 0;
}
