// The controller choice of "Controller & Programmers": every chip of the
// table in a list that typing narrows down. Letters and digits typed while
// the list has the focus go into its search text (Backspace takes the last
// one back, Ctrl+Y empties it), and the list shows the chips whose label or
// -mmcu name holds that text, any case. Chips that cannot be chosen stay in
// the list, dimmed; the line under the list says why, and OK refuses them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/chips/chips.h"
#include "tui/widgets/list_viewer.h"

// The places in chips of those whose label or -mmcu name contains filter,
// any case, in the table's order. An empty filter shows every one.
std::vector<int> FilterChips(std::span<const TChip> chips, std::string_view filter);

class TChipInfo;

class TChipList : public TListViewer {
public:
    // The search text shows on info's first row, why the focused chip
    // cannot be chosen on the rows below (info may be null).
    TChipList(const TRect& bounds, TScrollBar* vScrollBar, TChipInfo* info);

    void SetFilter(std::string filter);
    const std::string& Filter() const { return FilterText; }
    // The chip under the cursor; null when nothing matches the search.
    const TChip* FocusedChip() const;
    const std::vector<int>& ShownChips() const { return Shown; }

    std::string GetText(int item, int maxLen) override;
    void FocusItem(int item) override;
    void SelectItem(int item) override;
    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    // OK with no chip, or an unavailable one, under the cursor says why and
    // keeps the dialog open.
    bool Valid(uint16_t command) override;

    // The data record: an int32_t, the chip's place in Chips(), -1 for none.
    // Setting it empties the search and puts the cursor on that chip; a
    // value that names none comes back as it was until the user moves.
    size_t DataSize() override { return sizeof(int32_t); }
    void GetData(void* rec) override;
    void SetData(const void* rec) override;

private:
    void Refresh();

    std::string FilterText;
    std::vector<int> Shown;
    // A value set that names no chip, given back until the user moves.
    std::optional<int32_t> Kept;
    TChipInfo* Info;
};

// The search text and the focused chip's -mmcu name (or why it cannot be
// chosen) under the list.
class TChipInfo : public TView {
public:
    explicit TChipInfo(const TRect& bounds);
    void Update(const std::string& filter, const TChip* chip);
    void Draw() override;
    TPalette GetPalette() const override;

    std::string Search, About;
    bool Refused = false;
};
