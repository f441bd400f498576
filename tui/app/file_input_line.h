// TFileInputLine: the file dialog's name field. While the user is not in
// it, it shows the list entry that has the focus ("name", or "name/" for a
// directory), so OK and Enter act on that entry.
#pragma once

#include "tui/widgets/input_line.h"

class TFileInputLine : public TInputLine {
public:
    TFileInputLine(const TRect& bounds, int maxLen);

    void HandleEvent(TEvent& event) override;
};
