// The user's data watchpoints: an expression and when it stops (written,
// read, either), on or off. Kept for the IDE's session, not in a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "debug/debugger.h"

// "written", "read", "read or written"
std::string_view WatchKindName(TWatchpointSpec::TKind kind);
// "counter  when written", "buf[2]  when read, off"
std::string WatchpointRow(const TWatchpointSpec& w);

class TWatchpointList {
public:
    // False (and nothing added) for an empty expression or one already
    // watched the same way; a watch of another kind on it is replaced.
    bool Add(std::string expression, TWatchpointSpec::TKind kind);
    void Remove(size_t index);
    void Toggle(size_t index);
    const std::vector<TWatchpointSpec>& All() const { return Items; }
    // What the debugger is given: all of them, each on or off.
    std::vector<TWatchpointSpec> Specs() const { return Items; }

private:
    std::vector<TWatchpointSpec> Items;
};
