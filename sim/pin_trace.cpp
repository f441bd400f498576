#include "sim/pin_trace.h"

#include <algorithm>

TPinTrace::TPinTrace(std::size_t capacity) : Ring(std::max<std::size_t>(capacity, 1)) {}

void TPinTrace::Add(const TPinEvent& e) {
    if (Count == Ring.size()) {
        // The oldest goes; what it set becomes the start.
        const TPinEvent& old = Ring[Head];
        if (old.Kind == TPinEvent::Levels && old.Port < StartLevels.size()) {
            StartLevels[old.Port] = old.Value;
            if (old.Port < StartDdr.size()) StartDdr[old.Port] = old.Ddr;
        }
        StartCycle = old.Cycle;
        Ring[Head] = e;
        Head = (Head + 1) % Ring.size();
        ++DroppedCount;
        return;
    }
    Ring[(Head + Count) % Ring.size()] = e;
    ++Count;
}

void TPinTrace::Clear() {
    Head = Count = 0;
    DroppedCount = 0;
}

std::size_t TPinTrace::Size() const {
    return Count;
}

std::size_t TPinTrace::Capacity() const {
    return Ring.size();
}

uint64_t TPinTrace::Dropped() const {
    return DroppedCount;
}

const TPinEvent& TPinTrace::operator[](std::size_t i) const {
    return Ring[(Head + i) % Ring.size()];
}

std::size_t TPinTrace::LowerBound(uint64_t cycle) const {
    std::size_t lo = 0, hi = Count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if ((*this)[mid].Cycle < cycle)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

uint8_t TPinTrace::LevelsAfter(std::size_t i, uint8_t port, uint8_t* ddr) const {
    if (i != npos && i < Count) {
        for (std::size_t k = i + 1; k-- > 0;) {
            const TPinEvent& e = (*this)[k];
            if (e.Kind == TPinEvent::Levels && e.Port == port) {
                if (ddr) *ddr = e.Ddr;
                return e.Value;
            }
        }
    }
    if (ddr) *ddr = port < StartDdr.size() ? StartDdr[port] : 0;
    return port < StartLevels.size() ? StartLevels[port] : 0;
}
