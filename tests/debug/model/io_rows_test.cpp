/*
 * Checks the model that turns one read of a controller's I/O space into rows of registers and
 * named bits, and turns edits back into memory writes. A test makes a TIoModel for a chip, gives
 * it bytes built by IoRead through SetValues, and reads the result from Rows at a chosen width.
 * Edits work on cell ids, so the tests find a cell by its displayed text in the rows and pass its
 * id to FlipBit, Edit, EditText or NameOf. The model keeps the values between calls, so the order
 * of the SetValues calls decides what counts as changed.
 */
#include "debug/model/io_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Throws instead of returning null, so a misspelt controller name fails the test with that name in
// the message and callers can use the reference without a check.
const TChip& Chip(const char* mmcu) {
    const TChip* c = FindChip(mmcu);
    if (!c) throw std::runtime_error(std::string("no chip ") + mmcu);
    return *c;
}

// A read of the whole I/O space with a few values set (data-space addresses).
TDebugMemory IoRead(const TChip& chip, const std::map<uint16_t, uint8_t>& values) {
    // Byte 0 of the read is data address 0x20, so a value for 0xC0 goes to index 0xA0. Addresses
    // in the map must lie from 0x20 up to, but not including, RamStart: a lower one would wrap the
    // unsigned index, and operator[] checks no bounds.
    TDebugMemory m;
    m.Address = 0x800020;
    m.Bytes.assign(chip.RamStart - 0x20u, '\0');
    for (const auto& [at, v] : values) m.Bytes[at - 0x20u] = static_cast<char>(v);
    return m;
}

std::vector<std::string> Texts(const std::vector<TChipRow>& rows) {
    std::vector<std::string> out;
    for (const TChipRow& r : rows) out.push_back(r.Text);
    return out;
}

// The row that shows a register, or nullptr.
const TChipRow* RowOf(const std::vector<TChipRow>& rows, const std::string& name) {
    // The space added to the name makes it match whole: "TCNT1 " does not find a row for TCNT1L.
    // The result points into the caller's vector, so a temporary from Rows may be used just within
    // the same full expression.
    for (const TChipRow& r : rows)
        if (!r.Heading && r.Text.starts_with(name + " ")) return &r;
    return nullptr;
}

// Finds a cell by its complete text, value included: "PORTB5" alone does not match the cell
// "PORTB5=0", and a register cell needs its padding too, as in "PORTB  = 0x01". The first match
// wins, and -1 means that no cell has this text.
int CellId(const std::vector<TChipRow>& rows, const std::string& text) {
    for (const TChipRow& r : rows)
        for (const TChipCell& c : r.Cells)
            if (r.Text.compare(static_cast<size_t>(c.Start), static_cast<size_t>(c.Length), text) ==
                0)
                return c.Id;
    return -1;
}

// Checks the grouping twice for each name: by IoGroupOf alone, and by the heading under which the
// model lists the register.
TEST(IoGroups, CommonRegistersOfThreeControllersLandInTheirPeripheral) {
    struct {
        const char* Chip;
        const char* Name;
        TIoGroup Group;
    } cases[] = {
        {"atmega328p", "PORTB", TIoGroup::Ports},
        {"atmega328p", "DDRD", TIoGroup::Ports},
        {"atmega328p", "PINC", TIoGroup::Ports},
        {"atmega328p", "TCCR0A", TIoGroup::Timers},
        {"atmega328p", "TCNT1", TIoGroup::Timers},
        {"atmega328p", "OCR2B", TIoGroup::Timers},
        {"atmega328p", "TIMSK1", TIoGroup::Timers},
        {"atmega328p", "TIFR0", TIoGroup::Timers},
        {"atmega328p", "ICR1", TIoGroup::Timers},
        {"atmega328p", "UCSR0A", TIoGroup::Uart},
        {"atmega328p", "UBRR0", TIoGroup::Uart},
        {"atmega328p", "UDR0", TIoGroup::Uart},
        {"atmega328p", "SPCR", TIoGroup::Spi},
        {"atmega328p", "SPDR", TIoGroup::Spi},
        {"atmega328p", "TWCR", TIoGroup::Twi},
        {"atmega328p", "TWBR", TIoGroup::Twi},
        {"atmega328p", "ADMUX", TIoGroup::Adc},
        {"atmega328p", "ADCSRA", TIoGroup::Adc},
        {"atmega328p", "ADC", TIoGroup::Adc},
        {"atmega328p", "DIDR0", TIoGroup::Adc},
        {"atmega328p", "EECR", TIoGroup::Eeprom},
        {"atmega328p", "EEAR", TIoGroup::Eeprom},
        {"atmega328p", "WDTCSR", TIoGroup::Watchdog},
        {"atmega328p", "EICRA", TIoGroup::Interrupts},
        {"atmega328p", "EIMSK", TIoGroup::Interrupts},
        {"atmega328p", "PCMSK2", TIoGroup::Interrupts},
        {"atmega328p", "PCIFR", TIoGroup::Interrupts},
        {"atmega328p", "SREG", TIoGroup::Other},
        {"atmega328p", "SPMCSR", TIoGroup::Other},
        {"atmega328p", "SP", TIoGroup::Other},
        {"atmega328p", "GPIOR0", TIoGroup::Other},
        {"atmega2560", "PORTL", TIoGroup::Ports},
        {"atmega2560", "TCCR5C", TIoGroup::Timers},
        {"atmega2560", "UCSR3B", TIoGroup::Uart},
        {"atmega2560", "UDR2", TIoGroup::Uart},
        {"atmega2560", "EICRB", TIoGroup::Interrupts},
        {"atmega2560", "DIDR2", TIoGroup::Adc},
        {"atmega2560", "RAMPZ", TIoGroup::Other},
        {"atmega2560", "XMCRA", TIoGroup::Other},
        {"attiny85", "PORTB", TIoGroup::Ports},
        {"attiny85", "TCCR1", TIoGroup::Timers},
        {"attiny85", "TIFR", TIoGroup::Timers},
        {"attiny85", "TIMSK", TIoGroup::Timers},
        {"attiny85", "WDTCR", TIoGroup::Watchdog},
        {"attiny85", "GIMSK", TIoGroup::Interrupts},
        {"attiny85", "PCMSK", TIoGroup::Interrupts},
        {"attiny85", "EEDR", TIoGroup::Eeprom},
        {"attiny85", "USICR", TIoGroup::Other},
        {"attiny85", "ADCSRB", TIoGroup::Adc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Chip) + " " + c.Name);
        // The name must exist in the chip's table first. IoGroupOf gets just a string, so without
        // this a typing error in the cases could still land in the expected group.
        ASSERT_NE(Chip(c.Chip).Register(c.Name), nullptr);
        EXPECT_EQ(IoGroupOf(c.Name), c.Group);
        // And the model shows it under that heading.
        TIoModel m(Chip(c.Chip));
        // Rows are a flat list, and a register belongs to the last heading seen before it, so the
        // loop has to carry the heading along.
        std::string heading;
        bool found = false;
        for (const TChipRow& r : m.Rows(200)) {
            if (r.Heading) heading = r.Text;
            // The trailing space matters here as well: without it "ADC" would also match the row
            // of ADCSRA.
            if (!r.Heading && r.Text.starts_with(std::string(c.Name) + " ")) {
                EXPECT_EQ(heading, IoGroupName(c.Group));
                found = true;
            }
        }
        // The check inside the loop runs just for a matching row, so a register without a row
        // would pass unnoticed if this were missing.
        EXPECT_TRUE(found);
    }
}

// Compares the rows with the chip's register table: a register inside the I/O space has exactly
// one row under its name, or its bytes are covered by a register that has one.
TEST(IoGroups, EveryRegisterOfTheIoSpaceIsShownOnceOrAsPartOfAWiderOne) {
    for (const char* mmcu : {"atmega328p", "atmega2560", "attiny85"}) {
        SCOPED_TRACE(mmcu);
        const TChip& chip = Chip(mmcu);
        TIoModel m(chip);
        const auto rows = m.Rows(400);
        std::map<std::string, int> shown;
        std::string heading;
        for (const TChipRow& r : rows) {
            if (r.Heading) {
                heading = r.Text;
                continue;
            }
            EXPECT_FALSE(heading.empty()) << r.Text;  // no row before a heading
            // The name is the text up to the first space. The width of 400 leaves room for the
            // bits on the register's own row; a continuation row starts with spaces and would be
            // counted here under an empty name.
            shown[r.Text.substr(0, r.Text.find(' '))]++;
        }
        for (uint16_t i = 0; i < chip.RegisterCount; ++i) {
            const TChipRegister& r = chip.Registers[i];
            // Registers that begin below 0x20 or end past the start of RAM are outside the range
            // the model reads, so no row is expected for them.
            if (r.Address < 0x20 || r.Address + r.Size > chip.RamStart) continue;
            SCOPED_TRACE(r.Name);
            // Uses count, because operator[] would insert the missing name and make later lookups
            // take it for a shown register.
            if (shown.count(r.Name)) {
                EXPECT_EQ(shown[r.Name], 1);
                continue;
            }
            // Not shown by its name: a half of a 16-bit register, or another
            // name of one that is.
            bool inWider = false;
            for (uint16_t k = 0; k < chip.RegisterCount; ++k) {
                const TChipRegister& o = chip.Registers[k];
                // The byte range of r must lie within that of o. The high half of TCNT1, one byte
                // at 0x85, fits in the two bytes from 0x84, as 0x86 <= 0x86. Equal ranges pass as
                // well, which covers a second name for the same address.
                if (k != i && shown.count(o.Name) && o.Address <= r.Address &&
                    r.Address + r.Size <= o.Address + o.Size)
                    inWider = true;
            }
            EXPECT_TRUE(inWider);
        }
    }
}

// Follows one model through its states: before a read, after a good read at two widths, and after
// a failed read.
TEST(IoModel, RowsShowValuesAndBitsByNameWithSixteenBitRegistersWhole) {
    const TChip& m328 = Chip("atmega328p");
    TIoModel m(m328);
    // The request leaves out the 32 working registers below 0x20: RAM starts at 0x100 on this
    // chip, and 0x100 - 0x20 = 0xE0 bytes.
    EXPECT_EQ(m.Request(), (TDebugMemoryRequest{"0x800020", 0xE0}));
    // Before a read: question marks, no guesses.
    EXPECT_NE(RowOf(m.Rows(200), "UCSR0A")->Text.find("= ????  RXC0=?"), std::string::npos);
    // 0x20 in UCSR0A is bit 5, UDRE0. The counter is stored low byte first, so 0x34 at 0x84 and
    // 0x12 at 0x85 must show as 0x1234.
    m.SetValues(IoRead(m328, {{0xC0, 0x20}, {0x84, 0x34}, {0x85, 0x12}, {0x25, 0x20}}), true);
    const auto rows = m.Rows(200);
    EXPECT_EQ(RowOf(rows, "UCSR0A")->Text,
              "UCSR0A = 0x20  RXC0=0 TXC0=0 UDRE0=1 FE0=0 DOR0=0 UPE0=0 U2X0=0 MPCM0=0");
    EXPECT_EQ(RowOf(rows, "TCNT1")->Text, "TCNT1  = 0x1234");
    EXPECT_EQ(RowOf(rows, "TCNT1L"), nullptr);
    // Nameless bits are left out.
    EXPECT_EQ(RowOf(rows, "UBRR0")->Text, "UBRR0  = 0x0000");
    EXPECT_EQ(RowOf(rows, "PINC")->Text.find("-"), std::string::npos);
    // A narrow window puts the bits that do not fit on rows of their own.
    const auto narrow = m.Rows(40);
    // At 40 columns the first three bits end at column 36 and " FE0=0" would make 42, so it moves
    // down. The later rows are reached by stepping the pointer through the vector, which is why
    // the rows are kept in a variable here.
    const TChipRow* first = RowOf(narrow, "UCSR0A");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text, "UCSR0A = 0x20  RXC0=0 TXC0=0 UDRE0=1");
    EXPECT_EQ((first + 1)->Text, "               FE0=0 DOR0=0 UPE0=0");
    EXPECT_EQ((first + 2)->Text, "               U2X0=0 MPCM0=0");
    // A read that failed shows nothing as a value.
    m.SetValues({0x800020, "", "Cannot access memory"}, true);
    // The read before had 0x20 in PORTB, so the question marks show that a failed read also drops
    // the old value. The first 13 characters are the register part without its bits.
    EXPECT_EQ(RowOf(m.Rows(200), "PORTB")->Text.substr(0, 13), "PORTB  = ????");
}

TEST(IoModel, ChangesSinceTheLastStopAreMarkedOnTheRegisterAndTheBit) {
    const TChip& m328 = Chip("atmega328p");
    TIoModel m(m328);
    // The first read gives the state to compare with, the second makes bit 5 of PORTB differ from
    // it. The flag true starts a new stop, so the values held until then become the earlier ones.
    m.SetValues(IoRead(m328, {{0x25, 0x00}}), true);
    m.SetValues(IoRead(m328, {{0x25, 0x20}}), true);
    auto rows = m.Rows(200);
    std::vector<std::string> changed;
    for (const TChipRow& r : rows)
        for (const TChipCell& c : r.Cells)
            if (c.Changed)
                changed.push_back(
                    r.Text.substr(static_cast<size_t>(c.Start), static_cast<size_t>(c.Length)));
    EXPECT_EQ(changed, (std::vector<std::string>{"PORTB  = 0x20", "PORTB5=1"}));
    // Read again at the same stop (after an edit): marked against the stop before still.
    m.SetValues(IoRead(m328, {{0x25, 0x21}}), false);
    changed.clear();
    for (const TChipRow& r : m.Rows(200))
        for (const TChipCell& c : r.Cells)
            if (c.Changed)
                changed.push_back(
                    r.Text.substr(static_cast<size_t>(c.Start), static_cast<size_t>(c.Length)));
    // 0x21 is compared with the 0x00 of the earlier stop, so bits 5 and 0 are both marked. Had the
    // second read replaced the earlier state, 0x21 against 0x20 would mark bit 0 but not bit 5.
    EXPECT_EQ(changed, (std::vector<std::string>{"PORTB  = 0x21", "PORTB5=1", "PORTB0=1"}));
}

TEST(IoModel, FilterByRegisterOrBitNameInAnyCase) {
    const TChip& m328 = Chip("atmega328p");
    TIoModel m(m328);
    // A match on one bit keeps the register's whole row, with the other bits and the group's
    // heading. Values are question marks because this model has not been given a read.
    m.SetFilter("udre");
    EXPECT_EQ(Texts(m.Rows(200)),
              (std::vector<std::string>{"UART",
                                        "UCSR0A = ????  RXC0=? TXC0=? UDRE0=? FE0=? DOR0=? "
                                        "UPE0=? U2X0=? MPCM0=?"}));
    m.SetFilter("PortB");
    EXPECT_EQ(Texts(m.Rows(200)).size(), 2u);
    m.SetFilter("tov");  // bits of three timer flag registers
    const auto tov = Texts(m.Rows(200));
    // One heading and three registers. The size is asserted because the next line indexes the
    // list.
    ASSERT_EQ(tov.size(), 4u);
    EXPECT_EQ(tov[0], "Timers");
    m.SetFilter("nosuch");
    // A filter without a match gives one row of explanation, not an empty list.
    EXPECT_EQ(Texts(m.Rows(200)),
              (std::vector<std::string>{"(no register or bit has \"nosuch\" in its name)"}));
}

// Checks the bytes an edit would write. Flags that a 1 clears are the hard part: writing back the
// value just read would clear those that are set. Switching U2X0 on in 0x60 gives 0x62, and taking
// out TXC0 (0x40) leaves the 0x22 expected below.
TEST(IoModel, EditsWriteOnlyTheRegisterAndLeaveFlagsThatAOneClears) {
    const TChip& m328 = Chip("atmega328p");
    TIoModel m(m328);
    // UCSR0A with TXC0 and UDRE0 set; TIFR1 with TOV1 and OCF1A set.
    m.SetValues(IoRead(m328, {{0x25, 0x01}, {0xC0, 0x60}, {0x36, 0x03}}), true);
    // FlipBit and Edit just return writes, and no new read follows, so the edits below all start
    // from these values. That is why PORTB0 goes from 0x01 to 0x00 after PORTB5 was already
    // flipped.
    const auto rows = m.Rows(200);
    auto flip = [&](const std::string& cell, std::string* error = nullptr) {
        std::vector<TMemoryWrite> w;
        std::string e;
        const bool ok = m.FlipBit(CellId(rows, cell), w, e);
        if (error) *error = e;
        // A refusal comes back as one made-up write at address 0 with the message as its bytes, so
        // a failed comparison prints the reason and taking element 0 is valid.
        return ok ? w : std::vector<TMemoryWrite>{{0, "failed: " + e}};
    };
    using W = std::vector<TMemoryWrite>;
    EXPECT_EQ(flip("PORTB5=0"), (W{{0x800025, "\x21"}}));
    // The zero byte needs the count constructor: a literal "\0" would convert to an empty string.
    EXPECT_EQ(flip("PORTB0=1"), (W{{0x800025, std::string(1, '\0')}}));
    // U2X0 on: TXC0 (set, cleared by a 1) is written 0 so that it stays.
    EXPECT_EQ(flip("U2X0=0"), (W{{0x8000C0, "\x22"}}));
    // TXC0 off: written 1, and only it.
    EXPECT_EQ(flip("TXC0=1"), (W{{0x8000C0, "\x60"}}));
    // TIFR1 holds 0x03. Writing that back would clear OCF1A along with TOV1, so the write is 0x01.
    EXPECT_EQ(flip("TOV1=1"), (W{{0x800036, "\x01"}}));
    // A clear flag cannot be set by a write.
    std::string error;
    EXPECT_EQ(flip("ICF1=0", &error)[0].Address, 0u);
    EXPECT_NE(error.find("ICF1 is set by the controller"), std::string::npos);

    // A whole register as typed; a 16-bit one high byte first.
    std::vector<TMemoryWrite> w;
    std::string e;
    ASSERT_TRUE(m.Edit(CellId(rows, "PORTB  = 0x01"), "0b10100000", w, e)) << e;
    EXPECT_EQ(w, (W{{0x800025, "\xA0"}}));
    // The order matters on the hardware: the high byte waits in a temporary register until the
    // write of the low byte stores both at once.
    ASSERT_TRUE(m.Edit(CellId(rows, "TCNT1  = 0x0000"), "0x1234", w, e)) << e;
    EXPECT_EQ(w, (W{{0x800085, "\x12"}, {0x800084, "\x34"}}));
    EXPECT_FALSE(m.Edit(CellId(rows, "PORTB  = 0x01"), "0x100", w, e));
    // w still held the two writes for TCNT1, so this shows that a refused edit empties the list
    // and leaves nothing stale to send.
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(m.EditText(CellId(rows, "PORTB  = 0x01")), "0x01");
    EXPECT_EQ(m.NameOf(CellId(rows, "PORTB5=0")), "PORTB5");
}

// The decision rests on the bit's name alone, with no chip given, so it must handle numbered names
// such as TXC0 as well as the plain TXC.
TEST(IoModel, WriteOneToClearBitsByName) {
    for (const char* flag : {"TOV0", "OCF1A", "ICF1", "INTF0", "PCIF2", "TXC0", "ADIF", "TWINT",
                             "WDIF", "USIOIF", "TXC"})
        EXPECT_TRUE(IsWriteOneToClear(flag)) << flag;
    // RXC0 and UDRE0 are status flags too, but they follow the data register and a written 1 does
    // not clear them. TOIE0 is an interrupt enable, despite its likeness to the flag TOV0.
    for (const char* bit : {"RXC0", "UDRE0", "U2X0", "ADEN", "TWEN", "PB5", "WDE", "TOIE0"})
        EXPECT_FALSE(IsWriteOneToClear(bit)) << bit;
}

}  // namespace
