// The time put in front of each received line, with the clock given.
#include "serial/rs232_stamp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// 14:03:09 local time today, plus ms milliseconds.
TRS232Stamp::TTime At(int ms) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    t.tm_hour = 14;
    t.tm_min = 3;
    t.tm_sec = 9;
    // Lets mktime work out whether daylight saving time holds at 14:03:09; the flag copied from
    // the present moment could be wrong on a day the clocks change.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(ms);
}

}  // namespace

TEST(RS232Stamp, PrefixIsHoursMinutesSecondsAndMilliseconds) {
    EXPECT_EQ(TRS232Stamp::Prefix(At(0)), "14:03:09.000 ");
    EXPECT_EQ(TRS232Stamp::Prefix(At(7)), "14:03:09.007 ");
    EXPECT_EQ(TRS232Stamp::Prefix(At(999)), "14:03:09.999 ");
    // Milliseconds carry into the seconds: 9 s plus 1250 ms is 10.250.
    EXPECT_EQ(TRS232Stamp::Prefix(At(1250)), "14:03:10.250 ");
}

TEST(RS232Stamp, EachLineGetsTheTimeOfItsFirstByte) {
    // Ends decides which bytes close a line. A closed line gets no stamp for its successor until
    // that line's first byte arrives, so output ending in a line end has no trailing stamp.
    struct Case {
        const char* What;
        TLineEnds Ends;
        std::vector<std::pair<std::string, int>> Feeds;  // bytes, ms they arrived
        std::string Want;
    };
    // The stamps for feeds arriving at 0, 100 and 200 ms.
    const std::string t0 = "14:03:09.000 ", t1 = "14:03:09.100 ", t2 = "14:03:09.200 ";
    // In the split line, "hel" is stamped t0, "lo" continues it unstamped, "wor" opens a line at
    // t1 and "ld" continues that one, so t2 never shows. The binary case gives its length of 3
    // because the text starts with a zero byte, which would otherwise end it at once.
    const Case cases[] = {
        {"lines in one feed share its time",
         TLineEnds::Any,
         {{"a\r\nb\r\n", 0}},
         t0 + "a\r\n" + t0 + "b\r\n"},
        {"a line split over feeds keeps the first time",
         TLineEnds::Any,
         {{"hel", 0}, {"lo\r\nwor", 100}, {"ld\r\n", 200}},
         t0 + "hello\r\n" + t1 + "world\r\n"},
        {"no stamp before a line has a byte",
         TLineEnds::Raw,
         {{"x\n", 0}, {"", 100}, {"y", 200}},
         t0 + "x\n" + t2 + "y"},
        {"a bare CR does not start a line in CR LF",
         TLineEnds::CRLF,
         {{"50%\r99%\r\n", 0}},
         t0 + "50%\r99%\r\n"},
        {"nor in raw", TLineEnds::Raw, {{"50%\r99%\r\n", 0}}, t0 + "50%\r99%\r\n"},
        {"a lone CR starts one by default",
         TLineEnds::Any,
         {{"a\rb\r", 0}},
         t0 + "a\r" + t0 + "b\r"},
        {"CR LF split over feeds is one line end",
         TLineEnds::Any,
         {{"a\r", 0}, {"\nb", 100}},
         t0 + "a\r\n" + t1 + "b"},
        {"a lone LF starts one by default", TLineEnds::Any, {{"a\nb", 0}}, t0 + "a\n" + t0 + "b"},
        {"LF only: a CR starts none", TLineEnds::LF, {{"a\rb\n", 0}}, t0 + "a\rb\n"},
        {"CR only: an LF after it gets no stamp",
         TLineEnds::CR,
         {{"a\r\nb", 0}},
         t0 + "a\r\n" + t0 + "b"},
        {"binary bytes pass unchanged",
         TLineEnds::Any,
         {{std::string("\0\xff\x1b", 3), 0}},
         t0 + std::string("\0\xff\x1b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A new object for each case, since it carries its place in the line from one feed to the
        // next.
        TRS232Stamp stamp;
        std::string out;
        for (const auto& [bytes, ms] : c.Feeds) stamp.Feed(bytes, At(ms), c.Ends, out);
        EXPECT_EQ(out, c.Want);
    }
}

TEST(RS232Stamp, TurnedOnInTheMiddleOfALineStampsFromTheNext) {
    TRS232Stamp stamp;
    // Without this the stamp would go in front of "tail", whose beginning has already passed.
    stamp.SetAtLineStart(false);
    std::string out;
    stamp.Feed("tail\nnext", At(0), TLineEnds::Any, out);
    EXPECT_EQ(out, "tail\n14:03:09.000 next");
}
