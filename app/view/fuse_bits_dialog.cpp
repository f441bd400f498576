/*
 * Lets the user edit a controller's fuses field by field, and asks for its name to be typed before
 * values that lock the programmer out. List, text lines and dialog share one TFuseBitEdit by
 * reference, which the caller owns and must keep alive. The list and two of the buttons change it,
 * and the text lines read it anew at each draw, so a redraw of the dialog is enough to show a
 * change. No fuse is written here: the caller acts on the command the dialog ends with.
 */
#include "app/view/fuse_bits_dialog.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "tui/app/desktop.h"
#include "tui/app/program.h"
#include "tui/widgets/button.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/static_text.h"

namespace {

enum : uint16_t {
    cmFuseFactory = 1080,       // every field to its factory value
    cmFuseChipValues = 1081,    // every field back to what the chip holds
    cmFuseFieldChanged = 1082,  // broadcast: the list changed a field
};

constexpr int BitsWidth = 78, BitsHeight = 21;
// The rows below the list are placed from this, and BitsHeight must follow it: 6 + 12 puts the
// buttons on rows 18 and 19, with the frame on row 20.
constexpr int ListRows = 12;

// A line of the dialog that follows the edit: its text comes anew at each
// draw.
class TEditText : public TStaticText {
public:
    using TTextOf = std::string (*)(const TFuseBitsDialog&, const TFuseBitEdit&);
    TEditText(const TRect& bounds, const TFuseBitsDialog& dialog, const TFuseBitEdit& edit,
              TTextOf text)
        : TStaticText(bounds, ""), Dialog(dialog), Edit(edit), TextOf(text) {}
    std::string GetText() const override { return TextOf(Dialog, Edit); }

private:
    // References, not copies: the line shows edits made after it was built, and both objects must
    // outlive it.
    const TFuseBitsDialog& Dialog;
    const TFuseBitEdit& Edit;
    TTextOf TextOf;
};

// List is still null while the dialog inserts its text lines, which come before the list; row 0
// stands in until then. A negative Focused is raised to 0 before the cast could make it huge.
size_t FocusedRow(const TFuseBitsDialog& d) {
    return d.List ? static_cast<size_t>(std::max(d.List->Focused, 0)) : 0;
}

std::string NowText(const TFuseBitsDialog& d, const TFuseBitEdit& edit) {
    const size_t row = FocusedRow(d);
    if (row >= edit.Rows().size()) return {};
    const std::string meaning = edit.OldMeaning(row);
    const TFuseBitEdit::TRow& r = edit.Rows()[row];
    // A byte without a value is shown as 0xFF.
    return std::string("Chip: ") + r.Field.Name + " " +
           r.Field.Digits(edit.Old().Byte[r.Byte].value_or(0xFF)) +
           (meaning.empty() ? "" : "  " + meaning);
}

std::string NewText(const TFuseBitsDialog& d, const TFuseBitEdit& edit) {
    const size_t row = FocusedRow(d);
    if (row >= edit.Rows().size()) return {};
    // Compared with what the chip holds, so cycling a field back to its old value shows it as
    // unchanged again.
    if (!edit.Changed(row)) return "New:  unchanged";
    const std::string meaning = edit.NewMeaning(row);
    const TFuseBitEdit::TRow& r = edit.Rows()[row];
    return std::string("New:  ") + r.Field.Name + " " +
           r.Field.Digits(edit.New().Byte[r.Byte].value_or(0xFF)) +
           (meaning.empty() ? "" : "  " + meaning);
}

std::string BytesText(const TFuseBitsDialog&, const TFuseBitEdit& edit) {
    return "Bytes: " + edit.BytesText() + (edit.AnyChange() ? "" : "  (nothing changed)");
}

// A string of blanks is caught by the first search; after that the second one must find something.
std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

TFuseSetDialog::TFuseSetDialog() {
    // Remembered before the new button is inserted, which may move the focus.
    TView* exit = Current;
    // Between the controllers and the clock presets in the Tab order, so
    // that Tab and Shift+Tab from "E~x~it" reach what they reached before.
    TView* clock = nullptr;
    // The clock presets are known only by being radio buttons on row 9, so this test must change
    // along with the base dialog's layout.
    for (const auto& v : Subviews())
        if (auto* c = dynamic_cast<TRadioButtons*>(v.get()); c && c->Origin.Y == 9) clock = c;
    // Under Flash and Exit, in two more rows of the dialog.
    GrowTo(Size.X, Size.Y + 2);
    InsertBefore(std::make_unique<TButton>(TRect(3, 15, 18, 17), "Fuse ~b~its", cmYes, bfNormal),
                 clock);
    // It opens on "E~x~it", as without the button.
    if (exit) exit->Select();
}

TFuseFieldList::TFuseFieldList(const TRect& bounds, TScrollBar* vScrollBar, TFuseBitEdit& edit)
    : TListViewer(bounds, 1, nullptr, vScrollBar), Edit(edit) {
    // The count is taken once: the edit's rows must not grow or shrink while the list exists.
    SetRange(static_cast<int>(Edit.Rows().size()));
}

std::string TFuseFieldList::GetText(int item, int maxLen) {
    if (item < 0 || item >= Range) return {};
    // A negative width becomes 0, as the cast would otherwise turn it into a huge one.
    return Edit.RowText(static_cast<size_t>(item), static_cast<size_t>(std::max(maxLen, 0)));
}

// Replaces the base class's broadcast: choosing a field steps it to its next value and leaves the
// dialog open.
void TFuseFieldList::SelectItem(int item) {
    if (item < 0 || item >= Range) return;
    Edit.Cycle(static_cast<size_t>(item), 1);
    Changed();
}

void TFuseFieldList::HandleEvent(TEvent& event) {
    // Handled before the base class sees the key. Focused < Range keeps an empty list out, where
    // Focused may be 0 with no row behind it.
    if (event.What == evKeyDown && Focused < Range &&
        (event.KeyDown.CharCode() == '-' || event.KeyDown.KeyCode == kbBack)) {
        Edit.Cycle(static_cast<size_t>(Focused), -1);
        Changed();
        ClearEvent(event);
        return;
    }
    const int before = Focused;
    TListViewer::HandleEvent(event);
    // The lines under the list follow the focused field.
    if (Focused != before && Owner) Owner->DrawView();
}

// Redraws the whole dialog and not just the list, because the lines for the new value and the
// bytes change too.
void TFuseFieldList::Changed() {
    if (Owner) Owner->DrawView();
}

TFuseBitsDialog::TFuseBitsDialog(TFuseBitEdit& edit, const std::string& controller)
    : TDialog(TRect(0, 0, BitsWidth, BitsHeight), "Fuse bits - " + controller), Edit(edit) {
    Options |= ofCentered;
    constexpr int inner = BitsWidth - 4;
    Insert(std::make_unique<TStaticText>(TRect(2, 1, 2 + inner, 2),
                                         TFuseBitEdit::HeadText(static_cast<size_t>(inner))));
    Insert(std::make_unique<TEditText>(TRect(2, 2 + ListRows, 2 + inner, 3 + ListRows), *this, Edit,
                                       NowText));
    Insert(std::make_unique<TEditText>(TRect(2, 3 + ListRows, 2 + inner, 4 + ListRows), *this, Edit,
                                       NewText));
    Insert(std::make_unique<TEditText>(TRect(2, 4 + ListRows, 2 + inner, 5 + ListRows), *this, Edit,
                                       BytesText));
    Insert(std::make_unique<TStaticText>(
        TRect(2, 5 + ListRows, 2 + inner, 6 + ListRows),
        "Space, Enter, double click: next value; - or Backspace: the one before. "));
    const int y = 6 + ListRows;
    Insert(std::make_unique<TButton>(TRect(2, y, 14, y + 2), "~W~rite", cmOK, bfNormal));
    Insert(std::make_unique<TButton>(TRect(15, y, 35, y + 2), "~F~actory values", cmFuseFactory,
                                     bfNormal));
    Insert(std::make_unique<TButton>(TRect(36, y, 54, y + 2), "~C~hip's values", cmFuseChipValues,
                                     bfNormal));
    Insert(std::make_unique<TButton>(TRect(55, y, 67, y + 2), "Cancel", cmCancel, bfNormal));
    // Made before the list, whose constructor takes a pointer to it.
    auto* bar =
        Insert(std::make_unique<TScrollBar>(TRect(BitsWidth - 3, 2, BitsWidth - 2, 2 + ListRows)));
    // Inserted last: the fields have the focus when the dialog opens.
    List = Insert(
        std::make_unique<TFuseFieldList>(TRect(1, 2, BitsWidth - 3, 2 + ListRows), bar, Edit));
}

// The base class goes first. Only the two commands that change the edit are cleared here; others
// are left for whoever comes next.
void TFuseBitsDialog::HandleEvent(TEvent& event) {
    TDialog::HandleEvent(event);
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
        case cmFuseFactory:
            Edit.Factory();
            break;
        case cmFuseChipValues:
            // Like the factory values, this changes the edit alone; the chip keeps its fuses.
            Edit.Revert();
            break;
        default:
            return;
    }
    ClearEvent(event);
    DrawView();
}

// Blanks around the name and its case do not count: " atmega328p " matches "ATmega328P". The sizes
// are compared first because std::equal is given no end for the second string. An empty controller
// name never matches, or an empty line would do as consent.
bool TypedControllerName(const std::string& typed, const std::string& controller) {
    const std::string t = Trimmed(typed);
    return !controller.empty() && t.size() == controller.size() &&
           std::equal(t.begin(), t.end(), controller.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// True only if the user pressed Write with the right name on the line. A wrong name is not
// reported: the dialog closes and the answer is no.
bool ConfirmLockOut(const std::string& controller, const std::vector<std::string>& reasons) {
    TGroup* host = TProgram::DeskTop;
    // With no desktop there is nobody to ask, which counts as a refusal.
    if (!host) return false;
    constexpr int width = 66;
    std::string text = "\x03These fuse values would lock the ISP programmer out:\r";
    for (const std::string& reason : reasons) text += reason + "\r";
    // The text is laid out before the dialog exists, to learn its height. Five rows of text give a
    // height of 13: text on rows 1 to 5, the name on row 8, the buttons on rows 10 and 11.
    const int textRows = static_cast<int>(LayoutStaticText(text, width - 4, 40).size());
    const int height = std::min<int>(textRows + 8, host->Size.Y);
    auto d = std::make_unique<TDialog>(TRect(0, 0, width, height), "Lock-out");
    d->Options |= ofCentered;
    d->Insert(std::make_unique<TStaticText>(TRect(2, 1, width - 2, 1 + textRows), text));
    const std::string label = "Type " + controller + " to write them:";
    // The input line starts after the label, whose length varies with the name. "ATmega328P" makes
    // a label of 30 characters, so labelEnd is 33 and the line runs from column 34 to 62.
    const int labelEnd = 3 + static_cast<int>(label.size());
    auto* line = d->Insert(
        std::make_unique<TInputLine>(TRect(labelEnd + 1, height - 5, width - 3, height - 4), 40));
    d->Insert(std::make_unique<TLabel>(TRect(2, height - 5, labelEnd, height - 4), label, line));
    d->Insert(std::make_unique<TButton>(TRect(width - 30, height - 3, width - 16, height - 1),
                                        "~W~rite", cmYes, bfDefault));
    // Enter writes only with the name typed: on an empty line it refuses.
    d->Insert(std::make_unique<TButton>(TRect(width - 15, height - 3, width - 3, height - 1),
                                        "Cancel", cmCancel, bfNormal));
    line->Select();
    // ExecView gets a bare pointer and d keeps the dialog, so the typed line can still be read
    // afterwards.
    const uint16_t c = host->ExecView(d.get());
    return c == cmYes && TypedControllerName(line->Data, controller);
}
