// TSyntaxCache: the colouring states at line starts of one text, kept so
// that drawing a line costs that line, not the text above it.
//
// Checkpoints hold the state at a line start roughly every Interval bytes;
// a few hints hold the states of the lines drawn last (the top of the view,
// the line after the last one coloured). An edit makes the checkpoints
// after it stale rather than dropping them: when a later walk reaches a
// stale checkpoint with the state it holds, everything after it up to the
// next edited stretch is right again, so typing "/*" and then "*/" far above
// the view costs a walk to the next checkpoint, not through the whole text.
// Edits in one place move the checkpoints behind them by a pending offset,
// so a key costs a binary search, not a pass over the checkpoints.
//
// The text is read through a TTextSource; the cache must be told of every
// change (Edited) after the text shows it, or be Reset.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "editor/syntax_c.h"
#include "editor/text_source.h"

class TSyntaxCache {
public:
    explicit TSyntaxCache(const TTextSource& Text, const TAvrRegisters* Regs = nullptr,
                          uint32_t Interval = 4096);

    // Removed bytes at Pos were replaced by Inserted bytes; Text already
    // holds the new text.
    void Edited(uint32_t Pos, uint32_t Removed, uint32_t Inserted);
    // The whole text changed (a file was loaded).
    void Reset();
    // The registers to colour (a different controller); states stay.
    void SetRegisters(const TAvrRegisters* Regs) { Registers = Regs; }
    const TAvrRegisters* GetRegisters() const { return Registers; }

    // The state at the start of the line that holds P: after every line
    // that ends before P. A walk there from the nearest state known right
    // reads at most WalkLimit bytes: farther off, the answer is the state of
    // the nearest checkpoint, right or not, which Guessed then tells.
    TSyntaxState StateAt(uint32_t P);
    uint32_t WalkLimit = UINT32_MAX;
    // Whether an answer since the last ClearGuessed was such a guess.
    bool Guessed() const { return AnyGuess; }
    void ClearGuessed() { AnyGuess = false; }
    // Whether StateAt(P) answers without a guess now.
    bool Settled(uint32_t P) const;

    // Work for idle time: carries the states known right on through about
    // Budget more bytes of the text. True while there is more to do.
    bool Advance(uint32_t Budget);

    struct TLine {
        uint32_t Length = 0;    // bytes of the line, without its break
        uint32_t Coloured = 0;  // of them, classes written to Out
        TSyntaxState Start;     // the state the line starts in
        TSyntaxState End;       // the state at its end, when EndKnown
        bool EndKnown = false;  // false for a line too long to read whole
    };
    // Colours the line that starts at LinePtr: Out gets the classes of its
    // first Out.size() bytes. A line longer than LongLine bytes is read only
    // as far as Out reaches, so drawing it stays cheap.
    TLine ColourLine(uint32_t LinePtr, std::span<TSyntaxClass> Out);

    // The bytes of the line from LinePtr to LineEnd, in one piece (copied
    // when the line lies on both sides of the editor's gap); valid until the
    // next call.
    std::span<const uint8_t> LineBytes(uint32_t LinePtr, uint32_t LineEnd);

    const TTextSource& Source() const { return Text; }
    // For tests and measurements: checkpoints held, and of them known right.
    size_t CheckpointCount() const { return Cps.size(); }
    size_t ValidCheckpoints() const { return Valid; }

    // Lines longer than this are coloured only as far as they are drawn.
    static constexpr uint32_t LongLine = 64 * 1024;

private:
    struct TCheckpoint {
        uint32_t Pos;  // stored without the pending offset (see PosOf)
        TSyntaxState State;
        bool Dirty;  // the text just before it changed since State was worked out
    };
    struct THint {
        uint32_t Pos = 0;
        TSyntaxState State;
        bool Used = false;
    };

    uint32_t PosOf(size_t I) const {
        return Cps[I].Pos + (I >= ShiftFrom ? static_cast<uint32_t>(ShiftDelta) : 0u);
    }
    void SetPos(size_t I, uint32_t P) {
        Cps[I].Pos = P - (I >= ShiftFrom ? static_cast<uint32_t>(ShiftDelta) : 0u);
    }
    // Applies the pending offset to the checkpoints it covers.
    void Materialize();
    // The first checkpoint at or after P (Cps.size() when none).
    size_t FirstAtOrAfter(uint32_t P) const;
    // The last valid checkpoint at or before P.
    size_t LastValidAtOrBefore(uint32_t P) const;
    // Records the state at the line start Cur, reached by a walk whose last
    // checkpoint behind it is I. Returns true when the walk met a stale
    // checkpoint holding the same state, which made more checkpoints valid:
    // the walk then starts again from the best of them.
    bool Note(size_t& I, uint32_t Cur, TSyntaxState S);
    // Walks line by line from the line start Cur in state S (I the last
    // checkpoint at or before it) to the line that holds P. True when Note
    // made more checkpoints valid and the walk should start again.
    bool Walk(size_t& I, uint32_t& Cur, TSyntaxState& S, uint32_t P);
    const THint* FindHint(uint32_t P) const;
    void AddHint(uint32_t P, TSyntaxState S);

    const TTextSource& Text;
    const TAvrRegisters* Registers;
    uint32_t Interval;
    std::vector<TCheckpoint> Cps;
    size_t Valid = 1;  // Cps[0, Valid) are right for the current text
    size_t ShiftFrom = 1;
    int64_t ShiftDelta = 0;
    // The line after the one coloured last, and the states found by walks.
    THint Chain;
    std::array<THint, 6> Hints;
    size_t NextHint = 0;
    // The text is known right up to here (Advance's walks got this far).
    uint32_t Reached = 0;
    bool LastGuess = false;  // the last StateAt guessed
    bool AnyGuess = false;
    std::vector<uint8_t> Scratch;
    std::vector<TSyntaxClass> Discard;
};
