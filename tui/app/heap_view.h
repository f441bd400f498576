// THeapView: the free-memory gadget, the bytes the system can still give
// out (MemAvailable of /proc/meminfo) right-aligned in its width; "?" when
// that cannot be read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tui/core/view.h"

class THeapView : public TView {
public:
    using TClock = std::chrono::steady_clock;

    explicit THeapView(const TRect& bounds);

    // Where the figure comes from (reads /proc/meminfo by default).
    std::function<std::optional<uint64_t>()> Source;
    // Monotonic time, for the read throttle; replaceable in tests.
    std::function<TClock::time_point()> Now;
    // Shortest time between two reads of Source.
    TClock::duration ReadInterval = std::chrono::seconds(1);

    void Draw() override;
    TPalette GetPalette() const override;
    // Reads the figure (at most once per ReadInterval) and redraws only
    // when it changed.
    void Update();
    // When Update reads the figure again.
    TClock::time_point NextRead() const { return LastRead ? *LastRead + ReadInterval : Now(); }
    // The text shown, without the padding.
    std::string Text() const;

    // The MemAvailable line of a /proc/meminfo text, in bytes.
    static std::optional<uint64_t> ParseMemAvailable(std::string_view meminfo);
    static std::optional<uint64_t> ReadMemAvailable();

private:
    std::optional<uint64_t> Value;
    std::optional<TClock::time_point> LastRead;
};
