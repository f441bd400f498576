// The calculator's arithmetic: key sequences and what the display shows.
#include "tools/calc_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Readable stand-ins for the keys that are not printable: "<" Backspace,
// "!" Esc (the correction button), "#" Enter, "~" the plus-minus button.
// None of them is a calculator key itself.
TCalcEngine Press(const std::string& keys) {
    TCalcEngine calc;
    for (char k : keys) {
        switch (k) {
            case '<':
                calc.CalcKey(CalcBackKey);
                break;
            case '!':
                calc.CalcKey(CalcCorrectKey);
                break;
            case '#':
                calc.CalcKey(CalcEnterKey);
                break;
            case '~':
                calc.CalcKey(CalcSignKey);
                break;
            default:
                calc.CalcKey(k);
        }
    }
    return calc;
}

struct Case {
    const char* keys;
    const char* shown;  // sign column and digits
};

class CalcSequence : public ::testing::TestWithParam<Case> {};

TEST_P(CalcSequence, ShowsResult) {
    EXPECT_EQ(Press(GetParam().keys).Text(), GetParam().shown) << "keys: " << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, CalcSequence,
    ::testing::Values(Case{"", " 0"}, Case{"1+2=", " 3"}, Case{"1+2=*4=", " 12"},
                      Case{"1+2+3+4=", " 10"}, Case{"10-15=", "-5"}, Case{"10-15=*2=", "-10"},
                      Case{"1.5*2=", " 3"}, Case{"2*3#", " 6"}, Case{"0.1+0.2=", " 0.3"},
                      // A result that rounds to zero is not shown as -0.
                      Case{"0.3-0.1-0.2=", " 0"},
                      // Two operators in a row: the second only replaces the first.
                      Case{"5++3=", " 8"}, Case{"5+*3=", " 15"},
                      // After a result, digits, point and correction start a new entry.
                      Case{"1+2=7", " 7"}, Case{"1+2=.5", " 0.5"}, Case{"1+2=<", " 0"}));

INSTANTIATE_TEST_SUITE_P(Percent, CalcSequence,
                         ::testing::Values(Case{"200+10%", " 220"}, Case{"200-10%", " 180"},
                                           Case{"200*10%", " 20"}, Case{"200/10%", " 2000"},
                                           Case{"50%", " 50"}));

INSTANTIATE_TEST_SUITE_P(Entry, CalcSequence,
                         ::testing::Values(Case{"007", " 7"}, Case{"0.05", " 0.05"},
                                           Case{"1..5", " 1.5"}, Case{"12a3x", " 123"},
                                           Case{"12<", " 1"}, Case{"12<<", " 0"},
                                           Case{"12!!", " 0"}, Case{"1.5<", " 1."},
                                           Case{"9999999999999999", " 999999999999999"},
                                           Case{"12345678901234.5", " 12345678901234."},
                                           Case{"123456789012345.6", " 123456789012345"}));

INSTANTIATE_TEST_SUITE_P(Sign, CalcSequence,
                         ::testing::Values(Case{"5~", "-5"}, Case{"5_", "-5"}, Case{"5~~", " 5"},
                                           Case{"5~+3=", "-2"},
                                           // The sign of a result, and the next operator uses it.
                                           Case{"5+3=~", "-8"}, Case{"5+3=~*2=", "-16"},
                                           // A new entry starts positive.
                                           Case{"5~+3", " 3"}));

INSTANTIATE_TEST_SUITE_P(Display, CalcSequence,
                         ::testing::Values(Case{"1/3=", " 0.3333333333"},
                                           Case{"2/3=", " 0.6666666667"},
                                           Case{"1000000/3=", " 333333.33333333"},
                                           // The next step goes on from exactly what is shown.
                                           Case{"1000000/3=*3=", " 999999.99999999"},
                                           Case{"12345678901234*10=", " 123456789012340"},
                                           Case{"999999999999999*1=", " 999999999999999"},
                                           Case{"0-999999999999999=", "-999999999999999"}));

INSTANTIATE_TEST_SUITE_P(Errors, CalcSequence,
                         ::testing::Values(Case{"7/0=", " Error"}, Case{"7/0.0=", " Error"},
                                           Case{"7/0=5", " Error"}, Case{"7/0=+3=<~.", " Error"},
                                           Case{"7/0=C", " 0"}, Case{"7/0=c", " 0"},
                                           Case{"7/0=C5+1=", " 6"},
                                           Case{"999999999999999+1=", " Error"},
                                           Case{"0-999999999999999-1=", " Error"},
                                           Case{"99999999*99999999=", " Error"}));

TEST(CalcEngine, ClearKeepsStoredOperandButLeavesEqualsPending) {
    TCalcEngine calc = Press("5+");
    calc.CalcKey('C');
    EXPECT_EQ(calc.CalcState, csFirst);
    EXPECT_EQ(calc.PendingOperator, '=');
    EXPECT_EQ(calc.StoredOperand, 5.0);
    // "=" is pending, so the 5 is not added to what comes next.
    for (char k : std::string("3=")) calc.CalcKey(k);
    EXPECT_EQ(calc.Text(), " 3");
}

TEST(CalcEngine, StatesFollowEntryResultAndError) {
    TCalcEngine calc;
    EXPECT_EQ(calc.CalcState, csFirst);
    calc.CalcKey('4');
    EXPECT_EQ(calc.CalcState, csValid);
    calc.CalcKey('/');
    EXPECT_EQ(calc.CalcState, csFirst);
    EXPECT_EQ(calc.PendingOperator, '/');
    calc.CalcKey('0');
    calc.CalcKey(CalcEnterKey);
    EXPECT_EQ(calc.CalcState, csError);
    EXPECT_EQ(calc.PendingOperator, CalcEnterKey);
}

}  // namespace
