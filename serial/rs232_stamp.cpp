#include "serial/rs232_stamp.h"

#include <cstdio>
#include <ctime>

std::string TRS232Stamp::Prefix(TTime when) {
    using namespace std::chrono;
    const std::time_t secs = system_clock::to_time_t(when);
    // to_time_t may round; the milliseconds are taken from what it gave.
    auto ms = duration_cast<milliseconds>(when - system_clock::from_time_t(secs)).count();
    std::tm t{};
    localtime_r(&secs, &t);
    char s[32];
    std::snprintf(s, sizeof s, "%02d:%02d:%02d.%03d ", t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<int>(ms < 0 ? 0 : ms % 1000));
    return s;
}

void TRS232Stamp::Feed(std::string_view in, TTime now, TLineEnds ends, std::string& out) {
    std::string prefix;
    for (const char c : in) {
        const TLineStep step = LineStepOf(ends, static_cast<uint8_t>(c), AfterCR);
        if (AtLineStart && step != TLineStep::Skip) {
            // Bytes that arrive together share one time: one clock look a feed.
            if (prefix.empty()) prefix = Prefix(now);
            out += prefix;
            AtLineStart = false;
        }
        out.push_back(c);
        if (step == TLineStep::NewLine || step == TLineStep::Down) AtLineStart = true;
    }
}
