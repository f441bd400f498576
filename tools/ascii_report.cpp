#include "tools/ascii_report.h"

#include <cstdio>

std::string AsciiReport(int32_t code) {
    // Built in two halves: the character may be byte 0, which a single
    // printf-style pass would end the string at.
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, " Decimal: %3d Hex: %02X  ", static_cast<int>(code),
                  static_cast<unsigned>(code));
    std::string s = "  Char: ";
    s += static_cast<char>(static_cast<uint8_t>(code));
    s += numbers;
    return s;
}
