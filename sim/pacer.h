// Keeps a simulation at the speed of the real controller: never ahead of
// the wall clock, and when the host falls behind, the time lost is given up
// rather than caught up later (a burst faster than real time would make a
// blinking LED or a UART look wrong in the other direction).
#pragma once

#include <cstdint>

class TPacer {
public:
    explicit TPacer(uint64_t clockHz) : ClockHz(clockHz) {}

    // From now on, cycle `cycle` belongs to wall time `wallNs`.
    void Rebase(uint64_t cycle, uint64_t wallNs);
    // The cycle the simulation may run up to at wall time wallNs. When it
    // is more than MaxDebtNs of cycles ahead of `cycle` (the host is too
    // slow), the base moves so that only MaxDebtNs remain to be made up.
    uint64_t Allowed(uint64_t cycle, uint64_t wallNs);
    // Wall nanoseconds until cycle `target` is due (0 when it is due now).
    uint64_t WaitNs(uint64_t target, uint64_t wallNs) const;

    // Simulated time over wall time since the last call (or since the
    // base); 1.0 for a simulation that keeps up.
    double Factor(uint64_t cycle, uint64_t wallNs);

    uint64_t ClockHz;
    static constexpr uint64_t MaxDebtNs = 20'000'000;

private:
    uint64_t BaseCycle = 0;
    uint64_t BaseWallNs = 0;
    uint64_t FactorCycle = 0;
    uint64_t FactorWallNs = 0;
};

// Simulated microseconds of a cycle count at a clock.
uint64_t CyclesToUs(uint64_t cycles, uint64_t clockHz);
