/*
 * Runs a calculator one key at a time, with the displayed text as its working number. CalcKey
 * edits Digits and Sign directly; an operator key goes to OperatorStep, which reads the display
 * back as a number, applies the pending operation and writes the result with SetDisplay. CalcState
 * decides whether the next digit extends the entry or replaces it, and an error blocks all keys
 * but "C".
 */
#include "tools/calc_state.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsOperator(char c) {
    switch (c) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
        case '%':
        case CalcEnterKey:
            return true;
        default:
            return false;
    }
}

// Longest text of a shown number: 15 digits before the point and 10 after.
constexpr size_t MaxFixedText = CalcMaxDigits + 1 + 10;

}  // namespace

void TCalcEngine::Clear() {
    CalcState = csFirst;
    Digits = "0";
    Sign = ' ';
    PendingOperator = '=';
}

// Must run before an edit of Digits: after an operator or a result it replaces the shown number
// with a fresh "0", while an entry being typed is left as it is.
void TCalcEngine::CheckFirst() {
    if (CalcState != csFirst) return;
    CalcState = csValid;
    Digits = "0";
    Sign = ' ';
}

void TCalcEngine::Error() {
    CalcState = csError;
    Digits = "Error";
    Sign = ' ';
}

double TCalcEngine::GetDisplay() const {
    // from_chars reads "12." and ".5" alike and, unlike strtod, never looks
    // at the locale's decimal point. "Error" reads as 0; it is never used.
    double value = 0.0;
    std::from_chars(Digits.data(), Digits.data() + Digits.size(), value);
    return Sign == '-' ? -value : value;
}

void TCalcEngine::SetDisplay(double value) {
    if (!std::isfinite(value)) {
        Error();
        return;
    }
    std::array<char, 400> buf{};  // room for any finite double in fixed notation
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 10);
    if (ec != std::errc()) {
        Error();
        return;
    }
    std::string text(buf.data(), end);
    char sign = ' ';
    if (!text.empty() && text.front() == '-') {
        text.erase(0, 1);
        sign = '-';
    }
    // With ten decimals always written, more than 26 characters mean more than 15 digits before
    // the point: 999999999999999 just fits, 1e15 is an error.
    if (text.size() > MaxFixedText) {
        Error();
        return;
    }
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    // A result that rounds to nothing (0.3 - 0.1 - 0.2) shows 0, not -0.
    if (text == "0") sign = ' ';
    Sign = sign;
    // Only decimals can be lost here, and they are cut, not rounded: 12345678901234.5 becomes
    // "12345678901234.", which GetDisplay can still read.
    Digits = text.substr(0, CalcMaxDigits);
}

// Calculates only when an operand was typed since the last operator. In 2 + * 3 = the "*" merely
// replaces the "+", and the result is 6.
void TCalcEngine::OperatorStep(char key) {
    if (CalcState == csValid) {
        // Set before the calculation because Error may change the state to csError; set
        // afterwards, it would wipe out the error.
        CalcState = csFirst;
        double r = GetDisplay();
        // After "+" or "-" the percentage is taken of the first operand: 200 + 10 % adds 20 and
        // gives 220. After "*" or "/" it is a plain fraction: 200 * 10 % is 200 * 0.1 = 20.
        if (key == '%') {
            if (PendingOperator == '+' || PendingOperator == '-')
                r = StoredOperand * r / 100;
            else if (PendingOperator == '*' || PendingOperator == '/')
                r = r / 100;
        }
        switch (PendingOperator) {
            case '+':
                SetDisplay(StoredOperand + r);
                break;
            case '-':
                SetDisplay(StoredOperand - r);
                break;
            case '*':
                SetDisplay(StoredOperand * r);
                break;
            case '/':
                if (r == 0)
                    Error();
                else
                    SetDisplay(StoredOperand / r);
                break;
            default:  // "=", "%" and Enter keep the entry
                break;
        }
    }
    // Also after an error: "C" leaves "=" pending, so this operand is
    // replaced before it could be used.
    PendingOperator = key;
    // Taken from the display, so a chain goes on with the shown digits: 1 / 3 = gives
    // 0.3333333333, and * 3 = then gives 0.9999999999.
    StoredOperand = GetDisplay();
}

void TCalcEngine::CalcKey(char key) {
    key = UpperAscii(key);
    if (CalcState == csError && key != 'C') return;
    if (key >= '0' && key <= '9') {
        CheckFirst();
        // Drops the placeholder zero so that 0 then 5 reads "5". The digit is added right after,
        // so Digits does not stay empty.
        if (Digits == "0") Digits.clear();
        if (Digits.size() < CalcMaxDigits) Digits += key;
    } else if (key == '.') {
        CheckFirst();
        if (Digits.find('.') == std::string::npos && Digits.size() < CalcMaxDigits) Digits += '.';
    } else if (key == CalcBackKey || key == CalcCorrectKey) {
        // On a finished result this makes the entry "0" instead of removing the result's last
        // digit.
        CheckFirst();
        if (Digits.size() <= 1)
            Digits = "0";
        else
            Digits.pop_back();
    } else if (key == '_' || key == CalcSignKey) {
        // No CheckFirst, so a result can be negated too: after 5 = it shows -5, and a following
        // "+" stores -5. A digit typed instead starts a new entry without the sign.
        Sign = Sign == '-' ? ' ' : '-';
    } else if (IsOperator(key)) {
        OperatorStep(key);
    } else if (key == 'C') {
        Clear();
    }
}
