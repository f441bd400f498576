#include "editor/editor_dialogs.h"

#include <string>
#include <vector>

#include "editor/editor_texts.h"
#include "editor/search.h"
#include "tui/widgets/button.h"
#include "tui/widgets/check_boxes.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/history.h"
#include "tui/widgets/input_line.h"
#include "tui/widgets/label.h"
#include "tui/widgets/radio_buttons.h"
#include "tui/widgets/static_text.h"

namespace {

constexpr uint16_t hcDialogOK = 2803;
constexpr uint16_t hcDialogCancel = 2801;
constexpr uint16_t hcFindInput = 2812;
constexpr uint16_t hcReplaceInput = 2815;
constexpr uint16_t hcSearchOptions = 2900;
constexpr uint16_t hcJumpLineInput = 2813;
constexpr uint16_t hcReformatChoice = 2814;
constexpr uint16_t hcRightMarginInput = 2816;
constexpr uint16_t hcTabStopInput = 2817;

// The find and replace dialogs both use hlFind, so search texts entered in one are offered in the
// other.
constexpr uint8_t hlFind = 10;
constexpr uint8_t hlReplace = 11;
constexpr uint8_t hlJumpLine = 12;
constexpr uint8_t hlRightMargin = 13;
constexpr uint8_t hlTabStops = 14;

std::unique_ptr<TDialog> NewDialog(int Width, int Height, const char* Title) {
    auto D = std::make_unique<TDialog>(TRect(0, 0, Width, Height), Title);
    D->Options |= ofCentered;
    return D;
}

void AddButtons(TDialog& D, TRect Ok, TRect Cancel) {
    D.Insert(std::make_unique<TButton>(Ok, "O~k~", cmOK, bfDefault))->HelpCtx = hcDialogOK;
    D.Insert(std::make_unique<TButton>(Cancel, "Cancel", cmCancel, bfNormal))->HelpCtx =
        hcDialogCancel;
}

// The dialog owns the input; the returned pointer is borrowed and valid only while the dialog
// lives.
TInputLine* AddInput(TDialog& D, TRect Bounds, int MaxLen, uint16_t HelpCtx) {
    auto* Input = D.Insert(std::make_unique<TInputLine>(Bounds, MaxLen));
    Input->HelpCtx = HelpCtx;
    return Input;
}

// An input line for a search text with its label above and history list
// to the right.
TInputLine* AddSearchLine(TDialog& D, int Y, int Right, const char* Label, int LabelRight,
                          uint16_t HelpCtx, uint8_t HistoryId) {
    // Y is the input's row, so row Y - 1 must be free for the label. With Right = 32 the input
    // covers columns 3 to 31 and the history 32 to 34.
    auto* Input = AddInput(D, TRect(3, Y, Right, Y + 1), static_cast<int>(SearchStrMax), HelpCtx);
    D.Insert(std::make_unique<TLabel>(TRect(2, Y - 1, LabelRight, Y), Label, Input));
    D.Insert(std::make_unique<THistory>(TRect(Right, Y, Right + 3, Y + 1), Input, HistoryId));
    return Input;
}

// Check boxes for the low option bits; the others pass through.
void AddOptions(TDialog& D, TRect Bounds, std::vector<std::string> Items) {
    // The order of Items fixes the bits: the first is bit 0, so the replace dialog's two extra
    // items are bits 2 and 3.
    auto* Boxes = D.Insert(std::make_unique<TCheckBoxes>(Bounds, std::move(Items)));
    Boxes->HelpCtx = hcSearchOptions;
    // Two bytes, to match the uint16_t Options of the records.
    Boxes->SetDataSize(2);
}

// A dialog W x 8 with a text, an input line with its history list right
// after the text, and the two buttons centred below: the go-to-line and
// right-margin dialogs.
std::unique_ptr<TDialog> SmallInputDialog(const char* Title, int Width, TRect TextBounds,
                                          const char* Text, int MaxLen, uint16_t HelpCtx,
                                          uint8_t HistoryId) {
    auto D = NewDialog(Width, 8, Title);
    D->Insert(std::make_unique<TStaticText>(TextBounds, Text));
    const int InputLeft = TextBounds.B.X;
    const int InputRight = InputLeft + MaxLen + 2;
    auto* Input = AddInput(*D, TRect(InputLeft, 2, InputRight, 3), MaxLen, HelpCtx);
    D->Insert(
        std::make_unique<THistory>(TRect(InputRight, 2, InputRight + 3, 3), Input, HistoryId));
    // The buttons and their gap take 10 + 2 + 10 = 22 columns; a width of 28 gives Left = 3.
    const int Left = (Width - 22) / 2;
    AddButtons(*D, TRect(Left, 5, Left + 10, 7), TRect(Left + 12, 5, Left + 22, 7));
    D->SelectNext(false);
    return D;
}

}  // namespace

std::unique_ptr<TDialog> CreateFindDialog() {
    auto D = NewDialog(38, 12, sFind);
    AddSearchLine(*D, 3, 32, slTextToFind, 15, hcFindInput, hlFind);
    AddOptions(*D, TRect(3, 5, 35, 7), {slCaseSensitive, slWholeWordsOnly});
    AddButtons(*D, TRect(14, 9, 24, 11), TRect(26, 9, 36, 11));
    D->SelectNext(false);
    return D;
}

std::unique_ptr<TDialog> CreateReplaceDialog() {
    auto D = NewDialog(40, 16, slReplace);
    AddSearchLine(*D, 3, 34, slTextToFind, 15, hcFindInput, hlFind);
    AddSearchLine(*D, 6, 34, slNewText, 12, hcReplaceInput, hlReplace);
    AddOptions(*D, TRect(3, 8, 37, 12),
               {slCaseSensitive, slWholeWordsOnly, slPromptOnReplace, slReplaceAll});
    AddButtons(*D, TRect(8, 13, 18, 15), TRect(22, 13, 32, 15));
    D->SelectNext(false);
    return D;
}

std::unique_ptr<TDialog> JumpLineDialog() {
    // A static text, not a label: its tildes are shown as they stand, and
    // the dialog is wide enough for all 13 of its characters and the input
    // line with its history button.
    return SmallInputDialog(sJumpTo, 34, TRect(3, 2, 16, 3), slLineNumber, JumpLineDigits,
                            hcJumpLineInput, hlJumpLine);
}

std::unique_ptr<TDialog> ReformDocDialog() {
    // Wide enough for the 29 characters of the first line.
    auto D = NewDialog(34, 11, sReformatDocument);
    D->Insert(std::make_unique<TStaticText>(TRect(2, 2, 32, 3), sSelectWhereToBegin));
    D->Insert(std::make_unique<TStaticText>(TRect(3, 3, 30, 4), sReformattingTheDocument));
    // The exchanged value is the index of the chosen button, so slCurrentLine must stay first to
    // mean 0.
    auto* Choice = D->Insert(std::make_unique<TRadioButtons>(
        TRect(5, 5, 27, 7), std::vector<std::string>{slCurrentLine, slEntireDocument}));
    Choice->HelpCtx = hcReformatChoice;
    Choice->SetDataSize(2);
    AddButtons(*D, TRect(5, 8, 15, 10), TRect(18, 8, 28, 10));
    D->SelectNext(false);
    return D;
}

// The length 3 matches Margin_Position, which holds three characters and the terminator.
std::unique_ptr<TDialog> RightMarginDialog() {
    return SmallInputDialog(sRightMargin, 26, TRect(5, 2, 13, 3), sSetting, 3, hcRightMarginInput,
                            hlRightMargin);
}

std::unique_ptr<TDialog> TabStopDialog() {
    auto D = NewDialog(80, 8, sTabSettings);
    // A blank, then bars above tab-string columns 5, 10, ... 70.
    std::string Ruler = " ";
    // With the blank and the last four dots this makes 75 characters, exactly the text's width.
    // The first bar, at index 5, lands in dialog column 7, where the input shows its fifth
    // character after its margin.
    for (int I = 0; I < 14; ++I) Ruler += "....|";
    Ruler += "....";
    D->Insert(std::make_unique<TStaticText>(TRect(2, 2, 77, 3), Ruler));
    // For K = 1 the number fills columns 11 and 12, its last digit above the bar for tab column
    // 10.
    for (int K = 1; K <= 7; ++K)
        D->Insert(std::make_unique<TStaticText>(TRect(10 * K + 1, 1, 10 * K + 3, 2),
                                                std::to_string(10 * K)));
    // The 76 columns fit all 74 characters plus margins, so the string does not scroll away from
    // the ruler.
    auto* Input =
        AddInput(*D, TRect(2, 3, 78, 4), static_cast<int>(Tab_Stop_Length), hcTabStopInput);
    D->Insert(std::make_unique<THistory>(TRect(38, 5, 41, 6), Input, hlTabStops));
    AddButtons(*D, TRect(27, 5, 37, 7), TRect(42, 5, 52, 7));
    D->SelectNext(false);
    return D;
}

std::unique_ptr<TDialog> ChangedOnDiskDialog(std::string_view Text) {
    auto D = NewDialog(50, 9, "Warning");
    D->Insert(std::make_unique<TStaticText>(TRect(3, 2, 47, 5), Text));
    // Cancel is inserted last, so it has the focus: Enter, like Esc, leaves
    // the text and the file as they are.
    D->Insert(std::make_unique<TButton>(TRect(3, 6, 16, 8), slOverwrite, cmYes, bfNormal));
    D->Insert(std::make_unique<TButton>(TRect(18, 6, 31, 8), slReload, cmNo, bfNormal));
    D->Insert(std::make_unique<TButton>(TRect(33, 6, 46, 8), "Cancel", cmCancel, bfDefault))
        ->HelpCtx = hcDialogCancel;
    return D;
}
