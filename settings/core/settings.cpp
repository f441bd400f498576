/*
 * Holds the settings variables and turns the record into its stored bytes and back. Saving goes
 * from the variables through PackSettings into AllSettings and on to EncodeSettings; loading runs
 * the other way, DecodeSettings first and then UnpackSettings. Both coders walk one shared field
 * list.
 */
#include "settings/core/settings.h"

// DefaultSettings is a constant expression, so these hold their values before any start-up code
// runs.
McuDataVal McuSettings = DefaultSettings.Set1;
FuseDatVal FuseSettings = DefaultSettings.Set2;
TermSetPara TermParams = DefaultSettings.Set3;
int32_t ProgPortSetting = DefaultSettings.Set4;
int32_t LinkerSettings = DefaultSettings.Set5;
SumSettings AllSettings = DefaultSettings;

void PackSettings() {
    AllSettings.Set1 = McuSettings;
    AllSettings.Set2 = FuseSettings;
    AllSettings.Set3 = TermParams;
    AllSettings.Set4 = ProgPortSetting;
    AllSettings.Set5 = LinkerSettings;
}

void UnpackSettings() {
    McuSettings = AllSettings.Set1;
    FuseSettings = AllSettings.Set2;
    TermParams = AllSettings.Set3;
    ProgPortSetting = AllSettings.Set4;
    LinkerSettings = AllSettings.Set5;
}

void SetDefaultSettings() {
    McuSettings = DefaultSettings.Set1;
    FuseSettings = DefaultSettings.Set2;
    TermParams = DefaultSettings.Set3;
    ProgPortSetting = DefaultSettings.Set4;
    LinkerSettings = DefaultSettings.Set5;
}

namespace {

// The record's fields in file order, so encoder and decoder cannot disagree.
template <typename Record, typename Fn>
void ForEachField(Record& s, Fn fn) {
    // Fourteen fields of four bytes fill SettingsRecordSize exactly; one more without raising that
    // size would run past the array. A changed order would load existing files into the wrong
    // fields.
    fn(s.Set1.McuTyp);
    fn(s.Set1.Flasher);
    fn(s.Set2.McuTyp);
    fn(s.Set2.Clock);
    fn(s.Set2.Flasher);
    fn(s.Set3.Port);
    fn(s.Set3.Baud);
    fn(s.Set3.DataB);
    fn(s.Set3.StopB);
    fn(s.Set3.Parity);
    fn(s.Set3.Misc);
    fn(s.Set3.RKey);
    fn(s.Set4);
    fn(s.Set5);
}

}  // namespace

SettingsBytes EncodeSettings(const SumSettings& s) {
    SettingsBytes bytes{};
    std::size_t at = 0;
    // Byte by byte, so the file is little-endian whatever the host is.
    ForEachField(s, [&](int32_t value) {
        // Shifted as unsigned. The default Baud of 6, the seventh field, fills bytes 24 to 27 as
        // 6, 0, 0, 0.
        const auto u = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes[at++] = static_cast<uint8_t>(u >> shift);
    });
    return bytes;
}

bool DecodeSettings(std::span<const uint8_t> bytes, SumSettings& out) {
    // The walk below indexes without checks and relies on this test.
    if (bytes.size() < SettingsRecordSize) return false;
    SumSettings s{};
    std::size_t at = 0;
    ForEachField(s, [&](int32_t& value) {
        uint32_t u = 0;
        for (int shift = 0; shift < 32; shift += 8) u |= uint32_t{bytes[at++]} << shift;
        value = static_cast<int32_t>(u);  // two's complement, defined since C++20
    });
    out = s;
    return true;
}
