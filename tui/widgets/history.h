// THistory: the small "down arrow" button right of an input line. A click
// on it, or Down in the focused input line, opens the list of what was
// typed there before (history id); the entry picked replaces the text. It
// remembers the input line's text when the focus leaves the line and when
// a button other than Cancel is pressed (cmRecordHistory).
#pragma once

#include <cstdint>
#include <memory>

#include "tui/core/view.h"

class TInputLine;
class THistoryWindow;

class THistory : public TView {
public:
    THistory(const TRect& bounds, TInputLine* link, uint8_t historyId);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    // The window that lists the entries, at r (owner coordinates).
    virtual std::unique_ptr<THistoryWindow> InitHistoryWindow(const TRect& r);
    virtual void RecordHistory(std::string_view s);

    TInputLine* Link;
    uint8_t HistoryId;

private:
    void OpenList();
};
