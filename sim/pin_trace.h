// A record of what the pins did over time: every change of a port's pin
// levels, and every byte a UART sent or took, with the simulated cycle it
// happened at. tolve-sim keeps one as the program runs (a ring: the newest
// changes stay, the oldest go), writes it to a file when asked, and the
// IDE reads that file back for its logic analyser and exports it as VCD.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TPinEvent {
    enum TKind : uint8_t {
        Levels = 0,   // Port's pins now read Value (bit 7..0), directions Ddr
        UartOut = 1,  // the program's UART Port sent the byte Value
        UartIn = 2,   // the UART Port took the byte Value
    };
    uint64_t Cycle = 0;
    uint8_t Kind = Levels;
    uint8_t Port = 0;  // Levels: index into TPinTrace::Ports; a UART's number otherwise
    uint8_t Value = 0;
    uint8_t Ddr = 0;

    friend bool operator==(const TPinEvent&, const TPinEvent&) = default;
};

class TPinTrace {
public:
    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 20;  // 1,048,576 events

    explicit TPinTrace(std::size_t capacity = DefaultCapacity);

    // What the events refer to: the port letters in index order ("BCD")
    // and the clock that turns cycles into time.
    std::string Ports;
    uint64_t ClockHz = 0;
    // The levels and directions of every port when the oldest event kept
    // was recorded (updated as the oldest ones go), by port index.
    std::vector<uint8_t> StartLevels, StartDdr;
    uint64_t StartCycle = 0;  // when recording began (or the oldest kept event's cycle)

    // Adds an event (its cycle not before the last one's); the oldest goes
    // when the ring is full.
    void Add(const TPinEvent& e);
    void Clear();
    std::size_t Size() const;
    std::size_t Capacity() const;
    // Events let go since the last Clear because the ring was full.
    uint64_t Dropped() const;
    // A trace read back from a file counts the ones its writer let go.
    void NoteDropped(uint64_t n) { DroppedCount = n; }
    // Oldest first: 0 .. Size() - 1.
    const TPinEvent& operator[](std::size_t i) const;
    // The first event at or after cycle (Size() when none): a binary search.
    std::size_t LowerBound(uint64_t cycle) const;
    // The levels and directions of a port just after event i was applied
    // (i == npos: at the start), found by walking back from i to the last
    // Levels event of that port, but never further than the snapshot of
    // all ports taken every SnapshotEvery events: a view asking for many
    // points stays fast on a full ring.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    uint8_t LevelsAfter(std::size_t i, uint8_t port, uint8_t* ddr = nullptr) const;

    static constexpr std::size_t SnapshotEvery = 4096;
    static constexpr std::size_t MaxPorts = 16;  // port indexes the snapshots follow

private:
    using TLevels = std::array<uint8_t, 2 * MaxPorts>;  // levels, then directions
    std::vector<TPinEvent> Ring;
    std::size_t Head = 0;  // index of the oldest event
    std::size_t Count = 0;
    uint64_t DroppedCount = 0;
    // Events are numbered from the last Clear: Base is the oldest one kept.
    uint64_t Base = 0;
    // Every port's levels after the newest event, and before the first
    // event of each block of SnapshotEvery (by block number, in a ring).
    TLevels Current{};
    std::vector<TLevels> Snapshots;
    void StartLevelsNow();
    void DropOldest(const TPinEvent& e);
};

// Inline: the simulator adds one on every change of a pin.
inline void TPinTrace::Add(const TPinEvent& e) {
    const uint64_t number = Base + Count;
    if (number % SnapshotEvery == 0) {
        if (number == 0) StartLevelsNow();
        Snapshots[(number / SnapshotEvery) % Snapshots.size()] = Current;
    }
    if (e.Kind == TPinEvent::Levels && e.Port < MaxPorts) {
        Current[e.Port] = e.Value;
        Current[MaxPorts + e.Port] = e.Ddr;
    }
    if (Count == Ring.size()) return DropOldest(e);
    std::size_t at = Head + Count;
    if (at >= Ring.size()) at -= Ring.size();
    Ring[at] = e;
    ++Count;
}

// The trace file tolve-sim writes on "trace save PATH": a short text
// header, then the events in binary (little-endian), so that a million of
// them are written and read back in milliseconds. False with a reason.
// SaveTrace makes a new file (mode 0600) and refuses one that is there, or
// a link; a file half written is taken away again. LoadTrace refuses a
// file that is not one, more events than trace can hold, and anything
// that does not add up; on failure trace is as it was.
bool SaveTrace(const TPinTrace& trace, const std::string& path, std::string& error);
bool LoadTrace(const std::string& path, TPinTrace& trace, std::string& error);
// The file's contents, as SaveTrace writes them and LoadTrace reads them.
std::string FormatTrace(const TPinTrace& trace);
bool ParseTrace(std::string_view bytes, TPinTrace& trace, std::string& error);

// The trace as a Value Change Dump that common waveform viewers open: one
// wire per pin that was a pin of the ports ("PB5"), an 8-bit vector per
// UART's bytes, the time scale in ns. pins[i]: the bits of Ports[i] that
// are pins of the chip (0xFF: all). False with a reason.
bool WriteVcd(const TPinTrace& trace, const std::vector<uint8_t>& pins, const std::string& path,
              std::string& error);
