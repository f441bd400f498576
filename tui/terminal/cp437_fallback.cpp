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

TAcsGlyph AcsOf(uint8_t ch) {
    switch (ch) {
        case 0xB3:
        case 0xBA:
            return TAcsGlyph::VLine;
        case 0xC4:
        case 0xCD:
            return TAcsGlyph::HLine;
        case 0xDA:
        case 0xC9:
        case 0xD5:
        case 0xD6:
            return TAcsGlyph::ULCorner;
        case 0xBF:
        case 0xBB:
        case 0xB7:
        case 0xB8:
            return TAcsGlyph::URCorner;
        case 0xC0:
        case 0xC8:
        case 0xD3:
        case 0xD4:
            return TAcsGlyph::LLCorner;
        case 0xD9:
        case 0xBC:
        case 0xBD:
        case 0xBE:
            return TAcsGlyph::LRCorner;
        case 0xC3:
        case 0xCC:
        case 0xC6:
        case 0xC7:
            return TAcsGlyph::LTee;
        case 0xB4:
        case 0xB9:
        case 0xB5:
        case 0xB6:
            return TAcsGlyph::RTee;
        case 0xC2:
        case 0xCB:
        case 0xD1:
        case 0xD2:
            return TAcsGlyph::TTee;
        case 0xC1:
        case 0xCA:
        case 0xCF:
        case 0xD0:
            return TAcsGlyph::BTee;
        case 0xC5:
        case 0xCE:
        case 0xD7:
        case 0xD8:
            return TAcsGlyph::Plus;
        case 0xB0:
        case 0xB1:
        case 0xB2:
            return TAcsGlyph::Board;
        case 0xDB:
        case 0xDC:
        case 0xDD:
        case 0xDE:
        case 0xDF:
        case 0xFE:
            return TAcsGlyph::Block;
        case 0x07:
        case 0xF9:
        case 0xFA:
            return TAcsGlyph::Bullet;
        case 0xF8:
            return TAcsGlyph::Degree;
        case 0xF1:
            return TAcsGlyph::PlusMinus;
        case 0xF3:
            return TAcsGlyph::LessEqual;
        case 0xF2:
            return TAcsGlyph::GreaterEqual;
        case 0xE3:
            return TAcsGlyph::Pi;
        case 0x18:
        case 0x1E:
            return TAcsGlyph::UArrow;
        case 0x19:
        case 0x1F:
            return TAcsGlyph::DArrow;
        case 0x1B:
        case 0x11:
            return TAcsGlyph::LArrow;
        case 0x1A:
        case 0x10:
            return TAcsGlyph::RArrow;
        case 0x04:
            return TAcsGlyph::Diamond;
        case 0x9C:
            return TAcsGlyph::Sterling;
        default:
            return TAcsGlyph::None;
    }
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
