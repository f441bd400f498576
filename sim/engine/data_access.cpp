#include "sim/engine/data_access.h"

namespace {

constexpr uint16_t Spl = 0x5D;  // SPH follows it

uint16_t Reg16(const uint8_t* data, int low) {
    return static_cast<uint16_t>(data[low] | data[low + 1] << 8);
}

int One(TDataAccess out[2], uint32_t addr, uint8_t len, bool read, bool write) {
    out[0] = {static_cast<uint16_t>(addr), len, read, write};
    return 1;
}

}  // namespace

int DataAccesses(uint16_t w, uint16_t k, const uint8_t* data, TDataAccess out[2]) {
    const uint16_t x = Reg16(data, 26), y = Reg16(data, 28), z = Reg16(data, 30);
    const uint16_t sp = Reg16(data, Spl);
    // lds, sts
    if ((w & 0xFE0F) == 0x9000) return One(out, k, 1, true, false);
    if ((w & 0xFE0F) == 0x9200) return One(out, k, 1, false, true);
    // push, pop
    if ((w & 0xFE0F) == 0x920F) return One(out, sp, 1, false, true);
    if ((w & 0xFE0F) == 0x900F) return One(out, sp + 1u, 1, true, false);
    // call, rcall, icall: the return address goes on the stack
    if ((w & 0xFE0E) == 0x940E || (w & 0xF000) == 0xD000 || w == 0x9509)
        return One(out, sp - 1u, 2, false, true);
    // ret, reti
    if (w == 0x9508 || w == 0x9518) return One(out, sp + 1u, 2, true, false);
    // ld, st through X, Y, Z; xch, las, lac, lat
    if ((w & 0xFC00) == 0x9000) {
        const bool store = w & 0x0200;
        switch (w & 0x000F) {
            case 0x1:
                return One(out, z, 1, !store, store);
            case 0x2:
                return One(out, static_cast<uint16_t>(z - 1), 1, !store, store);
            case 0x9:
                return One(out, y, 1, !store, store);
            case 0xA:
                return One(out, static_cast<uint16_t>(y - 1), 1, !store, store);
            case 0xC:
            case 0xD:
                return One(out, x, 1, !store, store);
            case 0xE:
                return One(out, static_cast<uint16_t>(x - 1), 1, !store, store);
            case 0x4:
            case 0x5:
            case 0x6:
            case 0x7:
                if (store) return One(out, z, 1, true, true);
                return 0;  // lpm, elpm read flash
            default:
                return 0;
        }
    }
    // ldd, std from Y or Z with a displacement
    if ((w & 0xD000) == 0x8000) {
        const uint32_t q = (w >> 8 & 0x20) | (w >> 7 & 0x18) | (w & 7);
        const bool store = w & 0x0200;
        return One(out, (w & 0x8 ? y : z) + q, 1, !store, store);
    }
    // in, out
    if ((w & 0xF000) == 0xB000) {
        const uint32_t a = ((w & 0x0600) >> 5 | (w & 0xF)) + 0x20u;
        const bool store = w & 0x0800;
        return One(out, a, 1, !store, store);
    }
    // cbi, sbic, sbi, sbis
    if ((w & 0xFC00) == 0x9800) {
        const uint32_t a = ((w >> 3) & 0x1F) + 0x20u;
        const bool modify = (w & 0x0100) == 0;  // cbi, sbi
        return One(out, a, 1, true, modify);
    }
    return 0;
}
