// The avrdude commands: flashing a HEX file, reset (reading the signature)
// and writing fuses from the preset table, with their header lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/core/settings.h"
#include "toolchain/command_runner.h"
#include "toolchain/tool_command.h"

class TRunWatch;
class TToolReport;

struct TProgrammerPlan {
    // Empty when the settings are usable; else the message-box text.
    std::string Problem;
    // The serial cable with port "USB": nothing can run.
    bool PortIsUSB = false;
    std::vector<std::string> Header;
    TToolCommand Command;
};

// The two centred lines shown when the serial cable is set to "USB"
// (the first line is centred by MyMessage).
inline constexpr const char* PortIsUSBMessage =
    "Error in Programmerport!\r\x03PonySer can not use USB !!";

// The avrdude arguments after the programmer for a controller and clock
// preset ("-p", part, then "-U" and a fuse write per fuse byte).
std::optional<std::vector<std::string>> FusePreset(int32_t mcuTyp, int32_t clock);

TProgrammerPlan MakeFlashPlan(const std::string& hexFile, const McuDataVal& mcu, int32_t port);
TProgrammerPlan MakeResetPlan(const McuDataVal& mcu, int32_t port);
// The header is two lines: "Set fuses using ..." and the command line.
TProgrammerPlan MakeFusePlan(const FuseDatVal& fuse, int32_t port);

// Adds the header to report and runs avrdude, adding what it writes to its
// standard error. Its exit status is not looked at: only a cancel (or a
// tool that cannot start) ends it otherwise than Done.
TRunEnd RunProgrammer(const TProgrammerPlan& plan, TToolReport& report, TRunWatch* watch = nullptr);
