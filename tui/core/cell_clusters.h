// The text of cells that show more than one code point: a base with its
// marks, an emoji sequence, a flag. Such a cell keeps its base code point as
// any cell does (so a reader that knows only one code point a cell, or only
// code page 437, still sees the base), and beside it the number of its whole
// text in this table. Equal texts share one number, so a cell drawn again
// compares equal and is not sent again; numbers are never reused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TCellClusters {
public:
    // The longest text kept for one cell: enough for a family of four with
    // skin tones, or a flag of a region; longer runs of marks keep the
    // characters that fit.
    static constexpr size_t MaxText = 64;
    // How many texts are kept; past it new ones get 0 (their cells show the
    // base only).
    static constexpr uint32_t MaxTexts = 1 << 16;

    // The number of Text (1 and up), or 0 when the table is full.
    uint32_t Intern(std::string_view Text);
    // The text numbered Id; empty for 0 or an unknown number.
    std::string_view Text(uint32_t Id) const;
    uint32_t Count() const { return static_cast<uint32_t>(Texts.size()); }

private:
    std::vector<std::string> Texts;
    std::unordered_map<std::string, uint32_t> Ids;
};
