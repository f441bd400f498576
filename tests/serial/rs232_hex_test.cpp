// The hex view's rows: their layout, the bound on what is kept, and the
// text area switching between them and the text of the same bytes.
#include "serial/rs232_hex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serial/rs232_interior.h"
#include "tui/widgets/view_test_util.h"

using namespace std::string_literals;

namespace {
// The hex part padded to where the text column starts, then the text.
std::string Row(std::string hex, int textColumn, const std::string& text) {
    // This pads only while hex is shorter than textColumn; resize would cut a longer one.
    hex.resize(static_cast<size_t>(textColumn), ' ');
    return hex + text;
}
}  // namespace

// The text starts at column 60: 8 offset digits, 2 spaces, 16 bytes at 3 characters each and an
// extra space after each group of 8 make 8 + 2 + 48 + 2. An offset of nine digits pushes it to 61.
TEST(RS232Hex, RowsShowOffsetHexAndPrintableText) {
    struct Case {
        const char* What;
        uint64_t Offset;
        std::string Bytes;
        std::string Want;
    };
    // The s suffix keeps the closing \0 as a real byte, so the first row holds 16 bytes and not
    // 15. 7F, 80 and FF come out as dots, while space and ~ still count as printable.
    const Case cases[] = {
        {"a full row", 0, "Hello, world!\r\n\0"s,
         "00000000  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0D 0A 00  Hello, world!..."},
        {"a partial row keeps the columns", 0x1230, "\x7f\x80\xff~ "s,
         Row("00001230  7F 80 FF 7E 20", 60, "...~ ")},
        {"a large offset", 0x123456789ull, "A", Row("123456789  41", 61, "A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(TRS232HexStore::FormatRow(c.Offset, c.Bytes), c.Want);
    }
}

TEST(RS232Hex, KeepsWholeRowsUpToTheBoundWithTheirOffsets) {
    TRS232HexStore store;
    // An empty store still counts one row, the open one, and its text is empty.
    EXPECT_EQ(store.Lines(), 1u);
    EXPECT_EQ(store.Row(0), "");
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += static_cast<char>('a' + i % 26);
    store.Add(bytes);
    ASSERT_EQ(store.Lines(), 3u);  // 16 + 16 + 8, the last one open
    EXPECT_EQ(store.Row(2).substr(0, 10), "00000020  ");

    // Far more than is kept: the oldest whole rows go, the offsets stay.
    const std::string block(TRS232HexStore::MaxBytes, 'x');
    store.Add(block);
    store.Add("end");
    // This counts everything ever added, because row numbers and offsets go on from there and do
    // not restart when old rows are dropped.
    const uint64_t total = 40 + TRS232HexStore::MaxBytes + 3;
    EXPECT_LE(store.Lines(), MaxScrollback + 1);
    EXPECT_EQ(store.CursorNumber(), total / 16);
    const std::string last = store.Row(store.Lines() - 1);
    char offset[16];
    std::snprintf(offset, sizeof offset, "%08llX",
                  static_cast<unsigned long long>(total / 16 * 16));
    EXPECT_EQ(last.substr(0, 8), offset);
    EXPECT_EQ(last.substr(last.size() - 9), "xxxxxxend") << last;

    store.Clear();
    EXPECT_EQ(store.Lines(), 1u);
    EXPECT_EQ(store.CursorNumber(), 0u);
}

// The same 13 bytes go into both stores. They fill one hex row but two text lines, so row 1 tells
// the views apart: "OK" as text, blank as hex.
TEST(RS232Hex, TheTextAreaSwitchesBetweenHexRowsAndTheTextOfTheSameBytes) {
    constexpr int Width = 78, Rows = 6;
    vt::TTestRoot root(Width, Rows);
    TRS232Buffer text;
    TRS232HexStore hex;
    const std::string sent = "temp=21\r\nOK\r\n";
    for (char c : sent) text.AddChar(static_cast<uint8_t>(c));
    hex.Add(sent);
    auto* area = root.Insert(
        std::make_unique<TRS232_Interior>(TRect(0, 0, Width, Rows), text, nullptr, &hex));
    auto row = [&](int y) {
        std::string s = vt::Text(0, y, Width);
        // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the result is empty.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    };
    vt::Redraw();
    EXPECT_EQ(row(0), "temp=21");
    EXPECT_EQ(row(1), "OK");

    area->SetHexView(true);
    vt::Redraw();
    EXPECT_EQ(row(0), "00000000  74 65 6D 70 3D 32 31 0D  0A 4F 4B 0D 0A           temp=21..OK..");
    EXPECT_EQ(row(1), "");

    area->SetHexView(false);
    vt::Redraw();
    EXPECT_EQ(row(0), "temp=21");
}
