#include "tui/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TKey {
    uint16_t Code;
    uint16_t Shift;
    friend bool operator==(const TKey&, const TKey&) = default;
};

void PrintTo(const TKey& k, std::ostream* os) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "{%04X shift %X}", k.Code, k.Shift);
    *os << buf;
}

std::vector<TEvent> Drain(TKeyDecoder& d) {
    std::vector<TEvent> out;
    TEvent ev;
    while (d.Next(ev)) out.push_back(ev);
    return out;
}

// Feeds the bytes in the pieces given by the cut positions, then lets the
// Esc timeout pass, and returns the keys (any other event fails the test).
std::vector<TKey> Keys(const std::string& bytes, std::vector<size_t> cuts = {}) {
    TKeyDecoder d;
    size_t from = 0;
    cuts.push_back(bytes.size());
    for (size_t to : cuts) {
        d.Feed(bytes.data() + from, to - from);
        from = to;
    }
    d.Timeout();
    std::vector<TKey> keys;
    for (const TEvent& ev : Drain(d)) {
        EXPECT_EQ(ev.What, evKeyDown);
        keys.push_back({ev.KeyDown.KeyCode, ev.KeyDown.ShiftState});
    }
    return keys;
}

constexpr uint16_t S = kbShift, C = kbCtrlShift, A = kbAltShift;

struct TKeyCase {
    const char* Bytes;
    uint16_t Code;
    uint16_t Shift;
};

// One key per byte sequence, as terminals send them.
const TKeyCase kKeyCases[] = {
    // Plain characters; non-ASCII UTF-8 becomes its code page 437 byte.
    {"a", 'a', 0},
    {"Z", 'Z', 0},
    {"~", '~', 0},
    {" ", ' ', 0},
    {"\xC3\xA4", 0x84, 0},      // ä
    {"\xC3\x9F", 0xE1, 0},      // ß
    {"\xE2\x96\x91", 0xB0, 0},  // ░
    {"\xE2\x82\xAC", '?', 0},   // € is not in the code page
    {"\xE2\x96\xBA", '?', 0},   // ► would be byte 10h, i.e. Ctrl+P
    {"\xF0\x9F\x98\x80", '?', 0},
    // Enter, Tab, Backspace and friends.
    {"\r", kbEnter, 0},
    {"\n", kbCtrlJ, C},
    {"\t", kbTab, 0},
    {"\x1b[Z", kbShiftTab, S},
    {"\x7f", kbBack, 0},
    {"\x08", kbBack, 0},
    {"\x1b\x7f", kbAltBack, A},
    {"\x1b\x08", kbAltBack, A},
    {"\x1b[27;5;127~", kbCtrlBack, C},
    {"\x1b[127;5u", kbCtrlBack, C},
    {"\x1b[9;5u", kbCtrlTab, C},
    {"\x1b[13;5u", kbCtrlEnter, C},
    {"\x1b[27u", kbEsc, 0},
    // Ctrl+letter.
    {"\x01", kbCtrlA, C},
    {"\x0b", kbCtrlK, C},
    {"\x0f", kbCtrlO, C},
    {"\x11", kbCtrlQ, C},
    {"\x13", kbCtrlS, C},
    {"\x19", kbCtrlY, C},
    {"\x1a", kbCtrlZ, C},
    {"\x1c", 0x2B1C, C},
    {"\x1b[27;5;97~", kbCtrlA, C},
    {"\x1b[32;5u", kbCtrlSpace, C},  // Ctrl+Space reported with its modifier
    // Alt+letter, Alt+digit, either case.
    {"\x1bx", kbAltX, A},
    {"\x1bX", kbAltX, A},
    {"\x1br", kbAltR, A},
    {"\x1bq", kbAltQ, A},
    {"\0331", kbAlt1, A},
    {"\0339", kbAlt9, A},
    {"\0330", kbAlt0, A},
    {"\x1b ", kbAltSpace, A},
    {"\x1b-", kbAltMinus, A},
    {"\x1b=", kbAltEqual, A},
    {"\x1b\x01", kbAltA, A | C},
    {"\x1b.", '.', A},
    {"\x1b\xC3\xA4", 0x84, A},
    // Cursor block: xterm normal and application mode, vt220, rxvt, console.
    {"\x1b[A", kbUp, 0},
    {"\x1b[B", kbDown, 0},
    {"\x1b[C", kbRight, 0},
    {"\x1b[D", kbLeft, 0},
    {"\x1bOA", kbUp, 0},
    {"\x1bOB", kbDown, 0},
    {"\x1bOC", kbRight, 0},
    {"\x1bOD", kbLeft, 0},
    {"\x1b[H", kbHome, 0},
    {"\x1b[F", kbEnd, 0},
    {"\x1bOH", kbHome, 0},
    {"\x1bOF", kbEnd, 0},
    {"\x1b[1~", kbHome, 0},
    {"\x1b[4~", kbEnd, 0},
    {"\x1b[7~", kbHome, 0},
    {"\x1b[8~", kbEnd, 0},
    {"\x1b[2~", kbIns, 0},
    {"\x1b[3~", kbDel, 0},
    {"\x1b[5~", kbPgUp, 0},
    {"\x1b[6~", kbPgDn, 0},
    // Function keys.
    {"\x1bOP", kbF1, 0},
    {"\x1bOQ", kbF2, 0},
    {"\x1bOR", kbF3, 0},
    {"\x1bOS", kbF4, 0},
    {"\x1b[11~", kbF1, 0},
    {"\x1b[12~", kbF2, 0},
    {"\x1b[13~", kbF3, 0},
    {"\x1b[14~", kbF4, 0},
    {"\x1b[[A", kbF1, 0},
    {"\x1b[[B", kbF2, 0},
    {"\x1b[[C", kbF3, 0},
    {"\x1b[[D", kbF4, 0},
    {"\x1b[[E", kbF5, 0},
    {"\x1b[15~", kbF5, 0},
    {"\x1b[17~", kbF6, 0},
    {"\x1b[18~", kbF7, 0},
    {"\x1b[19~", kbF8, 0},
    {"\x1b[20~", kbF9, 0},
    {"\x1b[21~", kbF10, 0},
    {"\x1b[23~", kbF11, 0},
    {"\x1b[24~", kbF12, 0},
    // xterm modifier parameters: 2 Shift, 3 Alt, 5 Ctrl, and combinations.
    {"\x1b[1;2A", kbUp, S},
    {"\x1b[1;2D", kbLeft, S},
    {"\x1b[1;2H", kbHome, S},
    {"\x1b[6;2~", kbPgDn, S},
    {"\x1b[1;5D", kbCtrlLeft, C},
    {"\x1b[1;5C", kbCtrlRight, C},
    {"\x1b[1;5A", kbCtrlUp, C},
    {"\x1b[1;5B", kbCtrlDown, C},
    {"\x1b[1;5H", kbCtrlHome, C},
    {"\x1b[1;5F", kbCtrlEnd, C},
    {"\x1b[5;5~", kbCtrlPgUp, C},
    {"\x1b[6;5~", kbCtrlPgDn, C},
    {"\x1b[2;2~", kbShiftIns, S},
    {"\x1b[3;2~", kbShiftDel, S},
    {"\x1b[2;5~", kbCtrlIns, C},
    {"\x1b[3;5~", kbCtrlDel, C},
    {"\x1b[1;3A", kbAltUp, A},
    {"\x1b[1;3D", kbAltLeft, A},
    {"\x1b[1;3F", kbAltEnd, A},
    {"\x1b[6;3~", kbAltPgDn, A},
    {"\x1b[3;3~", kbAltDel, A},
    {"\x1b[1;6D", kbCtrlLeft, C | S},
    {"\x1b[1;7A", kbAltUp, A | C},
    {"\x1b[1;9A", kbAltUp, A},
    {"\x1b[1;2P", kbShiftF1, S},
    {"\x1b[1;5Q", kbCtrlF2, C},
    {"\x1b[1;3R", kbAltF3, A},
    {"\x1b[15;5~", kbCtrlF5, C},
    {"\x1b[17;2~", kbShiftF6, S},
    {"\x1b[21;3~", kbAltF10, A},
    {"\x1b[23;2~", kbShiftF11, S},
    {"\x1b[24;5~", kbCtrlF12, C},
    {"\x1b[24;3~", kbAltF12, A},
    {"\x1bO5A", kbCtrlUp, C},
    {"\x1bO2P", kbShiftF1, S},
    {"\x1b[5D", kbCtrlLeft, C},
    // Linux console Shift+F1..F8 (its F13..F20).
    {"\x1b[25~", kbShiftF1, S},
    {"\x1b[32~", kbShiftF6, S},
    {"\x1b[34~", kbShiftF8, S},
    // rxvt: modifiers in the final byte.
    {"\x1b[a", kbUp, S},
    {"\x1b[d", kbLeft, S},
    {"\x1bOd", kbCtrlLeft, C},
    {"\x1bOc", kbCtrlRight, C},
    {"\x1b[7^", kbCtrlHome, C},
    {"\x1b[8^", kbCtrlEnd, C},
    {"\x1b[2$", kbShiftIns, S},
    {"\x1b[3^", kbCtrlDel, C},
    {"\x1b[15^", kbCtrlF5, C},
    // Keypad in application mode.
    {"\x1bOk", kbGrayPlus, 0},
    {"\x1bOm", kbGrayMinus, 0},
    {"\x1bOM", kbEnter, 0},
    {"\x1bOp", '0', 0},
    {"\x1bOj", '*', 0},
};

TEST(KeyDecoder, DecodesEveryKeyWholeAndInPieces) {
    for (const TKeyCase& c : kKeyCases) {
        std::string bytes = c.Bytes;
        SCOPED_TRACE(testing::PrintToString(bytes));
        std::vector<TKey> want = {{c.Code, c.Shift}};
        EXPECT_EQ(Keys(bytes), want);
        // Cut at every position, and into single bytes: reads may end anywhere.
        std::vector<size_t> singles;
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            EXPECT_EQ(Keys(bytes, {cut}), want) << "cut at " << cut;
            singles.push_back(cut);
        }
        EXPECT_EQ(Keys(bytes, singles), want);
    }
}

// GNU screen holds a lone Esc back until the next key, so Esc then a
// function key arrives as one run of bytes: that is two keys, not Alt with
// the second. Alt itself still comes as an ESC before a character or as
// xterm's modifier parameter.
TEST(KeyDecoder, EscBeforeAWholeSequenceIsEscThenTheKey) {
    struct TCase {
        std::string Bytes;
        std::vector<TKey> Want;
    } cases[] = {
        {"\x1b\x1b[13~", {{kbEsc, 0}, {kbF3, 0}}},
        {"\x1b\x1bOR", {{kbEsc, 0}, {kbF3, 0}}},
        {"\x1b\x1bOP", {{kbEsc, 0}, {kbF1, 0}}},
        {"\x1b\x1b[A", {{kbEsc, 0}, {kbUp, 0}}},
        {"\x1b\x1b[1;5D", {{kbEsc, 0}, {kbCtrlLeft, C}}},
        {"\x1b\x1b[[C", {{kbEsc, 0}, {kbF3, 0}}},  // Linux console F3
        {"\x1b\x1b[3~", {{kbEsc, 0}, {kbDel, 0}}},
        {"\x1b\x1b\x1b[13~", {{kbEsc, 0}, {kbEsc, 0}, {kbF3, 0}}},
        {"\x1b\x1b[1;3R", {{kbEsc, 0}, {kbAltF3, A}}},
        // Unchanged: Alt as an ESC prefix of a character, Alt as a parameter.
        {"\x1bx", {{kbAltX, A}}},
        {"\x1b[1;3R", {{kbAltF3, A}}},
        {"\x1b[13;3~", {{kbAltF3, A}}},
        {"\x1b[1;3A", {{kbAltUp, A}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        EXPECT_EQ(Keys(c.Bytes), c.Want);
        std::vector<size_t> singles;
        for (size_t cut = 1; cut < c.Bytes.size(); ++cut) singles.push_back(cut);
        EXPECT_EQ(Keys(c.Bytes, singles), c.Want);
    }
}

TEST(KeyDecoder, EscBeforeAMouseReportIsNotLost) {
    TKeyDecoder d;
    const std::string bytes = "\x1b\x1b[<0;5;3M";
    d.Feed(bytes.data(), bytes.size());
    std::vector<TEvent> got = Drain(d);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].What, evKeyDown);
    EXPECT_EQ(got[0].KeyDown.KeyCode, kbEsc);
    EXPECT_EQ(got[1].What, evMouseDown);
    EXPECT_EQ(got[1].Mouse.Where, (TPoint{4, 2}));
}

TEST(KeyDecoder, EscWaitsForTheTimeoutButAltLetterDoesNot) {
    TKeyDecoder d;
    TEvent ev;
    d.Feed("\x1b", 1);
    EXPECT_FALSE(d.Next(ev));
    EXPECT_TRUE(d.HasPending());
    d.Timeout();
    EXPECT_FALSE(d.HasPending());
    ASSERT_TRUE(d.Next(ev));
    EXPECT_EQ(ev.KeyDown.KeyCode, kbEsc);

    d.Feed("\x1bx", 2);
    EXPECT_FALSE(d.HasPending());
    ASSERT_TRUE(d.Next(ev));
    EXPECT_EQ(ev.KeyDown.KeyCode, kbAltX);
}

TEST(KeyDecoder, EscTimeoutCases) {
    struct TCase {
        std::string First;  // fed before the timeout
        std::string Then;   // fed after it
        std::vector<TKey> Want;
    } cases[] = {
        {"\x1b", "x", {{kbEsc, 0}, {'x', 0}}},
        {"\x1b\x1b", "", {{kbEsc, 0}, {kbEsc, 0}}},
        {"\x1b\x1b\x1b", "", {{kbEsc, 0}, {kbEsc, 0}, {kbEsc, 0}}},
        {"\x1b\x1bx", "", {{kbEsc, 0}, {kbAltX, A}}},
        {"\x1b[", "A", {{'[', A}, {'A', 0}}},
        {"\x1bO", "", {{kbAltO, A}}},
        {"\x1b\x1b[", "", {{kbEsc, 0}, {'[', A}}},
        {"\x1b[1;5", "A", {{'A', 0}}},  // cut-off sequence dropped, no junk typed
        {"\x1b[<0;1", ";1M", {{';', 0}, {'1', 0}, {'M', 0}}},
        {"\xC3", "a", {{'a', 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.First));
        TKeyDecoder d;
        d.Feed(c.First.data(), c.First.size());
        d.Timeout();
        d.Feed(c.Then.data(), c.Then.size());
        std::vector<TKey> got;
        for (const TEvent& ev : Drain(d))
            got.push_back({ev.KeyDown.KeyCode, ev.KeyDown.ShiftState});
        EXPECT_EQ(got, c.Want);
        EXPECT_FALSE(d.HasPending());
    }
}

TEST(KeyDecoder, KeepsOrderOfKeysTypedTogether) {
    // A paste or a fast typist: many keys in one read.
    std::vector<TKey> want = {{'h', 0},     {kbUp, 0}, {kbAltX, A}, {kbEnter, 0}, {0x84, 0},
                              {kbCtrlK, C}, {'b', 0},  {kbF12, 0},  {kbEsc, 0}};
    EXPECT_EQ(Keys("h\x1b[A\x1bx\r\xC3\xA4\013b\x1b[24~\x1b"), want);
}

TEST(KeyDecoder, CtrlSpaceIsTheNulByte) {
    const std::vector<TKey> want = {{kbCtrlSpace, kbCtrlShift}, {'a', 0}};
    EXPECT_EQ(Keys(std::string(1, '\0') + "a"), want);
    // Alt with it stays Alt+Space.
    EXPECT_EQ(Keys("\x1b[32;7u"), (std::vector<TKey>{{kbAltSpace, kbCtrlShift | kbAltShift}}));
}

TEST(KeyDecoder, SwallowsGarbageAndKeepsWhatFollows) {
    const std::string garbage[] = {
        "\x1b[?1;2c",                        // device attributes answer
        "\x1b[99~",                          // unknown key number
        "\x1b[1;2;3;4;5;6A",                 // too many parameters
        "\x1b[<0;1M",                        // mouse report missing a number
        "\x1b[<64;1;1;1M",                   // one too many
        "\x1b[<128;1;1M",                    // extra buttons
        "\x1b[ q",                           // intermediate byte
        "\x1b[99999999999999999999999999A",  // absurd number
        "\x1b[201~",                         // end of a paste that never began
        "\x1bO!",                            // unknown SS3 key
        "\x1b[[Z",                           // unknown console key
        "\xff\xfe\x80",                      // never valid in UTF-8
        "\xC0\x80\xE0\x80\x80",              // overlong forms
        "\xED\xA0\x80",                      // surrogate
        "\xF4\x90\x80\x80",                  // beyond Unicode
        "\xC2\x9B",                          // C1 control
    };
    for (const std::string& g : garbage) {
        SCOPED_TRACE(testing::PrintToString(g));
        std::vector<TKey> want = {{'a', 0}};
        EXPECT_EQ(Keys(g + "a"), want);
    }
    // Keys typed into a broken sequence still count.
    std::vector<TKey> enter = {{kbEnter, 0}};
    EXPECT_EQ(Keys("\x1b[1;5\r"), enter);
    std::vector<TKey> up = {{kbUp, 0}};
    EXPECT_EQ(Keys("\x1b[1;\x1b[A"), up);
    EXPECT_EQ(Keys("\xC3\x1b[A"), up);
}

TEST(KeyDecoder, EndlessSequenceStaysBoundedAndEnds) {
    TKeyDecoder d;
    std::string digits(1 << 20, '7');
    d.Feed("\x1b[", 2);
    d.Feed(digits.data(), digits.size());
    d.Feed("~a", 2);
    std::vector<TEvent> events = Drain(d);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].KeyDown.KeyCode, 'a');
}

struct TMouseCase {
    const char* Bytes;
    uint16_t What;
    TPoint Where;
    uint8_t Buttons;
    int8_t Wheel;
    uint16_t Shift;
};

// One scenario, in order: the decoder remembers the buttons held.
const TMouseCase kMouseCases[] = {
    {"\x1b[<0;10;5M", evMouseDown, {9, 4}, mbLeftButton, 0, 0},
    {"\x1b[<32;11;5M", evMouseMove, {10, 4}, mbLeftButton, 0, 0},
    {"\x1b[<0;12;6m", evMouseUp, {11, 5}, mbLeftButton, 0, 0},
    {"\x1b[<2;1;1M", evMouseDown, {0, 0}, mbRightButton, 0, 0},
    {"\x1b[<2;1;1m", evMouseUp, {0, 0}, mbRightButton, 0, 0},
    {"\x1b[<1;300;200M", evMouseDown, {299, 199}, mbMiddleButton, 0, 0},
    {"\x1b[<33;301;200M", evMouseMove, {300, 199}, mbMiddleButton, 0, 0},
    {"\x1b[<1;301;200m", evMouseUp, {300, 199}, mbMiddleButton, 0, 0},
    {"\x1b[<64;3;4M", evMouseWheel, {2, 3}, 0, -1, 0},
    {"\x1b[<65;3;4M", evMouseWheel, {2, 3}, 0, 1, 0},
    {"\x1b[<16;2;2M", evMouseDown, {1, 1}, mbLeftButton, 0, kbCtrlShift},
    {"\x1b[<20;2;2m", evMouseUp, {1, 1}, mbLeftButton, 0, kbCtrlShift | kbShift},
    {"\x1b[<8;2;2M", evMouseDown, {1, 1}, mbLeftButton, 0, kbAltShift},
    {"\x1b[<8;2;2m", evMouseUp, {1, 1}, mbLeftButton, 0, kbAltShift},
    // Legacy X10 form: raw bytes offset by 32; the release names no button.
    {"\x1b[M *%", evMouseDown, {9, 4}, mbLeftButton, 0, 0},
    {"\x1b[M@+%", evMouseMove, {10, 4}, mbLeftButton, 0, 0},
    {"\x1b[M#+%", evMouseUp, {10, 4}, mbLeftButton, 0, 0},
    {"\x1b[Ma!!", evMouseWheel, {0, 0}, 0, 1, 0},
    // urxvt decimal form.
    {"\x1b[34;5;6M", evMouseDown, {4, 5}, mbRightButton, 0, 0},
    {"\x1b[35;5;6M", evMouseUp, {4, 5}, mbRightButton, 0, 0},
};

TEST(KeyDecoder, MouseReports) {
    TKeyDecoder d;
    for (const TMouseCase& c : kMouseCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
        std::string bytes = c.Bytes;
        // Half now, half later: reports are cut like any other sequence.
        d.Feed(bytes.data(), bytes.size() / 2);
        d.Feed(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
        std::vector<TEvent> events = Drain(d);
        ASSERT_EQ(events.size(), 1u);
        const TEvent& ev = events[0];
        EXPECT_EQ(ev.What, c.What);
        EXPECT_EQ(ev.Mouse.Where, c.Where);
        EXPECT_EQ(ev.Mouse.Buttons, c.Buttons);
        EXPECT_EQ(ev.Mouse.Wheel, c.Wheel);
        EXPECT_EQ(ev.Mouse.ShiftState, c.Shift);
    }
}

TEST(KeyDecoder, X10ReportBytesAreNotKeys) {
    // Coordinates that look like ESC, '[' and Enter belong to the report.
    TKeyDecoder d;
    d.Feed("\x1b[M \x1b\r", 6);
    d.Feed("z", 1);
    std::vector<TEvent> events = Drain(d);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].What, evMouseDown);
    EXPECT_EQ(events[0].Mouse.Where, (TPoint{0, 0}));
    EXPECT_EQ(events[1].KeyDown.KeyCode, 'z');
}

TEST(KeyDecoder, Latin1InputWhenNotUtf8) {
    TKeyDecoder d;
    d.SetUtf8(false);
    d.Feed("\xE4\x1b\xE9", 3);
    std::vector<TEvent> events = Drain(d);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].KeyDown.KeyCode, 0x84);  // ä
    EXPECT_EQ(events[1].KeyDown.KeyCode, 0x82);  // é
    EXPECT_EQ(events[1].KeyDown.ShiftState, kbAltShift);
}

// Pasted text and keys, in order, as short strings: "paste:TEXT" for a
// paste, "key:CODE" for a key.
std::vector<std::string> Pastes(TKeyDecoder& d) {
    std::vector<std::string> out;
    for (const TEvent& ev : Drain(d)) {
        if (ev.What == evPaste) {
            out.push_back("paste:" + std::string(ev.Paste.Text()));
        } else {
            EXPECT_EQ(ev.What, evKeyDown);
            char buf[16];
            std::snprintf(buf, sizeof buf, "key:%04X", ev.KeyDown.KeyCode);
            out.emplace_back(buf);
        }
    }
    return out;
}

// Feeds the bytes cut at the given places; no Esc timeout happens.
std::vector<std::string> PasteEvents(const std::string& bytes, std::vector<size_t> cuts = {}) {
    TKeyDecoder d;
    size_t from = 0;
    cuts.push_back(bytes.size());
    for (size_t to : cuts) {
        d.Feed(bytes.data() + from, to - from);
        from = to;
    }
    EXPECT_FALSE(d.HasPending());
    return Pastes(d);
}

#define PASTE_START "\x1b[200~"
#define PASTE_END "\x1b[201~"

TEST(KeyDecoder, BracketedPasteIsOneEventWholeAndInPieces) {
    struct TCase {
        std::string Bytes;
        std::vector<std::string> Want;
    } cases[] = {
        {PASTE_START "hello" PASTE_END, {"paste:hello"}},
        // Line ends, tabs and UTF-8 stay as they came.
        {PASTE_START "int f() {\r\tx = 1;\r\n}\n\xc3\xa9\xe2\x82\xac" PASTE_END,
         {"paste:int f() {\r\tx = 1;\r\n}\n\xc3\xa9\xe2\x82\xac"}},
        {"x" PASTE_START "p" PASTE_END "y", {"key:0078", "paste:p", "key:0079"}},
        // Key sequences and broken end markers inside a paste are text.
        {PASTE_START "a\x1b[Ab\x1bOP" PASTE_END, {"paste:a\x1b[Ab\x1bOP"}},
        {PASTE_START "a\x1b[20x\x1b[201" PASTE_END, {"paste:a\x1b[20x\x1b[201"}},
        {PASTE_START "\x1b" PASTE_END, {"paste:\x1b"}},
        {PASTE_START "a" PASTE_START "b" PASTE_END, {"paste:a" PASTE_START "b"}},
        // Nothing pasted, nothing to insert; a stray end marker is no key.
        {PASTE_START PASTE_END "z", {"key:007A"}},
        {PASTE_END "z", {"key:007A"}},
        // An Esc typed just before a paste stays a key.
        {"\x1b" PASTE_START "q" PASTE_END, {"key:011B", "paste:q"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        EXPECT_EQ(PasteEvents(c.Bytes), c.Want);
        std::vector<size_t> singles;
        for (size_t cut = 1; cut < c.Bytes.size(); ++cut) {
            EXPECT_EQ(PasteEvents(c.Bytes, {cut}), c.Want) << "cut at " << cut;
            singles.push_back(cut);
        }
        EXPECT_EQ(PasteEvents(c.Bytes, singles), c.Want);
    }
}

TEST(KeyDecoder, PasteWithoutEndMarkerEndsAtTheTimeout) {
    for (const std::string tail : {"", "\x1b", "\x1b[20"}) {
        SCOPED_TRACE(testing::PrintToString(tail));
        TKeyDecoder d;
        std::string bytes = PASTE_START "abc" + tail;
        d.Feed(bytes.data(), bytes.size());
        EXPECT_TRUE(d.InPaste());
        EXPECT_TRUE(Pastes(d).empty()) << "held until the end or the timeout";
        d.Timeout();
        EXPECT_FALSE(d.HasPending());
        // A marker cut short goes with the paste; typing is keys again.
        d.Feed("x\x1b[A", 4);
        EXPECT_EQ(Pastes(d), (std::vector<std::string>{"paste:abc", "key:0078", "key:4800"}));
    }
}

TEST(KeyDecoder, HugePasteComesInBoundedPiecesAndLosesNothing) {
    TKeyDecoder d;
    std::string text(TKeyDecoder::kMaxPasteChunk + 10, 'w');
    text[TKeyDecoder::kMaxPasteChunk - 2] = '\x1b';  // a held ESC across the chunk edge
    std::string bytes = PASTE_START + text + PASTE_END + "k";
    d.Feed(bytes.data(), bytes.size());
    std::string joined;
    std::vector<TEvent> events = Drain(d);
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(events[i].What, evPaste);
        EXPECT_LE(events[i].Paste.Text().size(), TKeyDecoder::kMaxPasteChunk);
        joined += events[i].Paste.Text();
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(events[2].KeyDown.KeyCode, 'k');
}

TEST(KeyDecoder, ALatin1PasteArrivesAsUtf8) {
    TKeyDecoder d;
    d.SetUtf8(false);
    const std::string bytes = PASTE_START "f\xfcr\r" PASTE_END;
    d.Feed(bytes.data(), bytes.size());
    EXPECT_EQ(Pastes(d), (std::vector<std::string>{"paste:f\xc3\xbcr\r"}));
}

TEST(KeyDecoder, ResetForgetsAPasteUnderWay) {
    TKeyDecoder d;
    d.Feed(PASTE_START "abc", 9);
    d.Reset();
    EXPECT_FALSE(d.HasPending());
    d.Feed("q", 1);
    EXPECT_EQ(Pastes(d), (std::vector<std::string>{"key:0071"}));
}

}  // namespace
