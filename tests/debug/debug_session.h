// What the debugger tests share: an observer that records what it hears,
// and a loop that services a session as the IDE's event loop does.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "debug/debugger.h"

struct TRecordingObserver : TDebugObserver {
    struct TStop {
        TDebugLocation Where;
        std::string Reason;
        std::vector<TDebugVariable> Watches, Locals;
        std::vector<TDebugFrame> Stack;
    };
    TDebugger* Debugger = nullptr;  // to copy its views at each stop
    std::vector<TStop> Stops;
    int Runs = 0;
    std::vector<std::string> Output, SimLines, Placed;
    std::vector<std::string> WatchpointsPlaced;  // "counter" or "counter: why not"
    std::vector<std::string> Ends;
    std::function<void()> OnStop;

    void DebugStopped(const TDebugLocation& where, const std::string& reason) override {
        TStop s{where, reason, {}, {}, {}};
        if (Debugger) {
            s.Watches = Debugger->Watches();
            s.Locals = Debugger->Locals();
            s.Stack = Debugger->Stack();
        }
        Stops.push_back(std::move(s));
        if (OnStop) OnStop();
    }
    void DebugRunning() override { ++Runs; }
    void DebugBreakpointPlaced(const TBreakpointSpec& asked, int actualLine,
                               const std::string& message) override {
        Placed.push_back(std::to_string(asked.Line) + "->" + std::to_string(actualLine) +
                         (message.empty() ? "" : " " + message));
    }
    void DebugWatchpointPlaced(const TWatchpointSpec& asked, const std::string& message) override {
        WatchpointsPlaced.push_back(asked.Expression + (message.empty() ? "" : ": " + message));
    }
    void DebugOutput(const std::string& line) override { Output.push_back(line); }
    void DebugEnded(const std::string& why) override { Ends.push_back(why); }
    void DebugSimulatorLine(const std::string& line) override { SimLines.push_back(line); }
};

// Services the session until done() holds or a generous bound has passed
// (a bound for a stuck test, not a measurement).
inline bool Pump(TDebugger& d, const std::function<bool()>& done, int boundMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::vector<pollfd> fds;
        for (int fd : d.Descriptors()) fds.push_back(pollfd{fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 20);
        d.Service();
    }
    return true;
}
