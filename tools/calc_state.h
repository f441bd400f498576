// The calculator's arithmetic, kept apart from the screen: one pending
// operation at a time (no precedence), a 15-character entry, percent, sign
// change, correction, and an "Error" state that only "C" leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum TCalcState : uint32_t {
    csFirst = 0,  // the next digit starts a new entry
    csValid = 1,  // an entry is being typed
    csError = 2,  // the display shows "Error"
};

// Keys of the calculator that are not plain characters.
inline constexpr char CalcBackKey = '\x08';     // Backspace
inline constexpr char CalcCorrectKey = '\x1B';  // Esc, the correction button
inline constexpr char CalcEnterKey = '\x0D';    // Enter, acts as "="
inline constexpr char CalcSignKey = '\xF1';     // the plus-minus button ("_" too)

// Longest entry or shown number, point included, sign not.
inline constexpr size_t CalcMaxDigits = 15;

class TCalcEngine {
public:
    TCalcEngine() { Clear(); }

    TCalcState CalcState = csFirst;
    std::string Digits;          // the number without its sign, or "Error"
    char Sign = ' ';             // ' ' or '-'
    char PendingOperator = '=';  // '+', '-', '*', '/'; '=', '%' or Enter start nothing
    double StoredOperand = 0.0;  // first operand of the pending operation

    // One key (a code page 437 character); anything it does not know is ignored.
    void CalcKey(char key);
    // Back to "0" with "=" pending; the stored operand is left alone.
    void Clear();
    // What the display shows: the sign column followed by the digits.
    std::string Text() const { return Sign + Digits; }

private:
    void CheckFirst();
    double GetDisplay() const;
    void SetDisplay(double value);
    void Error();
    void OperatorStep(char key);
};
