#include "tui/widgets/radio_buttons.h"

void TRadioButtons::Draw() {
    DrawMultiBox(" ( ) ", " \x07");
}

bool TRadioButtons::Mark(int item) const {
    return item >= 0 && static_cast<uint32_t>(item) == Value;
}

void TRadioButtons::Press(int item) {
    Value = static_cast<uint32_t>(item);
}

void TRadioButtons::MovedTo(int item) {
    Value = static_cast<uint32_t>(item);
}

void TRadioButtons::SetData(const void* rec) {
    TCluster::SetData(rec);
    // The cursor starts on the marked item; with none marked, on the first.
    Sel = Value < static_cast<uint32_t>(Count()) ? static_cast<int>(Value) : 0;
    DrawView();
}
