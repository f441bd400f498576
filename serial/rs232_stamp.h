// TRS232Stamp: puts "HH:MM:SS.mmm " in front of every line the device
// sends, taken when the line's first byte arrives. The stamped bytes then
// go to the screen and to the log alike, so both show the same times.
//
// A line ends with a line feed, and also with a carriage return while CR
// starts a new line on the screen (the monitor's CR + LF option).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class TRS232Stamp {
public:
    using TTime = std::chrono::system_clock::time_point;

    // "HH:MM:SS.mmm " of when, in local time.
    static std::string Prefix(TTime when);

    // Appends in to out, a prefix of now before the first byte of each line.
    void Feed(std::string_view in, TTime now, bool crStartsLine, std::string& out);
    // Whether the next byte starts a line (the screen was cleared, stamps
    // turned on in the middle of one).
    void SetAtLineStart(bool b) { AtLineStart = b; }

private:
    bool AtLineStart = true;
};
