/*
 * Keeps the current line in Pending between calls to Feed and hands it to the sink at each break.
 * Finish must follow the last Feed to deliver an unended line, and it resets the state for another
 * stream.
 */
#include "toolchain/line_splitter.h"

void TLineSplitter::Feed(std::string_view bytes, const TSink& sink) {
    size_t start = 0;
    if (AfterCR && !bytes.empty()) {
        AfterCR = false;
        if (bytes[0] == '\n') start = 1;
    }
    for (size_t i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') continue;
        if (!Skipping)
            Pending.append(bytes.substr(start, std::min(i - start, MaxRawLine - Pending.size())));
        sink(Pending);
        Pending.clear();
        Skipping = HasPending = false;
        if (c == '\r') {
            if (i + 1 == bytes.size())
                AfterCR = true;
            else if (bytes[i + 1] == '\n')
                ++i;
        }
        start = i + 1;
    }
    if (start >= bytes.size()) return;
    HasPending = true;
    if (Skipping) return;
    // Pending never exceeds MaxRawLine, so this cannot wrap below zero. A line of exactly 1020
    // bytes is kept whole without Skipping.
    const size_t room = MaxRawLine - Pending.size();
    const std::string_view rest = bytes.substr(start);
    Pending.append(rest.substr(0, room));
    Skipping = rest.size() > room;
}

void TLineSplitter::Finish(const TSink& sink) {
    if (HasPending) sink(Pending);
    Pending.clear();
    Skipping = HasPending = AfterCR = false;
}
