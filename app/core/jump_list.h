// The places a jump (to a definition, a declaration) left, so that Back
// returns there, across files. The newest is returned first; past Capacity
// the oldest is forgotten.
#pragma once

#include <deque>
#include <optional>
#include <string>

struct TJumpPlace {
    std::string File;  // absolute path
    int Line = 0;      // 0-based
    int Column = 0;    // bytes from the line's start
    friend bool operator==(const TJumpPlace&, const TJumpPlace&) = default;
};

class TJumpList {
public:
    static constexpr size_t Capacity = 50;

    void Push(TJumpPlace from) {
        // Jumping twice from the same place leaves one way back to it.
        if (!Places.empty() && Places.back() == from) return;
        Places.push_back(std::move(from));
        if (Places.size() > Capacity) Places.pop_front();
    }
    // The place to go back to, taken off the list; none when it is empty.
    std::optional<TJumpPlace> Back() {
        if (Places.empty()) return std::nullopt;
        TJumpPlace place = std::move(Places.back());
        Places.pop_back();
        return place;
    }
    bool Empty() const { return Places.empty(); }
    size_t Size() const { return Places.size(); }

private:
    std::deque<TJumpPlace> Places;
};
