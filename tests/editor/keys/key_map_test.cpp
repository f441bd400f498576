#include "editor/key_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Key codes as the terminal layer delivers them (character code low,
// scan code high), written out in full so the tables are checked against
// the numbers rather than against the kb* names they are built from.
constexpr uint16_t Key(uint8_t Scan, char C) {
    return static_cast<uint16_t>(Scan << 8 | static_cast<uint8_t>(C));
}
constexpr uint16_t CtrlA = 0x1E01, CtrlB = 0x3002, CtrlE = 0x1205, CtrlF = 0x2106, CtrlJ = 0x240A,
                   CtrlK = 0x250B, CtrlL = 0x260C, CtrlM = 0x320D, CtrlO = 0x180F, CtrlQ = 0x1011,
                   CtrlW = 0x1117, Enter = 0x1C0D;

std::vector<uint16_t> Entries(const uint16_t* Map) {
    return std::vector<uint16_t>(Map + 1, Map + 1 + 2 * Map[0]);
}

TEST(KeyTables, FirstKeysBindEveryKeyToItsCommand) {
    // clang-format off
    const std::vector<uint16_t> Expected = {
        0x0001, 502, 0x0002, 525, 0x0003, 21,  0x0004, 501, 0x0005, 506,
        0x0006, 503, 0x0007, 514, 0x0008, 513, 0x0009, 526, 0x000A, 0xFF04,
        0x000B, 0xFF02, 0x000C, 84, 0x000D, 512, 0x000E, 527, 0x000F, 0xFF03,
        0x0010, 561, 0x0011, 0xFF01, 0x0012, 508, 0x0013, 500, 0x0014, 515, 0x0015, 23,
        0x0016, 22, 0x0017, 528, 0x0018, 507, 0x0019, 518, 0x001A, 529,
        0x4B00, 500, 0x4D00, 501, 0x7300, 502, 0x7400, 503, 0x4700, 504,
        0x4F00, 505, 0x7700, 530, 0x7500, 531, 0x4800, 506, 0x5000, 507,
        0x4900, 508, 0x5100, 509, 0x8400, 510, 0x7600, 511, 0x5200, 519,
        0x5300, 514, 0x0E7F, 516, 0x0500, 22,  0x0700, 20,  0x0400, 21,
        0x0600, 24,
    };
    // clang-format on
    EXPECT_EQ(FirstKeys[0], 47);
    EXPECT_EQ(Entries(FirstKeys), Expected);
}

// The prefix tables as key characters in table order and their commands;
// Ctrl+Q [ and Ctrl+Q ] are the bracket jumps.
TEST(KeyTables, PrefixTablesHoldTheirKeysInOrder) {
    struct Table {
        const uint16_t* Map;
        std::string Keys;
        std::vector<uint16_t> Commands;
    };
    const Table Tables[] = {
        {QuickKeys, "0123456789ACDFHILRSUY[]", {532, 533, 534, 535, 536, 537, 538, 539,
                                                540, 541, 83,  511, 505, 82,  516, 523,
                                                23,  510, 504, 542, 517, 559, 560}},
        {BlockKeys, "0123456789BCDFHKSTYX", {543, 544, 545, 546, 547, 548, 549, 550, 551, 552,
                                             520, 22,  32,  33,  521, 21,  32,  553, 20,  39}},
        {FormatKeys, "CTIRW", {555, 555, 556, 557, 558}},
        {JumpKeys, "L", {87}},
    };
    for (const Table& T : Tables) {
        SCOPED_TRACE(T.Keys);
        ASSERT_EQ(T.Map[0], T.Keys.size());
        std::vector<uint16_t> Expected;
        for (size_t I = 0; I < T.Keys.size(); ++I) {
            Expected.push_back(static_cast<uint8_t>(T.Keys[I]));
            Expected.push_back(T.Commands[I]);
        }
        EXPECT_EQ(Entries(T.Map), Expected);
    }
    EXPECT_EQ(KeyMap[0], FirstKeys);
    EXPECT_EQ(KeyMap[1], QuickKeys);
    EXPECT_EQ(KeyMap[2], BlockKeys);
    EXPECT_EQ(KeyMap[3], FormatKeys);
    EXPECT_EQ(KeyMap[4], JumpKeys);
}

TEST(ScanKeyMap, MatchesByCharacterCodeOrByWholeCodeFirstEntryWins) {
    // clang-format off
    const uint16_t Table[] = {5,
        0x1C0D, 1,   // Enter only
        0x000D, 2,   // any key with character code 0D
        0x1C0D, 3,   // shadowed by the first entry
        0x0041, 4,   // "A" by character code
        0x0041, 5,   // shadowed
    };
    // clang-format on
    const struct {
        uint16_t Key, Command;
    } Cases[] = {
        {Enter, 1},           // exact entry comes first
        {CtrlM, 2},           // other scan code: only the character-code entry matches
        {0x000D, 2},          // no scan code at all
        {Key(0x1E, 'A'), 4},  // first of two equal entries
        {0x0041, 4},         {Key(0x1E, 'a'), 0},  // ScanKeyMap itself does not fold case
        {0x1C00, 0},                               // same scan code, no character: nothing
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << C.Key);
        EXPECT_EQ(ScanKeyMap(Table, C.Key), C.Command);
    }
    const uint16_t Empty[] = {0, 0x000D, 1};  // entries past the count are never read
    EXPECT_EQ(ScanKeyMap(Empty, 0x000D), 0);
}

TEST(ScanKeyMap, FirstKeysTreatsEnterAndCtrlMAlike) {
    EXPECT_EQ(ScanKeyMap(FirstKeys, Enter), cmNewLine);
    EXPECT_EQ(ScanKeyMap(FirstKeys, CtrlM), cmNewLine);
    EXPECT_EQ(ScanKeyMap(FirstKeys, 0x0E08), cmBackSpace);  // Backspace
    EXPECT_EQ(ScanKeyMap(FirstKeys, 0x0E7F), cmDelStart);   // Ctrl+Backspace
    EXPECT_EQ(ScanKeyMap(FirstKeys, 0x0F09), cmTabKey);     // Tab
    EXPECT_EQ(ScanKeyMap(FirstKeys, Key(0x1E, 'a')), 0);
    EXPECT_EQ(ScanKeyMap(FirstKeys, 0x2D00), 0);  // Alt+X
}

// One key with no prefix pending.
TEST(ConvertKey, SingleKeys) {
    const struct {
        const char* Name;
        uint16_t Key, Shift;
        KeyAction Action;
        uint16_t Command, PassedOn;
        int16_t State;
    } Cases[] = {
        {"Ctrl+A", CtrlA, 0, KeyAction::Command, cmWordLeft, 0, 0},
        {"Ctrl+E", CtrlE, 0, KeyAction::Command, cmLineUp, 0, 0},
        {"Enter", Enter, 0, KeyAction::Command, cmNewLine, 0, 0},
        {"Ctrl+M", CtrlM, 0, KeyAction::Command, cmNewLine, 0, 0},
        {"Ctrl+Left", 0x7300, 0, KeyAction::Command, cmWordLeft, 0, 0},
        {"Ctrl+PgUp", 0x8400, 0, KeyAction::Command, cmTextStart, 0, 0},
        {"Shift+Ins", 0x0500, kbLeftShift, KeyAction::Command, cmPaste, 0, 0},
        {"Shift+Del", 0x0700, kbRightShift, KeyAction::Command, cmCut, 0, 0},
        {"Ctrl+Del", 0x0600, kbCtrlShift, KeyAction::Command, cmClear, 0, 0},
        {"Ctrl+Q", CtrlQ, 0, KeyAction::Prefix, 0, 0, 1},
        {"Ctrl+K", CtrlK, 0, KeyAction::Prefix, 0, 0, 2},
        {"Ctrl+O", CtrlO, 0, KeyAction::Prefix, 0, 0, 3},
        {"Ctrl+J", CtrlJ, 0, KeyAction::Prefix, 0, 0, 4},
        {"a", Key(0x1E, 'a'), 0, KeyAction::Character, 0, Key(0x1E, 'a'), 0},
        {"Shift+A", Key(0x1E, 'A'), kbLeftShift, KeyAction::Character, 0, Key(0x1E, 'A'), 0},
        {"F2", 0x3C00, 0, KeyAction::Character, 0, 0x3C00, 0},
        // Shift with the navigation block: the character code is dropped.
        {"Shift+keypad 4", Key(0x4B, '4'), kbLeftShift, KeyAction::Command, cmCharLeft, 0, 0},
        {"Shift+keypad 1", Key(0x4F, '1'), kbRightShift, KeyAction::Command, cmLineEnd, 0, 0},
        {"Shift+keypad 3", Key(0x51, '3'), kbShift, KeyAction::Command, cmPageDown, 0, 0},
        {"Shift+keypad 5", Key(0x4C, '5'), kbLeftShift, KeyAction::Character, 0, 0x4C00, 0},
        {"Shift+gray minus", 0x4A2D, kbRightShift, KeyAction::Character, 0, 0x4A00, 0},
        {"keypad 4 unshifted", Key(0x4B, '4'), 0, KeyAction::Character, 0, Key(0x4B, '4'), 0},
        {"Ctrl+keypad 4", Key(0x4B, '4'), kbCtrlShift, KeyAction::Character, 0, Key(0x4B, '4'), 0},
        {"Shift+keypad 0 (scan 52)", Key(0x52, '0'), kbLeftShift, KeyAction::Character, 0,
         Key(0x52, '0'), 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        int16_t State = 0;
        const KeyConversion R = ConvertKey(State, C.Key, C.Shift);
        EXPECT_EQ(R.Action, C.Action);
        EXPECT_EQ(R.Command, C.Command);
        if (C.Action == KeyAction::Character) {
            EXPECT_EQ(R.KeyCode, C.PassedOn);
        }
        EXPECT_EQ(State, C.State);
    }
}

// A prefix key followed by a second key.
TEST(ConvertKey, PrefixSequences) {
    const struct {
        const char* Name;
        uint16_t Prefix, Second;
        KeyAction Action;
        uint16_t Command;
    } Cases[] = {
        {"Ctrl+Q F", CtrlQ, Key(0x21, 'F'), KeyAction::Command, cmFind},
        {"Ctrl+Q f", CtrlQ, Key(0x21, 'f'), KeyAction::Command, cmFind},
        {"Ctrl+Q Ctrl+F", CtrlQ, CtrlF, KeyAction::Command, cmFind},
        {"Ctrl+Q A", CtrlQ, Key(0x1E, 'a'), KeyAction::Command, cmReplace},
        {"Ctrl+Q 0", CtrlQ, Key(0x0B, '0'), KeyAction::Command, cmJumpMark0},
        {"Ctrl+Q 9", CtrlQ, Key(0x0A, '9'), KeyAction::Command, cmJumpMark9},
        {"Ctrl+Q I", CtrlQ, Key(0x17, 'i'), KeyAction::Command, cmIndentMode},
        {"Ctrl+Q Y", CtrlQ, Key(0x15, 'Y'), KeyAction::Command, cmDelEnd},
        {"Ctrl+K B", CtrlK, Key(0x30, 'B'), KeyAction::Command, cmStartSelect},
        {"Ctrl+K b", CtrlK, Key(0x30, 'b'), KeyAction::Command, cmStartSelect},
        {"Ctrl+K Ctrl+B", CtrlK, CtrlB, KeyAction::Command, cmStartSelect},
        {"Ctrl+K Ctrl+K", CtrlK, CtrlK, KeyAction::Command, cmCopy},
        {"Ctrl+K 1", CtrlK, Key(0x02, '1'), KeyAction::Command, cmSetMark1},
        {"Ctrl+K 0", CtrlK, Key(0x0B, '0'), KeyAction::Command, cmSetMark0},
        {"Ctrl+K d", CtrlK, Key(0x20, 'd'), KeyAction::Command, cmSave},
        {"Ctrl+K x", CtrlK, Key(0x2D, 'x'), KeyAction::Command, cmSaveAndClose},
        {"Ctrl+K h", CtrlK, Key(0x23, 'h'), KeyAction::Command, cmHideSelect},
        {"Ctrl+O W", CtrlO, Key(0x11, 'W'), KeyAction::Command, cmWordWrap},
        {"Ctrl+O Ctrl+W", CtrlO, CtrlW, KeyAction::Command, cmWordWrap},
        {"Ctrl+O t", CtrlO, Key(0x14, 't'), KeyAction::Command, cmCenterText},
        {"Ctrl+O r", CtrlO, Key(0x13, 'r'), KeyAction::Command, cmRightMargin},
        {"Ctrl+J L", CtrlJ, Key(0x26, 'L'), KeyAction::Command, cmJumpLine},
        {"Ctrl+J l", CtrlJ, Key(0x26, 'l'), KeyAction::Command, cmJumpLine},
        {"Ctrl+J Ctrl+L", CtrlJ, CtrlL, KeyAction::Command, cmJumpLine},
        // Second keys the prefix table does not know: not looked up in
        // FirstKeys, not a new prefix.
        {"Ctrl+K z", CtrlK, Key(0x2C, 'z'), KeyAction::Character, 0},
        {"Ctrl+K Ctrl+E", CtrlK, CtrlE, KeyAction::Character, 0},
        {"Ctrl+J Ctrl+K", CtrlJ, CtrlK, KeyAction::Character, 0},
        {"Ctrl+Q Ctrl+Q", CtrlQ, CtrlQ, KeyAction::Character, 0},
        {"Ctrl+O Enter", CtrlO, Enter, KeyAction::Character, 0},
        {"Ctrl+Q Left", CtrlQ, 0x4B00, KeyAction::Character, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        int16_t State = 0;
        ASSERT_EQ(ConvertKey(State, C.Prefix, 0).Action, KeyAction::Prefix);
        const KeyConversion R = ConvertKey(State, C.Second, 0);
        EXPECT_EQ(R.Action, C.Action);
        EXPECT_EQ(R.Command, C.Command);
        // An unknown key goes on as it came, not upper-cased.
        if (C.Action == KeyAction::Character) {
            EXPECT_EQ(R.KeyCode, C.Second);
        }
        EXPECT_EQ(State, 0);
    }
}

TEST(ConvertKey, PrefixLastsForExactlyOneKey) {
    int16_t State = 0;
    ConvertKey(State, CtrlK, 0);
    const KeyConversion Unknown = ConvertKey(State, CtrlE, 0);
    EXPECT_EQ(Unknown.Action, KeyAction::Character);
    // The prefix is gone: the same key is now the first table's.
    const KeyConversion Again = ConvertKey(State, CtrlE, 0);
    EXPECT_EQ(Again.Action, KeyAction::Command);
    EXPECT_EQ(Again.Command, cmLineUp);
    // "b" after a used-up prefix is typed, not a block command.
    ConvertKey(State, CtrlK, 0);
    EXPECT_EQ(ConvertKey(State, Key(0x30, 'b'), 0).Command, cmStartSelect);
    const KeyConversion Typed = ConvertKey(State, Key(0x30, 'b'), 0);
    EXPECT_EQ(Typed.Action, KeyAction::Character);
    EXPECT_EQ(Typed.KeyCode, Key(0x30, 'b'));
}

TEST(ConvertKey, ShiftedKeypadKeyAfterPrefixLosesItsDigit) {
    // Shift+keypad 4 with Num Lock on is Shift+Left even as a second key,
    // so it cannot set place marker 4.
    int16_t State = 0;
    ConvertKey(State, CtrlK, 0);
    const KeyConversion R = ConvertKey(State, Key(0x4B, '4'), kbLeftShift);
    EXPECT_EQ(R.Action, KeyAction::Character);
    EXPECT_EQ(R.KeyCode, 0x4B00);
    EXPECT_EQ(State, 0);
}

TEST(ConvertKey, StateNamingNoTableActsAsNoPrefix) {
    for (int16_t Bad : {int16_t{-1}, int16_t{5}, int16_t{0x7FFF}}) {
        int16_t State = Bad;
        const KeyConversion R = ConvertKey(State, CtrlE, 0);
        EXPECT_EQ(R.Command, cmLineUp) << Bad;
        EXPECT_EQ(State, 0) << Bad;
    }
}

}  // namespace
