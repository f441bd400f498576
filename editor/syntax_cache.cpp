#include "editor/syntax_cache.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsBreak(uint8_t C) {
    return C == '\r' || C == '\n';
}

constexpr uint32_t NoCr = UINT32_MAX;
constexpr uint32_t CrStretch = 64 * 1024;

// The first B in Base[From, To), or To.
uint32_t FindByte(const uint8_t* Base, uint32_t From, uint32_t To, uint8_t B) {
    if (From >= To) return To;
    const void* Hit = std::memchr(Base + From, B, To - From);
    return Hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(Hit) - Base) : To;
}

}  // namespace

TSyntaxCache::TSyntaxCache(const TTextSource& Text, const TAvrRegisters* Regs, uint32_t Interval)
    : Text(Text), Registers(Regs), Interval(std::max<uint32_t>(Interval, 64)) {
    Reset();
}

void TSyntaxCache::Reset() {
    // The text's start is a line start in plain code, whatever the text.
    Cps.assign(1, TCheckpoint{0, {}, false});
    Valid = 1;
    ShiftFrom = 1;
    ShiftDelta = 0;
    Chain = {};
    Hints.fill({});
    Reached = 0;
}

void TSyntaxCache::Materialize() {
    if (ShiftDelta != 0)
        for (size_t I = ShiftFrom; I < Cps.size(); ++I)
            Cps[I].Pos += static_cast<uint32_t>(ShiftDelta);
    ShiftFrom = Cps.size();
    ShiftDelta = 0;
}

size_t TSyntaxCache::FirstAtOrAfter(uint32_t P) const {
    size_t Lo = 0, Hi = Cps.size();
    while (Lo < Hi) {
        const size_t Mid = (Lo + Hi) / 2;
        if (PosOf(Mid) < P)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo;
}

size_t TSyntaxCache::LastValidAtOrBefore(uint32_t P) const {
    size_t Lo = 1, Hi = Valid;  // Cps[0] is at 0, at or before any P
    while (Lo < Hi) {
        const size_t Mid = (Lo + Hi) / 2;
        if (PosOf(Mid) <= P)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo - 1;
}

void TSyntaxCache::Edited(uint32_t Pos, uint32_t Removed, uint32_t Inserted) {
    // States at or before Pos depend only on the text before Pos, which is
    // unchanged; but a line break now at Pos may pair with the one before
    // it, and then the line start at Pos is gone too.
    const bool Joins =
        Pos > 0 && Pos < Text.Length() && IsBreak(Text.At(Pos - 1)) && IsBreak(Text.At(Pos));
    const uint32_t Limit = Joins ? Pos : Pos + 1;
    Reached = std::min(Reached, Pos);

    if (Chain.Used && Chain.Pos >= Limit) Chain.Used = false;
    for (auto& H : Hints)
        if (H.Used && H.Pos >= Limit) H.Used = false;

    const size_t K = FirstAtOrAfter(Limit);
    if (K >= Cps.size()) return;
    // The first checkpoint not yet checked bounds a stretch of its own: a
    // walk that finds the checkpoints from K on right again must stop there.
    if (K < Valid && Valid < Cps.size()) Cps[Valid].Dirty = true;
    Valid = std::min(Valid, K);
    const int64_t Delta = int64_t(Inserted) - int64_t(Removed);
    // Checkpoints inside the removed bytes are gone.
    const size_t J = Removed > 0 ? FirstAtOrAfter(Pos + Removed) : K;
    if (J > K) {
        Materialize();
        Cps.erase(Cps.begin() + static_cast<ptrdiff_t>(K), Cps.begin() + static_cast<ptrdiff_t>(J));
        ShiftFrom = K;
        ShiftDelta = Delta;
    } else if (ShiftDelta == 0 || ShiftFrom == K) {
        ShiftFrom = K;
        ShiftDelta += Delta;
    } else {
        Materialize();
        ShiftFrom = K;
        ShiftDelta = Delta;
    }
    if (K < Cps.size()) Cps[K].Dirty = true;
}

const TSyntaxCache::THint* TSyntaxCache::FindHint(uint32_t P) const {
    if (Chain.Used && Chain.Pos == P) return &Chain;
    for (const auto& H : Hints)
        if (H.Used && H.Pos == P) return &H;
    return nullptr;
}

void TSyntaxCache::AddHint(uint32_t P, TSyntaxState S) {
    for (auto& H : Hints)
        if (H.Used && H.Pos == P) {
            H.State = S;
            return;
        }
    Hints[NextHint] = {P, S, true};
    NextHint = (NextHint + 1) % Hints.size();
}

bool TSyntaxCache::Note(size_t& I, uint32_t Cur, TSyntaxState S) {
    if (I + 1 < Valid) {
        // Inside the known stretch: step over the checkpoints passed, and
        // put one in where typing has made a stretch long.
        if (PosOf(I + 1) <= Cur) {
            ++I;
            return false;
        }
        if (Cur - PosOf(I) >= Interval && PosOf(I + 1) - Cur >= Interval / 2) {
            Materialize();
            Cps.insert(Cps.begin() + static_cast<ptrdiff_t>(I + 1), TCheckpoint{Cur, S, false});
            ++Valid;
            ++I;
            ShiftFrom = Cps.size();
        }
        return false;
    }
    // At the frontier: stale checkpoints the walk passed without landing
    // on them no longer stand at line starts.
    size_t J = Valid;
    while (J < Cps.size() && PosOf(J) < Cur) ++J;
    if (J > Valid) {
        Materialize();
        Cps.erase(Cps.begin() + static_cast<ptrdiff_t>(Valid),
                  Cps.begin() + static_cast<ptrdiff_t>(J));
    }
    if (Valid < Cps.size() && PosOf(Valid) == Cur) {
        if (Cps[Valid].State == S) {
            // The same state at the same text: right up to the next edit.
            Cps[Valid].Dirty = false;
            ++Valid;
            while (Valid < Cps.size() && !Cps[Valid].Dirty) ++Valid;
            I = Valid - 1;
            return true;
        }
        Cps[Valid].State = S;
        Cps[Valid].Dirty = false;
        I = Valid++;
        return false;
    }
    if (Cur - PosOf(I) >= Interval) {
        if (Valid == Cps.size()) {
            Cps.push_back(TCheckpoint{0, S, false});
            SetPos(Valid, Cur);
        } else {
            Materialize();
            Cps.insert(Cps.begin() + static_cast<ptrdiff_t>(Valid), TCheckpoint{Cur, S, false});
            ShiftFrom = Cps.size();
        }
        I = Valid++;
    }
    return false;
}

bool TSyntaxCache::Walk(size_t& I, uint32_t& Cur, TSyntaxState& S, uint32_t P) {
    const uint32_t Len = Text.Length();
    while (Cur < P) {
        // Lines that lie whole in one run of the text are read in place, with
        // one memchr for LF a line; CRs are looked for a stretch at a time
        // (a text without any would otherwise be scanned to P on every walk).
        const auto R = Text.Run(Cur);
        const uint8_t* Base = R.data() - Cur;  // Base[Q] is the byte at position Q
        const uint32_t RunEnd = Cur + static_cast<uint32_t>(R.size());
        const uint32_t Upto = std::min(P, RunEnd);
        uint32_t CrTo = Cur, NextCr = NoCr;
        while (Cur < RunEnd) {
            if (Cur >= CrTo || (NextCr != NoCr && NextCr < Cur)) {
                CrTo = Upto - Cur > CrStretch ? Cur + CrStretch : Upto;
                NextCr = FindByte(Base, Cur, CrTo, '\r');
                if (NextCr == CrTo) NextCr = NoCr;
            }
            const uint32_t Lim = NextCr != NoCr ? NextCr : CrTo;
            uint32_t End = FindByte(Base, Cur, Lim, '\n');
            if (End == Lim && NextCr == NoCr && CrTo < Upto)
                End = Text.LineEnd(Cur);  // a long line
            if (End >= Upto) break;
            S = AdvanceCLine(S, {Base + Cur, End - Cur});
            uint32_t Next = End + 1;
            if (Next < Len) {
                const uint8_t B = Next < RunEnd ? Base[Next] : Text.At(Next);
                if (IsBreak(B) && B != Base[End]) ++Next;  // CR LF or LF CR
            }
            Cur = Next;
            if (Cur > P) return false;  // P stood inside a CR LF pair
            if (Note(I, Cur, S)) return true;
        }
        if (Cur >= P || Upto == P) return false;
        // A line running on past the run's end (across the gap).
        const uint32_t End = Text.LineEnd(Cur);
        if (End >= P) return false;
        S = AdvanceCLine(S, LineBytes(Cur, End));
        Cur = Text.NextLine(Cur);
        if (Cur > P) return false;
        if (Note(I, Cur, S)) return true;
    }
    return false;
}

bool TSyntaxCache::Settled(uint32_t P) const {
    P = std::min(P, Text.Length());
    return FindHint(P) || P - PosOf(LastValidAtOrBefore(P)) <= WalkLimit;
}

bool TSyntaxCache::Advance(uint32_t Budget) {
    const uint32_t Len = Text.Length();
    if (Reached >= Len) return false;
    size_t I = Valid - 1;
    const uint32_t From = std::max(Reached, PosOf(I));
    const auto Target = static_cast<uint32_t>(std::min<uint64_t>(Len, uint64_t(From) + Budget));
    for (;;) {
        I = Valid - 1;
        uint32_t Cur = PosOf(I);
        TSyntaxState S = Cps[I].State;
        if (Cur >= Target || !Walk(I, Cur, S, Target)) break;
    }
    Reached = std::max(Target, PosOf(Valid - 1));
    return Reached < Len;
}

TSyntaxState TSyntaxCache::StateAt(uint32_t P) {
    const uint32_t Len = Text.Length();
    P = std::min(P, Len);
    LastGuess = false;
    if (const THint* H = FindHint(P)) return H->State;

    for (;;) {
        size_t I = LastValidAtOrBefore(P);
        uint32_t Cur = PosOf(I);
        TSyntaxState S = Cps[I].State;
        // A hint between the checkpoint and P is a nearer start.
        const THint* Best = nullptr;
        for (const THint* H :
             {&Chain, &Hints[0], &Hints[1], &Hints[2], &Hints[3], &Hints[4], &Hints[5]})
            if (H->Used && H->Pos > Cur && H->Pos <= P && (!Best || H->Pos > Best->Pos)) Best = H;
        if (Best) {
            Cur = Best->Pos;
            S = Best->State;
        }
        if (P - Cur > WalkLimit) {
            // Too far to walk now: the idle work gets there in time.
            LastGuess = AnyGuess = true;
            return Cps[FirstAtOrAfter(P + 1) - 1].State;
        }
        if (Walk(I, Cur, S, P)) continue;
        AddHint(P, S);
        return S;
    }
}

std::span<const uint8_t> TSyntaxCache::LineBytes(uint32_t LinePtr, uint32_t LineEnd) {
    const auto R = Text.Run(LinePtr);
    const size_t N = LineEnd - LinePtr;
    if (R.size() >= N) return R.first(N);
    Scratch.resize(N);
    Text.Copy(LinePtr, Scratch.data(), N);
    return Scratch;
}

TSyntaxCache::TLine TSyntaxCache::ColourLine(uint32_t LinePtr, std::span<TSyntaxClass> Out) {
    TLine L;
    LinePtr = std::min(LinePtr, Text.Length());
    L.Start = StateAt(LinePtr);
    const uint32_t End = Text.LineEnd(LinePtr);
    L.Length = End - LinePtr;
    const bool Whole = L.Length <= LongLine || L.Length <= Out.size();
    const uint32_t Read = Whole ? L.Length : static_cast<uint32_t>(Out.size());
    L.Coloured = static_cast<uint32_t>(std::min<size_t>(L.Length, Out.size()));
    const TSyntaxState S =
        HighlightCLine(L.Start, LineBytes(LinePtr, LinePtr + Read), Out, Registers);
    if (Whole) {
        L.End = S;
        L.EndKnown = true;
        // A guess is not handed on to the next line as if it were known.
        if (End < Text.Length() && !LastGuess) {
            // The next line starts past this one's break (both bytes of a
            // CR LF or LF CR pair).
            const uint8_t A = Text.At(End), B = Text.At(End + 1);
            const bool Pair = End + 1 < Text.Length() && IsBreak(B) && A != B;
            Chain = {End + (Pair ? 2u : 1u), S, true};
        }
    }
    return L;
}
