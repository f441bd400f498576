// The ASCII chart's report line, apart from any view.
#pragma once

#include <cstdint>
#include <string>

// Broadcast by which the chart's grid announces the code under its cursor;
// the code travels in Message.InfoLong.
inline constexpr uint16_t AsciiTableCommandBase = 910;

// Width of every report line.
inline constexpr int AsciiReportWidth = 32;

// "  Char: A Decimal:  65 Hex: 41  " for code 65: the character itself
// (its code page 437 byte), the decimal code right-aligned in 3 and the
// hexadecimal code in 2 upper-case digits. code is 0..255.
std::string AsciiReport(int32_t code);
