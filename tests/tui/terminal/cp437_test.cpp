#include "tui/terminal/cp437.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tui/terminal/cp437_fallback.h"

namespace {

TEST(Cp437, GlyphsRoundTrip) {
    struct {
        uint8_t Byte;
        const char* Utf8;
    } cases[] = {{0xF0, "≡"}, {0xC9, "╔"}, {0xB0, "░"}, {0x10, "►"}, {0x01, "☺"},
                 {0x7F, "⌂"}, {0xE1, "ß"}, {0x84, "ä"}, {0xFE, "■"}, {'A', "A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Utf8);
        EXPECT_EQ(Cp437ToUtf8(c.Byte), c.Utf8);
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(c.Byte)), c.Byte);
    }
}

TEST(Cp437, EveryVisibleByteHasItsOwnGlyph) {
    // A slip in the table shows up as two bytes sharing a glyph.
    for (int b = 1; b < 0xFF; ++b) {
        if (b == ' ') continue;
        // The way back can answer only one byte for a character, so if two bytes shared a glyph,
        // one of them would come back as the other and fail here.
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << std::hex << b;
    }
}

TEST(Cp437, BlanksAndUnknowns) {
    EXPECT_EQ(Cp437ToUtf8(0x00), " ");
    EXPECT_EQ(Cp437ToUtf8(0xFF), " ");
    EXPECT_EQ(UnicodeToCp437(U'\u00A0'), 0xFF);
    // A character outside the code page gives the same byte as a real question mark, so this
    // direction loses information.
    EXPECT_EQ(UnicodeToCp437(U'€'), '?');
    EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), '?');
}

TEST(Cp437, Utf8TextBecomesOneByteACharacter) {
    struct Case {
        std::string In, Out;
    } cases[] = {
        {"plain ASCII\t\r\n", "plain ASCII\t\r\n"},
        {"\xc3\xa9\xe2\x94\x80\xe2\x96\x91", "\x82\xc4\xb0"},  // é ─ ░
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "??"},  // € and an emoji: not in the code page
        // Broken input: each bad byte is one '?', what follows is read afresh.
        {"\xc3"
         "a",
         "?a"},
        {"\xe2\x94"
         "b",
         "??b"},
        {"\xc0\x80\xed\xa0\x80", "?????"},  // overlong, surrogate
        {"\x80\xff", "??"},
    };
    // A valid character counts once however long it is: the 8 bytes of the second case become 3,
    // while the 5 invalid bytes of the sixth become 5 question marks.
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.In), c.Out) << testing::PrintToString(c.In);
}

TEST(Cp437Fallback, LinesUseTheLineDrawingSetOthersAscii) {
    struct {
        uint8_t Byte;
        TAcsGlyph Acs;
        char Ascii;
    } cases[] = {{0xC9, TAcsGlyph::ULCorner, '+'}, {0xCD, TAcsGlyph::HLine, '='},
                 {0xBA, TAcsGlyph::VLine, '|'},    {0xC4, TAcsGlyph::HLine, '-'},
                 {0xD9, TAcsGlyph::LRCorner, '+'}, {0xB1, TAcsGlyph::Board, '#'},
                 {0x10, TAcsGlyph::RArrow, '>'},   {0x1F, TAcsGlyph::DArrow, 'v'},
                 {0x84, TAcsGlyph::None, 'a'},     {0xF0, TAcsGlyph::None, '='},
                 {'x', TAcsGlyph::None, 'x'},      {0x00, TAcsGlyph::None, ' '},
                 {0xFF, TAcsGlyph::None, ' '}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Byte));
        // Double and single lines share a glyph, as 0xCD and 0xC4 do with HLine; only their ASCII
        // characters, '=' and '-', tell them apart.
        EXPECT_EQ(Cp437Fallback(c.Byte).Acs, c.Acs);
        EXPECT_EQ(Cp437Fallback(c.Byte).Ascii, c.Ascii);
    }
    // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(
            std::isprint(static_cast<unsigned char>(Cp437Fallback(static_cast<uint8_t>(b)).Ascii)))
            << b;
}

}  // namespace
