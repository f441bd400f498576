// The editor's key tables and the translation of a key into an editor
// command, including the two-key prefixes Ctrl+Q, Ctrl+K, Ctrl+O and Ctrl+J.
//
// A table is a 16-bit count N followed by N pairs (key code, command).
// An entry whose key code has high byte 0 matches any key with that
// character code (so 000D is Enter and Ctrl+M alike); any other entry
// matches only the exact key code. A command with high byte FF is a prefix
// whose low byte (1..4) names the table for the next key.
#pragma once

#include <cstdint>

#include "editor/editor_commands.h"

// High byte of a prefix entry's command word.
inline constexpr uint16_t kmPrefix = 0xFF00;

inline constexpr int FirstKeysCount = 47;
inline constexpr int QuickKeysCount = 23;
inline constexpr int BlockKeysCount = 20;
inline constexpr int FormatKeysCount = 5;
inline constexpr int JumpKeysCount = 1;

extern const uint16_t FirstKeys[1 + 2 * FirstKeysCount];    // no prefix pending
extern const uint16_t QuickKeys[1 + 2 * QuickKeysCount];    // after Ctrl+Q
extern const uint16_t BlockKeys[1 + 2 * BlockKeysCount];    // after Ctrl+K
extern const uint16_t FormatKeys[1 + 2 * FormatKeysCount];  // after Ctrl+O
extern const uint16_t JumpKeys[1 + 2 * JumpKeysCount];      // after Ctrl+J

// Indexed by the prefix state: 0 FirstKeys, 1 QuickKeys, 2 BlockKeys,
// 3 FormatKeys, 4 JumpKeys.
inline constexpr int KeyMapCount = 5;
extern const uint16_t* const KeyMap[KeyMapCount];

// The command word of the first entry of Map that matches KeyCode, or 0
// when none does.
uint16_t ScanKeyMap(const uint16_t* Map, uint16_t KeyCode);

// What a key turned into.
enum class KeyAction : uint8_t {
    Character,  // no binding: the key stays a key event (with KeyCode)
    Prefix,     // a prefix key: consumed, its table now pending
    Command,    // a command event carrying Command
};

struct KeyConversion {
    KeyAction Action = KeyAction::Character;
    uint16_t Command = 0;  // for KeyAction::Command
    uint16_t KeyCode = 0;  // for KeyAction::Character: the key as it is passed on
};

// Translates one key-down event through the tables. KeyState is the pending
// prefix (0 for none, 1..4 a table) and is updated: set by a prefix key,
// otherwise back to 0. ShiftState holds the kb*Shift bits of the event.
//
// With Shift held, a key of the navigation block (scan codes 47..51) loses
// its character code, so Shift+keypad 4 with Num Lock on is Shift+Left.
// While a prefix is pending, the second key is looked up as a capital
// letter whether it came as a small letter, a capital or Ctrl+letter; a key
// the prefix table does not know is passed on unchanged (not looked up in
// the first table).
KeyConversion ConvertKey(int16_t& KeyState, uint16_t KeyCode, uint16_t ShiftState);
