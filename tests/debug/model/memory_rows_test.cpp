/*
 * Checks the memory window's model, the text row about the stack's depth, and the list of
 * watchpoints. TMemoryModel works in a cycle: Show, FollowStack or Page choose what Request asks
 * for, SetData hands over the bytes that came back, and Rows lays them out for a width. Typed
 * digits and edits yield writes for the caller and refer to a byte by its index in the last read.
 * StackRow and TWatchpointList stand apart from that model and are tested with plain values.
 */
#include "debug/model/memory_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/model/watchpoint_list.h"

namespace {

std::vector<std::string> Texts(const std::vector<TChipRow>& rows) {
    std::vector<std::string> out;
    for (const TChipRow& r : rows) out.push_back(r.Text);
    return out;
}

// Gives n bytes of rising value, so a byte shown in the wrong place is noticed. Counting(4, 0x41)
// is "ABCD", and from 0 the string begins with a zero byte, which a plain literal could not pass
// on.
std::string Counting(int n, int from = 0) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(from + i);
    return s;
}

TEST(MemoryRows, HexAndCharactersSixteenEightOrFourARow) {
    TMemoryModel m;
    // The first 16 bytes end with \xff. The letters after it come from Counting because a hex
    // escape takes in all hex digits that follow, so "\xffABCD" would be read as a single escape.
    m.SetData({0x800100, "Hello, world!\n\x01\xff" + Counting(4, 0x41), ""}, true);
    EXPECT_EQ(Texts(m.Rows(80)),
              (std::vector<std::string>{
                  "0100  48 65 6c 6c 6f 2c 20 77 6f 72 6c 64 21 0a 01 ff  Hello, world!...",
                  "0110  41 42 43 44                                      ABCD            "}));
    EXPECT_EQ(Texts(m.Rows(50))[0], "0100  48 65 6c 6c 6f 2c 20 77  Hello, w");
    EXPECT_EQ(Texts(m.Rows(30))[0], "0100  48 65 6c 6c  Hell");
    // Sixteen bytes need 4 columns for the address, 2 spaces, 47 for the hex, 2 spaces and 16
    // characters: 71. One column less falls back to eight.
    EXPECT_EQ(TMemoryModel::BytesPerRow(71), 16);
    EXPECT_EQ(TMemoryModel::BytesPerRow(70), 8);
    // A read that began between rows keeps the rows aligned.
    m.SetData({0x800103, "abc", ""}, true);
    EXPECT_EQ(Texts(m.Rows(30)),
              (std::vector<std::string>{"0100           61     a", "0104  62 63        bc  "}));
    // The id is the byte's index in the read, not its column: 'a' stands fourth in its row but is
    // byte 0. Byte 2 is therefore at 0x800105, shown as 0x105 without the offset of the data
    // space.
    EXPECT_EQ(m.Rows(30)[0].Cells.at(0).Id, 0);
    EXPECT_EQ(m.ShownAddress(m.AddressOf(2)), 0x105u);
    // Flash counts from 0, and above 64 KB the addresses take six digits.
    std::string error;
    // The space must be switched to flash before the data arrives. The 32 bytes cross 0x20000, and
    // the second row starts with byte 16, which is 0x10.
    ASSERT_TRUE(m.Show(TMemorySpace::Flash, "0x1fff0", error));
    m.SetData({0x1fff0, Counting(32), ""}, true);
    EXPECT_EQ(Texts(m.Rows(80))[1].substr(0, 10), "020000  10");
    // What gdb could not read is said.
    m.SetData({0, "", "Cannot access memory at address 0x900000"}, true);
    EXPECT_EQ(Texts(m.Rows(80)),
              (std::vector<std::string>{"(Cannot access memory at address 0x900000)"}));
}

// A number is turned into gdb's address by adding the space's offset: 0x800000 for data, 0 for
// flash, 0x810000 for EEPROM. Other text goes to gdb as typed. The title keeps the user's own
// spelling, so " 256 " requests 0x800100 but reads "SRAM at 256".
TEST(MemoryRows, RequestsInEachSpaceForNumbersExpressionsAndTheStack) {
    TMemoryModel m;
    std::string error;
    struct {
        TMemorySpace Space;
        const char* Where;
        TDebugMemoryRequest Request;
        const char* Title;
    } cases[] = {
        {TMemorySpace::Data, "0x100", {"0x800100", 256}, "SRAM at 0x100"},
        {TMemorySpace::Data, " 256 ", {"0x800100", 256}, "SRAM at 256"},
        {TMemorySpace::Data, "&buffer", {"&buffer", 256}, "SRAM at &buffer"},
        {TMemorySpace::Flash, "0x100", {"0x000100", 256}, "flash at 0x100"},
        {TMemorySpace::Eeprom, "0", {"0x810000", 256}, "EEPROM at 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        ASSERT_TRUE(m.Show(c.Space, c.Where, error));
        EXPECT_EQ(m.Request(), c.Request);
        EXPECT_EQ(m.Title(), c.Title);
    }
    EXPECT_FALSE(m.Show(TMemorySpace::Data, "  ", error));
    EXPECT_FALSE(error.empty());
    // The last case left the model in EEPROM, so the check of Space below shows that following the
    // stack also goes back to data.
    m.FollowStack();
    EXPECT_EQ(m.Request(), (TDebugMemoryRequest{"$sp", 256}));
    EXPECT_EQ(m.Space(), TMemorySpace::Data);
    EXPECT_EQ(m.Title(), "SRAM at the stack pointer");
    // Paging goes on from where the last read began, in numbers.
    m.SetData({0x8008f0, Counting(16), ""}, true);
    // The step is the requested 256 bytes, not the 16 that arrived: 0x8008f0 - 0x100 = 0x8007f0.
    // Paging also ends the following of the stack, since "$sp" would lead straight back.
    m.Page(-1);
    EXPECT_FALSE(m.FollowsStack());
    EXPECT_EQ(m.Request(), (TDebugMemoryRequest{"0x8007f0", 256}));
    m.SetData({0x800010, Counting(16), ""}, true);
    m.Page(-1);  // not below the space's start
    // 0x800010 - 0x100 would fall below the data space, so the request stops at 0x800000.
    EXPECT_EQ(m.Request(), (TDebugMemoryRequest{"0x800000", 256}));
}

TEST(MemoryRows, TwoHexDigitsTypedOverAByteWriteIt) {
    TMemoryModel m;
    m.SetData({0x800100, Counting(4), ""}, true);
    std::vector<TMemoryWrite> w;
    EXPECT_TRUE(m.TypeDigit(2, 'a', w));
    EXPECT_TRUE(w.empty());
    // The first digit is held and shown with an underscore for the missing one; nothing is written
    // until the second arrives.
    EXPECT_EQ(m.Rows(30)[0].Text, "0100  00 01 a_ 03  ....");
    EXPECT_TRUE(m.TypeDigit(2, '5', w));
    EXPECT_EQ(w, (std::vector<TMemoryWrite>{{0x800102, "\xa5"}}));
    EXPECT_FALSE(m.Typing());
    // A digit on another byte starts over there; a key that is no digit drops it.
    EXPECT_TRUE(m.TypeDigit(1, 'F', w));
    // The F typed on byte 1 is dropped without a write, and this 1 counts as the first digit of
    // byte 3. The list still held the write of 0xa5, so its being empty shows that a first digit
    // clears it.
    EXPECT_TRUE(m.TypeDigit(3, '1', w));
    EXPECT_TRUE(w.empty());
    EXPECT_FALSE(m.TypeDigit(3, 'x', w));
    EXPECT_FALSE(m.Typing());
    EXPECT_FALSE(m.TypeDigit(9, '1', w));  // past the bytes read
    // Enter's value.
    std::string error;
    // 0b1000001 is 65, the letter A. The refusals after it are a value too large for a byte and an
    // index past the four bytes read.
    ASSERT_TRUE(m.Edit(0, "0b1000001", w, error));
    EXPECT_EQ(w, (std::vector<TMemoryWrite>{{0x800100, "A"}}));
    EXPECT_FALSE(m.Edit(0, "0x100", w, error));
    EXPECT_FALSE(m.Edit(7, "1", w, error));
}

TEST(MemoryRows, BytesThatChangedSinceTheLastStopAreMarked) {
    TMemoryModel m;
    m.SetData({0x800100, "abcd", ""}, true);
    // Address 0x800102 held 'c' and now holds 'x', while 'd' is unchanged. Compared by position,
    // both bytes would differ from "ab" and be marked.
    m.SetData({0x800102, "xd", ""}, true);  // scrolled: compared by address
    const auto rows = m.Rows(30);
    // The row starts at 0x100, but the two places before the read have no cells, so cell 0 is the
    // byte at 0x102.
    ASSERT_EQ(rows[0].Cells.size(), 2u);
    EXPECT_TRUE(rows[0].Cells[0].Changed);
    EXPECT_FALSE(rows[0].Cells[1].Changed);
}

// Depth is the RAM's end minus SP. Free space counts the byte SP points at, as it is still unused:
// with SP at 0x08ff - 52 = 2251 and static data ending at 441, 2251 - 441 + 1 = 1811. It is
// measured from the lowest SP if that is known. The warning begins below 64 free bytes, which the
// cases with 64 and 63 pin down.
TEST(StackRow, DepthAgainstTheRamLeftAboveStaticData) {
    TDebugRegisters r;
    r.Valid = true;
    struct {
        uint16_t Sp;
        std::optional<uint16_t> Lowest;
        std::optional<uint16_t> StaticEnd;
        const char* Text;
        bool Warn;
    } cases[] = {
        // RAMEND 0x08ff; .bss ends at 0x0100 + 185.
        {0x08ff - 37, 0x08ff - 52, 0x01b9,
         "stack 37 bytes (deepest 52), 1,811 bytes free above .bss", false},
        {0x08ff, 0x08ff, 0x0100, "stack 0 bytes (deepest 0), 2,048 bytes free above .bss", false},
        {0x0300, 0x0200 + 63, 0x0200, "stack 1,535 bytes (deepest 1,728), 64 bytes free above .bss",
         false},
        {0x0300, 0x0200 + 62, 0x0200, "stack 1,535 bytes (deepest 1,729), 63 bytes free above .bss",
         true},
        {0x0300, 0x01f0, 0x0200,
         "stack 1,535 bytes (deepest 1,807), 15 bytes into .bss: the stack overwrote static data",
         true},
        // Hardware: no lowest point, the current one counts.
        {0x08ff - 37, std::nullopt, 0x01b9, "stack 37 bytes, 1,826 bytes free above .bss", false},
        // No __heap_start in the program.
        {0x08ff - 37, 0x08ff - 52, std::nullopt, "stack 37 bytes (deepest 52)", false},
        {0x0900, std::nullopt, 0x0100, "stack pointer 0x0900 is above the RAM's end 0x08ff", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        r.Sp = c.Sp;
        r.LowestSp = c.Lowest;
        const TChipRow row = StackRow(r, 0x08ff, c.StaticEnd);
        EXPECT_EQ(row.Text, c.Text);
        EXPECT_EQ(row.Warn, c.Warn);
    }
    // Registers that were never filled in give an empty text instead of numbers made from zeros.
    EXPECT_EQ(StackRow(TDebugRegisters{}, 0x08ff, 0x100).Text, "");
}

TEST(WatchpointList, AddReplaceSwitchAndRemove) {
    TWatchpointList l;
    using K = TWatchpointSpec::TKind;
    // Spaces around the expression are trimmed, otherwise the next line would add a second
    // "counter".
    EXPECT_TRUE(l.Add(" counter ", K::Write));
    EXPECT_FALSE(l.Add("counter", K::Write));  // the same once only
    EXPECT_FALSE(l.Add("   ", K::Read));
    EXPECT_TRUE(l.Add("buf[2]", K::Read));
    EXPECT_TRUE(l.Add("counter", K::Access));  // another kind replaces it
    // The new kind took over the entry at index 0, so the order and the count stay as they were.
    ASSERT_EQ(l.All().size(), 2u);
    EXPECT_EQ(WatchpointRow(l.All()[0]), "counter  when read or written");
    l.Toggle(1);
    EXPECT_EQ(WatchpointRow(l.All()[1]), "buf[2]  when read, off");
    EXPECT_EQ(l.Specs()[1], (TWatchpointSpec{"buf[2]", K::Read, false}));
    l.Remove(0);
    // One entry is left by now, so index 5 is out of range and must be ignored.
    l.Remove(5);
    ASSERT_EQ(l.All().size(), 1u);
    EXPECT_EQ(l.All()[0].Expression, "buf[2]");
}

}  // namespace
