#include "settings/settings_dialogs.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/chip_list.h"
#include "settings/core/settings.h"
#include "settings/port_buttons.h"
#include "tui/widgets/button.h"
#include "tui/widgets/check_boxes.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/static_text.h"

namespace {

using Items = std::vector<std::string>;

const Items Controllers{"ATtiny2313", "ATmega8", "ATmega168", "ATmega328"};
// New programmers come last so that the stored indices of the others keep
// their meaning.
const Items Programmers{"USBtinyisp",
                        "USBasp",
                        "serial cable",
                        "Bootloader 115200",
                        "Bootloader 57600",
                        "Simulator",
                        "Arduino as ISP",
                        "Mega 2560 Bootloader",
                        "Leonardo/Pro Micro Bootloader",
                        "Bootloader 19200",
                        "urboot / urclock"};
// One row per programmer, as wide as the longest name and its button.
constexpr int ProgrammerRows = 11;
constexpr int ProgrammerWidth = 35;

// A radio cluster and, after it, its label.
void AddCluster(TDialog& d, const TRect& bounds, const Items& items, const TRect& labelBounds,
                std::string_view label) {
    TView* cluster = d.Insert(std::make_unique<TRadioButtons>(bounds, items));
    d.Insert(std::make_unique<TLabel>(labelBounds, label, cluster));
}

}  // namespace

static_assert(sizeof(TMcuDialogData) == 12 && sizeof(FuseDatVal) == 12,
              "the dialogs' data records are the settings variables");

// The controller list and the programmer list side by side, one row per
// programmer; what the chip under the cursor is comes under them, then the
// check boxes and OK.
TMcuDialog::TMcuDialog() : TDialog(TRect(18, 2, 77, 23), "Controller & Programmers") {
    constexpr int Below = 3 + ProgrammerRows;
    TChipInfo* info = Insert(std::make_unique<TChipInfo>(TRect(2, Below, 57, Below + 3)));
    TScrollBar* bar = Insert(std::make_unique<TScrollBar>(TRect(19, 3, 20, Below)));
    TChipList* chips = Insert(std::make_unique<TChipList>(TRect(3, 3, 19, Below), bar, info));
    Insert(std::make_unique<TLabel>(TRect(2, 2, 18, 3), "Microcontroller", chips));
    AddCluster(*this, TRect(22, 3, 22 + ProgrammerWidth, Below), Programmers, TRect(21, 2, 32, 3),
               "Programmer");
    Insert(std::make_unique<TCheckBoxes>(TRect(3, Below + 3, 29, Below + 5),
                                         Items{"Verify after flashing", "Show command lines"}));
    Insert(std::make_unique<TButton>(TRect(31, Below + 3, 41, Below + 5), "O~K~", cmOK, bfDefault));
    chips->Select();
}

TPortDialog::TPortDialog(const std::vector<std::string>& devices, size_t hidden)
    // Wider than the fixed list needs, for the device names; the device
    // rows come below the OK button and the dialog grows by them.
    : TDialog(TRect(31, 2, 78, 18 + DeviceRows(devices.size(), MaxDevices)), "") {
    auto ports = std::make_unique<TPortButtons>(
        TRect(4, 2, 14, 11),
        Items{"USB", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"});
    // Inserted first, so that the port list stays the last control and
    // keeps the focus the dialog opens with.
    AddDeviceSection(*this, *ports, TPoint{3, 14}, 41, DeviceRows(devices.size(), MaxDevices),
                     devices, hidden);
    Insert(std::make_unique<TButton>(TRect(4, 12, 14, 14), "O~K~", cmOK, bfDefault));
    TView* cluster = Insert(std::move(ports));
    Insert(std::make_unique<TLabel>(TRect(1, 1, 17, 2), "Programmer-Port", cluster));
}

std::optional<uint8_t> ParseJobsText(const char* text, uint8_t max) {
    std::string_view digits(text);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > max) return std::nullopt;
    return static_cast<uint8_t>(n);
}

TLinkerDialog::TLinkerDialog() : TDialog(TRect(34, 5, 67, 16), "Linker Options") {
    Insert(std::make_unique<TRadioButtons>(
        TRect(2, 3, 31, 7), Items{"nothing", "floating point", "printf & floating point"}));
    Insert(std::make_unique<TStaticText>(TRect(2, 2, 13, 3), "Libraries"));
    // How many compiles Build all runs at once; the row under the list.
    TView* jobs = Insert(std::make_unique<TInputLine>(TRect(17, 7, 22, 8), 2));
    Insert(std::make_unique<TLabel>(TRect(2, 7, 17, 8), "Parallel ~j~obs", jobs));
    Insert(std::make_unique<TStaticText>(TRect(23, 7, 31, 8), "0: cores"));
    Insert(std::make_unique<TButton>(TRect(12, 8, 22, 10), "O~K~", cmOK, bfDefault));
    SelectNext(false);
}

// The programmer list is as in "Controller & Programmers", right of the
// clock list; "~F~lash" and "E~x~it" sit under the clock list.
TFuseDialog::TFuseDialog() : TDialog(TRect(7, 2, 73, 19), "Fuses") {
    AddCluster(*this, TRect(3, 3, 20, 7), Controllers, TRect(2, 2, 13, 3), "Controller");
    AddCluster(*this, TRect(3, 9, 27, 12),
               Items{"Clock intern 1MHz", "Clock intern 8MHz", "Crystal > 8 MHz"},
               TRect(2, 8, 8, 9), "Clock");
    AddCluster(*this, TRect(29, 3, 29 + ProgrammerWidth, 3 + ProgrammerRows), Programmers,
               TRect(28, 2, 39, 3), "Programmer");
    Insert(std::make_unique<TButton>(TRect(3, 13, 15, 15), "~F~lash", cmCancel, bfNormal));
    Insert(std::make_unique<TButton>(TRect(15, 13, 27, 15), "E~x~it", cmOK, bfNormal));
}

namespace {

// The label of each project key, as the dialog shows it.
constexpr const char* ProjectLabels[] = {
    "~N~ame",       "~C~ontroller",   "C~l~ock (Hz)", "~P~rogrammer", "Po~r~t",    "~B~aud",
    "C ~s~tandard", "C++ s~t~andard", "~O~ptimize",   "~W~arnings",   "~D~ebug",   "D~e~fines",
    "~I~nclude",    "So~u~rces",      "E~x~clude",    "Librar~i~es",  "C ~f~lags", "Lin~k~ flags"};
static_assert(std::size(ProjectLabels) == ProjectDialogFields);

}  // namespace

TProjectDialog::TProjectDialog(const std::string& folder)
    : TDialog(TRect(1, 2, 79, 19),
              "Project " + folder.substr(folder.size() > 60 ? folder.size() - 60 : 0)) {
    constexpr int Rows = 9;
    for (size_t i = 0; i < ProjectDialogFields; ++i) {
        const int column = static_cast<int>(i) / Rows, row = 2 + static_cast<int>(i) % Rows;
        const int x = column == 0 ? 2 : 39;
        TView* input = Insert(
            std::make_unique<TInputLine>(TRect(x + 15, row, x + 37, row + 1), ProjectFieldLength));
        Insert(std::make_unique<TLabel>(TRect(x, row, x + 15, row + 1), ProjectLabels[i], input));
    }
    Insert(std::make_unique<TStaticText>(
        TRect(2, 11, 76, 13),
        "Empty: the default, or the global setting for controller, programmer, port and "
        "baud. Optimize: 0 1 2 3 s g; warnings: none all extra; debug: yes no."));
    Insert(std::make_unique<TButton>(TRect(26, 13, 38, 15), "O~K~", cmOK, bfDefault));
    Insert(std::make_unique<TButton>(TRect(40, 13, 52, 15), "Cancel", cmCancel, bfNormal));
    SelectNext(false);
}
