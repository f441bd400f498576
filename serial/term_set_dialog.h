// TTermSetDialog: "RS-232 Settings". Its data record is a TermSetPara:
// port, baud rate, data bits, stop bits, parity, the ECHO and FEEDBACK
// options and what the Return key sends, one cluster each, in that order.
#pragma once

#include "tui/widgets/dialog.h"

class TTermSetDialog : public TDialog {
public:
    // Built with the focus on the port list.
    TTermSetDialog();
};
