#include "tui/terminal/cp437_fallback.h"

namespace {

// ASCII look-alikes of the bytes outside 20h..7Eh, in code page order.
constexpr char kLow[] = " oov****#o#mfdd*><|!PS-|^v><L-^v";  // 00h..1Fh
constexpr char kHigh[] =
    "CueaaaaceeeiiiAA"  // 80h
    "EaAooouuyOUcLYPf"  // 90h
    "aiounNao?--?"
    "?!<>"               // A0h
    "###|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#####"   // D0h
    "aBGpSsutFOOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h

static_assert(sizeof(kLow) == 0x20 + 1 && sizeof(kHigh) == 0x80 + 1);

// Bytes drawn with each line-drawing glyph: double and mixed lines fall
// back to the single ones, shades to the checker board.
struct TAcsGroup {
    TAcsGlyph Glyph;
    uint8_t Bytes[6];  // ends at the first 0
};

constexpr TAcsGroup kAcsGroups[] = {
    {TAcsGlyph::VLine, {0xB3, 0xBA}},
    {TAcsGlyph::HLine, {0xC4, 0xCD}},
    {TAcsGlyph::ULCorner, {0xDA, 0xC9, 0xD5, 0xD6}},
    {TAcsGlyph::URCorner, {0xBF, 0xBB, 0xB7, 0xB8}},
    {TAcsGlyph::LLCorner, {0xC0, 0xC8, 0xD3, 0xD4}},
    {TAcsGlyph::LRCorner, {0xD9, 0xBC, 0xBD, 0xBE}},
    {TAcsGlyph::LTee, {0xC3, 0xCC, 0xC6, 0xC7}},
    {TAcsGlyph::RTee, {0xB4, 0xB9, 0xB5, 0xB6}},
    {TAcsGlyph::TTee, {0xC2, 0xCB, 0xD1, 0xD2}},
    {TAcsGlyph::BTee, {0xC1, 0xCA, 0xCF, 0xD0}},
    {TAcsGlyph::Plus, {0xC5, 0xCE, 0xD7, 0xD8}},
    {TAcsGlyph::Board, {0xB0, 0xB1, 0xB2}},
    {TAcsGlyph::Block, {0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE}},
    {TAcsGlyph::Bullet, {0x07, 0xF9, 0xFA}},
    {TAcsGlyph::Degree, {0xF8}},
    {TAcsGlyph::PlusMinus, {0xF1}},
    {TAcsGlyph::LessEqual, {0xF3}},
    {TAcsGlyph::GreaterEqual, {0xF2}},
    {TAcsGlyph::Pi, {0xE3}},
    {TAcsGlyph::UArrow, {0x18, 0x1E}},
    {TAcsGlyph::DArrow, {0x19, 0x1F}},
    {TAcsGlyph::LArrow, {0x1B, 0x11}},
    {TAcsGlyph::RArrow, {0x1A, 0x10}},
    {TAcsGlyph::Diamond, {0x04}},
    {TAcsGlyph::Sterling, {0x9C}},
};

TAcsGlyph AcsOf(uint8_t ch) {
    for (const TAcsGroup& group : kAcsGroups)
        for (uint8_t b : group.Bytes) {
            if (b == 0) break;
            if (b == ch) return group.Glyph;
        }
    return TAcsGlyph::None;
}

}  // namespace

TCp437Fallback Cp437Fallback(uint8_t ch) {
    char ascii;
    if (ch < 0x20)
        ascii = kLow[ch];
    else if (ch < 0x7F)
        ascii = static_cast<char>(ch);
    else if (ch == 0x7F)
        ascii = '^';
    else
        ascii = kHigh[ch - 0x80];
    return {AcsOf(ch), ascii};
}
