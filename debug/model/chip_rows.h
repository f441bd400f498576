// What the Registers, I/O registers and Memory windows show, as rows of
// text with the places in them that can be chosen and edited (cells). The
// models that make them know no terminal; the grid view draws them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A part of a row that the cursor can stand on: its columns in the row's
// text and what it stands for (a number the model that made it reads back).
struct TChipCell {
    int Start = 0;
    int Length = 0;
    int Id = 0;
    bool Changed = false;  // differs from the last stop: drawn highlighted

    friend bool operator==(const TChipCell&, const TChipCell&) = default;
};

struct TChipRow {
    std::string Text;  // plain ASCII, one column a byte
    std::vector<TChipCell> Cells;
    bool Heading = false;  // a group's title ("Ports")
    bool Warn = false;     // drawn in the warning colour (a stack close to .bss)

    friend bool operator==(const TChipRow&, const TChipRow&) = default;
};

// Appends text to the row as a cell.
void AddCell(TChipRow& row, std::string_view text, int id, bool changed);

// A number as the user types it: hex "0x2a" (or "$2a"), binary "0b101010",
// decimal "42". False with a message when it is no number or above max.
bool ParseChipValue(std::string_view text, uint32_t max, uint32_t& value, std::string& error);

// "0x2a", with digits enough for bytes bytes.
std::string HexValue(uint32_t value, int bytes);
// "1,811"
std::string Grouped(uint64_t n);
