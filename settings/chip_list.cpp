/*
 * Shows the table of chips as a searchable list and describes the chip under the cursor in a
 * second view. A typed character goes through SetFilter, which rebuilds Shown, the table indices
 * of the matching chips; a row is looked up through Shown, so its number is not the chip's. Range
 * must equal Shown.size(), which is why SetRange follows each rebuild. Kept holds a setting that
 * the table lacks until the user moves or searches.
 */
#include "settings/chip_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tui/app/message_box.h"
#include "tui/core/draw_buffer.h"
#include "tui/core/group.h"
#include "tui/widgets/static_text.h"

namespace {

// The list viewer's colours (1 active, 2 inactive, 3 focused, 4 selected,
// 5 divider), then 6 for a chip that cannot be chosen: the dialog's colour
// of a disabled cluster item.
constexpr TPalette cpChipList{"\x1A\x1A\x1B\x1C\x1D\x1F", 6};
// A filter longer than any -mmcu name matches nothing anyway.
constexpr size_t MaxFilter = 24;

// tolower is undefined for a negative char, hence the cast to unsigned char.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// An empty part is found at the start of any text that is not itself empty, so an empty filter
// keeps each chip that has a label or an -mmcu name.
bool ContainsNoCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return Lower(a) == Lower(b); }) != text.end();
}

bool IsFilterChar(uint8_t c) {
    return std::isalnum(c) || c == '_';
}

}  // namespace

std::vector<int> FilterChips(std::span<const TChip> chips, std::string_view filter) {
    std::vector<int> shown;
    for (size_t i = 0; i < chips.size(); ++i)
        if (ContainsNoCase(chips[i].Label, filter) || ContainsNoCase(chips[i].Mmcu, filter))
            shown.push_back(static_cast<int>(i));
    return shown;
}

TChipList::TChipList(const TRect& bounds, TScrollBar* vScrollBar, TChipInfo* info)
    : TListViewer(bounds, 1, nullptr, vScrollBar), Info(info) {
    Shown = FilterChips(Chips(), FilterText);
    SetRange(static_cast<int>(Shown.size()));
    ShowCursor();
    if (Info) Info->Update(FilterText, FocusedChip());
}

// Null when no chip matches. The result points into Chips(), so SetFilter can compare it by
// address and GetData can turn it into an index.
const TChip* TChipList::FocusedChip() const {
    if (Focused < 0 || Focused >= static_cast<int>(Shown.size())) return nullptr;
    return &Chips()[static_cast<size_t>(Shown[static_cast<size_t>(Focused)])];
}

void TChipList::SetFilter(std::string filter) {
    // The chip under the cursor stays under it while it still matches.
    const TChip* before = FocusedChip();
    FilterText = std::move(filter);
    Kept.reset();
    Shown = FilterChips(Chips(), FilterText);
    // Row 1 of Shown {3, 7, 9} is chip 7; if the new search leaves {7, 9}, at becomes 0 and the
    // cursor stays on chip 7. When that chip no longer matches, at remains 0, the first match.
    int at = 0;
    for (size_t i = 0; i < Shown.size(); ++i)
        if (before && &Chips()[static_cast<size_t>(Shown[i])] == before) at = static_cast<int>(i);
    TopItem = 0;
    Focused = 0;
    SetRange(static_cast<int>(Shown.size()));
    if (!Shown.empty()) FocusItem(at);
    // Needed for an empty list, where FocusItem was not called and the info view would go on
    // describing the old chip.
    Refresh();
}

void TChipList::Refresh() {
    if (Info) Info->Update(FilterText, Kept ? nullptr : FocusedChip());
    DrawView();
}

std::string TChipList::GetText(int item, int maxLen) {
    if (item < 0 || item >= static_cast<int>(Shown.size())) return {};
    return std::string(Chips()[static_cast<size_t>(Shown[static_cast<size_t>(item)])].Label)
        .substr(0, static_cast<size_t>(std::max(maxLen, 0)));
}

void TChipList::FocusItem(int item) {
    TListViewer::FocusItem(item);
    Kept.reset();
    if (Info) Info->Update(FilterText, FocusedChip());
}

void TChipList::SelectItem(int item) {
    // A double click on a chip is choosing it: OK, which checks it.
    if (item >= 0 && item < Range) Message(Owner, evCommand, cmOK, this);
}

void TChipList::Draw() {
    const bool active = GetState(sfSelected | sfActive);
    const uint8_t normal = MapColor(active ? 1 : 2);
    const uint8_t focused = MapColor(3);
    const uint8_t refused = MapColor(6);
    for (int y = 0; y < Size.Y; ++y) {
        const int item = TopItem + y;
        TDrawBuffer b;
        // The cursor's colour wins over the refused one; the info view still tells why that chip
        // cannot be chosen.
        uint8_t color = normal;
        if (item < Range && item == Focused)
            color = active ? focused : MapColor(4);
        else if (item < Range &&
                 !Chips()[static_cast<size_t>(Shown[static_cast<size_t>(item)])].Available())
            color = refused;
        b.MoveChar(0, ' ', color, Size.X);
        if (item < Range)
            b.MoveStr(1, GetText(item, Size.X - 1), color);
        else if (y == 0 && Range == 0)
            b.MoveStr(1, "<no match>", normal);
        if (item == Focused && active) SetCursor(1, y);
        WriteLine(0, y, Size.X, 1, b);
    }
}

TPalette TChipList::GetPalette() const {
    return cpChipList;
}

void TChipList::HandleEvent(TEvent& event) {
    if (event.What == evKeyDown && GetState(sfFocused)) {
        const uint16_t key = event.KeyDown.KeyCode;
        const uint8_t c = event.KeyDown.CharCode();
        // Enter is the dialog's: it presses OK.
        if (key == kbEnter) return;
        if (key == kbBack) {
            if (!FilterText.empty()) SetFilter(FilterText.substr(0, FilterText.size() - 1));
            ClearEvent(event);
            return;
        }
        if (key == kbCtrlY) {
            SetFilter({});
            ClearEvent(event);
            return;
        }
        // Keys with Ctrl or Alt are left to the list viewer. At MaxFilter characters a further one
        // is swallowed without changing the search.
        if (event.KeyDown.CodePoint == 0 && c != 0 && IsFilterChar(c) &&
            !(event.KeyDown.ShiftState & (kbCtrlShift | kbAltShift))) {
            if (FilterText.size() < MaxFilter) SetFilter(FilterText + static_cast<char>(c));
            ClearEvent(event);
            return;
        }
        // Space chooses nothing here: it would be taken for a search.
        if (c == ' ') return;
    }
    // Keys, clicks, the wheel and the bar all move through FocusItem.
    TListViewer::HandleEvent(event);
}

bool TChipList::Valid(uint16_t command) {
    if (command != cmOK) return true;
    // Asked before the focused chip, since row 0 is focused then and its chip would be judged in
    // place of the setting.
    if (Kept) return true;  // nothing chosen: the setting stays as it is
    const TChip* chip = FocusedChip();
    if (!chip) {
        MessageBox("\x03No controller matches \"" + FilterText +
                       "\".\r\x03"
                       "Backspace or Ctrl+Y widens the search.",
                   mfError | mfOKButton);
        return false;
    }
    if (!chip->Available()) {
        MessageBox("\x03The " + std::string(chip->Label) + " cannot be chosen:\r\x03" +
                       chip->Unavailable + ".",
                   mfError | mfOKButton);
        return false;
    }
    return true;
}

// Writes the chip's index in the table, not its row: row 1 of Shown {3, 7} writes 7. A kept 999 is
// written back as 999, and no match as -1.
void TChipList::GetData(void* rec) {
    const TChip* chip = FocusedChip();
    const int32_t index = Kept ? *Kept : chip ? static_cast<int32_t>(chip - Chips().data()) : -1;
    std::memcpy(rec, &index, sizeof index);
}

void TChipList::SetData(const void* rec) {
    int32_t index = -1;
    std::memcpy(&index, rec, sizeof index);
    FilterText.clear();
    Shown = FilterChips(Chips(), FilterText);
    TopItem = 0;
    Focused = 0;
    SetRange(static_cast<int>(Shown.size()));
    // Every chip shows without a search, so its place in the list is its place in the table.
    if (index >= 0 && index < Range)
        FocusItem(index);
    else
        Kept = index;  // none of the list's: it stays until the user moves
    Refresh();
}

TChipInfo::TChipInfo(const TRect& bounds) : TView(bounds) {}

// chip is null both for a kept setting and for no match; the filter tells them apart, as a setting
// is kept only while the filter is empty. Part must not be null, and an empty one leaves out the
// avrdude half: "atmega328p" with "m328p" gives "-mmcu=atmega328p, avrdude -p m328p".
void TChipInfo::Update(const std::string& filter, const TChip* chip) {
    Search = filter.empty() ? "Type to search" : "Search: " + filter;
    Refused = chip && !chip->Available();
    if (!chip)
        About = filter.empty() ? "" : "No controller matches.";
    else if (Refused)
        About = std::string(chip->Label) + " cannot be chosen: " + chip->Unavailable + ".";
    else
        About = std::string("-mmcu=") + chip->Mmcu +
                (*chip->Part ? std::string(", avrdude -p ") + chip->Part : std::string());
    DrawView();
}

void TChipInfo::Draw() {
    const uint8_t color = MapColor(1);
    // One row less than the view, as row 0 holds the search: with Size.Y 3, rows[0] and rows[1] go
    // to rows 1 and 2. The max keeps a view of no height from asking for -1 rows.
    std::vector<TTextRow> rows = LayoutStaticText(About, Size.X, std::max(Size.Y - 1, 0));
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', color, Size.X);
        if (y == 0)
            b.MoveStr(0, std::string_view(Search).substr(0, static_cast<size_t>(Size.X)), color);
        else if (static_cast<size_t>(y - 1) < rows.size())
            b.MoveStr(rows[static_cast<size_t>(y - 1)].Indent,
                      rows[static_cast<size_t>(y - 1)].Text, color);
        WriteLine(0, y, Size.X, 1, b);
    }
}

TPalette TChipInfo::GetPalette() const {
    return TPalette("\x06", 1);
}
