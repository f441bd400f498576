/*
 * Turns one snapshot of the AVR's registers into rows of cells, and edits of those cells back into
 * register writes. RegisterRows gives each value a cell whose id names it, and marks it when it
 * differs from the snapshot before. The same id then goes to RegisterEditText for the text an edit
 * starts from, and to RegisterEdit, which checks what was typed and lists the writes. Single flags
 * go through ToggleFlag instead. No state is kept here, and the writes are only handed back to the
 * caller.
 */
#include "debug/model/register_rows.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* PairNames[] = {"X", "Y", "Z"};

// The pairs are r26..r31 taken two at a time, low byte first: i = 1 gives low = 28, so r28 = 0x34
// and r29 = 0x12 make Y = 0x1234. i must be 0 to 2, since 3 would read past r31.
uint16_t Pair(const TDebugRegisters& r, int i) {
    const int low = 26 + 2 * i;
    return static_cast<uint16_t>(r.R[static_cast<size_t>(low)] | r.R[static_cast<size_t>(low + 1)]
                                                                     << 8);
}

std::string Padded(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// "7.716 ms", "1.250000 s": enough digits to see a cycle at the clock.
std::string TimeAt(uint64_t cycles, uint64_t clockHz) {
    // Needs a clock above 0, which RegisterRows checks before the call. 123456 cycles at 16 MHz
    // are 0.007716 s, so the second branch prints "7.716 ms".
    const double seconds = static_cast<double>(cycles) / static_cast<double>(clockHz);
    char s[48];
    if (seconds < 1e-3)
        std::snprintf(s, sizeof s, "%.3f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(s, sizeof s, "%.3f ms", seconds * 1e3);
    else
        std::snprintf(s, sizeof s, "%.6f s", seconds);
    return s;
}

std::string ClockText(uint64_t hz) {
    char s[32];
    // Whole megahertz print without decimals, the rest with four significant digits: 14745600
    // gives "14.75 MHz", 32768 gives "32.77 kHz".
    if (hz % 1000000 == 0)
        std::snprintf(s, sizeof s, "%llu MHz", static_cast<unsigned long long>(hz / 1000000));
    else if (hz >= 1000000)
        std::snprintf(s, sizeof s, "%.4g MHz", static_cast<double>(hz) / 1e6);
    else
        std::snprintf(s, sizeof s, "%.4g kHz", static_cast<double>(hz) / 1e3);
    return s;
}

}  // namespace

std::vector<TChipRow> RegisterRows(const TDebugRegisters& now, const TDebugRegisters* before,
                                   int width, uint64_t clockHz) {
    std::vector<TChipRow> rows;
    if (!now.Valid) {
        rows.push_back({"(no registers read at this stop)", {}, false, false});
        return rows;
    }
    // before may be null or not valid, so each read of it below stands behind this test.
    const bool compare = before && before->Valid;
    // "r0 =2a " is seven columns.
    const int perRow = width >= 8 * 7 ? 8 : width >= 4 * 7 ? 4 : 1;
    for (int first = 0; first < 32; first += perRow) {
        TChipRow row;
        for (int n = first; n < first + perRow; ++n) {
            if (n > first) row.Text += ' ';
            const uint8_t v = now.R[static_cast<size_t>(n)];
            char cell[24];
            std::snprintf(cell, sizeof cell, "r%-2d=%02x", n, static_cast<unsigned>(v));
            AddCell(row, cell, n, compare && before->R[static_cast<size_t>(n)] != v);
        }
        rows.push_back(std::move(row));
    }
    {
        TChipRow row;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) row.Text += "  ";
            const uint16_t v = Pair(now, i);
            AddCell(row, std::string(PairNames[i]) + "=" + HexValue(v, 2), riPairX + i,
                    compare && Pair(*before, i) != v);
        }
        rows.push_back(std::move(row));
    }
    {
        TChipRow row;
        AddCell(row, "SREG=" + HexValue(now.Sreg, 1), riSreg, compare && before->Sreg != now.Sreg);
        row.Text += "  ";
        // Each flag is a cell of its own with the id riFlag + bit. The letters start at bit 7,
        // hence the index 7 - bit: 0x82 shows as "I.....Z.".
        for (int bit = 7; bit >= 0; --bit) {
            const bool set = now.Sreg >> bit & 1;
            const char letter = SregLetters[7 - bit];
            AddCell(row, std::string(1, set ? letter : '.'), riFlag + bit,
                    compare && (before->Sreg >> bit & 1) != set);
        }
        rows.push_back(std::move(row));
    }
    {
        TChipRow row;
        AddCell(row, Padded("SP", 4) + "=" + HexValue(now.Sp, 2), riSp,
                compare && before->Sp != now.Sp);
        rows.push_back(std::move(row));
    }
    {
        // gdb and avr-objdump count flash in bytes; the data sheets (and
        // the jumps) in words.
        TChipRow row;
        AddCell(row, Padded("PC", 4) + "=" + HexValue(now.Pc, 2), riPc,
                compare && before->Pc != now.Pc);
        row.Text += "  (word " + HexValue(now.Pc / 2, 2) + ")";
        rows.push_back(std::move(row));
    }
    if (now.Cycles) {
        TChipRow row;
        std::string text = "cycles " + Grouped(*now.Cycles);
        if (clockHz > 0)
            text += "  (" + TimeAt(*now.Cycles, clockHz) + " at " + ClockText(clockHz) + ")";
        // Both stops must have a count before the two are compared.
        AddCell(row, text, riCycles, compare && before->Cycles && *before->Cycles != *now.Cycles);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RegisterEditText(int id, const TDebugRegisters& now) {
    if (id >= 0 && id < 32) return HexValue(now.R[static_cast<size_t>(id)], 1);
    if (id >= riPairX && id < riPairX + 3) return HexValue(Pair(now, id - riPairX), 2);
    switch (id) {
        case riSreg:
            return HexValue(now.Sreg, 1);
        case riSp:
            return HexValue(now.Sp, 2);
        case riPc:
            return HexValue(now.Pc, 2);
        default:
            return {};
    }
}

bool RegisterEdit(int id, const std::string& text, std::vector<std::pair<int, uint32_t>>& writes,
                  std::string& error) {
    // Emptied before any check, so a refused edit leaves no writes behind.
    writes.clear();
    uint32_t v = 0;
    const bool pair = id >= riPairX && id < riPairX + 3;
    uint32_t max = 0xFF;
    if (pair || id == riSp) max = 0xFFFF;
    if (id == riPc) max = 0x3FFFFF;
    if (!(id >= 0 && id < 32) && !pair && id != riSreg && id != riSp && id != riPc) {
        error = "this value cannot be set";
        return false;
    }
    if (!ParseChipValue(text, max, v, error)) return false;
    if (pair) {
        // The pair is written as two registers, the low one first: 0x1234 typed for X gives {26,
        // 0x34} and {27, 0x12}.
        const int low = 26 + 2 * (id - riPairX);
        writes = {{low, v & 0xFF}, {low + 1, v >> 8}};
    } else if (id == riPc && (v & 1)) {
        error = "the PC is a byte address of an instruction: it is even";
        return false;
    } else {
        writes = {{id, v}};
    }
    return true;
}

bool ToggleFlag(uint8_t sreg, char letter, uint8_t& out) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // strchr would also find the string's closing zero, so a letter of 0 is ruled out first. For
    // 'z' the index is 6, which is bit 1, and 0x80 becomes 0x82. out is left alone when no flag
    // matches.
    const char* at = up ? std::strchr(SregLetters, up) : nullptr;
    if (!at) return false;
    out = static_cast<uint8_t>(sreg ^ (1u << (7 - (at - SregLetters))));
    return true;
}
