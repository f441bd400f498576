// TRS232Buffer: the serial monitor's screen, kept apart from any terminal.
// 151 lines of 132 characters with a cursor; the terminal rules (the line
// ends as the mapping takes them, tabs, backspace, wrap before the last
// column, scrolling after line 150) turn each received or echoed character
// into changes of it, and the blink steps put and take away the cursor
// mark.
//
// The cursor is a mark inside the text: "_" stands at [ZeilCnt][SpalCnt]
// and LastValue keeps the character it covers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

// Lines kept: 0 to MaxAnz. Characters per line: ChAnz.
inline constexpr int MaxAnz = 150;
inline constexpr int ChAnz = 132;
// Lines kept in all, the screen's and the ones scrolled off it together.
inline constexpr size_t MaxScrollback = 10000;

// How received line ends are taken (the setting's values; never reorder).
//   Any:  CR LF is one new line, and so is a lone CR or a lone LF
//   LF:   LF is a new line, CR is not shown
//   CR:   CR is a new line, LF is not shown
//   CRLF: LF is a new line, CR goes back to column 1 (CR LF: one new line)
//   Raw:  as a plain terminal: CR goes back to column 1, LF goes down a
//         line in the same column
enum class TLineEnds : uint8_t { Any = 0, LF = 1, CR = 2, CRLF = 3, Raw = 4 };

// What a byte does to the screen under a mapping.
enum class TLineStep : uint8_t {
    Char,     // anything but a line end: drawn (or a tab, a backspace, ...)
    NewLine,  // column 1 of the next line
    Return,   // column 1 of the same line
    Down,     // the next line, same column
    Skip,     // nothing
};
// afterCR: whether the byte before was a CR; kept up to date.
TLineStep LineStepOf(TLineEnds mode, uint8_t ch, bool& afterCR);

// In Str132::Cp: the second cell of a character two cells wide.
inline constexpr char32_t WideTail = 0x110000;

// One line, addressed by positions 1 to ChAnz. Each cell holds a code page
// 437 byte (the glyph shown where the terminal has nothing better) and, for
// a character beyond ASCII received as UTF-8, its code point (0 otherwise).
struct Str132 {
    std::array<char, ChAnz> Ch;
    std::array<char32_t, ChAnz> Cp{};
    char& operator[](int pos) { return Ch[static_cast<size_t>(pos - 1)]; }
    char operator[](int pos) const { return Ch[static_cast<size_t>(pos - 1)]; }
    char32_t& Code(int pos) { return Cp[static_cast<size_t>(pos - 1)]; }
    std::string_view Text() const { return {Ch.data(), Ch.size()}; }
    friend bool operator==(const Str132&, const Str132&) = default;
};

class TRS232Buffer {
public:
    TRS232Buffer() { ClearBuffer(); }

    std::array<Str132, MaxAnz + 1> OWValue;  // line 0 is the oldest
    int16_t ZeilCnt = 0;                     // cursor line, 0..MaxAnz
    int16_t SpalCnt = 1;                     // cursor column, 1..SpalMax
    int16_t SpalMax = 78;                    // last column the cursor reaches
    char LastValue = ' ';                    // what the cursor mark covers
    char32_t LastCode = 0;                   // and its code point
    // Received bytes are read as UTF-8 (a byte that is no part of a UTF-8
    // character shows as its code page 437 glyph); off: every byte is a
    // code page 437 character, as old devices send them.
    bool Utf8 = true;
    bool CRLFFlag = false;                // the Return key sends CR LF
    TLineEnds LineEnds = TLineEnds::Any;  // how received line ends are taken
    bool AfterCR = false;                 // the last character was a CR
    bool CUD1 = false;                    // edge flags of the blink
    bool CUD2 = false;

    // The lines that scrolled off line 0, oldest first; so many that they
    // and the screen's lines make MaxScrollback at most.
    std::deque<Str132> Past;
    // Lines that ever scrolled off line 0 (also those Past let go of):
    // with it a line keeps its number while newer ones arrive.
    uint64_t Scrolled = 0;

    // Every line kept, the past ones first, up to the cursor line.
    size_t Lines() const { return Past.size() + static_cast<size_t>(ZeilCnt) + 1; }
    // Line i of those; past the cursor line, the screen's lines below it.
    const Str132& Line(size_t i) const {
        return i < Past.size() ? Past[i] : OWValue[i - Past.size()];
    }
    // The lasting number of line 0 of Lines(), and of the cursor line.
    uint64_t FirstNumber() const { return Scrolled - Past.size(); }
    uint64_t CursorNumber() const { return Scrolled + static_cast<uint64_t>(ZeilCnt); }

    // Applies one byte by the terminal rules (a UTF-8 sequence takes effect
    // with its last byte).
    void AddChar(uint8_t Ch);
    // All lines blank and the past ones gone, the mark at line 0, column 1.
    // ZeilCnt and SpalCnt are left alone: callers set them to 0 and 1.
    void ClearBuffer();
    // The monitor's own remark (the port went away, came back): a line of
    // its own, started below what the device sent unless the cursor stands
    // on an empty line; the device's next text starts on the line after it.
    // Control characters in text are not shown.
    void PutNote(std::string_view text);
    // The last column the cursor may reach, kept within a line.
    void SetSpalMax(int s);

    // The blink steps for h, the hundredths of the current second (0..99).
    // Each answers true when it changed the mark (a redraw is due).
    bool CursorOff(int h);
    bool CursorOn(int h);
    // Hundredths from h (1..100) until the next step at which CursorOff or
    // CursorOn can change the mark; calls at those steps alone blink it as
    // calls at every hundredth do.
    static int HundredthsToBlink(int h);

private:
    char& At() { return OWValue[static_cast<size_t>(ZeilCnt)][SpalCnt]; }
    char32_t& CodeAt() { return OWValue[static_cast<size_t>(ZeilCnt)].Code(SpalCnt); }
    void Put(char c, char32_t cp) {
        At() = c;
        CodeAt() = cp;
    }
    // The cursor mark put back by what it covers, and put down again.
    void Restore() { Put(LastValue, LastCode); }
    void Mark() { Put('_', 0); }
    void PutMark();
    // One byte as the terminal rules take it (no UTF-8).
    void AddByte(uint8_t Ch);
    // A visible character: its glyph byte, its code point (0: none), and
    // the cells it takes (1 or 2).
    void AddVisible(char c, char32_t cp, int cells);
    // Bytes of a UTF-8 sequence not yet whole.
    std::array<uint8_t, 4> Pending{};
    uint8_t PendingLen = 0, PendingNeed = 0;
    void FlushPending();
    void NewLine();
    // To column 1 of the next line.
    void LineBreak();
    // To column 1 of the next multiple of 8 columns, at most SpalMax.
    void Tab();
    bool CursorLineBlank() const;
};
