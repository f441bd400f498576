// Positions in a text that move with its edits, for whoever outside the
// editor points into it (the output window's messages): text inserted
// before a mark moves it on, text deleted before it moves it back, a
// deletion around it leaves it where the deletion was. Loading a new text
// drops every mark.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class TTextMarks {
public:
    // A new mark at byte Pos of the text; its id for At.
    size_t Add(uint32_t Pos);
    // Where the mark is now; empty when it was dropped or never made.
    std::optional<uint32_t> At(size_t Id) const;
    // Drops every mark; ids given so far name nothing from now on.
    void DropAll();
    // Drops every mark and starts the ids again: for an owner whose old
    // ids are all gone.
    void Clear() { Positions.clear(); }

    // Removed bytes at Pos were replaced by Inserted bytes.
    void Edited(uint32_t Pos, uint32_t Removed, uint32_t Inserted);
    // Moves every mark to Map(its position): for an edit of many places at
    // once, which Edited would have to be told of one place at a time.
    template <class TMap>
    void Remap(TMap&& Map) {
        for (uint32_t& P : Positions)
            if (P != Dropped) P = Map(P);
    }

private:
    static constexpr uint32_t Dropped = UINT32_MAX;
    std::vector<uint32_t> Positions;
};
