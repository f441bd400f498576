#include "serial/rs232_buffer.h"

#include <algorithm>

#include "tui/terminal/cp437.h"
#include "tui/terminal/utf8.h"

void TRS232Buffer::ClearBuffer() {
    for (auto& line : OWValue) {
        line.Ch.fill(' ');
        line.Cp.fill(0);
    }
    Past.clear();
    AfterCR = false;
    PendingLen = 0;
    OWValue[0][1] = '_';
    LastValue = ' ';
    LastCode = 0;
}

void TRS232Buffer::SetSpalMax(int s) {
    // At least 2, because a wrapped character takes column 1 and leaves the cursor in column 2.
    SpalMax = static_cast<int16_t>(std::clamp(s, 2, ChAnz));
    SpalCnt = std::min(SpalCnt, SpalMax);
}

void TRS232Buffer::PutMark() {
    LastValue = At();
    LastCode = CodeAt();
    Mark();
}

// Down one line, scrolling the oldest line out after the last one.
void TRS232Buffer::NewLine() {
    if (++ZeilCnt > MaxAnz) {
        Past.push_back(OWValue[0]);
        if (Past.size() > MaxScrollback - (MaxAnz + 1)) Past.pop_front();
        ++Scrolled;
        std::move(OWValue.begin() + 1, OWValue.end(), OWValue.begin());
        OWValue[MaxAnz].Ch.fill(' ');
        OWValue[MaxAnz].Cp.fill(0);
        ZeilCnt = MaxAnz;
    }
}

TLineStep LineStepOf(TLineEnds mode, uint8_t ch, bool& afterCR) {
    const bool crBefore = afterCR;
    afterCR = ch == 13;
    if (ch == 13) switch (mode) {
            case TLineEnds::Any:
            case TLineEnds::CR:
                return TLineStep::NewLine;
            case TLineEnds::LF:
                return TLineStep::Skip;
            case TLineEnds::CRLF:
            case TLineEnds::Raw:
                return TLineStep::Return;
        }
    if (ch == 10) switch (mode) {
            case TLineEnds::Any:
                return crBefore ? TLineStep::Skip : TLineStep::NewLine;
            case TLineEnds::LF:
            case TLineEnds::CRLF:
                return TLineStep::NewLine;
            case TLineEnds::CR:
                return TLineStep::Skip;
            case TLineEnds::Raw:
                return TLineStep::Down;
        }
    // A value outside the list (a damaged setting) maps nothing.
    return ch == 13 ? TLineStep::Return : ch == 10 ? TLineStep::Down : TLineStep::Char;
}

void TRS232Buffer::AddChar(uint8_t Ch) {
    if (!Utf8 || (Ch < 0x80 && PendingLen == 0)) return AddByte(Ch);
    if (PendingLen > 0) {
        if ((Ch & 0xC0) != 0x80) {
            // The sequence broke off: its bytes show as they are.
            FlushPending();
            return AddChar(Ch);
        }
        Pending[PendingLen++] = Ch;
        if (PendingLen < PendingNeed) return;
        const TUtf8Char c = Utf8Decode(Pending.data(), PendingLen);
        if (!c.Valid) return FlushPending();
        PendingLen = 0;
        const int cells = Utf8CharWidth(c.CodePoint);
        if (cells == 0) return;  // a combining mark has no cell of its own here
        return AddVisible(static_cast<char>(UnicodeToCp437(c.CodePoint)), c.CodePoint, cells);
    }
    PendingNeed = Ch >= 0xC2 && Ch <= 0xDF   ? 2
                  : Ch >= 0xE0 && Ch <= 0xEF ? 3
                  : Ch >= 0xF0 && Ch <= 0xF4 ? 4
                                             : 0;
    if (PendingNeed == 0) return AddByte(Ch);  // no lead byte: its glyph
    Pending[0] = Ch;
    PendingLen = 1;
}

void TRS232Buffer::FlushPending() {
    const uint8_t n = PendingLen;
    PendingLen = 0;
    for (uint8_t i = 0; i < n; ++i) AddByte(Pending[i]);
}

void TRS232Buffer::AddByte(uint8_t Ch) {
    const char c = static_cast<char>(Ch);
    switch (LineStepOf(LineEnds, Ch, AfterCR)) {
        case TLineStep::Skip:
            return;
        case TLineStep::Return:
            Restore();
            SpalCnt = 1;
            PutMark();
            return;
        case TLineStep::NewLine:
            LineBreak();
            return;
        case TLineStep::Down:
            Restore();
            NewLine();
            LastValue = ' ';
            LastCode = 0;
            Mark();
            return;
        case TLineStep::Char:
            break;
    }
    switch (Ch) {
        case 8:
            if (SpalCnt > 1) {
                Restore();
                --SpalCnt;
                LastValue = ' ';
                LastCode = 0;
                Mark();
            }
            return;
        case 9:
            Tab();
            return;
        default:
            break;
    }
    if (Ch < 32) return;
    AddVisible(c, 0, 1);
}

void TRS232Buffer::AddVisible(char c, char32_t cp, int cells) {
    if (SpalCnt + cells - 1 < SpalMax) {
        Put(c, cp);
        ++SpalCnt;
        if (cells == 2) {
            Put(' ', WideTail);
            ++SpalCnt;
        }
    } else {
        // The line is full: the character starts the next one.
        Restore();
        NewLine();
        SpalCnt = 1;
        Put(c, cp);
        SpalCnt = 2;
        if (cells == 2) {
            Put(' ', WideTail);
            SpalCnt = 3;
        }
    }
    PutMark();
}

void TRS232Buffer::Tab() {
    // Moves over what stands there, as a terminal's tab does.
    const int stop = std::min((SpalCnt - 1) / 8 * 8 + 9, static_cast<int>(SpalMax));
    if (stop <= SpalCnt) return;
    Restore();
    SpalCnt = static_cast<int16_t>(stop);
    PutMark();
}

void TRS232Buffer::LineBreak() {
    Restore();
    SpalCnt = 1;
    NewLine();
    LastValue = ' ';
    LastCode = 0;
    Mark();
}

bool TRS232Buffer::CursorLineBlank() const {
    if (SpalCnt != 1 || LastValue != ' ') return false;
    const std::string_view line = OWValue[static_cast<size_t>(ZeilCnt)].Text();
    // The search starts at column 2: column 1 may hold the mark, and LastValue has answered for
    // it.
    return line.find_first_not_of(' ', 1) == std::string_view::npos;
}

void TRS232Buffer::PutNote(std::string_view text) {
    // The device's line end may be half through (a CR, its LF to come);
    // a UTF-8 character half through shows as the bytes it has so far.
    FlushPending();
    const bool afterCR = AfterCR;
    if (!CursorLineBlank()) LineBreak();
    for (const char c : text)
        if (static_cast<uint8_t>(c) >= 32) AddChar(static_cast<uint8_t>(c));
    LineBreak();
    AfterCR = afterCR;
}

namespace {
// The parts of a second in which the mark is taken away and put back.
bool OffPhase(int h) {
    return h % 70 < 33;
}
bool OnPhase(int h) {
    return h % 35 < 33 && h % 70 > 37;
}
}  // namespace

int TRS232Buffer::HundredthsToBlink(int h) {
    // A phase that begins is where its step fires; the call there also
    // arms the other phase's step, as each begins inside the other's gap.
    for (int d = 1; d < 100; ++d) {
        const int at = (h + d) % 100;
        const int before = (at + 99) % 100;
        if ((OffPhase(at) && !OffPhase(before)) || (OnPhase(at) && !OnPhase(before))) return d;
    }
    return 100;
}

bool TRS232Buffer::CursorOff(int h) {
    if (!OffPhase(h)) {
        CUD1 = true;
        return false;
    }
    if (!CUD1) return false;
    Restore();
    CUD1 = false;
    return true;
}

bool TRS232Buffer::CursorOn(int h) {
    if (!OnPhase(h)) {
        CUD2 = true;
        return false;
    }
    if (!CUD2) return false;
    Mark();
    CUD2 = false;
    return true;
}
