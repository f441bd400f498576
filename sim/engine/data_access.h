// Which bytes of the data space an instruction reads or writes, from its
// opcode and the registers before it runs: what a watchpoint looks at.
// Pure, like the step guard.
#pragma once

#include <cstdint>

struct TDataAccess {
    uint16_t Addr = 0;  // data-space address (registers at 0, I/O from 0x20)
    uint8_t Len = 0;
    bool Read = false;
    bool Write = false;
};

// The accesses of the instruction w (k: the word after it) to memory
// outside the registers, with data the data space; at most two.
int DataAccesses(uint16_t w, uint16_t k, const uint8_t* data, TDataAccess out[2]);
