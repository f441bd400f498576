// A monitor window open on a pseudo-terminal inside a small program, for
// the tests of what the monitor does with what it receives and sends; the
// monitor's shared screen, hex store and timestamps are reset after each.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "pty_pair.h"
#include "serial/rs232_window.h"
#include "settings/core/settings.h"
#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

class TMonitorTestApp : public TProgram {
public:
    explicit TMonitorTestApp(TMemoryTerminal& term) : TProgram(term) { InitScreenObjects(); }
};

class TMonitorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings();
        TermParams.Misc = 0;
        ASSERT_TRUE(Pty.Ok());
        Pty.Rooted(0);
        fcntl(Pty.Master, F_SETFL, fcntl(Pty.Master, F_GETFL) | O_NONBLOCK);
        auto w = std::make_unique<TRS232Window>(TRect(0, 0, 80, 23), "RS-232");
        ASSERT_TRUE(w->PortFailure().empty()) << w->PortFailure();
        Win = OutWinP = static_cast<TRS232Window*>(TProgram::DeskTop->Insert(std::move(w)));
    }
    void TearDown() override {
        if (OutWinP) OutWinP->Close();
        TermParams = DefaultSettings.Set3;
        // The screen is the monitor's shared state: the next test finds it
        // as a newly opened monitor does.
        TRS232Window::Screen.ClearBuffer();
        TRS232Window::Screen.ZeilCnt = 0;
        TRS232Window::Screen.SpalCnt = 1;
        TRS232Window::HexBytes.Clear();
        TRS232Window::SetTimestamps(false);
    }
    static std::string Trimmed(std::string_view s) {
        const size_t e = s.find_last_not_of(' ');
        return std::string(s.substr(0, e == std::string_view::npos ? 0 : e + 1));
    }

    TPtyPair Pty;
    TMemoryTerminal Term{100, 30};
    TMonitorTestApp App{Term};
    TRS232Window* Win = nullptr;
};
