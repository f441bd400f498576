/*
 * Builds modal message and input dialogs, runs them and answers the command that ended them. The
 * variants with parameters expand their text through FormatMessage and pass the result to the
 * plain ones, which end in the MessageBoxRect that inserts the controls and calls ExecView. Host
 * is asked both for centring and for running; without a host nothing is shown and the answer is
 * cmCancel. A local pointer owns each dialog, which is destroyed when the call returns.
 */
#include "tui/app/message_box.h"

#include <algorithm>
#include <array>
#include <memory>

#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/widgets/button.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/static_text.h"

namespace {
// Indexed by the two low flag bits, so the order must match mfWarning to mfConfirmation.
constexpr std::array<std::string_view, 4> Titles = {"Warning", "Error", "Information", "Confirm"};

struct TButtonKind {
    uint16_t Flag;
    std::string_view Title;
    uint16_t Command;
};
// Table order is the order on screen, left to right, and decides which button counts as first or
// last.
constexpr std::array<TButtonKind, 4> Buttons = {{
    {mfYesButton, "~Y~es", cmYes},
    {mfNoButton, "~N~o", cmNo},
    {mfOKButton, "O~K~", cmOK},
    {mfCancelButton, "Cancel", cmCancel},
}};
constexpr int ButtonWidth = 10;
constexpr int ButtonGap = 2;

// Where boxes run: the desktop, or the application itself without one.
TGroup* Host() {
    if (TProgram::DeskTop) return static_cast<TGroup*>(TProgram::DeskTop);
    return TProgram::Application;
}

TRect CenteredIn(const TGroup* host, int w, int h) {
    TRect r(0, 0, w, h);
    // A 40 x 9 box in an 80 x 23 host moves to column 20, row 7. Without a host it stays at the
    // origin.
    if (host) r.Move((host->Size.X - w) / 2, (host->Size.Y - h) / 2);
    return r;
}

std::string ArgText(const TMessageArg& a) {
    if (const auto* s = std::get_if<std::string>(&a)) return *s;
    return std::to_string(std::get<long>(a));
}
}  // namespace

std::string FormatMessage(std::string_view fmt, const std::vector<TMessageArg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        // A "%" that ends the text has no specifier to read and is copied as it is.
        if (c != '%' || i + 1 >= fmt.size()) {
            out += c;
            continue;
        }
        char spec = fmt[i + 1];
        if (spec == 's' || spec == 'd') {
            // The parameter goes straight to the output and is not scanned again, so a "%" inside
            // it stays literal.
            if (next < args.size()) out += ArgText(args[next++]);
            ++i;
        } else if (spec == '%') {
            out += '%';
            ++i;
        } else {
            // Only the "%" is consumed; the next round copies the character after it.
            out += c;
        }
    }
    return out;
}

uint16_t MessageBoxRect(const TRect& r, std::string_view msg, uint16_t flags) {
    TGroup* host = Host();
    if (!host) return cmCancel;
    auto d = std::make_unique<TDialog>(r, Titles[flags & 0x3]);
    // The text's width is MessageBoxTextWidth in a box of MessageBoxWidth.
    d->Insert(std::make_unique<TStaticText>(TRect(3, 2, d->Size.X - 2, d->Size.Y - 3), msg));

    std::vector<const TButtonKind*> wanted;
    for (const TButtonKind& b : Buttons)
        if (flags & b.Flag) wanted.push_back(&b);
    int n = static_cast<int>(wanted.size());
    // Three buttons take 3 * 10 + 2 * 2 = 34 columns, so in a 40-column box they start at columns
    // 3, 15 and 27.
    int total = n * ButtonWidth + std::max(n - 1, 0) * ButtonGap;
    int x = (d->Size.X - total) / 2;
    const bool lastIsDefault = (flags & mfDefaultLast) != 0;
    const int byDefault = lastIsDefault ? n - 1 : 0;
    for (int i = 0; i < n; ++i) {
        TRect br(x, d->Size.Y - 3, x + ButtonWidth, d->Size.Y - 1);
        d->Insert(std::make_unique<TButton>(br, wanted[static_cast<size_t>(i)]->Title,
                                            wanted[static_cast<size_t>(i)]->Command,
                                            i == byDefault ? bfDefault : bfNormal));
        x += ButtonWidth + ButtonGap;
    }
    // Insertion left the focus on the last button: start on the first,
    // unless the last is the default.
    if (!lastIsDefault) d->SelectNext(false);
    return host->ExecView(d.get());
}

uint16_t MessageBoxRect(const TRect& r, std::string_view fmt, const std::vector<TMessageArg>& args,
                        uint16_t flags) {
    return MessageBoxRect(r, FormatMessage(fmt, args), flags);
}

uint16_t MessageBox(std::string_view msg, uint16_t flags) {
    return MessageBoxRect(CenteredIn(Host(), MessageBoxWidth, MessageBoxHeight), msg, flags);
}

uint16_t MessageBox(std::string_view fmt, const std::vector<TMessageArg>& args, uint16_t flags) {
    return MessageBox(FormatMessage(fmt, args), flags);
}

uint16_t InputBoxRect(const TRect& bounds, std::string_view title, std::string_view label,
                      std::string& s, int maxLen) {
    TGroup* host = Host();
    if (!host) return cmCancel;
    auto d = std::make_unique<TDialog>(bounds, title);
    // The label's width without its "~" marks sets where the input line begins, so the two do not
    // overlap.
    int labelLen = CStrLen(label);
    auto* line =
        d->Insert(std::make_unique<TInputLine>(TRect(4 + labelLen, 2, d->Size.X - 3, 3), maxLen));
    d->Insert(std::make_unique<TLabel>(TRect(2, 2, 3 + labelLen, 3), label, line));
    TRect r(d->Size.X - 24, d->Size.Y - 4, d->Size.X - 14, d->Size.Y - 2);
    d->Insert(std::make_unique<TButton>(r, "O~K~", cmOK, bfDefault));
    // One button width plus the gap: 10 + 2.
    r.Move(12, 0);
    d->Insert(std::make_unique<TButton>(r, "Cancel", cmCancel, bfNormal));
    d->SelectNext(false);
    line->SetText(s);
    uint16_t c = host->ExecView(d.get());
    // The caller's string changes only here, so cancelling leaves it untouched. The dialog still
    // exists, which keeps line valid.
    if (c != cmCancel) s = line->Data;
    return c;
}

uint16_t InputBox(std::string_view title, std::string_view label, std::string& s, int maxLen) {
    return InputBoxRect(CenteredIn(Host(), 60, 8), title, label, s, maxLen);
}
