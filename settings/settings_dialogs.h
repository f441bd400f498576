// The settings dialogs. Each one's data record has the layout of the
// settings variable it edits, so the caller loads the variable into it and
// copies it back on the confirming command. A stored value outside a list
// shows with no item marked and stays as it is unless the user marks one.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "settings/core/settings.h"
#include "tui/widgets/dialog.h"

// The data record of "Controller & Programmers": McuDataVal, whose McuTyp
// here is the chosen chip's place in Chips() (-1: none), then the check boxes "Verify after
// flashing" (bit 0 set: on) and "Show command lines" (bit 1), which are kept in the settings'
// extension block.
struct TMcuDialogData {
    McuDataVal Mcu;
    int32_t Verify = 1;

    friend bool operator==(const TMcuDialogData&, const TMcuDialogData&) = default;
};

// "Controller & Programmers": TMcuDialogData (controller, programmer,
// verify, show command lines). Opens with the focus on the controller list.
class TMcuDialog : public TDialog {
public:
    TMcuDialog();
};

// The programmer port: ProgPortSetting ("USB", "COM1".."COM8"). Opens with
// the focus on the port list. Below it, the serial devices found when it
// opened continue the list: the value 9 + i marks device i (see
// port_buttons.h).
class TPortDialog : public TDialog {
public:
    // Device rows the dialog shows at a time (the list scrolls over more),
    // so an 80 x 25 screen still holds the dialog. A caller that leaves
    // devices out says how many (hidden).
    static constexpr int MaxDevices = 5;

    // devices: the item texts of the devices.
    explicit TPortDialog(const std::vector<std::string>& devices = {}, size_t hidden = 0);
};

// "Linker Options": TLinkerDialogData (the extra libraries, and how many
// compiles Build all runs at once as typed). Opens with the focus on the
// library list.
struct TLinkerDialogData {
    int32_t Linker = 0;
    char Jobs[3] = {'0', 0, 0};
};

// The number typed for the parallel jobs, when it is one from 0 to max.
std::optional<uint8_t> ParseJobsText(const char* text, uint8_t max);

class TLinkerDialog : public TDialog {
public:
    TLinkerDialog();
};

// "Fuses": FuseDatVal (controller, clock preset, programmer). "~F~lash"
// ends it with cmCancel, as Esc and the close box do, and "E~x~it" with
// cmOK; it opens with the focus on "E~x~it".
class TFuseDialog : public TDialog {
public:
    TFuseDialog();
};

// "Project": the keys of a tolve.project, each as the file's text has it
// (empty: the default), in the order of ProjectDialogKeys.
inline constexpr int ProjectFieldLength = 255;
inline constexpr const char* ProjectDialogKeys[] = {
    "name",    "controller", "clock",    "programmer", "port",   "baud",
    "std",     "cxxstd",     "optimize", "warnings",   "debug",  "defines",
    "include", "sources",    "exclude",  "libraries",  "cflags", "ldflags"};
inline constexpr size_t ProjectDialogFields = std::size(ProjectDialogKeys);
struct TProjectDialogData {
    char Value[ProjectDialogFields][ProjectFieldLength + 1] = {};
};

// The project file of folder in two columns of input lines, with OK and
// Cancel; title names the folder.
class TProjectDialog : public TDialog {
public:
    explicit TProjectDialog(const std::string& folder);
};
