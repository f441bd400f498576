/*
 * Turns key presses into editor commands by searching constant tables, with a small number held by
 * the caller as the only memory between two keys. ConvertKey picks the table for that number,
 * adjusts the key so that it can match and passes both to ScanKeyMap; the word found is either a
 * command or the number of the next table. Ctrl+K then s, for instance, finds FF02, which selects
 * BlockKeys, and then S there gives cmSave. The order of KeyMap and the numbers in the prefix
 * entries have to change together.
 */
#include "editor/key_map.h"

namespace {

// The cast through an unsigned byte keeps the high byte 0 even where char is signed, so the entry
// matches its character under any scan code.
constexpr uint16_t Char(char C) {
    return static_cast<uint8_t>(C);
}

}  // namespace

// clang-format off
const uint16_t FirstKeys[1 + 2 * FirstKeysCount] = {
    FirstKeysCount,
    0x0001, cmWordLeft,      // Ctrl+A
    0x0002, cmReformPara,    // Ctrl+B
    0x0003, cmCopy,          // Ctrl+C
    0x0004, cmCharRight,     // Ctrl+D
    0x0005, cmLineUp,        // Ctrl+E
    0x0006, cmWordRight,     // Ctrl+F
    0x0007, cmDelChar,       // Ctrl+G
    0x0008, cmBackSpace,     // Ctrl+H, Backspace
    0x0009, cmTabKey,        // Ctrl+I, Tab
    0x000A, kmPrefix | 4,    // Ctrl+J: JumpKeys
    0x000B, kmPrefix | 2,    // Ctrl+K: BlockKeys
    0x000C, cmSearchAgain,   // Ctrl+L
    0x000D, cmNewLine,       // Ctrl+M, Enter
    0x000E, cmInsertLine,    // Ctrl+N
    0x000F, kmPrefix | 3,    // Ctrl+O: FormatKeys
    0x0010, cmRedo,          // Ctrl+P
    0x0011, kmPrefix | 1,    // Ctrl+Q: QuickKeys
    0x0012, cmPageUp,        // Ctrl+R
    0x0013, cmCharLeft,      // Ctrl+S
    0x0014, cmDelWord,       // Ctrl+T
    0x0015, cmUndo,          // Ctrl+U
    0x0016, cmPaste,         // Ctrl+V
    0x0017, cmScrollUp,      // Ctrl+W
    0x0018, cmLineDown,      // Ctrl+X
    0x0019, cmDelLine,       // Ctrl+Y
    0x001A, cmScrollDown,    // Ctrl+Z
    kbLeft, cmCharLeft,
    kbRight, cmCharRight,
    kbCtrlLeft, cmWordLeft,
    kbCtrlRight, cmWordRight,
    kbHome, cmLineStart,
    kbEnd, cmLineEnd,
    kbCtrlHome, cmWindowTop,
    kbCtrlEnd, cmWindowBottom,
    kbUp, cmLineUp,
    kbDown, cmLineDown,
    kbPgUp, cmPageUp,
    kbPgDn, cmPageDown,
    kbCtrlPgUp, cmTextStart,
    kbCtrlPgDn, cmTextEnd,
    kbIns, cmInsMode,
    kbDel, cmDelChar,
    kbCtrlBack, cmDelStart,
    kbShiftIns, cmPaste,
    kbShiftDel, cmCut,
    kbCtrlIns, cmCopy,
    kbCtrlDel, cmClear,
};

// Letters in the prefix tables must be capitals: ConvertKey folds the second key to one, so a
// small letter here would never match. Backspace (08) is folded as well, to H, and gives
// cmDelStart.
const uint16_t QuickKeys[1 + 2 * QuickKeysCount] = {
    QuickKeysCount,
    Char('0'), cmJumpMark0,
    Char('1'), cmJumpMark1,
    Char('2'), cmJumpMark2,
    Char('3'), cmJumpMark3,
    Char('4'), cmJumpMark4,
    Char('5'), cmJumpMark5,
    Char('6'), cmJumpMark6,
    Char('7'), cmJumpMark7,
    Char('8'), cmJumpMark8,
    Char('9'), cmJumpMark9,
    Char('A'), cmReplace,
    Char('C'), cmTextEnd,
    Char('D'), cmLineEnd,
    Char('F'), cmFind,
    Char('H'), cmDelStart,
    Char('I'), cmIndentMode,
    Char('L'), cmUndo,
    Char('R'), cmTextStart,
    Char('S'), cmLineStart,
    Char('U'), cmReformDoc,
    Char('Y'), cmDelEnd,
    Char('['), cmMatchPair,
    Char(']'), cmMatchPairBack,
};

// The count constant both sizes the array and fills its first word, so an added pair does not
// compile until the constant is raised.
const uint16_t BlockKeys[1 + 2 * BlockKeysCount] = {
    BlockKeysCount,
    Char('0'), cmSetMark0,
    Char('1'), cmSetMark1,
    Char('2'), cmSetMark2,
    Char('3'), cmSetMark3,
    Char('4'), cmSetMark4,
    Char('5'), cmSetMark5,
    Char('6'), cmSetMark6,
    Char('7'), cmSetMark7,
    Char('8'), cmSetMark8,
    Char('9'), cmSetMark9,
    Char('B'), cmStartSelect,
    Char('C'), cmPaste,
    Char('D'), cmSave,
    Char('F'), cmSaveAs,
    Char('H'), cmHideSelect,
    Char('K'), cmCopy,
    Char('S'), cmSave,
    Char('T'), cmSelectWord,
    Char('Y'), cmCut,
    Char('X'), cmSaveAndClose,
};

const uint16_t FormatKeys[1 + 2 * FormatKeysCount] = {
    FormatKeysCount,
    Char('C'), cmCenterText,
    Char('T'), cmCenterText,
    Char('I'), cmSetTabs,
    Char('R'), cmRightMargin,
    Char('W'), cmWordWrap,
};

const uint16_t JumpKeys[1 + 2 * JumpKeysCount] = {
    JumpKeysCount,
    Char('L'), cmJumpLine,
};
// clang-format on

const uint16_t* const KeyMap[KeyMapCount] = {FirstKeys, QuickKeys, BlockKeys, FormatKeys, JumpKeys};

// 0 doubles as the answer for no match, so no entry can usefully carry command 0.
uint16_t ScanKeyMap(const uint16_t* Map, uint16_t KeyCode) {
    const uint16_t Count = Map[0];
    for (uint16_t I = 0; I < Count; ++I) {
        const uint16_t Code = Map[1 + 2 * I];
        // 1C0D matches the entry 000D by its low byte alone. Keys without a character share low
        // byte 0, so their entries need the scan code to tell them apart.
        if ((Code & 0xFF) == (KeyCode & 0xFF) &&
            ((Code >> 8) == 0 || (Code >> 8) == (KeyCode >> 8)))
            return Map[2 + 2 * I];
    }
    return 0;
}

KeyConversion ConvertKey(int16_t& KeyState, uint16_t KeyCode, uint16_t ShiftState) {
    const uint8_t Scan = static_cast<uint8_t>(KeyCode >> 8);
    // Keypad 4 with Num Lock, 4B34, becomes 4B00. KeyCode itself changes, so a key without a
    // command is also passed on without its character.
    if ((ShiftState & kbShift) != 0 && Scan >= 0x47 && Scan <= 0x51)
        KeyCode = static_cast<uint16_t>(KeyCode & 0xFF00);

    // A state that names no table (never set by the tables themselves) is
    // treated as no prefix rather than read past KeyMap.
    const int Table = KeyState > 0 && KeyState < KeyMapCount ? KeyState : 0;
    // The folding below works on a copy: z after Ctrl+K is looked up as Z, finds nothing and is
    // passed on as z.
    uint16_t Key = KeyCode;
    if (Table != 0) {
        const uint8_t C = static_cast<uint8_t>(Key & 0xFF);
        // 01 + 40 and 61 - 20 both give 41, the letter A; neither step carries into the scan code.
        if (C >= 1 && C <= 26)
            Key = static_cast<uint16_t>(Key + 0x40);
        else if (C >= 'a' && C <= 'z')
            Key = static_cast<uint16_t>(Key - 0x20);
    }

    const uint16_t Command = ScanKeyMap(KeyMap[Table], Key);
    // Cleared before the result is examined, so an unknown second key ends the prefix too.
    KeyState = 0;
    if (Command == 0) return {KeyAction::Character, 0, KeyCode};
    // Ordinary commands must stay below FF00, or their low byte would be taken for a table number.
    if ((Command & 0xFF00) == kmPrefix) {
        KeyState = static_cast<int16_t>(Command & 0xFF);
        return {KeyAction::Prefix, 0, 0};
    }
    return {KeyAction::Command, Command, 0};
}
