#include "editor/text_marks.h"

size_t TTextMarks::Add(uint32_t Pos) {
    Positions.push_back(Pos);
    return Positions.size() - 1;
}

std::optional<uint32_t> TTextMarks::At(size_t Id) const {
    if (Id >= Positions.size() || Positions[Id] == Dropped) return std::nullopt;
    return Positions[Id];
}

void TTextMarks::DropAll() {
    // The ids stay taken, so that none of them comes to name a new mark.
    for (uint32_t& P : Positions) P = Dropped;
}

void TTextMarks::Edited(uint32_t Pos, uint32_t Removed, uint32_t Inserted) {
    for (uint32_t& P : Positions) {
        if (P == Dropped || P < Pos) continue;
        // Text typed where a mark stands pushes it on with the text it marks.
        if (P >= Pos + Removed)
            P = P - Removed + Inserted;
        else
            P = Pos;
    }
}
