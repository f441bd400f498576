// Cuts a stream of bytes, arriving in pieces of any size, into lines at LF,
// CR and CR LF (a CR LF split over two pieces counts once), with no empty
// line after a final line break. A line longer than MaxRawLine bytes keeps
// its first MaxRawLine bytes; the rest up to its end is skipped, so a tool
// that never ends a line cannot make it grow without bound.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class TLineSplitter {
public:
    using TSink = std::function<void(std::string_view)>;

    // Room for 255 screen characters of four UTF-8 bytes each.
    static constexpr size_t MaxRawLine = 1020;

    void Feed(std::string_view bytes, const TSink& sink);
    // The last line when the stream did not end with a line break.
    void Finish(const TSink& sink);

private:
    std::string Pending;
    bool Skipping = false;    // past MaxRawLine of the current line
    bool AfterCR = false;     // the previous piece ended with CR
    bool HasPending = false;  // a line has begun (it may be empty so far)
};
