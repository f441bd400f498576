// Where a program is debugged: the simulator, or a real board through a
// gdb server on a serial port or at host:port ("Debug" > "Debug target...").
// The setting lives in the settings file's extension block; a project's
// tolve.project may set any part of it, and wins for that project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debug/debugger.h"
#include "project/project_file.h"
#include "serial/port_discovery.h"
#include "settings/core/settings_ext.h"
#include "tui/widgets/dialog.h"

// The target of a session: the settings' values, each replaced by the
// project's own where it sets one (project may be null), into start's Kind,
// Port, Baud, ServerCommand and Download. Empty when usable; else what is
// wrong, in words for a message box.
std::string ChooseDebugTarget(const TSettingsExt& ext, const TProject* project, TDebugStart& start);

inline constexpr int DebugPortChars = 64;
inline constexpr int DebugBaudChars = 7;
inline constexpr int DebugServerChars = 64;
inline constexpr int DebugStartChars = 201;  // the record has no gap before Load

// The dialog's data record, in the order of its controls.
struct TDebugTargetData {
    int32_t Kind = 0;  // TDebugTargetSetting
    int32_t Port = 0;  // 0: the path typed; 1 + i: device i
    char TypedPort[DebugPortChars + 1] = {};
    char Baud[DebugBaudChars + 1] = {};
    char Server[DebugServerChars + 1] = {};
    char Start[DebugStartChars + 1] = {};
    int32_t Load = 1;  // bit 0: write the program into flash first
};
// The controls' data follow each other without gaps.
static_assert(offsetof(TDebugTargetData, Load) == 8 + DebugPortChars + 1 + DebugBaudChars + 1 +
                                                      DebugServerChars + 1 + DebugStartChars + 1);

class TDebugTargetDialog : public TDialog {
public:
    static constexpr int MaxDevices = 3;
    // devices: the item texts of the serial devices found (the monitor's
    // list); hidden: how many found no room.
    explicit TDebugTargetDialog(const std::vector<std::string>& devices, size_t hidden = 0);

    // OK checks what the chosen kind needs; a wrong value is said and the
    // dialog stays, with the focus on it.
    bool Valid(uint16_t command) override;

private:
    TView *Kind = nullptr, *Ports = nullptr, *TypedPort = nullptr, *Baud = nullptr,
          *Server = nullptr, *Start = nullptr;
};

// The values of the dialog, from the settings, and back. devices: those
// the dialog lists.
TDebugTargetData DebugTargetDataOf(const TSettingsExt& ext,
                                   const std::vector<TSerialDevice>& devices);
void TakeDebugTargetData(const TDebugTargetData& data, const std::vector<TSerialDevice>& devices,
                         TSettingsExt& ext);
