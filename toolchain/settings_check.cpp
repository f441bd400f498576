/*
 * Translates the numbers stored in the settings into controller names, programmer names, speeds
 * and device paths. Controllers are looked up in the chip list, programmers in one constant table
 * that is reached through KindOf, which does the range check for all its callers. A number outside
 * its list comes back as none or false, and SettingProblem words the message for it. The exception
 * is the clock preset, where every other number means 16 MHz.
 */
#include "toolchain/settings_check.h"

#include <array>

#include "project/chosen_chip.h"
#include "settings/core/rooted_path.h"
#include "settings/core/settings_ext.h"

namespace {

template <size_t N>
std::optional<std::string> Pick(const std::array<const char*, N>& names, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= N) return std::nullopt;
    return std::string(names[static_cast<size_t>(index)]);
}

}  // namespace

std::optional<std::string> McuName(int32_t mcuTyp) {
    const TChip* chip = ChipOfNumber(mcuTyp);
    if (!chip || !chip->Available()) return std::nullopt;
    return std::string(chip->Mmcu);
}

uint32_t PresetClockHz(int32_t clock) {
    switch (clock) {
        case 0:
            return 1'000'000;
        case 1:
            return 8'000'000;
        default:
            return 16'000'000;
    }
}

std::optional<std::string> PartName(int32_t mcuTyp) {
    const TChip* chip = ChipOfNumber(mcuTyp);
    // A chip with an empty part name can still be compiled for through McuName, but has no name to
    // give avrdude.
    if (!chip || !chip->Available() || !*chip->Part) return std::nullopt;
    return std::string(chip->Part);
}

namespace {

// By McuSettings.Flasher / FuseSettings.Flasher.
struct TProgrammerKind {
    const char* Name;  // avrdude -c; null: no avrdude programmer
    const char* Baud;  // avrdude -b; null: avrdude's own
    bool Port;         // talks over a serial device
    // Every row that sets this also sets Port.
    bool BootLoader;
    bool Touch;  // the 1200-baud touch before avrdude runs
};
// The row number is the stored flasher number, so rows must keep their places and match the
// Flasher constants: row 5 is the simulator, row 8 the Leonardo's boot loader. A row left out at
// the end would still compile and be filled with nulls and false.
constexpr std::array<TProgrammerKind, FlasherCount> Kinds{{
    {"usbtiny", nullptr, false, false, false},
    {"usbasp", nullptr, false, false, false},
    {"ponyser", nullptr, true, false, false},
    {"arduino", "115200", true, true, false},
    {"arduino", "57600", true, true, false},
    {nullptr, nullptr, false, false, false},  // the simulator
    {"stk500v1", "19200", true, false, false},
    {"wiring", "115200", true, true, false},
    // The boot loader's port is a USB one of its own: no speed matters.
    {"avr109", nullptr, true, true, true},
    {"arduino", "19200", true, true, false},
    {"urclock", nullptr, true, true, false},
}};

// Null for -1 or 11, the first numbers outside the table; callers test the pointer before using
// it.
const TProgrammerKind* KindOf(int32_t flasher) {
    if (flasher < 0 || flasher >= FlasherCount) return nullptr;
    return &Kinds[static_cast<size_t>(flasher)];
}

}  // namespace

std::optional<std::string> ProgrammerName(int32_t flasher) {
    const TProgrammerKind* k = KindOf(flasher);
    if (!k || !k->Name) return std::nullopt;
    return std::string(k->Name);
}

std::optional<std::string> ProgrammerBaud(int32_t flasher) {
    const TProgrammerKind* k = KindOf(flasher);
    // None has two causes here: an unknown programmer, or a known one that runs without a given
    // speed.
    if (!k || !k->Baud) return std::nullopt;
    return std::string(k->Baud);
}

std::optional<std::string> BootLoaderBaud(int32_t flasher) {
    // Number 3 gives "115200". Number 6 has a speed in the table but is no boot loader, so it
    // gives none, as does 8, whose speed is null.
    return IsBootLoader(flasher) ? ProgrammerBaud(flasher) : std::nullopt;
}

bool ProgrammerNeedsPort(int32_t flasher) {
    const TProgrammerKind* k = KindOf(flasher);
    return k && k->Port;
}

bool IsBootLoader(int32_t flasher) {
    const TProgrammerKind* k = KindOf(flasher);
    return k && k->BootLoader;
}

bool TouchesAt1200(int32_t flasher) {
    const TProgrammerKind* k = KindOf(flasher);
    return k && k->Touch;
}

std::optional<std::string> SerialDevice(int32_t port) {
    if (port == ProgPortDevice) {
        // Only an absolute path names a device: anything else from the
        // settings file ("usb", "net:host:port") would make avrdude reach
        // something other than a serial port.
        if (!SettingsExt.ProgrammerDevice.starts_with('/')) return std::nullopt;
        return RootedPath(SettingsExt.ProgrammerDevice);
    }
    // The setting counts from 1 and the devices from 0: port 1 is ttyS0 and port 8 is ttyS7. Port
    // 0, the USB choice, ends here with none.
    if (port < 1 || port > 8) return std::nullopt;
    return RootedPath("/dev/ttyS" + std::to_string(port - 1));
}

// The number is shown as stored: "controller" with 99 begins "Unknown controller setting (99)."
std::string SettingProblem(const std::string& what, int32_t value, const std::string& dialog) {
    return "\x03Unknown " + what + " setting (" + std::to_string(value) +
           ").\r\x03Please choose again in\r\x03\"" + dialog + "\".";
}
