/*
 * Offers the examples by title in a modal dialog and hands back the one chosen. Row i of the list
 * is entry i of AllExamples, and both GetText and Chosen rely on that.
 */
#include "app/view/example_dialog.h"

#include <memory>

#include "tui/widgets/button.h"
#include "tui/widgets/label.h"
#include "tui/widgets/static_text.h"

TExampleList::TExampleList(const TRect& bounds) : TListViewer(bounds, 1, nullptr, nullptr) {
    SetRange(static_cast<int>(AllExamples.size()));
}

std::string TExampleList::GetText(int item, int maxLen) {
    if (item < 0 || item >= Range) return {};
    return std::string(ExampleTitle(AllExamples[static_cast<size_t>(item)]))
        .substr(0, static_cast<size_t>(maxLen));
}

TExampleDialog::TExampleDialog(const std::string& forWhat)
    : TDialog(TRect(0, 0, 42, 11), "New from example") {
    Options |= ofCentered;
    Insert(std::make_unique<TStaticText>(TRect(2, 8, 40, 9), "For the " + forWhat));
    Insert(std::make_unique<TButton>(TRect(27, 2, 39, 4), "O~K~", cmOK, bfDefault));
    Insert(std::make_unique<TButton>(TRect(27, 4, 39, 6), "Cancel", cmCancel, bfNormal));
    // Inserted last: the list has the focus when the dialog opens.
    List = Insert(std::make_unique<TExampleList>(TRect(3, 2, 24, 7)));
    Insert(std::make_unique<TLabel>(TRect(2, 1, 14, 2), "~E~xamples", List));
}

void TExampleDialog::HandleEvent(TEvent& event) {
    TDialog::HandleEvent(event);
    // The base class has handled the event first; what is left is the list's broadcast that an
    // item was chosen. InfoPtr is compared so that another list's broadcast does not close this
    // dialog.
    if (event.What == evBroadcast && event.Message.Command == cmListItemSelected &&
        event.Message.InfoPtr == List) {
        ClearEvent(event);
        EndModal(cmOK);
    }
}

TExample TExampleDialog::Chosen() const {
    const int item = List ? List->Focused : 0;
    // An index outside the table falls back to the first example, so the caller has no "none" to
    // handle.
    if (item < 0 || item >= static_cast<int>(AllExamples.size())) return AllExamples[0];
    return AllExamples[static_cast<size_t>(item)];
}
