// UTF-8 decoding, stepping, columns and cell widths.
#include <gtest/gtest.h>

#include "editor/utf8_text.h"
#include "syntax_fixture.h"

namespace {

TEST(Utf8, DecodeValidAndInvalid) {
    struct {
        std::string Bytes;
        uint32_t CodePoint;
        uint8_t Length;
        bool Valid;
    } Cases[] = {
        {"A", 'A', 1, true},
        {"\xC3\xA4", 0xE4, 2, true},              // ä
        {"\xE2\x82\xAC", 0x20AC, 3, true},        // €
        {"\xF0\x9F\x98\x80", 0x1F600, 4, true},   // 😀
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},  // the last code point
        {"\x84", 0x84, 1, false},                 // a stray continuation byte
        {"\xC3", 0xC3, 1, false},                 // cut short at the end
        {"\xC3(", 0xC3, 1, false},                // cut short by a non-continuation
        {"\xC0\x80", 0xC0, 1, false},             // overlong NUL
        {"\xE0\x80\x80", 0xE0, 1, false},         // overlong
        {"\xF0\x80\x80\x80", 0xF0, 1, false},     // overlong
        {"\xED\xA0\x80", 0xED, 1, false},         // a surrogate
        {"\xF4\x90\x80\x80", 0xF4, 1, false},     // above U+10FFFF
        {"\xFF", 0xFF, 1, false},
        {std::string(1, '\0'), 0, 1, true},
    };
    for (const auto& C : Cases) {
        const TUtf8Char D = Utf8Decode(Bytes(C.Bytes).data(), C.Bytes.size());
        EXPECT_EQ(D.CodePoint, C.CodePoint) << C.Bytes;
        EXPECT_EQ(D.Length, C.Length) << C.Bytes;
        EXPECT_EQ(D.Valid, C.Valid) << C.Bytes;
    }
    EXPECT_EQ(Utf8Decode(nullptr, 0).Length, 1);
}

TEST(Utf8, EncodeRoundTrips) {
    for (uint32_t C :
         {0x41u, 0xE4u, 0x7FFu, 0x800u, 0x20ACu, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
        uint8_t B[4];
        const size_t N = Utf8Encode(C, B);
        ASSERT_GT(N, 0u);
        const TUtf8Char D = Utf8Decode(B, N);
        EXPECT_TRUE(D.Valid);
        EXPECT_EQ(D.CodePoint, C);
        EXPECT_EQ(D.Length, N);
    }
    uint8_t B[4];
    EXPECT_EQ(Utf8Encode(0xD800, B), 0u);
    EXPECT_EQ(Utf8Encode(0x110000, B), 0u);
    EXPECT_EQ(Utf8Encode(0xE4, B), 2u);
    EXPECT_EQ(B[0], 0xC3);
    EXPECT_EQ(B[1], 0xA4);
}

// a ä € 😀, an invalid byte, a cut-short sequence, then b.
const std::string Mixed =
    "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\x84\xE2\x82"
    "b";
const std::vector<uint32_t> Starts = {0, 1, 3, 6, 10, 11, 12, 13, 14};

TEST(Utf8, SteppingForwardAndBackAgreeAtEverySplit) {
    // The gap may stand anywhere, also inside a sequence.
    for (uint32_t Split = 0; Split <= Mixed.size(); ++Split) {
        TSplitText T(Mixed, Split);
        std::vector<uint32_t> Fwd{0};
        for (uint32_t P = 0; P < T.Length();) Fwd.push_back(P = Utf8Next(T, P));
        EXPECT_EQ(Fwd, Starts) << "split " << Split;
        std::vector<uint32_t> Back{T.Length()};
        for (uint32_t P = T.Length(); P > 0;) Back.insert(Back.begin(), P = Utf8Prev(T, P));
        EXPECT_EQ(Back, Starts) << "split " << Split;
    }
    TSplitText T(Mixed);
    EXPECT_EQ(Utf8Prev(T, 0), 0u);
    EXPECT_EQ(Utf8Next(T, T.Length()), T.Length());
    // From inside a sequence, back goes one byte.
    EXPECT_EQ(Utf8Prev(T, 8), 7u);
}

TEST(Utf8, ColumnsAndPositionsWithTabs) {
    // "ä\t€x" then a line break: ä is column 0, the tab runs to 8, € is 8.
    TSplitText T(
        "\xC3\xA4\t\xE2\x82\xAC"
        "x\n\xF0\x9F\x98\x80\t!",
        4);
    struct {
        uint32_t Pos;
        int32_t Column;
    } Cols[] = {{0, 0}, {2, 1}, {3, 8}, {6, 9}, {7, 10}};
    for (const auto& C : Cols) EXPECT_EQ(Utf8Column(T, 0, C.Pos), C.Column) << C.Pos;
    // A position inside a sequence counts the character whole.
    EXPECT_EQ(Utf8Column(T, 0, 4), 9);
    struct {
        int32_t Column;
        uint32_t Pos;
    } Ptrs[] = {{0, 0}, {1, 2}, {4, 2}, {8, 3}, {9, 6}, {10, 7}, {50, 7}};
    for (const auto& C : Ptrs) EXPECT_EQ(Utf8ColumnPtr(T, 0, C.Column), C.Pos) << C.Column;
    // The second line: 😀 is one column, the tab then runs to 8.
    EXPECT_EQ(Utf8Column(T, 8, 13), 8);
    EXPECT_EQ(Utf8ColumnPtr(T, 8, 8), 13u);
    // A tab width other than 8.
    EXPECT_EQ(Utf8Column(T, 0, 3, 4), 4);
    // Cells: 😀 takes two; the tab covers its seven columns.
    EXPECT_EQ(Utf8Cells(T, 8, 12), 2);
    EXPECT_EQ(Utf8Cells(T, 8, 13), 9);
    EXPECT_EQ(Utf8Cells(T, 8, 14), 10);
    EXPECT_EQ(Utf8Cells(T, 0, 7), 10);  // ä, tab to 8, €
}

TEST(Utf8, CellWidths) {
    struct {
        uint32_t CodePoint;
        int Width;
    } Cases[] = {
        {'A', 1},    {0xE4, 1},   {0x01, 1},     {0x85, 1},     // controls: one cell (a glyph)
        {0x301, 0},  {0x200B, 0},                               // combining, zero width space
        {0x4E00, 2}, {0xAC00, 2}, {0xFF01, 2},   {0x1F600, 2},  // CJK, Hangul, fullwidth, emoji
        {0x20AC, 1}, {0x2500, 1}, {0x10FFFF, 1},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Utf8CharWidth(C.CodePoint), C.Width) << std::hex << C.CodePoint;
}

}  // namespace
