/*
 * Helpers the chip windows' rows are built with: one places an editable cell in a row, one reads a
 * number the user typed, two format numbers. ParseChipValue borrows HexValue for its range
 * message. They keep no state, so they can be called in any order.
 */
#include "debug/model/chip_rows.h"

#include <cctype>
#include <charconv>
#include <cstdio>

void AddCell(TChipRow& row, std::string_view text, int id, bool changed) {
    // Start is the text's length before the append, so this must precede it: after "0100  " a cell
    // "2a" gets Start 6, Length 2.
    row.Cells.push_back(
        {static_cast<int>(row.Text.size()), static_cast<int>(text.size()), id, changed});
    row.Text += text;
}

bool ParseChipValue(std::string_view text, uint32_t max, uint32_t& value, std::string& error) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    const std::string shown(text);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    uint64_t n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n, base);
    // from_chars stops at the first character that is no digit of the base, so "42z" leaves r.ptr
    // short of the end. On failure value keeps what it had.
    if (text.empty() || r.ec == std::errc::invalid_argument || r.ptr != text.data() + text.size()) {
        error = "\"" + shown + "\" is no number (0x2a, 42 or 0b101010)";
        return false;
    }
    if (r.ec == std::errc::result_out_of_range || n > max) {
        error = "\"" + shown + "\" does not fit: at most " + std::to_string(max) + " (" +
                HexValue(max, max > 0xFFFF ? 4
                              : max > 0xFF ? 2
                                           : 1) +
                ")";
        return false;
    }
    value = static_cast<uint32_t>(n);
    return true;
}

std::string HexValue(uint32_t value, int bytes) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%0*x", bytes * 2, static_cast<unsigned>(value));
    return s;
}

std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n);
    // Going from the right keeps the positions still to come valid: 1234567 gets commas at 4, then
    // 1: 1,234,567.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}
