/*
 * Keeps each item's mark as one bit of Value, which Press flips and Mark reads.
 */
#include "tui/widgets/check_boxes.h"

void TCheckBoxes::Draw() {
    DrawMultiBox(" [ ] ", " X");
}

bool TCheckBoxes::Mark(int item) const {
    return item >= 0 && item < 32 && ((Value >> item) & 1) != 0;
}

void TCheckBoxes::Press(int item) {
    if (item >= 0 && item < 32) Value ^= uint32_t{1} << item;
}
