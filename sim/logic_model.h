// What the Logic analyser window shows of a pin trace, without a terminal:
// the rows (one a pin, one a UART direction), the cells of a time window
// drawn as text, the time ruler, zoom, scrolling, two cursors and their
// read-outs. The view around it only draws these strings and routes keys.
//
// Time runs in cycles of the traced controller; a cell stands for Scale
// cycles from Offset on. A pin's cell is "▁" (low), "▔" (high), "╱" or "╲"
// (one edge) or "▒" (more than one edge in the cell); a UART row shows
// each byte at its time, as its character or its value in hex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/pin_trace.h"

struct TLogicRow {
    enum TKind : uint8_t { Pin, UartTx, UartRx };
    TKind Kind = Pin;
    uint8_t Port = 0;  // Pin: index into the trace's ports; a UART's number otherwise
    uint8_t Bit = 0;   // Pin only
    std::string Name;  // "PB5", "UART0 TX"

    friend bool operator==(const TLogicRow&, const TLogicRow&) = default;
};

// "500.000 ms", "1.250 µs", "2.000 s": a span of time with three decimals
// in the unit that keeps it from 1 to 1000 (ns below a microsecond).
std::string LogicTimeText(double seconds);
// "1.000 kHz", "50.000 Hz", "2.500 MHz".
std::string LogicFrequencyText(double hz);
// The UTF-8 of a row of cells, as the view draws it.
std::string LogicCellsUtf8(const std::u32string& cells);

class TLogicModel {
public:
    static constexpr char32_t Low = U'\u2581';
    static constexpr char32_t High = U'\u2594';
    static constexpr char32_t Rise = U'\u2571';
    static constexpr char32_t Fall = U'\u2572';
    static constexpr char32_t Busy = U'\u2592';

    // pins[i]: the bits of the trace's port i that are pins of the chip
    // (missing ports: all eight). The trace must outlive the model; call
    // Reload after it changed.
    TLogicModel(const TPinTrace& trace, std::vector<uint8_t> pins = {});
    void Reload();
    void SetPins(std::vector<uint8_t> pins);

    // The pins that changed while recording (false), or every pin of the
    // ports (true); UART rows follow the pins either way.
    void ShowAllPins(bool all);
    bool AllPins() const { return AllPinRows; }
    const std::vector<TLogicRow>& Rows() const { return RowList; }

    // The traced span: from the start of recording to the last change
    // (at least one cycle).
    uint64_t FirstCycle() const { return First; }
    uint64_t LastCycle() const { return Last; }
    uint64_t ClockHz() const { return Trace.ClockHz ? Trace.ClockHz : 1; }
    // Seconds from the start of recording to a cycle.
    double SecondsAt(uint64_t cycle) const;

    // --- the time window: Width cells from Offset, Scale cycles a cell
    void SetWidth(int cells);
    int Width() const { return Cells; }
    uint64_t Scale() const { return CyclesPerCell; }
    uint64_t Offset() const { return Left; }
    // The scale at which the whole trace fits the width.
    uint64_t FitScale() const;
    // Sets the scale (1 .. FitScale) keeping the cycle at column col where
    // it stands; clamps the offset.
    void SetScale(uint64_t scale, int col);
    void ZoomIn();   // half the cycles a cell, around the moving cursor
    void ZoomOut();  // twice as many, up to the whole trace
    void ZoomFit();
    void SetOffset(uint64_t cycle);  // clamped to the trace
    void ScrollCells(int64_t cells);
    // Cycle at the left edge of column col, and the column of a cycle
    // (negative or >= Width off the window).
    uint64_t CycleAtColumn(int col) const;
    int64_t ColumnOf(uint64_t cycle) const;

    // --- drawing
    // Width cells of row r for the current window.
    std::u32string RowCells(std::size_t r) const;
    // Every row at once, in one walk over the events in view: what the
    // view draws. A row index beyond Rows() is not asked for.
    std::vector<std::u32string> AllRowCells() const;
    // The ruler: "0 ms      1 ms      2 ms" with labels at round times at
    // least 8 cells apart, counted from the start of recording.
    std::string Ruler() const;

    // --- cursors: two cycles; Moving says which one keys and clicks move
    uint64_t Cursor[2] = {0, 0};
    int Moving = 0;
    void SwitchCursor() { Moving ^= 1; }
    // Puts the moving cursor at a cycle (clamped) and scrolls it into view.
    void SetCursor(uint64_t cycle);
    void MoveCursorCells(int64_t cells);
    // To the next (dir > 0) or previous edge of row r's pin from the
    // moving cursor; false when there is none.
    bool JumpToEdge(std::size_t r, int dir);
    // "A 1.250 ms  B 2.250 ms  Δt 1.000 ms (1.000 kHz)".
    std::string CursorText() const;
    // Row r at the moving cursor: "PB5 high for 500.000 ms" (the run between
    // the edges around it; "at least" where the trace ends first), or a
    // UART's byte at the cursor.
    std::string LevelText(std::size_t r) const;

    // Level of a pin just before a cycle (true: high).
    bool LevelAt(uint8_t port, uint8_t bit, uint64_t cycle) const;

private:
    // Levels of every port before event index i, from the nearest
    // checkpoint on.
    std::vector<uint8_t> LevelsBefore(std::size_t i) const;
    uint8_t PortLevelBefore(std::size_t i, uint8_t port) const;
    void BuildRows();
    void ClampOffset();
    void KeepCursorInView();
    // The cycle of the edge of a pin after (dir > 0) or before the cycle;
    // false when there is none.
    bool FindEdge(uint8_t port, uint8_t bit, uint64_t cycle, int dir, uint64_t& at) const;
    std::string PinName(uint8_t port, uint8_t bit) const;

    const TPinTrace& Trace;
    std::vector<uint8_t> PinMask;
    bool AllPinRows = false;
    std::vector<TLogicRow> RowList;
    // Which bits of each port changed; which UARTs sent or took bytes.
    std::vector<uint8_t> Changed;
    std::vector<uint8_t> UartTxSeen, UartRxSeen;
    // The events in blocks of CheckpointStep: for each, the levels of every
    // port before its first event, the bits of each port that changed in
    // it once or more and twice or more, and whether it holds UART bytes.
    // Drawing and the edge search step over whole blocks with them.
    static constexpr std::size_t CheckpointStep = 4096;
    struct TBlock {
        std::vector<uint8_t> Levels, Once, Twice;
        bool Bytes = false;
    };
    std::vector<TBlock> Checkpoints;
    uint64_t First = 0, Last = 1;
    int Cells = 1;
    uint64_t CyclesPerCell = 1;
    uint64_t Left = 0;
};
