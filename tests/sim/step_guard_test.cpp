// The check before each step, on a controller laid out as the ATmega328P:
// 32 KB of flash, SRAM from 0x0100 to 0x08FF.
#include "sim/engine/step_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case is one machine state and the verdict expected for it. Check turns it into flash and
// data memory plus a TStepView, and the tests compare the text that comes back with Reason, letter
// for letter. The tables fill the fields by position, so a new field belongs at the end, or every
// row after it shifts.
struct TCase {
    const char* What;
    std::vector<uint16_t> Words;  // at PC
    uint16_t Sp = 0x08FF, X = 0, Y = 0, Z = 0;
    std::string Reason;  // empty: it may run
    // The byte address of the instruction, not the word address: 0x7FFE is the last word of the 32
    // KB.
    uint32_t Pc = 0x0100;
    // With Sleeping set, the instruction at PC is not held against the step: a push with SP at
    // 0x00F0 passes. An interrupt due still is, since its entry pushes the return address.
    bool InterruptDue = false, Sleeping = false;
};

std::string Check(const TCase& c) {
    // Flash starts erased (0xFF). Data ends exactly at RAMEND, 0x08FF, so the refused addresses
    // from 0x0900 up have no byte behind them here.
    std::vector<uint8_t> flash(0x8000, 0xFF), data(0x0900, 0);
    // The bound drops words that would fall past the end of flash. At PC 0x7FFE the first word
    // fills 0x7FFE and 0x7FFF, and a second would have no place.
    for (std::size_t i = 0; i < c.Words.size() && c.Pc + 2 * i + 1 < flash.size(); ++i) {
        // Program words are stored low byte first: 0x920F becomes 0x0F, then 0x92.
        flash[c.Pc + 2 * i] = static_cast<uint8_t>(c.Words[i]);
        flash[c.Pc + 2 * i + 1] = static_cast<uint8_t>(c.Words[i] >> 8);
    }
    auto set16 = [&](int at, uint16_t v) {
        data[at] = static_cast<uint8_t>(v);
        data[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // SP and the pointers live in data memory, where the registers are the first 32 bytes: X is
    // r26 and r27, Y r28 and r29, Z r30 and r31, low byte first. PcBytes, Rampz and Eind keep
    // their defaults, under which the cases expect two-byte return addresses and no elpm or
    // eicall.
    set16(0x5D, c.Sp);
    set16(26, c.X);
    set16(28, c.Y);
    set16(30, c.Z);
    TStepView v;
    v.Flash = flash.data();
    v.FlashEnd = 0x7FFF;
    // One past the last program byte, while FlashEnd is the last byte itself. Here the whole flash
    // counts as program, so only the flash's own end can refuse a jump.
    v.ProgramEnd = 0x8000;
    v.Data = data.data();
    v.RamStart = 0x0100;
    v.RamEnd = 0x08FF;
    v.Pc = c.Pc;
    // Named as the origin when PC itself is already outside: PC 0x8000 is reported as coming from
    // 0x7FFE. A bad jump found at PC names PC instead.
    v.LastPc = c.Pc - 2;
    v.InterruptDue = c.InterruptDue;
    v.Sleeping = c.Sleeping;
    return CheckStep(v);
}

TEST(StepGuard, StackAccessStaysInSram) {
    // A push writes at SP and then lowers it, a pop raises SP and then reads. So a call at SP
    // 0x0100 writes 0x0100 and fails on 0x00FF, while icall at 0x0101 just fits. A ret at 0x08FE
    // reads 0x08FF and fails on 0x0900, while reti at 0x08FD ends on 0x08FF. SP 0xFFFF, which is
    // what 0 wraps to, counts as above RAM, not as an overflow.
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
        // Adds the case's name to a failure. EXPECT_EQ does not stop the loop, so one bad row does
        // not hide the others.
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Check(c), c.Reason);
    }
}

TEST(StepGuard, PointersStayInDataSpace) {
    // The address tested is the one really accessed: -X from 0x0901 gives 0x0900 and is refused,
    // X+ at 0x08FF uses 0x08FF and passes. Y+63 from 0x08C1 is 0x0900, from 0x08C0 it is 0x08FF.
    // Addresses below RAM are registers and I/O, so a store to 0x0025 passes. For lpm, Z is a byte
    // address in flash, with 0x7FFF the last one allowed.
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
    // Jump operands count words and the messages count bytes: call 0x8000 goes to 0x10000, ijmp
    // with Z 0x4000 to 0x8000. In the last word, a two-word instruction or a skip already needs
    // the word at 0x8000. The skip at 0x7FFC may run because the word after it is still in flash;
    // landing on 0x8000 is left to the next step's check.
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
    // SP at RAMEND, low byte first, so the stack gives no reason to refuse.
    data[0x5D] = 0xFF;
    data[0x5E] = 0x08;
    TStepView v;
    v.Flash = flash.data();
    v.FlashEnd = 0x7FFF;
    // The last word loaded is at 0x0084. FlashEnd stays at 0x7FFF, so 0x6000 is inside the flash
    // and only this limit can refuse it.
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

// The same checks on a controller laid out as the ATmega2560: 256 KB of
// flash, SRAM from 0x0200 to 0x21FF, a 22-bit program counter (calls and
// interrupts push three bytes), RAMPZ at 0x5B and EIND at 0x5C.
struct TWideCase {
    const char* What;
    std::vector<uint16_t> Words;  // at PC
    uint16_t Sp = 0x21FF, Z = 0;
    // These supply the address bits above Z. Rampz 3 with Z 0xFFFF is byte 0x3FFFF, the last one.
    // Eind counts words: 1 with Z 0xFFFF is word 0x1FFFF, byte 0x3FFFE, and 2 with Z 0 is byte
    // 0x40000, just past the end.
    uint8_t Rampz = 0, Eind = 0;
    std::string Reason;  // empty: it may run
    bool InterruptDue = false;
};

// With pageRegisters false the memory is the same, but the view gives no address for RAMPZ and
// EIND.
std::string CheckWide(const TWideCase& c, bool pageRegisters = true) {
    constexpr uint32_t Pc = 0x0100;
    std::vector<uint8_t> flash(0x40000, 0xFF), data(0x2200, 0);
    // No bound is needed as in Check: PC is fixed at 0x0100, far from the end of flash.
    for (std::size_t i = 0; i < c.Words.size(); ++i) {
        flash[Pc + 2 * i] = static_cast<uint8_t>(c.Words[i]);
        flash[Pc + 2 * i + 1] = static_cast<uint8_t>(c.Words[i] >> 8);
    }
    data[0x5D] = static_cast<uint8_t>(c.Sp);
    data[0x5E] = static_cast<uint8_t>(c.Sp >> 8);
    data[30] = static_cast<uint8_t>(c.Z);
    data[31] = static_cast<uint8_t>(c.Z >> 8);
    data[0x5B] = c.Rampz;
    data[0x5C] = c.Eind;
    TStepView v;
    v.Flash = flash.data();
    v.FlashEnd = 0x3FFFF;
    v.ProgramEnd = 0x40000;
    v.Data = data.data();
    v.RamStart = 0x0200;
    v.RamEnd = 0x21FF;
    v.Pc = Pc;
    v.LastPc = Pc - 2;
    v.InterruptDue = c.InterruptDue;
    v.PcBytes = 3;
    // Zero stands for no such register. Data address 0 is r0, so it cannot be mistaken for a real
    // place.
    v.Rampz = pageRegisters ? 0x5B : 0;
    v.Eind = pageRegisters ? 0x5C : 0;
    return CheckStep(v);
}

TEST(StepGuard, ThreeBytePushesAndPagedFlash) {
    // A call at SP 0x0202 writes 0x0202, 0x0201 and 0x0200 and fits; one lower, its third byte
    // falls on 0x01FF. The first word of call and jmp holds the upper target bits: 0x940F adds
    // word 0x10000, byte 0x20000, and 0x941C adds word 0x20000, byte 0x40000. RAMPZ is used whole,
    // so 0x80 with Z 0x0010 is reported as 0x800010. spm takes its page from RAMPZ too, but is
    // reported as a write.
    const std::vector<TWideCase> cases{
        {"call, three bytes fit", {0x940E, 0x0000}, 0x0202, 0, 0, 0, ""},
        {"call, its third byte below RAM",
         {0x940E, 0x0000},
         0x0201,
         0,
         0,
         0,
         "stack overflow at 0x01FF (SP below RAM) at PC 0x0100"},
        {"rcall, its third byte below RAM",
         {0xD000},
         0x0201,
         0,
         0,
         0,
         "stack overflow at 0x01FF (SP below RAM) at PC 0x0100"},
        {"icall, its third byte below RAM",
         {0x9509},
         0x0201,
         0,
         0,
         0,
         "stack overflow at 0x01FF (SP below RAM) at PC 0x0100"},
        {"interrupt entry, its third byte below RAM",
         {0x0000},
         0x0201,
         0,
         0,
         0,
         "stack overflow at 0x01FF (SP below RAM) at PC 0x0100",
         true},
        {"ret with two bytes left",
         {0x9508},
         0x21FD,
         0,
         0,
         0,
         "read outside RAM at 0x2200 (the stack is empty) at PC 0x0100"},
        {"reti, three bytes", {0x9518}, 0x21FC, 0, 0, 0, ""},
        {"call into the upper 128 KB", {0x940F, 0x0000}, 0x21FF, 0, 0, 0, ""},
        {"jmp past flash",
         {0x941C, 0x0000},
         0x21FF,
         0,
         0,
         0,
         "jump outside flash to 0x40000 (from PC 0x0100)"},
        {"elpm in the last page", {0x9006}, 0x21FF, 0xFFFF, 3, 0, ""},
        {"elpm past flash",
         {0x9006},
         0x21FF,
         0x0000,
         4,
         0,
         "read outside flash at 0x40000 at PC 0x0100"},
        {"elpm r0 past flash",
         {0x95D8},
         0x21FF,
         0x0010,
         0x80,
         0,
         "read outside flash at 0x800010 at PC 0x0100"},
        {"eijmp inside", {0x9419}, 0x21FF, 0xFFFF, 0, 1, ""},
        {"eijmp past flash",
         {0x9419},
         0x21FF,
         0x0000,
         0,
         2,
         "jump outside flash to 0x40000 (from PC 0x0100)"},
        {"eicall, its third byte below RAM",
         {0x9519},
         0x0201,
         0,
         0,
         0,
         "stack overflow at 0x01FF (SP below RAM) at PC 0x0100"},
        {"spm past flash",
         {0x95E8},
         0x21FF,
         0x0000,
         4,
         0,
         "write outside flash at 0x40000 at PC 0x0100"},
    };
    for (const TWideCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(CheckWide(c), c.Reason);
    }
    // Without the page registers the library has no page to take.
    EXPECT_EQ(CheckWide({"eijmp", {0x9419}, 0x21FF, 0, 0, 0, ""}, false),
              "bad opcode 0x9419 at PC 0x0100 (not on this controller)");
    // Z and both pages are 0, an address inside flash, so the refusal can only come from the
    // absent register.
    EXPECT_EQ(CheckWide({"elpm", {0x9006}, 0x21FF, 0, 0, 0, ""}, false),
              "bad opcode 0x9006 at PC 0x0100 (not on this controller)");
}

}  // namespace
