// Colours for C sources, one line at a time. A line is coloured from the
// state the lines above left behind (inside a block comment, a directive,
// a literal or a // comment continued with a backslash) and hands on the
// state at its end, so the editor colours what it draws without reading
// the whole text: TSyntaxCache keeps the states at line starts. The lines
// of an "#if 0" block (nested conditionals counted) are all comment.
//
// The rules follow the compiler's: a backslash at the end of a line (blanks
// after it allowed) joins the next line to it, wherever it stands; a block
// comment runs across lines, also inside a directive, which then goes on
// after the comment; an unterminated literal ends with its line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct TAvrRegisters;

enum class TSyntaxClass : uint8_t {
    Text,
    Comment,
    String,        // string literals and the <header> of #include
    Char,          // character literals
    Preprocessor,  // directives, apart from the comments and literals in them
    Keyword,
    Type,      // type names of C and of <stdint.h>
    Number,    // a number as the compiler takes it; a malformed one is Text
    Register,  // an I/O register name of the chosen controller
};
inline constexpr int SyntaxClassCount = 9;

// What one line inherits from the line before it. The default is plain code.
struct TSyntaxState {
    enum : uint8_t {
        Code = 0,
        BlockComment = 1,
        LineComment = 2,  // a // comment continued with a backslash
        String = 3,       // a literal continued with a backslash
        Char = 4,
        ModeMask = 7,
        Directive = 0x08,  // a preprocessor line goes on
        Escape = 0x10,     // the literal's last backslash escapes the next line's first byte
    };
    uint8_t Bits = Code;
    // Inside an "#if 0" block: 1 + the conditionals opened in it and not yet
    // closed; 0 in live code. The block's lines are drawn as comment, up to
    // the #else, #elif or #endif that belongs to its #if.
    uint16_t Skip = 0;

    uint8_t Mode() const { return Bits & ModeMask; }
    bool InDirective() const { return Bits & Directive; }
    // The state in one number (for keeping per view row).
    uint32_t Packed() const { return Bits | (uint32_t{Skip} << 8); }
    friend bool operator==(TSyntaxState, TSyntaxState) = default;
};

// Colours the line Line (its bytes without the line break) that starts in
// state In: Out[i] gets the class of byte i, for the first Out.size() bytes
// (the rest is read but not coloured). Regs names the registers to colour;
// null colours none. Returns the state at the line's end.
TSyntaxState HighlightCLine(TSyntaxState In, std::span<const uint8_t> Line,
                            std::span<TSyntaxClass> Out, const TAvrRegisters* Regs);
// Only the state at the line's end, the same as HighlightCLine's, faster.
TSyntaxState AdvanceCLine(TSyntaxState In, std::span<const uint8_t> Line);

// Whether the bytes form one number the compiler accepts: decimal, octal,
// hexadecimal or binary (0b) integers with u, l, ll suffixes; decimal and
// hexadecimal floating constants with f, l suffixes; the fixed-point (k, r)
// and imaginary (i, j) suffixes avr-gcc knows.
bool IsCNumber(std::string_view S);

// The attribute a class is drawn in, on the background of Normal (the
// editor's text attribute): comments grey, literals green, directives
// cyan, keywords and types white, numbers light red, registers magenta;
// plain text keeps Normal.
uint8_t SyntaxAttribute(TSyntaxClass C, uint8_t Normal);

// Whether a file of this name is coloured as C: its name ends in .c or .h
// (either case).
bool IsCSourceName(std::string_view FileName);

// Whether the text names a C keyword or a type name.
bool IsCKeyword(std::string_view S);
bool IsCTypeName(std::string_view S);
