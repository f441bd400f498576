/*
 * Asks for an expression and the kind of access that stops the program. The constructor fills the
 * fields from a given spec, and Spec reads them back into a new one without checking the
 * expression.
 */
#include "debug/view/watchpoint_dialog.h"

#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/button.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"

TWatchpointDialog::TWatchpointDialog(const TWatchpointSpec& start)
    : TDialog(TRect(0, 0, 56, 12), "Data watchpoint") {
    Options |= ofCentered;
    Expression = Insert(std::make_unique<TInputLine>(TRect(15, 2, 53, 3), 120));
    Insert(std::make_unique<TLabel>(TRect(2, 2, 14, 3), "~E~xpression", Expression));
    Kind = Insert(std::make_unique<TRadioButtons>(
        TRect(15, 4, 40, 7), std::vector<std::string>{"~w~ritten", "~r~ead", "read ~o~r written"}));
    Insert(std::make_unique<TLabel>(TRect(2, 4, 14, 5), "Stop w~h~en", Kind));
    Insert(std::make_unique<TButton>(TRect(30, 8, 40, 10), "O~K~", cmOK, bfDefault));
    Insert(std::make_unique<TButton>(TRect(42, 8, 52, 10), "Cancel", cmCancel, bfNormal));
    Expression->SetText(start.Expression);
    const uint32_t kind = static_cast<uint32_t>(start.Kind);
    // The enum's number is used as the button's index, so the order of the enum, the button texts
    // and the cases in Spec must agree: 0 written, 1 read, 2 either.
    Kind->SetData(&kind);
    SelectNext(false);
}

TWatchpointSpec TWatchpointDialog::Spec() const {
    uint32_t kind = 0;
    Kind->GetData(&kind);
    TWatchpointSpec s;
    s.Expression = Expression->Data;
    s.Kind = kind == 1   ? TWatchpointSpec::TKind::Read
             : kind == 2 ? TWatchpointSpec::TKind::Access
                         : TWatchpointSpec::TKind::Write;
    return s;
}
