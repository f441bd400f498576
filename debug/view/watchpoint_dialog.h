// The dialog that sets a data watchpoint: what to watch (a variable, an
// element, "*(uint8_t *)0x800100") and when the program stops: when it is
// written, read, or either.
#pragma once

#include "debug/debugger.h"
#include "tui/widgets/dialog.h"

class TInputLine;
class TRadioButtons;

class TWatchpointDialog : public TDialog {
public:
    explicit TWatchpointDialog(const TWatchpointSpec& start);
    // What the dialog holds now.
    TWatchpointSpec Spec() const;

private:
    TInputLine* Expression = nullptr;
    TRadioButtons* Kind = nullptr;
};
