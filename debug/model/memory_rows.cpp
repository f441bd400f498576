/*
 * Shows a page of SRAM, EEPROM or flash as a hex dump whose bytes can be edited, and sums up the
 * stack in one line. Show, FollowStack and Page choose the place, Request turns it into a read,
 * SetData takes the result and Rows draws it. Addresses are shown in the space's own numbering,
 * while reads and writes use gdb's, where each space has its base. Cell ids are offsets into the
 * last read, so they hold only until another range is read.
 */
#include "debug/model/memory_rows.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string Bytes(int n) {
    return Grouped(static_cast<uint64_t>(n < 0 ? -n : n)) +
           (n == 1 || n == -1 ? " byte" : " bytes");
}

}  // namespace

uint32_t SpaceBase(TMemorySpace space) {
    switch (space) {
        case TMemorySpace::Data:
            return 0x800000;
        case TMemorySpace::Eeprom:
            return 0x810000;
        case TMemorySpace::Flash:
            break;
    }
    return 0;
}

const char* SpaceName(TMemorySpace space) {
    switch (space) {
        case TMemorySpace::Data:
            return "SRAM";
        case TMemorySpace::Eeprom:
            return "EEPROM";
        case TMemorySpace::Flash:
            break;
    }
    return "flash";
}

TChipRow StackRow(const TDebugRegisters& regs, uint16_t ramEnd, std::optional<uint16_t> staticEnd) {
    TChipRow row;
    if (!regs.Valid) return row;
    // Checked first, since the depths below are taken from ramEnd and would come out negative.
    if (regs.Sp > ramEnd) {
        row.Text = "stack pointer " + HexValue(regs.Sp, 2) + " is above the RAM's end " +
                   HexValue(ramEnd, 2);
        row.Warn = true;
        return row;
    }
    // The stack grows down from ramEnd: with ramEnd 0x8ff and the pointer at 0x8df, 32 bytes are
    // in use.
    row.Text = "stack " + Bytes(ramEnd - regs.Sp);
    uint16_t deepest = regs.Sp;
    if (regs.LowestSp && *regs.LowestSp <= ramEnd) {
        // The lowest pointer seen may be above the present one; the smaller of the two is the true
        // depth.
        deepest = std::min(*regs.LowestSp, regs.Sp);
        row.Text += " (deepest " + Grouped(static_cast<uint64_t>(ramEnd - deepest)) + ")";
    }
    if (staticEnd) {
        // The stack pointer names the next free byte: it is free itself.
        const int free = deepest + 1 - static_cast<int>(*staticEnd);
        if (free >= 0)
            row.Text += ", " + Bytes(free) + " free above .bss";
        else
            row.Text += ", " + Bytes(free) + " into .bss: the stack overwrote static data";
        // The warning starts below 64 free bytes and so takes in the negative case, where the
        // stack has reached static data.
        row.Warn = free < 64;
    }
    return row;
}

bool TMemoryModel::Show(TMemorySpace space, const std::string& where, std::string& error) {
    const std::string w = Trimmed(where);
    if (w.empty()) {
        error = "an address (0x100) or an expression (&buffer) is needed";
        return false;
    }
    // The place changes only after the check, so an empty entry leaves the window where it was. A
    // half-typed byte is dropped, as its id would soon mean another address.
    SpaceNow = space;
    Where = w;
    Follow = false;
    PendingId = -1;
    return true;
}

void TMemoryModel::FollowStack() {
    SpaceNow = TMemorySpace::Data;
    Follow = true;
    PendingId = -1;
}

void TMemoryModel::Page(int dir) {
    if (Read.Bytes.empty() && Read.Error.empty()) return;  // nothing read yet: no place to go from
    const int64_t shown = ShownAddress(Read.Address);
    // Paging starts from the address last read, so it also works from an expression or the stack
    // pointer, which it replaces by a fixed number. The signed 64-bit sum lets a step below 0 stop
    // at 0 instead of wrapping.
    const int64_t next = std::max<int64_t>(0, shown + dir * static_cast<int64_t>(PageBytes));
    Where = HexValue(static_cast<uint32_t>(next), 2);
    Follow = false;
    PendingId = -1;
}

std::string TMemoryModel::Title() const {
    return std::string(SpaceName(SpaceNow)) + " at " + (Follow ? "the stack pointer" : Where);
}

TDebugMemoryRequest TMemoryModel::Request() const {
    // The expression is sent anew with each request, so the window moves with the stack pointer.
    if (Follow) return {"$sp", PageBytes};
    uint32_t n = 0;
    std::string error;
    // A number is in the space's numbering; anything else is gdb's to evaluate.
    if (ParseChipValue(Where, 0xFFFFFF, n, error))
        return {HexValue(SpaceBase(SpaceNow) + n, 3), PageBytes};
    return {Where, PageBytes};
}

void TMemoryModel::SetData(const TDebugMemory& read, bool newStop) {
    // Must come before Read is replaced: at a new stop the old page becomes the one to compare
    // with. Reads within the same stop keep the earlier comparison.
    if (newStop) Before = Read;
    // A half-typed byte survives a re-read of the same range, but not a move, where its id would
    // name a different byte.
    if (read.Address != Read.Address || read.Bytes.size() != Read.Bytes.size()) PendingId = -1;
    Read = read;
}

uint32_t TMemoryModel::ShownAddress(uint32_t gdbAddress) const {
    const uint32_t base = SpaceBase(SpaceNow);
    return gdbAddress >= base ? gdbAddress - base : gdbAddress;
}

// Sixteen bytes need 6 + 48 + 1 + 16 = 71 columns and eight need 39; anything narrower gets four.
int TMemoryModel::BytesPerRow(int width) {
    // "0100  " then "xx " a byte, a blank, and a character a byte.
    for (int n : {16, 8})
        if (6 + n * 3 + 1 + n <= width) return n;
    return 4;
}

std::vector<TChipRow> TMemoryModel::Rows(int width) const {
    std::vector<TChipRow> rows;
    if (!Read.Error.empty()) {
        rows.push_back({"(" + Read.Error + ")", {}, false, true});
        return rows;
    }
    if (Read.Bytes.empty()) {
        rows.push_back({"(nothing read)", {}, false, false});
        return rows;
    }
    const int per = BytesPerRow(width);
    const uint32_t first = ShownAddress(Read.Address);
    const uint32_t end = first + static_cast<uint32_t>(Read.Bytes.size());
    const int digits = end > 0x10000 ? 6 : 4;
    // Rows begin at multiples of per, so a page from 0x105 with 16 a row starts with the row 0100.
    // Its first five places are left blank, without cells, which keeps the columns aligned.
    for (uint32_t at = first - first % static_cast<uint32_t>(per); at < end;
         at += static_cast<uint32_t>(per)) {
        TChipRow row;
        char addr[16];
        std::snprintf(addr, sizeof addr, "%0*x  ", digits, static_cast<unsigned>(at));
        row.Text = addr;
        std::string chars;
        for (uint32_t a = at; a < at + static_cast<uint32_t>(per); ++a) {
            if (a < first || a >= end) {
                row.Text += "   ";
                chars += ' ';
                continue;
            }
            const int id = static_cast<int>(a - first);
            const uint8_t v = static_cast<uint8_t>(Read.Bytes[static_cast<size_t>(id)]);
            char hex[8];
            if (id == PendingId)
                std::snprintf(hex, sizeof hex, "%x_", PendingHigh);
            else
                std::snprintf(hex, sizeof hex, "%02x", v);
            const uint32_t g = Read.Address + static_cast<uint32_t>(id);
            // Old and new bytes are matched by gdb address, not by offset, so marks stay right
            // when the page moved between stops. Bytes outside the earlier page are not marked.
            const bool changed = g >= Before.Address && g - Before.Address < Before.Bytes.size() &&
                                 static_cast<uint8_t>(Before.Bytes[g - Before.Address]) != v;
            AddCell(row, hex, id, changed);
            row.Text += ' ';
            // A dot stands for anything but printable ASCII, so each byte takes one column and no
            // control character gets into the row.
            chars += v >= 0x20 && v < 0x7F ? static_cast<char>(v) : '.';
        }
        row.Text += ' ' + chars;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool TMemoryModel::TypeDigit(int id, char digit, std::vector<TMemoryWrite>& writes) {
    writes.clear();
    const unsigned char u = static_cast<unsigned char>(digit);
    // Gives 0 to 15 for a hex digit in either case and -1 for other characters, which also cancel
    // a half-typed byte.
    const int d = !std::isxdigit(u) ? -1 : std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10;
    if (d < 0 || id < 0 || id >= static_cast<int>(Read.Bytes.size())) {
        PendingId = -1;
        return false;
    }
    // The first digit is only remembered, and Rows shows it as "a_"; true comes back with no
    // writes. A second digit on the same byte completes it: a, then 5, writes 0xa5. Moving to
    // another byte starts over there.
    if (PendingId != id) {
        PendingId = id;
        PendingHigh = static_cast<uint8_t>(d);
        return true;
    }
    PendingId = -1;
    writes = {{AddressOf(id), std::string(1, static_cast<char>(PendingHigh << 4 | d))}};
    return true;
}

// Sets one byte from a typed number of at most 0xFF. The page itself stays as read until SetData
// brings the new contents.
bool TMemoryModel::Edit(int id, const std::string& text, std::vector<TMemoryWrite>& writes,
                        std::string& error) const {
    writes.clear();
    uint32_t v = 0;
    if (id < 0 || id >= static_cast<int>(Read.Bytes.size())) {
        error = "no byte there";
        return false;
    }
    if (!ParseChipValue(text, 0xFF, v, error)) return false;
    writes = {{AddressOf(id), std::string(1, static_cast<char>(v))}};
    return true;
}
