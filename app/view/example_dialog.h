// The File > New from example dialog: the list of examples, OK and Cancel.
#pragma once

#include <string>

#include "app/core/examples.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/list_viewer.h"

// The examples by title; choosing one (Enter, Space, a double click) is
// pressing OK.
class TExampleList : public TListViewer {
public:
    explicit TExampleList(const TRect& bounds);
    std::string GetText(int item, int maxLen) override;
};

class TExampleDialog : public TDialog {
public:
    // forWhat says whom the examples are written for ("ATmega328P at 16 MHz").
    explicit TExampleDialog(const std::string& forWhat);
    void HandleEvent(TEvent& event) override;
    // The example the list is on.
    TExample Chosen() const;

    TExampleList* List = nullptr;
};
