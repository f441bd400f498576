/*
 * Applies terminal rules to a fixed grid in which the cursor is itself a character. A cursor move
 * first puts LastValue back under the mark, then moves, then draws the mark anew; skipping the
 * first step would leave a stray underscore behind. Lines pushed off the top move to Past.
 */
#include "serial/rs232_buffer.h"

#include <algorithm>

void TRS232Buffer::ClearBuffer() {
    for (auto& line : OWValue) line.Ch.fill(' ');
    Past.clear();
    OWValue[0][1] = '_';
    LastValue = ' ';
}

void TRS232Buffer::SetSpalMax(int s) {
    // At least 2, because a wrapped character takes column 1 and leaves the cursor in column 2.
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

void TRS232Buffer::AddChar(uint8_t Ch) {
    const char c = static_cast<char>(Ch);
    switch (Ch) {
        case 13:
            At() = LastValue;
            SpalCnt = 1;
            PutMark();
            if (!CRLFFlag) return;
            [[fallthrough]];
        case 10:
            At() = LastValue;
            NewLine();
            LastValue = ' ';
            At() = '_';
            return;
        case 8:
            if (SpalCnt > 1) {
                At() = LastValue;
                --SpalCnt;
                // The character stepped onto is erased, since the mark now covers a blank.
                LastValue = ' ';
                At() = '_';
            }
            return;
        default:
            break;
    }
    if (Ch < 32) return;
    // With SpalMax 78, text fills columns 1 to 77; a character arriving at column 78 wraps.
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

void TRS232Buffer::LineBreak() {
    const bool crlf = CRLFFlag;
    CRLFFlag = true;
    AddChar(13);
    CRLFFlag = crlf;
}

bool TRS232Buffer::CursorLineBlank() const {
    if (SpalCnt != 1 || LastValue != ' ') return false;
    const std::string_view line = OWValue[static_cast<size_t>(ZeilCnt)].Text();
    // The search starts at column 2: column 1 may hold the mark, and LastValue has answered for
    // it.
    return line.find_first_not_of(' ', 1) == std::string_view::npos;
}

void TRS232Buffer::PutNote(std::string_view text) {
    if (!CursorLineBlank()) LineBreak();
    for (const char c : text)
        if (static_cast<uint8_t>(c) >= 32) AddChar(static_cast<uint8_t>(c));
    LineBreak();
}

bool TRS232Buffer::CursorOff(int h) {
    // Hundredths 33 to 69 arm this step; the first call outside them removes the mark, once.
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
    // Draws the mark once within 38 to 67; a call outside that range arms it.
    if (!(h % 35 < 33 && h % 70 > 37)) {
        CUD2 = true;
        return false;
    }
    if (!CUD2) return false;
    At() = '_';
    CUD2 = false;
    return true;
}
