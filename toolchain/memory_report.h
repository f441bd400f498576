// The memory bar under a good build's size report: one line per memory with
// a bar, the share used and the byte counts, from the "Program:" and "Data:"
// lines that avr-size -C printed. The percentage is worked out from the
// bytes and the controller's own sizes (the same figures avr-size uses), so
// the line also says how large the memory is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolchain/tool_message.h"

struct TMemoryLine {
    std::string Text;
    TMessageKind Kind = TMessageKind::None;  // Warning above 90 %; Error above 100 %
};

struct TMemorySizes {
    int64_t Flash;  // bytes of program memory
    int64_t Ram;    // bytes of SRAM
};

// For McuSettings.McuTyp 0 to 3; nothing for any other value.
std::optional<TMemorySizes> McuMemory(int32_t mcuTyp);

// "Flash [##########..........]  52.3 %  8572 of 16384 bytes" and the same
// for "RAM", each followed, when that memory is over-full, by an Error line
// "RAM is over-full by 120 bytes". Empty when the report holds neither
// number or the controller is unknown.
std::vector<TMemoryLine> MemoryReportLines(const std::vector<std::string>& sizeReport,
                                           int32_t mcuTyp);
