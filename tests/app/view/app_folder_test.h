// The whole application on the in-memory terminal with a private folder of
// files for it to open, build and flash: what the tool chain, project and
// file tests share. The fake tools count their calls in files of their own,
// so builds compile one file at a time here (parallel builds have tests of
// their own).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/output_lines.h"

namespace app_test {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The lines the Output window holds.
inline Strings Shown() {
    return Strings(Lines.begin(), Lines.begin() + LineCount);
}

class TAppFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartupLines();
        SetDefaultSettings();
        SettingsExt = TSettingsExt{};
        SettingsExt.ParallelJobs = 1;
        FocusedTitle.clear();
        std::string pattern = (fs::temp_directory_path() / "tolve-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        BeforeStart();
        Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });  // the about box
        App = std::make_unique<TTOLVE>(Term);
    }
    void TearDown() override {
        App.reset();
        SettingsExt = TSettingsExt{};
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // What a fixture puts into the folder before the program starts.
    virtual void BeforeStart() {}

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Dir / name, std::ios::binary) << text;
    }
    // Opens the file (as it is on disk) in a new front edit window.
    TEditWindow* OpenAsItIs(const std::string& name) {
        auto* w = static_cast<TEditWindow*>(App->InsertWindow(std::make_unique<TEditWindow>(
            App->EditWindowBounds(), (Dir / name).string(), wnNoNumber)));
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Answers the next message box with key, keeping the screen it showed.
    void Answer(uint16_t key, std::string& screen) {
        Term.Then([key, &screen](TScriptedTerminal& t) {
            screen = t.Text();
            t.PushKey(key);
        });
    }

    fs::path Dir;
    TRunTerminal Term;
    std::unique_ptr<TTOLVE> App;
};

}  // namespace app_test
