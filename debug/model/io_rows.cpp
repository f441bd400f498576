/*
 * Turns the controller's register table and one block read of its I/O space into rows of editable
 * cells, and turns edits of those cells back into memory writes. The constructor picks, groups and
 * sorts the registers once; Request says what to read, SetValues stores the answer, and Rows
 * compares it with the stop before. Cell ids made in Rows come back to the edit methods, which
 * find the register again through Find. Edits only fill in the writes for the caller: the stored
 * values change with the next SetValues.
 */
#include "debug/model/io_rows.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

constexpr uint16_t IoStart = 0x20;
constexpr uint32_t DataSpace = 0x800000;

bool Starts(std::string_view s, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return s.starts_with(p); });
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The result is empty or has exactly eight names, bit 7 first, so bit n is at index 7 - n. The
// lookups below rely on that size. A null bits gives the empty result.
std::vector<std::string> SplitBits(const char* bits) {
    std::vector<std::string> out;
    std::istringstream in(bits ? bits : "");
    for (std::string b; in >> b;) out.push_back(b);
    if (out.size() != 8) out.clear();  // the table names all eight or none
    return out;
}

// Sixteen ids a register leave room for bits 0 to 7 and WholeRegister: for index 3, bit 5 is 53
// and the whole register 56. Dividing by 16 gives the index back, the remainder the bit.
constexpr int IdOf(int index, int bit) {
    return index * 16 + bit;
}
constexpr int WholeRegister = 8;

}  // namespace

std::string_view IoGroupName(TIoGroup group) {
    switch (group) {
        case TIoGroup::Ports:
            return "Ports";
        case TIoGroup::Timers:
            return "Timers";
        case TIoGroup::Uart:
            return "UART";
        case TIoGroup::Spi:
            return "SPI";
        case TIoGroup::Twi:
            return "TWI";
        case TIoGroup::Adc:
            return "ADC";
        case TIoGroup::Eeprom:
            return "EEPROM";
        case TIoGroup::Watchdog:
            return "Watchdog";
        case TIoGroup::Interrupts:
            return "Interrupts";
        case TIoGroup::Other:
            break;
    }
    return "Other";
}

// The port test wants the prefix and exactly one capital letter, so PORTB is a port while a longer
// name such as PORTCR goes on to the prefix tests and ends in Other.
TIoGroup IoGroupOf(std::string_view name) {
    // PORTB, DDRB, PINB: the port's letter and nothing after it.
    for (std::string_view p : {"PORT", "DDR", "PIN"})
        if (name.size() == p.size() + 1 && name.starts_with(p) &&
            std::isupper(static_cast<unsigned char>(name.back())))
            return TIoGroup::Ports;
    if (Starts(name, {"TCCR", "TCNT", "OCR", "TIMSK", "TIFR", "ICR", "GTCCR", "ASSR", "DT"}))
        return TIoGroup::Timers;
    if (Starts(name, {"UCSR", "UBRR", "UDR"})) return TIoGroup::Uart;
    if (Starts(name, {"SPCR", "SPSR", "SPDR"})) return TIoGroup::Spi;
    if (Starts(name, {"TW"})) return TIoGroup::Twi;
    if (Starts(name, {"ADMUX", "ADC", "DIDR"})) return TIoGroup::Adc;
    if (Starts(name, {"EE"})) return TIoGroup::Eeprom;
    if (Starts(name, {"WDT"})) return TIoGroup::Watchdog;
    if (Starts(name, {"EICR", "EIMSK", "EIFR", "PCICR", "PCMSK", "PCIFR", "GIMSK", "GIFR", "GICR"}))
        return TIoGroup::Interrupts;
    return TIoGroup::Other;
}

// Numbered flags match by prefix (OCF takes in OCF0A and OCF1B), the others by their whole name.
// FlipBit builds its mask of flags from this, so a flag missing here would be written back as 1
// and cleared by accident.
bool IsWriteOneToClear(std::string_view bit) {
    if (Starts(bit, {"TOV", "OCF", "ICF", "INTF", "PCIF", "TXC"})) return true;
    for (std::string_view b : {"ADIF", "TWINT", "WDIF", "USISIF", "USIOIF", "USIPF"})
        if (bit == b) return true;
    return false;
}

// The model keeps pointers to chip and into its register table, so both must outlive it.
TIoModel::TIoModel(const TChip& chip) : ChipP(&chip) {
    const std::span<const TChipRegister> regs(chip.Registers, chip.RegisterCount);
    auto covered = [&](const TChipRegister& r) {
        // The halves of a 16-bit register (TCNT1L, TCNT1H) and a second name
        // for the same register (ADCW beside ADC) are shown as that one.
        for (const TChipRegister& o : regs) {
            if (&o == &r) continue;
            if (o.Size == 2 && r.Size == 1 &&
                (r.Address == o.Address || r.Address == o.Address + 1))
                return true;
            // Of two equal entries the earlier in the table stays. Without the pointer comparison
            // each would cover the other and neither would be shown.
            if (o.Address == r.Address && o.Size == r.Size && &o < &r) return true;
        }
        return false;
    };
    for (size_t i = 0; i < regs.size(); ++i) {
        const TChipRegister& r = regs[i];
        // Only what the read of the I/O space holds.
        if (r.Address < IoStart || r.Address + r.Size > chip.RamStart || covered(r)) continue;
        // The index is the register's place in the chip's table, not in Shown, so the sort below
        // does not disturb cell ids. Registers of two bytes get no bit cells.
        Shown.push_back({&r, static_cast<int>(i), IoGroupOf(r.Name),
                         r.Size == 1 ? SplitBits(r.Bits) : std::vector<std::string>{}});
        NameWidth = std::max(NameWidth, std::string_view(r.Name).size());
    }
    std::stable_sort(Shown.begin(), Shown.end(), [](const TShown& a, const TShown& b) {
        return a.Group < b.Group;  // the table is by address already
    });
}

TDebugMemoryRequest TIoModel::Request() const {
    // With RamStart at 0x100 this asks for 224 bytes from 0x800020. The test keeps the unsigned
    // subtraction from wrapping when RAM starts at or below 0x20.
    const uint32_t length = ChipP->RamStart > IoStart ? ChipP->RamStart - IoStart : 0;
    return {HexValue(DataSpace + IoStart, 3), length};
}

void TIoModel::SetValues(const TDebugMemory& read, bool newStop) {
    // A second read at the same stop, for instance after an edit, leaves Before alone, so changes
    // are still marked against the previous stop.
    if (newStop) {
        Before = Now;
        KnownBefore = Known;
    }
    const size_t size = ChipP->RamStart > IoStart ? ChipP->RamStart - IoStart : 0;
    Now.assign(size, 0);
    // All bytes start as unknown, so after a failed or short read the rows show question marks
    // instead of old values.
    Known.assign(size, false);
    if (!read.Error.empty() || read.Address < DataSpace + IoStart) return;
    // Bytes are placed by the address that was really read: a block starting at 0x800024 fills
    // from index 4 and leaves the first four unknown.
    const size_t skip = read.Address - (DataSpace + IoStart);
    for (size_t i = 0; i < read.Bytes.size() && skip + i < size; ++i) {
        Now[skip + i] = static_cast<uint8_t>(read.Bytes[i]);
        Known[skip + i] = true;
    }
}

bool TIoModel::Value(const std::vector<uint8_t>& from, const std::vector<bool>& known,
                     const TChipRegister& r, uint32_t& v) const {
    v = 0;
    // The low byte is at the lower address, so the loop starts at the high one: 0x34 followed by
    // 0x12 gives 0x1234. One unknown byte makes the whole value unknown, and v is then not to be
    // used.
    for (int b = r.Size - 1; b >= 0; --b) {
        const size_t at = static_cast<size_t>(r.Address - IoStart + b);
        if (at >= from.size() || at >= known.size() || !known[at]) return false;
        v = v << 8 | from[at];
    }
    return true;
}

std::vector<TChipRow> TIoModel::Rows(int width) const {
    std::vector<TChipRow> rows;
    const std::string filter = Upper(Filter);
    // A match on one bit's name shows the register with all its bits, not just the matching one.
    auto matches = [&](const TShown& s) {
        if (filter.empty() || Upper(s.Reg->Name).find(filter) != std::string::npos) return true;
        return std::any_of(s.Bits.begin(), s.Bits.end(), [&](const std::string& b) {
            return b != "-" && Upper(b).find(filter) != std::string::npos;
        });
    };
    bool any = false;
    TIoGroup heading = TIoGroup::Other;
    for (const TShown& s : Shown) {
        if (!matches(s)) continue;
        // Shown is sorted by group, so a change of group is enough to start a heading, and a group
        // with no match gets none. The test of any is needed because heading starts out as Other,
        // which may be the first group shown.
        if (!any || heading != s.Group)
            rows.push_back({std::string(IoGroupName(s.Group)), {}, true, false});
        any = true;
        heading = s.Group;
        uint32_t v = 0, old = 0;
        const bool known = Value(Now, Known, *s.Reg, v);
        // A change is marked only when both values are known; otherwise old would be a mere 0 and
        // look like a difference.
        const bool compare = known && Value(Before, KnownBefore, *s.Reg, old);
        TChipRow row;
        std::string name(s.Reg->Name);
        name.resize(NameWidth, ' ');
        // The name is padded to the longest one so that the values line up, and the question marks
        // are as wide as the hex value they replace.
        AddCell(row,
                name + " = " +
                    (known              ? HexValue(v, s.Reg->Size)
                     : s.Reg->Size == 2 ? "??????"
                                        : "????"),
                IdOf(s.Index, WholeRegister), compare && old != v);
        // Bits that do not fit go on to rows of their own, under the first.
        size_t bitColumn = 0;
        bool continued = false;
        for (int bit = 7; bit >= 0 && !s.Bits.empty(); --bit) {
            const std::string& b = s.Bits[static_cast<size_t>(7 - bit)];
            if (b == "-") continue;
            const std::string cell = b + "=" + (known ? std::to_string(v >> bit & 1) : "?");
            // The first row begins with the register's own cell, a continued row does not, hence
            // the different counts. Wrapping only after at least one bit means a very narrow
            // window still gets one bit a row instead of empty rows.
            const bool hasBit = row.Cells.size() > (continued ? 0u : 1u);
            if (hasBit && static_cast<int>(row.Text.size() + 1 + cell.size()) > width) {
                rows.push_back(std::move(row));
                row = TChipRow{std::string(bitColumn, ' '), {}, false, false};
                continued = true;
            } else if (!row.Cells.empty()) {
                row.Text += row.Cells.size() == 1 && !continued ? "  " : " ";
            }
            // The column of the first bit becomes the indent of continued rows: "UCSR0A = 0x20" is
            // 13 wide, two blanks follow, so the bits start at 15.
            if (bitColumn == 0) bitColumn = row.Text.size();
            AddCell(row, cell, IdOf(s.Index, bit), compare && ((old ^ v) >> bit & 1));
        }
        rows.push_back(std::move(row));
    }
    if (!any)
        rows.push_back({Filter.empty()
                            ? "(no I/O registers known for " + std::string(ChipP->Label) + ")"
                            : "(no register or bit has \"" + Filter + "\" in its name)",
                        {},
                        false,
                        false});
    return rows;
}

// Searches by table index, since sorting by group has put Shown in another order. Null means that
// the register is not among those shown.
const TIoModel::TShown* TIoModel::Find(int id) const {
    for (const TShown& s : Shown)
        if (s.Index == id / 16) return &s;
    return nullptr;
}

std::string TIoModel::NameOf(int id) const {
    const TShown* s = Find(id);
    if (!s) return {};
    const int bit = id % 16;
    if (bit == WholeRegister || s->Bits.empty()) return s->Reg->Name;
    return s->Bits[static_cast<size_t>(7 - bit)];
}

std::string TIoModel::EditText(int id) const {
    const TShown* s = Find(id);
    uint32_t v = 0;
    if (!s || !Value(Now, Known, *s->Reg, v)) return {};
    return HexValue(v, s->Reg->Size);
}

bool TIoModel::Edit(int id, const std::string& text, std::vector<TMemoryWrite>& writes,
                    std::string& error) const {
    writes.clear();
    const TShown* s = Find(id);
    if (!s) {
        error = "no register there";
        return false;
    }
    uint32_t v = 0;
    if (!ParseChipValue(text, s->Reg->Size == 2 ? 0xFFFF : 0xFF, v, error)) return false;
    const uint32_t at = DataSpace + s->Reg->Address;
    // The order of the two writes matters: 0x1234 for a register at 0x84 goes out as 0x12 to
    // 0x800085, then 0x34 to 0x800084. AVR timers hold the high byte back until the low one is
    // written.
    if (s->Reg->Size == 2)
        writes = {{at + 1, std::string(1, static_cast<char>(v >> 8))},
                  {at, std::string(1, static_cast<char>(v & 0xFF))}};
    else
        writes = {{at, std::string(1, static_cast<char>(v))}};
    return true;
}

bool TIoModel::FlipBit(int id, std::vector<TMemoryWrite>& writes, std::string& error) const {
    writes.clear();
    const TShown* s = Find(id);
    const int bit = id % 16;
    // The id of a whole register has 8 in the bit's place and is turned away here, as is a
    // register without bit names.
    if (!s || bit > 7 || s->Bits.empty()) {
        error = "no bit there";
        return false;
    }
    uint32_t v = 0;
    // The whole byte is written back, so the other bits must be known first.
    if (!Value(Now, Known, *s->Reg, v)) {
        error = std::string(s->Reg->Name) + " could not be read at this stop";
        return false;
    }
    uint8_t flags = 0;
    for (int b = 0; b < 8; ++b)
        if (IsWriteOneToClear(s->Bits[static_cast<size_t>(7 - b)])) flags |= uint8_t(1u << b);
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    // Flags start as 0 in the written byte, which leaves them as they are. With UCSR0A at 0x60
    // (TXC0 and UDRE0), switching U2X0 masks out 0x40 and writes 0x22; TXC0 stays set.
    uint8_t out = static_cast<uint8_t>(v & ~flags);
    // For a flag the written bit is the opposite of the result: with TOV0 and OCF0A both set in
    // TIFR0, choosing TOV0 writes 0x01, which clears it and leaves OCF0A set.
    if (flags & mask) {
        const std::string& name = s->Bits[static_cast<size_t>(7 - bit)];
        if (!(v & mask)) {
            error = name + " is set by the controller; a write of 1 clears it";
            return false;
        }
        out |= mask;  // cleared by writing it 1
    } else {
        out ^= mask;
    }
    writes = {{DataSpace + s->Reg->Address, std::string(1, static_cast<char>(out))}};
    return true;
}
