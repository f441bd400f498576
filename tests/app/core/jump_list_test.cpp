// The way back from jumps: newest first, across files, the oldest
// forgotten past fifty.
#include "app/core/jump_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(JumpList, BackReturnsThePlacesInTurnAcrossFiles) {
    // "+" pushes the place, "-" goes back and expects the place (or none).
    struct Step {
        char Op;
        TJumpPlace Place;
        bool Some = true;
    };
    const TJumpPlace A{"/p/main.c", 10, 4}, B{"/p/uart.c", 3, 0},
        C{"/usr/lib/avr/include/util/delay.h", 160, 2};
    const std::vector<Step> Steps = {
        {'-', {}, false},  // nothing to go back to
        {'+', A},         {'+', B},         {'-', B}, {'+', C}, {'-', C},
        {'-', A},         {'-', {}, false}, {'+', A}, {'+', A},  // the same place twice is one way
                                                                 // back
        {'-', A},         {'-', {}, false},
    };
    TJumpList List;
    int I = 0;
    for (const Step& S : Steps) {
        SCOPED_TRACE(I++);
        if (S.Op == '+') {
            List.Push(S.Place);
            continue;
        }
        const auto Back = List.Back();
        ASSERT_EQ(Back.has_value(), S.Some);
        if (S.Some) {
            EXPECT_EQ(*Back, S.Place);
        }
    }
}

TEST(JumpList, KeepsTheLastFifty) {
    TJumpList List;
    for (int Line = 0; Line < 60; ++Line) List.Push({"/p/a.c", Line, 0});
    EXPECT_EQ(List.Size(), TJumpList::Capacity);
    int Expected = 59;
    while (auto Back = List.Back()) EXPECT_EQ(Back->Line, Expected--);
    EXPECT_EQ(Expected, 9) << "lines 0..9 were forgotten";
}

}  // namespace
