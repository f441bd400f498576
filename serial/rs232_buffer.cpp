#include "serial/rs232_buffer.h"

#include <algorithm>

void TRS232Buffer::ClearBuffer() {
    for (auto& line : OWValue) line.Ch.fill(' ');
    Past.clear();
    AfterCR = false;
    OWValue[0][1] = '_';
    LastValue = ' ';
}

void TRS232Buffer::SetSpalMax(int s) {
    SpalMax = static_cast<int16_t>(std::clamp(s, 2, ChAnz));
    SpalCnt = std::min(SpalCnt, SpalMax);
}

void TRS232Buffer::PutMark() {
    LastValue = At();
    At() = '_';
}

// Down one line, scrolling the oldest line out after the last one.
void TRS232Buffer::NewLine() {
    if (++ZeilCnt > MaxAnz) {
        Past.push_back(OWValue[0]);
        if (Past.size() > MaxScrollback - (MaxAnz + 1)) Past.pop_front();
        ++Scrolled;
        std::move(OWValue.begin() + 1, OWValue.end(), OWValue.begin());
        OWValue[MaxAnz].Ch.fill(' ');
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
    const char c = static_cast<char>(Ch);
    switch (LineStepOf(LineEnds, Ch, AfterCR)) {
        case TLineStep::Skip:
            return;
        case TLineStep::Return:
            At() = LastValue;
            SpalCnt = 1;
            PutMark();
            return;
        case TLineStep::NewLine:
            LineBreak();
            return;
        case TLineStep::Down:
            At() = LastValue;
            NewLine();
            LastValue = ' ';
            At() = '_';
            return;
        case TLineStep::Char:
            break;
    }
    switch (Ch) {
        case 8:
            if (SpalCnt > 1) {
                At() = LastValue;
                --SpalCnt;
                LastValue = ' ';
                At() = '_';
            }
            return;
        case 9:
            Tab();
            return;
        default:
            break;
    }
    if (Ch < 32) return;
    if (SpalCnt < SpalMax) {
        At() = c;
        ++SpalCnt;
    } else {
        // The line is full: the character starts the next one.
        At() = LastValue;
        NewLine();
        SpalCnt = 1;
        At() = c;
        SpalCnt = 2;
    }
    PutMark();
}

void TRS232Buffer::Tab() {
    // Moves over what stands there, as a terminal's tab does.
    const int stop = std::min((SpalCnt - 1) / 8 * 8 + 9, static_cast<int>(SpalMax));
    if (stop <= SpalCnt) return;
    At() = LastValue;
    SpalCnt = static_cast<int16_t>(stop);
    PutMark();
}

void TRS232Buffer::LineBreak() {
    At() = LastValue;
    SpalCnt = 1;
    NewLine();
    LastValue = ' ';
    At() = '_';
}

bool TRS232Buffer::CursorLineBlank() const {
    if (SpalCnt != 1 || LastValue != ' ') return false;
    const std::string_view line = OWValue[static_cast<size_t>(ZeilCnt)].Text();
    return line.find_first_not_of(' ', 1) == std::string_view::npos;
}

void TRS232Buffer::PutNote(std::string_view text) {
    // The device's line end may be half through (a CR, its LF to come).
    const bool afterCR = AfterCR;
    if (!CursorLineBlank()) LineBreak();
    for (const char c : text)
        if (static_cast<uint8_t>(c) >= 32) AddChar(static_cast<uint8_t>(c));
    LineBreak();
    AfterCR = afterCR;
}

bool TRS232Buffer::CursorOff(int h) {
    if (h % 70 >= 33) {
        CUD1 = true;
        return false;
    }
    if (!CUD1) return false;
    At() = LastValue;
    CUD1 = false;
    return true;
}

bool TRS232Buffer::CursorOn(int h) {
    if (!(h % 35 < 33 && h % 70 > 37)) {
        CUD2 = true;
        return false;
    }
    if (!CUD2) return false;
    At() = '_';
    CUD2 = false;
    return true;
}
