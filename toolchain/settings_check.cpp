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
    if (!chip || !chip->Available() || !*chip->Part) return std::nullopt;
    return std::string(chip->Part);
}

std::optional<std::string> ProgrammerName(int32_t flasher) {
    static constexpr std::array<const char*, 5> Names{"usbtiny", "usbasp", "ponyser", "arduino",
                                                      "arduino"};
    return Pick(Names, flasher);
}

std::optional<std::string> BootLoaderBaud(int32_t flasher) {
    if (flasher == FlasherBootLoader115200) return "115200";
    if (flasher == FlasherBootLoader57600) return "57600";
    return std::nullopt;
}

std::optional<std::string> SerialDevice(int32_t port) {
    if (port == ProgPortDevice) {
        // Only an absolute path names a device: anything else from the
        // settings file ("usb", "net:host:port") would make avrdude reach
        // something other than a serial port.
        if (!SettingsExt.ProgrammerDevice.starts_with('/')) return std::nullopt;
        return RootedPath(SettingsExt.ProgrammerDevice);
    }
    if (port < 1 || port > 8) return std::nullopt;
    return RootedPath("/dev/ttyS" + std::to_string(port - 1));
}

std::string SettingProblem(const std::string& what, int32_t value, const std::string& dialog) {
    return "\x03Unknown " + what + " setting (" + std::to_string(value) +
           ").\r\x03Please choose again in\r\x03\"" + dialog + "\".";
}
