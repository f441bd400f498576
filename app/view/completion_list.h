// The completion list beside the editor's cursor: a small view on the
// desktop that never takes the focus, so that typing goes on into the text
// and only filters the list. The application hands it the keys it takes
// (Up, Down, PgUp, PgDn, Enter, Tab, Esc) before the editor sees them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/language_server.h"
#include "tui/core/view.h"

class TCompletionList : public TView {
public:
    static constexpr int MaxRows = 8;
    static constexpr int MaxWidth = 60;
    // Posted with InfoPtr this view when the mouse picked an item (a
    // double click): the application inserts Picked().
    uint16_t PickCommand = 0;

    explicit TCompletionList(const TRect& bounds);

    // The server's answer, and the word typed so far that filters it.
    void SetItems(std::vector<TLspCompletion> items, const std::string& typed);
    // Shows the items whose label begins with typed (in any case); false
    // when none does.
    bool Filter(const std::string& typed);
    // The size the shown items want.
    TPoint WantedSize() const;
    // The chosen item; null when none is shown.
    const TLspCompletion* Picked() const;
    int Current() const { return Cur; }
    size_t ShownCount() const { return Shown.size(); }

    // What a key does to the list.
    enum class TKeyUse { NotMine, Moved, Insert, Close };
    TKeyUse Key(uint16_t keyCode);

    void Draw() override;
    void HandleEvent(TEvent& event) override;

private:
    void Move(int to);
    std::vector<TLspCompletion> Items;
    std::vector<size_t> Shown;  // indices into Items
    int Cur = 0, Top = 0;
};
