/*
 * Checks how the controller's registers become rows of text with cells, how changes between two
 * stops are marked, and how typed text becomes register writes. The functions under test keep no
 * state: RegisterRows takes the current registers, an optional earlier set, a width and a clock
 * rate. A cell's id links display and editing, because RegisterEdit and RegisterEditText take the
 * same ids that the rows carry. Most tests start from Sample and change a few fields.
 */
#include "debug/model/register_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TDebugRegisters Sample() {
    TDebugRegisters r;
    r.Valid = true;
    // Each register holds its own number, so a value shown beside the wrong name stands out. Z is
    // left that way: r30 is the low byte and r31 the high one, which makes 0x1f1e.
    for (int i = 0; i < 32; ++i) r.R[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    r.R[26] = 0x00, r.R[27] = 0x01;  // X = 0x0100
    r.R[28] = 0xff, r.R[29] = 0x08;  // Y = 0x08ff
    r.Sreg = 0x82;                   // I and Z
    r.Sp = 0x08f5;
    r.Pc = 0x12a;
    r.Cycles = 123456;
    return r;
}

std::vector<std::string> Texts(const std::vector<TChipRow>& rows) {
    std::vector<std::string> out;
    for (const TChipRow& r : rows) out.push_back(r.Text);
    return out;
}

// Ids come in the order of the rows and of the cells within them, so the expected lists below
// depend on the layout order too.
std::vector<int> ChangedIds(const std::vector<TChipRow>& rows) {
    std::vector<int> out;
    for (const TChipRow& r : rows)
        for (const TChipCell& c : r.Cells)
            if (c.Changed) out.push_back(c.Id);
    return out;
}

// The accepted forms are decimal, 0x, $ and 0b, with spaces around them allowed. The whole text
// must be a number, and the limit belongs to the call: 0x1ff is refused for a byte and accepted
// for 16 bits. The very long number must be refused rather than wrap into range.
TEST(ChipValue, HexDecimalAndBinaryWithinTheirRange) {
    struct {
        const char* Text;
        uint32_t Max;
        bool Ok;
        uint32_t Value;
    } cases[] = {
        {"0x2a", 255, true, 42},
        {"0X2A", 255, true, 42},
        {"$2a", 255, true, 42},
        {"42", 255, true, 42},
        {" 0b101010 ", 255, true, 42},
        {"255", 255, true, 255},
        {"256", 255, false, 0},
        {"0x1ff", 255, false, 0},
        {"0x1ff", 0xFFFF, true, 511},
        {"", 255, false, 0},
        {"0x", 255, false, 0},
        {"0b102", 255, false, 0},
        {"-1", 255, false, 0},
        {"12 3", 255, false, 0},
        {"99999999999999999999999", 0xFFFF, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // 7 is not among the expected values, so a call that reports success without setting v is
        // caught.
        uint32_t v = 7;
        std::string error;
        EXPECT_EQ(ParseChipValue(c.Text, c.Max, v, error), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(v, c.Value);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(RegisterRows, EightARowWithPairsFlagsPointersAndTime) {
    const TDebugRegisters now = Sample();
    // Eight cells take 8 * 6 characters and 7 spaces, 55 columns, and so fit in 60. The time is
    // cycles over clock: 123456 / 16000000 s = 7.716 ms. The PC is a byte address, and half of
    // 0x012a is the word address 0x0095.
    const auto rows = RegisterRows(now, nullptr, 60, 16000000);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{
                               "r0 =00 r1 =01 r2 =02 r3 =03 r4 =04 r5 =05 r6 =06 r7 =07",
                               "r8 =08 r9 =09 r10=0a r11=0b r12=0c r13=0d r14=0e r15=0f",
                               "r16=10 r17=11 r18=12 r19=13 r20=14 r21=15 r22=16 r23=17",
                               "r24=18 r25=19 r26=00 r27=01 r28=ff r29=08 r30=1e r31=1f",
                               "X=0x0100  Y=0x08ff  Z=0x1f1e",
                               "SREG=0x82  I.....Z.",
                               "SP  =0x08f5",
                               "PC  =0x012a  (word 0x0095)",
                               "cycles 123,456  (7.716 ms at 16 MHz)",
                           }));
    // Nothing is marked without an earlier stop.
    EXPECT_TRUE(ChangedIds(rows).empty());
    // Every flag is a cell of its own, bit 7 first.
    const TChipRow& sreg = rows[5];
    // One cell for the whole register and eight for the flags. Flag ids count by bit number, so
    // they fall from left to right.
    ASSERT_EQ(sreg.Cells.size(), 9u);
    EXPECT_EQ(sreg.Cells[1].Id, riFlag + 7);
    EXPECT_EQ(sreg.Cells[8].Id, riFlag + 0);
}

TEST(RegisterRows, NarrowWindowsTakeFourOrOneARow) {
    const TDebugRegisters now = Sample();
    // Eight in a row need 55 columns and four need 27, so a width of 40 gives four and 20 gives
    // one. With four in a row the registers fill rows 0 to 7 and the pointer pairs come at index
    // 8.
    const auto four = RegisterRows(now, nullptr, 40, 0);
    EXPECT_EQ(four[0].Text, "r0 =00 r1 =01 r2 =02 r3 =03");
    EXPECT_EQ(four[8].Text, "X=0x0100  Y=0x08ff  Z=0x1f1e");
    // No clock: the count without a time.
    EXPECT_EQ(four.back().Text, "cycles 123,456");
    const auto one = RegisterRows(now, nullptr, 20, 0);
    EXPECT_EQ(one[31].Text, "r31=1f");
    EXPECT_EQ(one[31].Cells.at(0).Id, 31);
    // Read nothing: one row that says so; no cycles on hardware.
    EXPECT_EQ(RegisterRows(TDebugRegisters{}, nullptr, 60, 0).size(), 1u);
    TDebugRegisters hw = now;
    // Without a cycle count the row is left out altogether, which makes the PC the last one.
    hw.Cycles.reset();
    EXPECT_EQ(RegisterRows(hw, nullptr, 60, 0).back().Text, "PC  =0x012a  (word 0x0095)");
}

TEST(RegisterRows, ChangesSinceTheLastStopAreMarked) {
    const TDebugRegisters before = Sample();
    TDebugRegisters now = before;
    now.R[24] = 0x99;
    now.R[30] = 0;    // Z changes with it
    now.Sreg = 0x83;  // C set
    now.Cycles = 123500;
    // r30 is the low half of Z, so one changed byte marks both its own cell and the pair, riPairX
    // + 2. In the same way 0x82 to 0x83 marks the whole SREG and the flag at bit 0.
    EXPECT_EQ(ChangedIds(RegisterRows(now, &before, 60, 0)),
              (std::vector<int>{24, 30, riPairX + 2, riSreg, riFlag + 0, riCycles}));
    // An earlier stop that read nothing marks nothing.
    const TDebugRegisters unread;
    EXPECT_TRUE(ChangedIds(RegisterRows(now, &unread, 60, 0)).empty());
}

// One edit can need several writes: a pointer pair is split into its two registers, low byte
// first, so 0x08ff for Y becomes 0xff in r28 and 0x08 in r29. The cycle count can't be edited, and
// a refused edit must leave the list of writes empty.
TEST(RegisterRows, EditsBecomeRegisterWrites) {
    using W = std::vector<std::pair<int, uint32_t>>;
    struct {
        int Id;
        const char* Text;
        bool Ok;
        W Writes;
    } cases[] = {
        {5, "0x2a", true, {{5, 42}}},
        {5, "0b11", true, {{5, 3}}},
        {5, "300", false, {}},
        {riPairX + 1, "0x08ff", true, {{28, 0xff}, {29, 0x08}}},
        {riPairX + 2, "0x10000", false, {}},
        {riSreg, "0x80", true, {{riSreg, 0x80}}},
        {riSp, "0x08ff", true, {{riSp, 0x8ff}}},
        {riPc, "0x100", true, {{riPc, 0x100}}},
        {riPc, "0x101", false, {}},  // flash is in words: a byte address is even
        {riCycles, "5", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Id) + " " + c.Text);
        W writes;
        std::string error;
        EXPECT_EQ(RegisterEdit(c.Id, c.Text, writes, error), c.Ok) << error;
        EXPECT_EQ(writes, c.Writes);
    }
    const TDebugRegisters now = Sample();
    EXPECT_EQ(RegisterEditText(riPairX, now), "0x0100");
    EXPECT_EQ(RegisterEditText(3, now), "0x03");
    // A single flag has no text to edit; it is switched by its letter through ToggleFlag.
    EXPECT_EQ(RegisterEditText(riFlag + 2, now), "");
}

TEST(RegisterRows, AFlagIsToggledByItsLetter) {
    uint8_t out = 0;
    ASSERT_TRUE(ToggleFlag(0x82, 'c', out));
    EXPECT_EQ(out, 0x83);
    ASSERT_TRUE(ToggleFlag(0x82, 'I', out));
    EXPECT_EQ(out, 0x02);
    ASSERT_TRUE(ToggleFlag(0x00, 't', out));
    EXPECT_EQ(out, 0x40);
    EXPECT_FALSE(ToggleFlag(0x82, 'x', out));
    // The zero character needs its own case, because a search such as strchr finds the zero at the
    // end of the letter string.
    EXPECT_FALSE(ToggleFlag(0x82, '\0', out));
}

}  // namespace
