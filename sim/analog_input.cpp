/*
 * Turns typed voltages into whole millivolts, and millivolts into display text. Parsing strips
 * blanks and the unit, copies the number with a comma made a point, then scales and rounds it in
 * integers; the range check comes last and words its limits through VoltsText.
 */
#include "sim/analog_input.h"

#include <cctype>
#include <cstdio>

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The tail must be given in lower case, as only s is folded.
bool EndsWithNoCase(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

}  // namespace

std::string VoltsText(uint32_t millivolts) {
    char text[32];
    // Rounds to hundredths: 2499 gives (499 + 5) / 10 = 50, so "2.50 V".
    std::snprintf(text, sizeof text, "%u.%02u V", millivolts / 1000, (millivolts % 1000 + 5) / 10);
    // 2.999 V rounds up to the next volt.
    if ((millivolts % 1000 + 5) / 10 == 100)
        std::snprintf(text, sizeof text, "%u.00 V", millivolts / 1000 + 1);
    return text;
}

std::optional<uint32_t> ParseMillivolts(std::string_view text, uint32_t minMv, uint32_t maxMv,
                                        std::string& why) {
    std::string_view s = Trim(text);
    uint64_t scale = 1000;  // volts unless it says otherwise
    // Has to come before the "v" test, which a text ending in "mv" would pass too.
    if (EndsWithNoCase(s, "mv")) {
        scale = 1;
        s.remove_suffix(2);
    } else if (EndsWithNoCase(s, "v")) {
        s.remove_suffix(1);
    }
    s = Trim(s);
    // Digits with at most one point (a comma is taken as one too), and at
    // least one digit: no sign, no exponent.
    std::string number;
    bool point = false, digit = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
            number += c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            number += '.';
        } else {
            digit = false;
            break;
        }
    }
    // The limit of 12 characters keeps digits * scale below 10^15, well inside 64 bits.
    if (!digit || number.size() != s.size() || number.size() > 12) {
        why =
            "\"" + std::string(Trim(text)) + "\" is no voltage: write it as 2.5, 2500 mV or 3.3 V";
        return std::nullopt;
    }
    // In whole numbers, so that no locale's decimal point gets in the way.
    uint64_t digits = 0, below = 1;
    bool fraction = false;
    for (char c : number) {
        if (c == '.') {
            fraction = true;
            continue;
        }
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (fraction) below *= 10;
    }
    // Adding half the divisor rounds to the nearest: "2,5" has digits 25 and below 10, so (25000 +
    // 5) / 10 = 2500.
    const uint64_t mv = (digits * scale + below / 2) / below;
    if (mv < minMv || mv > maxMv) {
        why = "The voltage must be from " + VoltsText(minMv) + " to " + VoltsText(maxMv) + ".";
        return std::nullopt;
    }
    return static_cast<uint32_t>(mv);
}
