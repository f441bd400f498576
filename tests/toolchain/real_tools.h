// For tests that run the installed AVR tool chain: whether a tool is on
// PATH, and the rule that those tests skip without it, except in CI, where
// a missing tool chain is a failure.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "toolchain/tool_message.h"

inline bool ToolOnPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::filesystem::path dir(std::string(dirs.substr(0, colon)));
        if (access((dir / name).c_str(), X_OK) == 0) return true;
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    return false;
}

// Use at the start of a test or SetUp.
#define REQUIRE_REAL_TOOL(name)                                                            \
    do {                                                                                   \
        if (!ToolOnPath(name)) {                                                           \
            const char* ci = getenv("CI");                                                 \
            if (ci && std::string_view(ci) == "true") FAIL() << name << " is not on PATH"; \
            GTEST_SKIP() << name << " is not on PATH";                                     \
        }                                                                                  \
    } while (0)

// A temporary directory for one test's sources and what the tools make.
class TScratchDir {
public:
    TScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolve-msg-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::filesystem::path Path;
};

// Kinds by name in failure messages.
inline void PrintTo(TMessageKind kind, std::ostream* os) {
    static constexpr const char* Names[] = {"None", "Error",   "Warning",
                                            "Note", "Context", "Failure"};
    *os << Names[static_cast<int>(kind)];
}
