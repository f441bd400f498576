/*
 * Turns typed hex text into raw bytes: words are cut at gaps, lose one leading 0x and are read two
 * digits at a time, and the first bad word ends the parse with its reason.
 */
#include "serial/hex_bytes.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsGap(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == ';';
}

}  // namespace

std::optional<std::string> ParseHexBytes(std::string_view text, std::string& error) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (IsGap(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !IsGap(text[end])) ++end;
        std::string_view word = text.substr(i, end - i);
        i = end;
        // A bare "0x" keeps its prefix and is refused below, as x is no digit.
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
            word.remove_prefix(2);
        // Keeps word[k + 1] in range below; "0x123" fails here.
        if (word.size() % 2 != 0) {
            error = "\"" + std::string(word) + "\" is no whole number of hex bytes";
            return std::nullopt;
        }
        for (size_t k = 0; k < word.size(); k += 2) {
            const int hi = HexDigit(word[k]), lo = HexDigit(word[k + 1]);
            if (hi < 0 || lo < 0) {
                error = "\"" + std::string(word.substr(k, 2)) + "\" is no hex byte";
                return std::nullopt;
            }
            // "5A" gives 5 << 4 | 10, which is 90.
            out.push_back(static_cast<char>(hi << 4 | lo));
        }
    }
    // Reached by empty text and by gaps alone.
    if (out.empty()) {
        error = "no bytes were given";
        return std::nullopt;
    }
    return out;
}
