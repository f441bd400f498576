// UTF-8 as every view reads it: a valid UTF-8 sequence is one character;
// any byte that does not start one (a stray continuation byte, a lead byte
// whose sequence is cut short, an overlong form, a surrogate, anything above
// U+10FFFF, the bytes C0, C1 and F5..FF) is a character of its own, one
// byte long, shown as its code page 437 glyph. So every byte string is
// text, and nothing is rewritten.
//
// Cells are what the terminal shows: a wide East Asian character or emoji
// takes two cells, a combining mark or other zero-width character none (it
// rides on the cell before it), everything else one. The widths come from a
// table generated at build time from the C library's, so they agree with
// what the terminal library will count.
#pragma once

#include <cstddef>
#include <cstdint>

struct TUtf8Char {
    uint32_t CodePoint = 0;  // the byte itself for an invalid one
    uint8_t Length = 1;      // 1..4
    bool Valid = false;
};

// The character at S, with N bytes readable there (N may be 0: then an
// invalid character of code 0).
TUtf8Char Utf8Decode(const uint8_t* S, size_t N);
// Its length in bytes: 1..4, 1 for an invalid byte.
inline uint8_t Utf8SequenceLength(const uint8_t* S, size_t N) {
    return Utf8Decode(S, N).Length;
}
// Writes the UTF-8 form of CodePoint to Out and returns its length; 0 for a
// surrogate or a value above U+10FFFF (nothing is written then).
size_t Utf8Encode(uint32_t CodePoint, uint8_t Out[4]);

// Cells the character takes on the terminal: 0, 1 or 2. Control characters
// and code points the terminal cannot show take one cell (they are drawn as
// a glyph or a stand-in).
int Utf8CharWidth(uint32_t CodePoint);
// True for a character that belongs to the one before it: a combining mark
// (spacing ones too), any other character of no cell (variation selectors,
// joiners, the Hangul vowel and final jamo), an emoji skin tone.
bool Utf8IsExtender(uint32_t CodePoint);
