#include "sim/engine/step_guard.h"

#include <cstdio>

namespace {

// Data-space addresses of the stack pointer, the same on every AVR we run.
constexpr uint16_t Spl = 0x5D, Sph = 0x5E;

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

class TStep {
public:
    explicit TStep(const TStepView& v) : V(v) {}

    std::string Check() const {
        if (V.Pc + 1 > V.FlashEnd) return Jump(V.Pc, V.LastPc);
        if (V.Pc >= V.ProgramEnd) return Jump(V.Pc, V.LastPc);
        // An interrupt pushes the return address before anything runs;
        // when it waits one more instruction, that one is checked too.
        if (V.InterruptDue) {
            const std::string s = Push(V.PcBytes);
            if (!s.empty()) return s;
        }
        if (V.Sleeping) return {};
        const uint16_t w = Word(V.Pc);
        const bool twoWords = IsTwoWords(w);
        if (twoWords && V.Pc + 3 > V.FlashEnd) return Jump(V.Pc + 2, V.Pc);
        // A skip looks at the next instruction to know its length.
        if (IsSkip(w) && V.Pc + 3 > V.FlashEnd) return Jump(V.Pc + 2, V.Pc);
        const uint16_t k = twoWords ? Word(V.Pc + 2) : 0;
        return Instruction(w, k);
    }

private:
    uint16_t Word(uint32_t at) const {
        return static_cast<uint16_t>(V.Flash[at] | V.Flash[at + 1] << 8);
    }
    uint16_t Reg16(int low) const {
        return static_cast<uint16_t>(V.Data[low] | V.Data[low + 1] << 8);
    }
    uint16_t Sp() const { return static_cast<uint16_t>(V.Data[Spl] | V.Data[Sph] << 8); }

    static bool IsTwoWords(uint16_t w) {
        return (w & 0xFE0E) == 0x940C      // jmp
               || (w & 0xFE0E) == 0x940E   // call
               || (w & 0xFC0F) == 0x9000;  // lds, sts
    }

    static bool IsSkip(uint16_t w) {
        return (w & 0xFC00) == 0x1000      // cpse
               || (w & 0xFC08) == 0xFC00   // sbrc, sbrs
               || (w & 0xFD00) == 0x9900;  // sbic, sbis
    }

    std::string At() const { return " at PC " + Hex(V.Pc); }

    std::string Jump(uint32_t to, uint32_t from) const {
        if (to + 1 > V.FlashEnd)
            return "jump outside flash to " + Hex(to) + " (from PC " + Hex(from) + ")";
        return "jump outside the program to " + Hex(to) + " (from PC " + Hex(from) +
               "; the flash there is empty)";
    }

    // n bytes pushed at SP, SP-1, ...: each must land in SRAM.
    std::string Push(int n) const {
        const int32_t sp = Sp();
        for (int32_t i = 0; i < n; ++i) {
            const int32_t at = sp - i;
            if (at < V.RamStart)
                return "stack overflow at " + Hex(static_cast<uint32_t>(at) & 0xFFFF) +
                       " (SP below RAM)" + At();
            if (at > V.RamEnd)
                return "write outside RAM at " + Hex(static_cast<uint32_t>(at)) +
                       " (SP above RAM)" + At();
        }
        return {};
    }

    // n bytes popped from SP+1, ...: reading above RAM is an empty stack.
    std::string Pop(int n) const {
        const uint32_t top = static_cast<uint32_t>(Sp()) + static_cast<uint32_t>(n);
        if (top > V.RamEnd)
            return "read outside RAM at " + Hex(top) + " (the stack is empty)" + At();
        return {};
    }

    std::string Access(uint32_t at, bool write) const {
        if (at <= V.RamEnd) return {};
        return std::string(write ? "write" : "read") + " outside RAM at " + Hex(at) + At();
    }

    std::string Target(uint32_t to) const {
        if (to + 1 > V.FlashEnd) return Jump(to, V.Pc);
        return {};
    }

    // Z, extended by the page register at page (bits 16..23) where the
    // controller has it.
    uint32_t Extended(uint16_t page, uint16_t z) const {
        return page ? static_cast<uint32_t>(V.Data[page]) << 16 | z : z;
    }

    std::string Instruction(uint16_t w, uint16_t k) const {
        const uint16_t x = Reg16(26), y = Reg16(28), z = Reg16(30);
        // For flash beyond 64 KB: elpm through RAMPZ, eijmp and eicall
        // through EIND; without the register the library has nothing to
        // take the page from.
        if (w == 0x95D8) return V.Rampz ? Flash(Extended(V.Rampz, z)) : NotHere(w);
        if (w == 0x9419 || w == 0x9519) {
            if (!V.Eind) return NotHere(w);
            // eijmp's target is checked here, eicall's where it lands.
            if (w == 0x9419) return Target(Extended(V.Eind, z) * 2);
            return Push(V.PcBytes);
        }
        // push, pop
        if ((w & 0xFE0F) == 0x920F) return Push(1);
        if ((w & 0xFE0F) == 0x900F) return Pop(1);
        // call, rcall, icall
        if ((w & 0xFE0E) == 0x940E) {
            const std::string s = Push(V.PcBytes);
            if (!s.empty()) return s;
            return Target(static_cast<uint32_t>((w & 0x01F0) << 13 | (w & 1) << 16 | k) * 2);
        }
        if ((w & 0xF000) == 0xD000 || w == 0x9509) return Push(V.PcBytes);
        // ret, reti
        if (w == 0x9508 || w == 0x9518) return Pop(V.PcBytes);
        // jmp
        if ((w & 0xFE0E) == 0x940C)
            return Target(static_cast<uint32_t>((w & 0x01F0) << 13 | (w & 1) << 16 | k) * 2);
        // ijmp (icall's target is checked where it lands)
        if (w == 0x9409) return Target(static_cast<uint32_t>(z) * 2);
        // lds, sts
        if ((w & 0xFE0F) == 0x9000) return Access(k, false);
        if ((w & 0xFE0F) == 0x9200) return Access(k, true);
        // ld, st through X, Y, Z with post-increment or pre-decrement
        if ((w & 0xFC00) == 0x9000) {
            const bool write = w & 0x0200;
            switch (w & 0x000F) {
                case 0x1:
                    return Access(z, write);
                case 0x2:
                    return Access(static_cast<uint16_t>(z - 1), write);
                case 0x9:
                    return Access(y, write);
                case 0xA:
                    return Access(static_cast<uint16_t>(y - 1), write);
                case 0xC:
                case 0xD:
                    return Access(x, write);
                case 0xE:
                    return Access(static_cast<uint16_t>(x - 1), write);
                case 0x4:
                case 0x5:
                    // lpm Rd, Z(+); with bit 9 set: xch, las through Z
                    return write ? Access(z, true) : Flash(z);
                case 0x6:
                case 0x7:
                    // elpm Rd, Z(+); with bit 9 set: lac, lat through Z
                    if (write) return Access(z, true);
                    return V.Rampz ? Flash(Extended(V.Rampz, z)) : NotHere(w);
                default:
                    return {};
            }
        }
        // ldd, std with a displacement from Y or Z (ld, st Y and Z too)
        if ((w & 0xD000) == 0x8000) {
            const uint32_t q = (w >> 8 & 0x20) | (w >> 7 & 0x18) | (w & 7);
            return Access((w & 0x8 ? y : z) + q, w & 0x0200);
        }
        // lpm (r0), spm
        if (w == 0x95C8) return Flash(z);
        if (w == 0x95E8 && Extended(V.Rampz, z) + 1u > V.FlashEnd)
            return "write outside flash at " + Hex(Extended(V.Rampz, z)) + At();
        return {};
    }

    std::string NotHere(uint16_t w) const {
        char buf[80];
        std::snprintf(buf, sizeof buf, "bad opcode 0x%04x at PC 0x%04X (not on this controller)", w,
                      V.Pc);
        return buf;
    }

    std::string Flash(uint32_t at) const {
        if (at <= V.FlashEnd) return {};
        return "read outside flash at " + Hex(at) + At();
    }

    const TStepView& V;
};

}  // namespace

std::string CheckStep(const TStepView& v) {
    return TStep(v).Check();
}
