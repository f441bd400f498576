/*
 * Holds the server's completions in Items and, in Shown, the indices of those that fit the word
 * typed. Filter rebuilds Shown, while Cur and Top count rows of Shown, not of Items. Keys come in
 * through Key, whose result tells the caller what to do, and clicks through HandleEvent; both
 * change the choice through Move, which keeps it in range and in sight. Inserting the text is left
 * to the caller, who reads Picked.
 */
#include "app/view/completion_list.h"

#include <algorithm>
#include <cctype>

#include "toolchain/tool_text.h"
#include "tui/core/draw_buffer.h"
#include "tui/core/event.h"

namespace {

// The casts matter for bytes from 0x80 up: std::tolower is undefined for a negative char.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (prefix.size() > s.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The word the label names, for the filter: "uart_put(char c)" is uart_put.
const std::string& FilterText(const TLspCompletion& c) {
    return c.Insert.empty() ? c.Label : c.Insert;
}

}  // namespace

TCompletionList::TCompletionList(const TRect& bounds) : TView(bounds) {
    Options &= static_cast<uint16_t>(~ofSelectable);
    EventMask |= evMouseDown;
    State |= sfShadow;
}

void TCompletionList::SetItems(std::vector<TLspCompletion> items, const std::string& typed) {
    Items = std::move(items);
    Filter(typed);
}

bool TCompletionList::Filter(const std::string& typed) {
    const TLspCompletion* was = Picked();
    const std::string keep = was ? was->Label : std::string();
    Shown.clear();
    for (size_t i = 0; i < Items.size(); ++i)
        if (StartsWithNoCase(FilterText(Items[i]), typed)) Shown.push_back(i);
    // Items in the case typed first, the server's order kept within each.
    std::stable_sort(Shown.begin(), Shown.end(), [&](size_t a, size_t b) {
        // Typing "ua" puts "uart_put" above "UART_Init". Shown is still in ascending order here,
        // so a stable sort keeps the server's order.
        const bool ea = FilterText(Items[a]).compare(0, typed.size(), typed) == 0;
        const bool eb = FilterText(Items[b]).compare(0, typed.size(), typed) == 0;
        return ea && !eb;
    });
    Cur = 0;
    for (size_t i = 0; i < Shown.size(); ++i)
        if (Items[Shown[i]].Label == keep) Cur = static_cast<int>(i);
    // Scrolling starts from the top again, and Move then goes down just as far as the kept choice
    // needs.
    Top = 0;
    Move(Cur);
    DrawView();
    return !Shown.empty();
}

// A label of 8 and a detail of 4 want 8 + 4 + 2 between them + 2 for the margins = 16 columns.
// Even an empty list asks for one row.
TPoint TCompletionList::WantedSize() const {
    int w = 10;
    for (size_t i : Shown) {
        const TLspCompletion& c = Items[i];
        const int want =
            static_cast<int>(c.Label.size() + (c.Detail.empty() ? 0 : c.Detail.size() + 2)) + 2;
        w = std::max(w, std::min(want, MaxWidth));
    }
    return {w, std::clamp(static_cast<int>(Shown.size()), 1, MaxRows)};
}

// The pointer leads into Items, so it is good only until SetItems replaces them.
const TLspCompletion* TCompletionList::Picked() const {
    if (Cur < 0 || static_cast<size_t>(Cur) >= Shown.size()) return nullptr;
    return &Items[Shown[static_cast<size_t>(Cur)]];
}

// Any number may be passed; it is clamped. With 20 items in 8 rows, Move(12) sets Top to 12 - 8 +
// 1 = 5. The last clamp leaves no blank rows at the end when the list got shorter.
void TCompletionList::Move(int to) {
    const int n = static_cast<int>(Shown.size());
    Cur = n == 0 ? 0 : std::clamp(to, 0, n - 1);
    const int rows = std::max(Size.Y, 1);
    if (Cur < Top) Top = Cur;
    if (Cur >= Top + rows) Top = Cur - rows + 1;
    Top = std::clamp(Top, 0, std::max(n - rows, 0));
}

TCompletionList::TKeyUse TCompletionList::Key(uint16_t keyCode) {
    const int rows = std::max(Size.Y, 1);
    switch (keyCode) {
        case kbUp:
            Move(Cur - 1);
            break;
        case kbDown:
            Move(Cur + 1);
            break;
        case kbPgUp:
            Move(Cur - rows);
            break;
        case kbPgDn:
            Move(Cur + rows);
            break;
        case kbEnter:
        case kbTab:
            // With nothing shown there is nothing to insert, so Enter and Tab close the list.
            return Picked() ? TKeyUse::Insert : TKeyUse::Close;
        case kbEsc:
            return TKeyUse::Close;
        default:
            return TKeyUse::NotMine;
    }
    DrawView();
    return TKeyUse::Moved;
}

void TCompletionList::Draw() {
    // The menu's colours: black on grey, the chosen item on green.
    constexpr uint8_t Normal = 0x70, Chosen = 0x20, Detail = 0x78;
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        const size_t n = static_cast<size_t>(Top + y);
        const bool chosen = static_cast<int>(n) == Cur;
        b.MoveChar(0, ' ', chosen ? Chosen : Normal, Size.X);
        if (n < Shown.size()) {
            const TLspCompletion& c = Items[Shown[n]];
            const std::string label = ToolTextForScreen(c.Label);
            b.MoveStr(
                1, std::string_view(label).substr(0, static_cast<size_t>(std::max(Size.X - 2, 0))),
                chosen ? Chosen : Normal);
            // One column is left free at each side and two before the detail: a view of 30 with a
            // label of 10 has room for 16, and the detail ends at the right margin.
            const int room = Size.X - 2 - static_cast<int>(label.size()) - 2;
            if (!c.Detail.empty() && room > 0) {
                std::string detail = ToolTextForScreen(c.Detail);
                if (static_cast<int>(detail.size()) > room)
                    detail.resize(static_cast<size_t>(room));
                b.MoveStr(Size.X - 1 - static_cast<int>(detail.size()), detail,
                          chosen ? Chosen : Detail);
            }
        }
        WriteLine(0, y, Size.X, 1, b);
    }
}

void TCompletionList::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What != evMouseDown || !MouseInView(event.Mouse.Where)) return;
    // A click below the last item chooses the last one, since Move clamps.
    Move(Top + MakeLocal(event.Mouse.Where).Y);
    DrawView();
    // The choice has moved already, so whoever gets the command finds the clicked item in Picked.
    if (event.Mouse.Double && PickCommand != 0) {
        TEvent pick;
        pick.What = evCommand;
        pick.Message.Command = PickCommand;
        pick.Message.InfoPtr = this;
        PutEvent(pick);
    }
    ClearEvent(event);
}
