// The serial monitor and a programmer that want the same device: for the
// life of a TPortHandOver the monitor lets go of the port that the
// programmer's command names after "-P" (whatever name either uses for it),
// and takes it back, with its settings, when the object goes, however the
// programmer ended. A debugging session on a serial gdb server holds its
// device the same way, for the whole session.
#pragma once

#include <optional>
#include <string>

#include "toolchain/tool_command.h"

class TRS232Window;

class TPortHandOver {
public:
    explicit TPortHandOver(const TToolCommand& command);
    // The same for a device named as it is.
    explicit TPortHandOver(const std::string& device);
    ~TPortHandOver();
    TPortHandOver(const TPortHandOver&) = delete;
    TPortHandOver& operator=(const TPortHandOver&) = delete;

private:
    TRS232Window* Monitor = nullptr;  // the monitor that handed its port over
};

// The device a programmer command opens: the argument after "-P".
std::optional<std::string> ProgrammerDevice(const TToolCommand& command);
