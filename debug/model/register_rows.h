// The Registers window's rows: r0..r31, the pairs X, Y and Z, SREG with its
// flags by letter, SP, PC, and the simulator's cycle count with the time it
// makes at the program's clock. A cell's id says what it edits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debug/debugger.h"
#include "debug/model/chip_rows.h"

// Cell ids: 0..31 r0..r31, 32 SREG, 33 SP, 34 PC (TDebugger::SetRegister's
// numbers), 40..47 one flag of SREG (40 + its bit), 50..52 X, Y, Z.
enum : int {
    riSreg = 32,
    riSp = 33,
    riPc = 34,
    riFlag = 40,
    riPairX = 50,
    riCycles = 60,  // shown, not edited
};

// The flags from bit 7 down.
inline constexpr const char* SregLetters = "ITHSVNZC";

// Rows for a window width columns wide: eight registers a row when they fit,
// else four, else one. before is the last stop's (nullptr or !Valid: nothing
// is marked changed); clockHz 0 when unknown.
std::vector<TChipRow> RegisterRows(const TDebugRegisters& now, const TDebugRegisters* before,
                                   int width, uint64_t clockHz);

// The value an edit of cell id starts from, as text ("0x2a"); empty for a
// cell that is not edited through a value.
std::string RegisterEditText(int id, const TDebugRegisters& now);

// What an edit of cell id to text writes: SetRegister's (number, value)
// pairs. False with a message for a value that does not fit or is no
// number.
bool RegisterEdit(int id, const std::string& text, std::vector<std::pair<int, uint32_t>>& writes,
                  std::string& error);

// The SREG value with the flag of that letter (any case) switched; false
// for a letter that names no flag.
bool ToggleFlag(uint8_t sreg, char letter, uint8_t& out);
