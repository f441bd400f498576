// What to show for a code page 437 byte on a terminal that cannot show
// Unicode: a glyph of the terminal's line-drawing set where one comes close,
// else a plain ASCII look-alike.
#pragma once

#include <cstdint>

// clang-format off
enum class TAcsGlyph : uint8_t {
    None, HLine, VLine, ULCorner, URCorner, LLCorner, LRCorner, LTee, RTee, TTee, BTee,
    Plus, Board, Block, Bullet, Degree, PlusMinus, LessEqual, GreaterEqual, Pi,
    UArrow, DArrow, LArrow, RArrow, Diamond, Sterling,
};
// clang-format on

struct TCp437Fallback {
    TAcsGlyph Acs;  // TAcsGlyph::None when the line-drawing set has nothing close
    char Ascii;     // always a printable ASCII character
};

TCp437Fallback Cp437Fallback(uint8_t ch);
