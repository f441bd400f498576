// Plain-terminal output before the windowed interface starts and after it
// ends: ANSI escape sequences for cursor position and colours.
// Colours use the text-mode numbering 0..15 (8..15 the bright forms).
// Every helper writes to out, standard output unless a test passes a stream.
#pragma once

#include <array>
#include <cstdint>
#include <iostream>

// SGR codes for the low three bits of a colour number.
inline constexpr std::array<uint8_t, 8> TxPal{30, 34, 32, 36, 31, 35, 33, 37};
inline constexpr std::array<uint8_t, 8> BkPal{40, 44, 42, 46, 41, 45, 43, 47};

// Added to every cursor position.
inline constexpr int AXOfs = 0;
inline constexpr int AYOfs = 0;

// The size ConClrScr covers at least: 60 lines of 150 blanks.
inline constexpr int ClrScrLines = 60;
inline constexpr int ClrScrColumns = 150;

// Cursor to column x, row y, both 1-based: ESC [ y ; x H.
void ConGotoXY(uint8_t x, uint8_t y, std::ostream& out = std::cout);
// ESC [ 22 ; TxPal[col mod 8] m for colours 0..7, ESC [ 1 ; ... m for 8..15.
// 22 is "normal intensity"; it undoes a bright colour written before.
void ConTxColor(uint8_t col, std::ostream& out = std::cout);
// The same with BkPal.
void ConBkColor(uint8_t col, std::ostream& out = std::cout);
// Low nibble the text colour, high nibble the background.
void ConTxAttr(uint8_t attr, std::ostream& out = std::cout);

// Blanks the screen by overwriting it in the current colours (no terminal
// clear command), then puts the cursor at 1,1. Covers 60 lines of 150
// columns, more when the terminal on standard output is larger.
void ConClrScr(std::ostream& out = std::cout);
// The same for a terminal of termColumns x termRows (0 when unknown).
void ConClrScr(std::ostream& out, int termColumns, int termRows);
