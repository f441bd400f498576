/*
 * Settles where a debugging session runs and lets the user edit that setting. ChooseDebugTarget
 * merges settings and project value by value into a TDebugStart and answers with an empty string
 * or a message. The dialog works on a plain record instead: DebugTargetDataOf fills it from the
 * settings, and TakeDebugTargetData stores it back after the dialog. Both must be given the same
 * device list, since the record names a device only by its place there.
 */
#include "app/view/debug_target_dialog.h"

#include <cstdio>
#include <memory>

#include "debug/debug_target.h"
#include "serial/port_discovery.h"
#include "serial/term_set_dialog.h"
#include "settings/core/rooted_path.h"
#include "settings/port_buttons.h"
#include "tui/app/message_box.h"
#include "tui/widgets/button.h"
#include "tui/widgets/check_boxes.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"

namespace {

// Takes off spaces only; a tab stays.
std::string Trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// N comes from the array itself, so a value too long is cut to N - 1 characters and the field
// still ends in a zero.
template <size_t N>
void Put(char (&field)[N], const std::string& value) {
    std::snprintf(field, N, "%s", value.c_str());
}

// A number that is neither server kind counts as the simulator.
TDebugTargetKind KindOf(int value) {
    return value == DebugOnSerialServer    ? TDebugTargetKind::SerialServer
           : value == DebugOnNetworkServer ? TDebugTargetKind::NetworkServer
                                           : TDebugTargetKind::Simulator;
}

// An empty or unknown word in the project leaves the choice to the setting.
int KindOf(const std::string& projectWord, int setting) {
    if (projectWord == "simulator") return DebugOnSimulator;
    if (projectWord == "serial") return DebugOnSerialServer;
    if (projectWord == "network") return DebugOnNetworkServer;
    return setting;
}

}  // namespace

std::string ChooseDebugTarget(const TSettingsExt& ext, const TProject* project,
                              TDebugStart& start) {
    const int kind = KindOf(project ? project->DebugTarget : "", ext.DebugTarget);
    start.Kind = KindOf(kind);
    // Cleared before the first return, so that no command of an earlier start stays in a reused
    // record. The simulator needs nothing more, and the other fields keep what they held.
    start.ServerCommand.clear();
    if (start.Kind == TDebugTargetKind::Simulator) return {};
    // Messages point to where the target was chosen: the project's file only if it names the
    // target itself. A project that sets just the port still sends the user to the menu.
    const std::string where = project && !project->DebugTarget.empty()
                                  ? "debugtarget in " + project->Folder + "/" + ProjectFileName
                                  : std::string("\"Debug\" > \"Debug target...\"");
    // DebugLoad is tested for being set, not for its value: a project's "no" wins over a "yes" in
    // the settings.
    start.Download = project && project->DebugLoad ? *project->DebugLoad : ext.DebugDownload;
    if (start.Kind == TDebugTargetKind::SerialServer) {
        const std::string port =
            project && !project->DebugPort.empty() ? project->DebugPort : ext.DebugPort;
        if (port.empty()) return "No serial port is chosen for the gdb server: see " + where + ".";
        // A fixed device path, as the monitor and the programmer open theirs.
        start.Port = port.front() == '/' ? RootedPath(port) : port;
        // A rate of 0 in the project means it sets none.
        start.Baud = project && project->DebugBaud != 0 ? project->DebugBaud : ext.DebugBaud;
    } else {
        start.Port =
            project && !project->DebugServer.empty() ? project->DebugServer : ext.DebugServer;
        if (start.Port.empty())
            return "No host:port is given for the gdb server: see " + where + ".";
        // The project's command comes as separate words already. When it is set, the one in the
        // settings is not even split, so a mistake there does no harm to this project.
        if (project && project->DebugStart) {
            start.ServerCommand = *project->DebugStart;
        } else {
            std::string problem;
            const auto words = SplitWords(ext.DebugServerStart, problem);
            if (!words) return "The command started first cannot be read: " + problem + ".";
            start.ServerCommand = *words;
        }
    }
    // Checked last, on the merged values, because port and command may come from different places.
    const std::string why = CheckDebugTarget(start);
    return why.empty() ? why : "The debug target cannot be used: " + why + ".";
}

// Controls that hold data must be inserted in the order of TDebugTargetData's fields: kind, port,
// typed path, rate, server, command, load. Changing the order here means changing the record too.
TDebugTargetDialog::TDebugTargetDialog(const std::vector<std::string>& devices, size_t hidden)
    : TDialog(TRect(6, 1, 72, 20 + DeviceRows(devices.size(), MaxDevices)), "Debug target") {
    const int rows = DeviceRows(devices.size(), MaxDevices);
    Kind = Insert(std::make_unique<TRadioButtons>(
        TRect(3, 2, 40, 5), std::vector<std::string>{"Simulator", "gdb server on a serial port",
                                                     "gdb server at host:port"}));
    Insert(std::make_unique<TLabel>(TRect(2, 1, 12, 2), "~T~arget", Kind));
    // The serial port: a path typed, or one of the devices found, as in
    // the monitor's own list.
    auto ports =
        std::make_unique<TPortButtons>(TRect(3, 7, 13, 8), std::vector<std::string>{"path"});
    TPortButtons& portList = *ports;
    // The device buttons join the cluster while it is still held here. "path" stays button 0, so
    // device i becomes button i + 1, which is the number the record's Port holds.
    AddDeviceSection(*this, portList, TPoint{2, 8}, 46, rows, devices, hidden);
    Ports = Insert(std::move(ports));
    Insert(std::make_unique<TLabel>(TRect(2, 6, 16, 7), "Serial ~p~ort", Ports));
    TypedPort = Insert(std::make_unique<TInputLine>(TRect(14, 7, 48, 8), DebugPortChars));
    Baud = Insert(std::make_unique<TInputLine>(TRect(51, 7, 62, 8), DebugBaudChars));
    Insert(std::make_unique<TLabel>(TRect(50, 6, 62, 7), "~B~aud rate", Baud));
    // Everything further down moves with the device rows: with 2 of them below is 11, and the
    // server's line is on row 12.
    const int below = 9 + rows;
    Server =
        Insert(std::make_unique<TInputLine>(TRect(3, below + 1, 40, below + 2), DebugServerChars));
    Insert(
        std::make_unique<TLabel>(TRect(2, below, 30, below + 1), "~S~erver (host:port)", Server));
    Start =
        Insert(std::make_unique<TInputLine>(TRect(3, below + 3, 63, below + 4), DebugStartChars));
    Insert(std::make_unique<TLabel>(TRect(2, below + 2, 50, below + 3),
                                    "~C~ommand started first (optional)", Start));
    Insert(std::make_unique<TCheckBoxes>(
        TRect(3, below + 5, 44, below + 6),
        std::vector<std::string>{"~W~rite the program into flash first"}));
    Insert(std::make_unique<TButton>(TRect(40, below + 7, 50, below + 9), "O~K~", cmOK, bfDefault));
    Insert(std::make_unique<TButton>(TRect(52, below + 7, 62, below + 9), "Cancel", cmCancel,
                                     bfNormal));
    // The buttons went in last; this puts the focus back on the first choice.
    Kind->Select();
}

bool TDebugTargetDialog::Valid(uint16_t command) {
    // The base class has the first word. After that only OK is checked, so a wrong value cannot
    // keep the user from cancelling.
    if (!TDialog::Valid(command)) return false;
    if (command != cmOK) return true;
    // Returns false, so that each check can report, move the focus and refuse in one return
    // statement.
    const auto say = [](const std::string& text, TView* field) {
        MessageBox("\x03" + text, mfError | mfOKButton);
        field->Focus();
        return false;
    };
    // Only the fields of the chosen kind are looked at; half-typed values for another kind do not
    // block OK.
    const auto kind = static_cast<int>(static_cast<TCluster*>(Kind)->Value);
    if (kind == DebugOnSerialServer) {
        const std::string typed = Trimmed(static_cast<TInputLine*>(TypedPort)->Data.c_str());
        TDebugStart probe;
        probe.Kind = TDebugTargetKind::SerialServer;
        probe.Port = typed;
        // The path is checked only when "path" is the chosen button, while the rate counts for a
        // listed device too.
        if (static_cast<TCluster*>(Ports)->Value == 0) {
            if (const std::string why = CheckDebugTarget(probe); !why.empty())
                return say("The serial port: " + why + ".", TypedPort);
        }
        if (!ParseTypedBaud(static_cast<TInputLine*>(Baud)->Data.c_str()))
            return say("Type a rate of 50 to 4000000 baud.", Baud);
    } else if (kind == DebugOnNetworkServer) {
        TDebugStart probe;
        probe.Kind = TDebugTargetKind::NetworkServer;
        probe.Port = Trimmed(static_cast<TInputLine*>(Server)->Data.c_str());
        if (const std::string why = CheckDebugTarget(probe); !why.empty())
            return say("The server: " + why + ".", Server);
        // The split is a trial: its words are dropped, and the record keeps the text as typed.
        std::string problem;
        if (!SplitWords(static_cast<TInputLine*>(Start)->Data, problem))
            return say("The command: " + problem + ".", Start);
    }
    return true;
}

// A stored port that is among the devices selects its button and leaves the path empty: the third
// device gives Port 3. One that is not found now, such as an unplugged adapter, appears as a typed
// path and so is not lost.
TDebugTargetData DebugTargetDataOf(const TSettingsExt& ext,
                                   const std::vector<TSerialDevice>& devices) {
    TDebugTargetData data;
    data.Kind = ext.DebugTarget;
    data.Port = 0;
    for (size_t i = 0; i < devices.size(); ++i)
        if (!ext.DebugPort.empty() && devices[i].Device == ext.DebugPort)
            data.Port = static_cast<int32_t>(i + 1);
    if (data.Port == 0) Put(data.TypedPort, ext.DebugPort);
    Put(data.Baud, std::to_string(ext.DebugBaud));
    Put(data.Server, ext.DebugServer);
    Put(data.Start, ext.DebugServerStart);
    data.Load = ext.DebugDownload ? 1 : 0;
    return data;
}

void TakeDebugTargetData(const TDebugTargetData& data, const std::vector<TSerialDevice>& devices,
                         TSettingsExt& ext) {
    // A kind out of range leaves the setting as it was, and the cast to uint8_t sees known values
    // only.
    if (data.Kind >= DebugOnSimulator && data.Kind <= DebugOnNetworkServer)
        ext.DebugTarget = static_cast<uint8_t>(data.Kind);
    // Port 2 is devices[1]. Zero, or a number past the list, takes the typed path.
    if (data.Port >= 1 && static_cast<size_t>(data.Port) <= devices.size())
        ext.DebugPort = devices[static_cast<size_t>(data.Port - 1)].Device;
    else
        ext.DebugPort = Trimmed(data.TypedPort);
    // A rate that is no rate keeps the one before (only a serial target
    // is made to have a right one).
    if (const auto baud = ParseTypedBaud(data.Baud)) ext.DebugBaud = *baud;
    // Taken whatever the kind, so that these values are still there when the user switches back to
    // a server.
    ext.DebugServer = Trimmed(data.Server);
    ext.DebugServerStart = Trimmed(data.Start);
    ext.DebugDownload = (data.Load & 1) != 0;
}
