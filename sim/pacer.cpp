/*
 * Turns wall time into a cycle budget and back, counting from a base pair of cycle and wall time
 * that stand for the same moment. Allowed may move that pair when the simulation lags, and WaitNs
 * then counts from the moved one. Factor keeps a pair of its own, so measuring the speed leaves
 * the pacing alone; Rebase sets both.
 */
#include "sim/pacer.h"

namespace {

__extension__ typedef unsigned __int128 TWide;

// a * b / c without overflow for the sizes met here (cycles of days at 20 MHz).
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c) {
    return static_cast<uint64_t>(static_cast<TWide>(a) * b / c);
}

}  // namespace

uint64_t CyclesToUs(uint64_t cycles, uint64_t clockHz) {
    return clockHz == 0 ? 0 : MulDiv(cycles, 1'000'000, clockHz);
}

void TPacer::Rebase(uint64_t cycle, uint64_t wallNs) {
    BaseCycle = FactorCycle = cycle;
    BaseWallNs = FactorWallNs = wallNs;
}

uint64_t TPacer::Allowed(uint64_t cycle, uint64_t wallNs) {
    if (wallNs < BaseWallNs) return BaseCycle;
    const uint64_t allowed = BaseCycle + MulDiv(wallNs - BaseWallNs, ClockHz, 1'000'000'000);
    const uint64_t maxDebt = MulDiv(MaxDebtNs, ClockHz, 1'000'000'000);
    // At 16 MHz maxDebt is 320,000 cycles: with cycle at 1,000,000 and allowed at 2,000,000, the
    // base moves to 1,320,000 and 680,000 cycles are given up.
    if (allowed > cycle + maxDebt) {
        // Behind: forget what cannot be made up without running fast.
        BaseCycle = cycle + maxDebt;
        BaseWallNs = wallNs;
        return BaseCycle;
    }
    return allowed;
}

uint64_t TPacer::WaitNs(uint64_t target, uint64_t wallNs) const {
    // Also keeps the unsigned subtraction below from wrapping.
    if (target <= BaseCycle) return 0;
    const uint64_t due = BaseWallNs + MulDiv(target - BaseCycle, 1'000'000'000, ClockHz);
    return due > wallNs ? due - wallNs : 0;
}

double TPacer::Factor(uint64_t cycle, uint64_t wallNs) {
    const uint64_t dCycles = cycle - FactorCycle;
    const uint64_t dWall = wallNs - FactorWallNs;
    FactorCycle = cycle;
    FactorWallNs = wallNs;
    if (dWall == 0 || ClockHz == 0) return 1.0;
    return static_cast<double>(dCycles) / static_cast<double>(ClockHz) /
           (static_cast<double>(dWall) / 1e9);
}
