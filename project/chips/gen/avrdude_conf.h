// avrdude's configuration as far as the controller table needs it: each
// part's id, description, signature, programming interfaces and which bits
// of its fuse memories a write sets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TConfMemory {
    uint32_t Size = 0;
    std::string Write;  // the write instruction's bit pattern, "" when none
    int BitMask = -1;   // newer configurations say it outright; -1 when not
};

struct TConfPart {
    std::string Id;    // "m328p"
    std::string Desc;  // "ATmega328P"
    uint32_t Signature = 0;
    std::string ProgModes;  // "PM_SPM | PM_ISP | PM_HVPP | PM_debugWIRE"
    std::map<std::string, TConfMemory> Memories;

    bool HasMode(const std::string& mode) const;
    // The bits that a write of a one-byte memory sets: its bitmask where
    // the configuration gives one, else its write pattern's 'i' bits, all
    // eight when the pattern is missing too.
    uint8_t WriteMask(const std::string& memory) const;
};

// The parts of the configuration text, parents resolved, templates (ids
// starting with '.') left out. Fills error and returns nothing when the
// text cannot be read.
std::vector<TConfPart> ParseAvrdudeConf(const std::string& text, std::string& error);
