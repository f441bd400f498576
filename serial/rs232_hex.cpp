/*
 * Keeps the newest received bytes in a deque and formats them as hex rows on request. Total minus
 * First equals the number of bytes held, and both counters restart at zero on Clear. Trimming in
 * Add keeps First on a row boundary, which Row relies on for its offsets.
 */
#include "serial/rs232_hex.h"

#include <algorithm>
#include <cstdio>

void TRS232HexStore::Add(std::string_view bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    Total += bytes.size();
    // Whole rows go, so that rows keep their offsets.
    if (Bytes.size() > MaxBytes) {
        // Rounded up to full rows: 5 bytes too many drop 16.
        const size_t drop = (Bytes.size() - MaxBytes + RowBytes - 1) / RowBytes * RowBytes;
        Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(drop));
        First += drop;
    }
}

void TRS232HexStore::Clear() {
    Bytes.clear();
    First = Total = 0;
}

std::string TRS232HexStore::Row(size_t i) const {
    const size_t at = i * RowBytes;
    if (at >= Bytes.size()) return {};
    const size_t n = std::min(RowBytes, Bytes.size() - at);
    const auto from = Bytes.begin() + static_cast<std::ptrdiff_t>(at);
    // A deque is not contiguous, so the row is copied into a string that lives through the call.
    return FormatRow(First + at, std::string(from, from + static_cast<std::ptrdiff_t>(n)));
}

std::string TRS232HexStore::FormatRow(uint64_t offset, std::string_view bytes) {
    char head[32];
    std::snprintf(head, sizeof head, "%08llX  ", static_cast<unsigned long long>(offset));
    std::string hex(head), text;
    for (size_t k = 0; k < RowBytes; ++k) {
        if (k == RowBytes / 2) hex += ' ';
        if (k < bytes.size()) {
            const auto b = static_cast<uint8_t>(bytes[k]);
            char h[4];
            std::snprintf(h, sizeof h, "%02X ", b);
            hex += h;
            text += b >= 32 && b < 127 ? static_cast<char>(b) : '.';
        } else {
            // Blanks as wide as a byte keep the text column aligned in a short row.
            hex += "   ";
        }
    }
    return hex + ' ' + text;
}
