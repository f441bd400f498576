// A look at the instruction about to run, before the simulator library runs
// it: the library writes wherever the stack pointer or a pointer register
// points, past the end of its memory too. Each access it would make outside
// the controller's memory becomes a stop with a reason instead. Pure: it
// reads the registers and the flash it is given, nothing else.
#pragma once

#include <cstdint>
#include <string>

struct TStepView {
    const uint8_t* Flash = nullptr;  // FlashEnd + 1 bytes
    uint32_t FlashEnd = 0;           // the last byte of flash
    uint32_t ProgramEnd = 0;         // one past the last byte loaded
    const uint8_t* Data = nullptr;   // RamEnd + 1 bytes: registers, I/O, SRAM
    uint16_t RamStart = 0;           // the first byte of SRAM
    uint16_t RamEnd = 0;
    uint32_t Pc = 0;            // in bytes, as the library counts
    uint32_t LastPc = 0;        // the instruction that ran before
    bool InterruptDue = false;  // an interrupt may be taken before the next instruction
    bool Sleeping = false;      // no instruction runs, an interrupt may
    // Bytes a call or an interrupt pushes: 3 where the program counter is
    // 22 bits wide (more than 128 KB of flash).
    uint8_t PcBytes = 2;
    // Data-space addresses of the page registers that reach flash beyond
    // 64 KB: RAMPZ for elpm (and spm), EIND for eijmp and eicall; 0 where
    // the controller has none.
    uint16_t Rampz = 0;
    uint16_t Eind = 0;
};

// Empty when the next step stays inside the controller; else the reason,
// for example "stack overflow at 0x00FF (SP below RAM) at PC 0x00BA".
std::string CheckStep(const TStepView& v);
