/*
 * Turns the byte counts in a size report into one bar line per memory, plus an error line when
 * that memory is over-full. MemoryReportLines looks up the controller's capacities, gets each
 * count from the text through ReportedBytes and passes both to AddMemory. Flash and RAM are
 * handled independently, so a count missing for one still leaves the other's line.
 */
#include "toolchain/memory_report.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

constexpr int BarWidth = 20;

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
        // A number too large for int64_t, a negative one, or one not followed by " bytes"
        // disqualifies the line, and the search goes on.
        if (ec != std::errc() || bytes < 0 ||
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

void AddMemory(std::vector<TMemoryLine>& lines, std::string_view name, int64_t used, int64_t size) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%5.1f",
                  static_cast<double>(used) * 100.0 / static_cast<double>(size));
    std::string label(name);
    label.resize(5, ' ');
    // Over-full comes first because it also passes the 90 % test. Whole-number products avoid
    // rounding: of 16384 bytes, 14745 gives 147450 against 147456 and stays plain, while 14746
    // gives 147460 and warns.
    const TMessageKind kind = used > size            ? TMessageKind::Error
                              : used * 10 > size * 9 ? TMessageKind::Warning
                                                     : TMessageKind::None;
    lines.push_back({label + " " + Bar(used, size) + " " + percent + " %  " + std::to_string(used) +
                         " of " + std::to_string(size) + " bytes",
                     kind});
    if (used > size) {
        const int64_t over = used - size;
        lines.push_back({std::string(name) + " is over-full by " + std::to_string(over) +
                             (over == 1 ? " byte" : " bytes"),
                         TMessageKind::Error});
    }
}

}  // namespace

std::optional<TMemorySizes> McuMemory(int32_t mcuTyp) {
    // attiny2313, atmega8, atmega168, atmega328p, as in the controller list.
    static constexpr std::array<TMemorySizes, 4> Sizes{
        {{2048, 128}, {8192, 1024}, {16384, 1024}, {32768, 2048}}};
    // Negative settings must be turned away before the cast, which would make huge indexes of
    // them.
    if (mcuTyp < 0 || mcuTyp >= static_cast<int32_t>(Sizes.size())) return std::nullopt;
    return Sizes[static_cast<size_t>(mcuTyp)];
}

std::vector<TMemoryLine> MemoryReportLines(const std::vector<std::string>& sizeReport,
                                           int32_t mcuTyp) {
    std::vector<TMemoryLine> lines;
    const std::optional<TMemorySizes> sizes = McuMemory(mcuTyp);
    if (!sizes) return lines;
    if (const auto flash = ReportedBytes(sizeReport, "Program:"))
        AddMemory(lines, "Flash", *flash, sizes->Flash);
    if (const auto ram = ReportedBytes(sizeReport, "Data:"))
        AddMemory(lines, "RAM", *ram, sizes->Ram);
    return lines;
}
