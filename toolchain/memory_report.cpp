#include "toolchain/memory_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "project/chosen_chip.h"
#include "toolchain/settings_check.h"

namespace {

constexpr int BarWidth = 20;
// ld puts data space at this offset in the address space it links into.
constexpr int64_t DataSpaceOffset = 0x800000;
// No memory of these controllers comes near this; a larger figure is no
// size (and would overflow the arithmetic below).
constexpr int64_t MaxBytes = int64_t{1} << 40;

// "Program:    8572 bytes (52.3% Full)" -> 8572.
std::optional<int64_t> ReportedBytes(const std::vector<std::string>& report,
                                     std::string_view label) {
    for (std::string_view line : report) {
        if (!line.starts_with(label)) continue;
        line.remove_prefix(label.size());
        const size_t digits = line.find_first_not_of(' ');
        if (digits == std::string_view::npos) continue;
        int64_t bytes = 0;
        const auto [end, ec] =
            std::from_chars(line.data() + digits, line.data() + line.size(), bytes);
        if (ec != std::errc() || bytes < 0 || bytes > MaxBytes ||
            !std::string_view(end, line.data() + line.size()).starts_with(" bytes"))
            continue;
        return bytes;
    }
    return std::nullopt;
}

std::string Bar(int64_t used, int64_t size) {
    // Division rounds down: 8572 of 16384 gives 171440 / 16384, so 10 of 20 cells. The cap keeps
    // the number of dots from going negative when the memory is over-full.
    const int64_t filled = used >= size ? BarWidth : used * BarWidth / size;
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(BarWidth - filled), '.') + "]";
}

std::string BootLoaderNote(int64_t bootBytes) {
    return bootBytes > 0 ? " (the boot loader keeps " + GroupedBytes(bootBytes) + ")" : "";
}

void AddMemory(std::vector<TMemoryLine>& lines, std::string_view name, int64_t used, int64_t size,
               const std::string& note = {}) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%5.1f",
                  static_cast<double>(used) * 100.0 / static_cast<double>(size));
    std::string label(name);
    label.resize(std::max<size_t>(label.size(), 5), ' ');
    label += ' ';
    const TMessageKind kind = used > size            ? TMessageKind::Error
                              : used * 10 > size * 9 ? TMessageKind::Warning
                                                     : TMessageKind::None;
    lines.push_back({label + Bar(used, size) + " " + percent + " %  " + GroupedBytes(used) +
                         " of " + GroupedBytes(size) + " bytes" + note,
                     kind});
    if (used > size) {
        const int64_t over = used - size;
        lines.push_back({std::string(name) + " is over-full by " + GroupedBytes(over) +
                             (over == 1 ? " byte" : " bytes"),
                         TMessageKind::Error});
    }
}

// The hexadecimal number that starts text ("0x8004ac of ..."), if any.
std::optional<int64_t> HexAt(std::string_view text) {
    if (!text.starts_with("0x")) return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (ec != std::errc() || end == text.data() + 2 || value < 0 ||
        value > DataSpaceOffset + MaxBytes)
        return std::nullopt;
    return value;
}

// The decimal number that starts text, if any.
std::optional<int64_t> DecimalAt(std::string_view text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < 0 || value > MaxBytes) return std::nullopt;
    return value;
}

void NoteBytes(std::optional<int64_t>& into, int64_t bytes) {
    into = std::max(into.value_or(0), bytes);
}

}  // namespace

std::optional<TMemorySizes> McuMemory(int32_t mcuTyp) {
    // The table's figures are avr-libc's, the same ones avr-size uses.
    const TChip* chip = ChipOfNumber(mcuTyp);
    if (!chip || !chip->Available()) return std::nullopt;
    const int64_t ram = chip->RamEnd >= chip->RamStart ? chip->RamEnd - chip->RamStart + 1 : 0;
    return TMemorySizes{chip->FlashSize, ram, chip->EepromSize, chip->RamStart, chip->Label};
}

int64_t BootLoaderBytes(int32_t mcuTyp, int32_t flasher) {
    // The boot sections the boards' boot loaders are installed with, as the
    // boards' fuse settings (BOOTSZ) reserve them. The current, small boot
    // loader (115200 baud) fits in 256 words, 512 bytes, on the ATmega8,
    // ATmega168 and ATmega328P. The older one (57600 baud) takes 1,024 words,
    // 2,048 bytes, on the ATmega168 and ATmega328P boards, and 512 words,
    // 1,024 bytes, on the ATmega8 boards; the oldest (19200 baud) is
    // installed the same way. The ATtiny2313 has no boot section. The Mega
    // boards' boot loader takes 4,096 words (8 KB) on the ATmega2560 and
    // 2,048 words on the ATmega1280; the Leonardo's and the Pro Micro's
    // 2,048 words (4 KB) of the ATmega32U4; urboot, a vector boot loader
    // without a boot section, at most 256 words at the top.
    const TChip* chip = ChipOfNumber(mcuTyp);
    const std::string_view mcu = chip ? chip->Mmcu : "";
    if (flasher == FlasherMega2560)
        return mcu == "atmega2560" ? 8192 : mcu == "atmega1280" ? 4096 : 0;
    if (flasher == FlasherLeonardo) return mcu == "atmega32u4" ? 4096 : 0;
    if (flasher == FlasherUrclock) return chip && chip->FlashSize >= 4096 ? 512 : 0;
    if (mcuTyp < 1 || mcuTyp > 3) return 0;
    if (flasher == FlasherBootLoader115200) return 512;
    if (flasher == FlasherBootLoader57600 || flasher == FlasherBootLoader19200)
        return mcuTyp == 1 ? 1024 : 2048;
    return 0;
}

std::string GroupedBytes(int64_t bytes) {
    std::string digits = std::to_string(bytes < 0 ? -bytes : bytes);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return bytes < 0 ? "-" + digits : digits;
}

std::vector<TMemoryLine> MemoryReportLines(const std::vector<std::string>& sizeReport,
                                           int32_t mcuTyp, int32_t flasher) {
    std::vector<TMemoryLine> lines;
    const std::optional<TMemorySizes> sizes = McuMemory(mcuTyp);
    if (!sizes) return lines;
    const int64_t boot = BootLoaderBytes(mcuTyp, flasher);
    if (const auto flash = ReportedBytes(sizeReport, "Program:"))
        AddMemory(lines, "Flash", *flash, sizes->Flash - boot, BootLoaderNote(boot));
    if (const auto ram = ReportedBytes(sizeReport, "Data:"))
        AddMemory(lines, "RAM", *ram, sizes->Ram);
    // avr-size prints the EEPROM's line only for a program that puts
    // something there.
    if (const auto eeprom = ReportedBytes(sizeReport, "EEPROM:"); eeprom && *eeprom > 0)
        AddMemory(lines, "EEPROM", *eeprom, sizes->Eeprom);
    return lines;
}

TLinkOverflow ReadLinkOverflow(const std::vector<std::string>& linkLines, int32_t mcuTyp) {
    TLinkOverflow overflow;
    const std::optional<TMemorySizes> sizes = McuMemory(mcuTyp);
    if (!sizes) return overflow;
    for (std::string_view line : linkLines) {
        const bool text = line.find("region `text'") != std::string_view::npos;
        const bool data = line.find("region `data'") != std::string_view::npos;
        if (!text && !data) continue;
        std::optional<int64_t> bytes;
        // region `text' overflowed by 364 bytes: ld's region is the whole memory.
        if (const size_t by = line.find("' overflowed by "); by != std::string_view::npos) {
            if (const auto over = DecimalAt(line.substr(by + 16)))
                bytes = (text ? sizes->Flash : sizes->Ram) + *over;
        } else if (const size_t at = line.find("address 0x");
                   at != std::string_view::npos &&
                   line.find("is not within region") != std::string_view::npos) {
            // The address is where the section ends: the region is filled up to it.
            if (const auto end = HexAt(line.substr(at + 8))) {
                const int64_t origin = text ? 0 : DataSpaceOffset + sizes->RamStart;
                if (*end > origin) bytes = *end - origin;
            }
        } else if (line.find("will not fit in region") == std::string_view::npos) {
            continue;
        }
        if (text) {
            overflow.Text = true;
            if (bytes) NoteBytes(overflow.TextBytes, *bytes);
        } else {
            overflow.Data = true;
            if (bytes) NoteBytes(overflow.DataBytes, *bytes);
        }
    }
    return overflow;
}

std::optional<int64_t> MapProgramBytes(std::string_view mapText) {
    // ".text           0x0000000000000000      0x942": an output section's
    // line starts at the left margin with its name, its address and its size.
    static constexpr std::string_view Flash[] = {".text", ".data", ".bootloader"};
    std::optional<int64_t> total;
    while (!mapText.empty()) {
        const size_t newline = mapText.find('\n');
        std::string_view line = mapText.substr(0, newline);
        mapText =
            newline == std::string_view::npos ? std::string_view{} : mapText.substr(newline + 1);
        const auto name = std::find_if(std::begin(Flash), std::end(Flash), [&](std::string_view n) {
            return line.starts_with(n) && line.size() > n.size() && line[n.size()] == ' ';
        });
        if (name == std::end(Flash)) continue;
        line.remove_prefix(name->size());
        const size_t address = line.find_first_not_of(' ');
        if (address == std::string_view::npos || !HexAt(line.substr(address))) continue;
        line.remove_prefix(address);
        const size_t gap = line.find(' ');
        if (gap == std::string_view::npos) continue;
        line.remove_prefix(gap);
        const size_t size = line.find_first_not_of(' ');
        if (size == std::string_view::npos) continue;
        if (const auto bytes = HexAt(line.substr(size))) total = total.value_or(0) + *bytes;
    }
    return total;
}

std::vector<TMemoryLine> OverflowLines(const TLinkOverflow& overflow, int32_t mcuTyp,
                                       int32_t flasher) {
    std::vector<TMemoryLine> lines;
    const std::optional<TMemorySizes> sizes = McuMemory(mcuTyp);
    if (!sizes) return lines;
    const auto add = [&](const char* label, const std::optional<int64_t>& bytes, int64_t limit,
                         const std::string& note) {
        const std::string owner = std::string(sizes->Name) + "'s " + GroupedBytes(limit);
        if (bytes && *bytes > limit)
            lines.push_back({std::string(label) + GroupedBytes(*bytes) + " bytes, " +
                                 GroupedBytes(*bytes - limit) + " more than the " + owner + note,
                             TMessageKind::Error});
        else
            lines.push_back({std::string(label) + "more than the " + owner + " bytes" + note,
                             TMessageKind::Error});
    };
    const int64_t boot = BootLoaderBytes(mcuTyp, flasher);
    if (overflow.Text)
        add("Program: ", overflow.TextBytes, sizes->Flash - boot, BootLoaderNote(boot));
    if (overflow.Data) add("Data: ", overflow.DataBytes, sizes->Ram, "");
    return lines;
}
