// The check before each step, on a controller laid out as the ATmega328P:
// 32 KB of flash, SRAM from 0x0100 to 0x08FF.
#include "sim/engine/step_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TCase {
    const char* What;
    std::vector<uint16_t> Words;  // at PC
    uint16_t Sp = 0x08FF, X = 0, Y = 0, Z = 0;
    std::string Reason;  // empty: it may run
    uint32_t Pc = 0x0100;
    bool InterruptDue = false, Sleeping = false;
};

std::string Check(const TCase& c) {
    std::vector<uint8_t> flash(0x8000, 0xFF), data(0x0900, 0);
    for (std::size_t i = 0; i < c.Words.size() && c.Pc + 2 * i + 1 < flash.size(); ++i) {
        flash[c.Pc + 2 * i] = static_cast<uint8_t>(c.Words[i]);
        flash[c.Pc + 2 * i + 1] = static_cast<uint8_t>(c.Words[i] >> 8);
    }
    auto set16 = [&](int at, uint16_t v) {
        data[at] = static_cast<uint8_t>(v);
        data[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    set16(0x5D, c.Sp);
    set16(26, c.X);
    set16(28, c.Y);
    set16(30, c.Z);
    TStepView v;
    v.Flash = flash.data();
    v.FlashEnd = 0x7FFF;
    v.ProgramEnd = 0x8000;
    v.Data = data.data();
    v.RamStart = 0x0100;
    v.RamEnd = 0x08FF;
    v.Pc = c.Pc;
    v.LastPc = c.Pc - 2;
    v.InterruptDue = c.InterruptDue;
    v.Sleeping = c.Sleeping;
    return CheckStep(v);
}

TEST(StepGuard, StackAccessStaysInSram) {
    const std::vector<TCase> cases{
        {"push, room", {0x920F}, 0x0100, 0, 0, 0, ""},
        {"push below RAM",
         {0x920F},
         0x00FF,
         0,
         0,
         0,
         "stack overflow at 0x00FF (SP below RAM) at PC 0x0100"},
        {"push at SP 0, wrapped",
         {0x920F},
         0xFFFF,
         0,
         0,
         0,
         "write outside RAM at 0xFFFF (SP above RAM) at PC 0x0100"},
        {"call, its second byte below RAM",
         {0x940E, 0x0000},
         0x0100,
         0,
         0,
         0,
         "stack overflow at 0x00FF (SP below RAM) at PC 0x0100"},
        {"rcall",
         {0xD000},
         0x0100,
         0,
         0,
         0,
         "stack overflow at 0x00FF (SP below RAM) at PC 0x0100"},
        {"icall, room", {0x9509}, 0x0101, 0, 0, 0, ""},
        {"push above RAM",
         {0x920F},
         0x0900,
         0,
         0,
         0,
         "write outside RAM at 0x0900 (SP above RAM) at PC 0x0100"},
        {"pop from an empty stack",
         {0x900F},
         0x08FF,
         0,
         0,
         0,
         "read outside RAM at 0x0900 (the stack is empty) at PC 0x0100"},
        {"ret with one byte left",
         {0x9508},
         0x08FE,
         0,
         0,
         0,
         "read outside RAM at 0x0900 (the stack is empty) at PC 0x0100"},
        {"reti, two bytes", {0x9518}, 0x08FD, 0, 0, 0, ""},
        {"interrupt entry below RAM",
         {0x0000},
         0x0100,
         0,
         0,
         0,
         "stack overflow at 0x00FF (SP below RAM) at PC 0x0100",
         0x0100,
         true},
        {"asleep: only the interrupt counts", {0x920F}, 0x00F0, 0, 0, 0, "", 0x0100, false, true},
        {"asleep, interrupt below RAM",
         {0x0000},
         0x0100,
         0,
         0,
         0,
         "stack overflow at 0x00FF (SP below RAM) at PC 0x0100",
         0x0100,
         true,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Check(c), c.Reason);
    }
}

TEST(StepGuard, PointersStayInDataSpace) {
    const std::vector<TCase> cases{
        {"sts past RAM",
         {0x9200, 0x0900},
         0x08FF,
         0,
         0,
         0,
         "write outside RAM at 0x0900 at PC 0x0100"},
        {"lds at RAMEND", {0x9000, 0x08FF}, 0x08FF, 0, 0, 0, ""},
        {"lds past RAM",
         {0x9000, 0x2000},
         0x08FF,
         0,
         0,
         0,
         "read outside RAM at 0x2000 at PC 0x0100"},
        {"st X", {0x920C}, 0x08FF, 0x0900, 0, 0, "write outside RAM at 0x0900 at PC 0x0100"},
        {"st -X", {0x920E}, 0x08FF, 0x0901, 0, 0, "write outside RAM at 0x0900 at PC 0x0100"},
        {"st X+ at RAMEND", {0x920D}, 0x08FF, 0x08FF, 0, 0, ""},
        {"ld Y+", {0x9009}, 0x08FF, 0, 0xFFFF, 0, "read outside RAM at 0xFFFF at PC 0x0100"},
        {"ld -Z wraps to the top",
         {0x9002},
         0x08FF,
         0,
         0,
         0x0000,
         "read outside RAM at 0xFFFF at PC 0x0100"},
        {"ldd Y+63", {0xAC0F}, 0x08FF, 0, 0x08C1, 0, "read outside RAM at 0x0900 at PC 0x0100"},
        {"ldd Y+63 inside", {0xAC0F}, 0x08FF, 0, 0x08C0, 0, ""},
        {"std Z+1", {0x8201}, 0x08FF, 0, 0, 0x08FF, "write outside RAM at 0x0900 at PC 0x0100"},
        {"st into an I/O register", {0x920C}, 0x08FF, 0x0025, 0, 0, ""},
        {"lpm past flash",
         {0x95C8},
         0x08FF,
         0,
         0,
         0x8000,
         "read outside flash at 0x8000 at PC 0x0100"},
        {"elpm: no such flash here",
         {0x9006},
         0x08FF,
         0,
         0,
         0,
         "bad opcode 0x9006 at PC 0x0100 (not on this controller)"},
        {"eicall",
         {0x9519},
         0x08FF,
         0,
         0,
         0,
         "bad opcode 0x9519 at PC 0x0100 (not on this controller)"},
        {"lpm Rd, Z+ at the end", {0x9005}, 0x08FF, 0, 0, 0x7FFF, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Check(c), c.Reason);
    }
}

TEST(StepGuard, JumpsStayInTheProgram) {
    const std::vector<TCase> cases{
        {"call past flash",
         {0x940E, 0x8000},
         0x08FF,
         0,
         0,
         0,
         "jump outside flash to 0x10000 (from PC 0x0100)"},
        {"jmp inside", {0x940C, 0x0010}, 0x08FF, 0, 0, 0, ""},
        {"ijmp past flash",
         {0x9409},
         0x08FF,
         0,
         0,
         0x4000,
         "jump outside flash to 0x8000 (from PC 0x0100)"},
        {"a two-word instruction in the last word",
         {0x940C},
         0x08FF,
         0,
         0,
         0,
         "jump outside flash to 0x8000 (from PC 0x7FFE)",
         0x7FFE},
        {"a skip in the last word",
         {0xFE00},
         0x08FF,
         0,
         0,
         0,
         "jump outside flash to 0x8000 (from PC 0x7FFE)",
         0x7FFE},
        {"a skip before the last word", {0x1000}, 0x08FF, 0, 0, 0, "", 0x7FFC},
        {"PC past flash",
         {},
         0x08FF,
         0,
         0,
         0,
         "jump outside flash to 0x8000 (from PC 0x7FFE)",
         0x8000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Check(c), c.Reason);
    }
    // Past what was loaded, the flash is erased: no program runs there.
    std::vector<uint8_t> flash(0x8000, 0xFF), data(0x0900, 0);
    data[0x5D] = 0xFF;
    data[0x5E] = 0x08;
    TStepView v;
    v.Flash = flash.data();
    v.FlashEnd = 0x7FFF;
    v.ProgramEnd = 0x0086;
    v.Data = data.data();
    v.RamStart = 0x0100;
    v.RamEnd = 0x08FF;
    v.Pc = 0x6000;
    v.LastPc = 0x0084;
    EXPECT_EQ(CheckStep(v),
              "jump outside the program to 0x6000 (from PC 0x0084; the flash there is empty)");
    v.Pc = 0x0084;
    EXPECT_EQ(CheckStep(v), "") << "the last word loaded runs";
}

}  // namespace
