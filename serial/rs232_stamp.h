// TRS232Stamp: puts "HH:MM:SS.mmm " in front of every line the device
// sends, taken when the line's first byte arrives. The stamped bytes then
// go to the screen and to the log alike, so both show the same times.
//
// A line ends where the screen starts a new one (the line-end mapping);
// a byte the screen does not show gets no stamp of its own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "serial/rs232_buffer.h"

class TRS232Stamp {
public:
    using TTime = std::chrono::system_clock::time_point;

    // "HH:MM:SS.mmm " of when, in local time.
    static std::string Prefix(TTime when);

    // Appends in to out, a prefix of now before the first byte of each line.
    void Feed(std::string_view in, TTime now, TLineEnds ends, std::string& out);
    // Whether the next byte starts a line (the screen was cleared, stamps
    // turned on in the middle of one); afterCR: the last byte was a CR.
    void SetAtLineStart(bool b, bool afterCR = false) {
        AtLineStart = b;
        AfterCR = afterCR;
    }

private:
    bool AtLineStart = true;
    bool AfterCR = false;
};
