/*
 * Keeps a copy of a text with a sorted table of line starts, and a queue of byte edits to bring
 * that copy up to date. Draining the queue runs each edit through Apply, which works out the line
 * and column range before it touches text or table. The table always begins with 0, and each LF
 * adds the offset after it.
 */
#include "app/view/lsp_document.h"

#include <algorithm>

void TLspDocument::Reset(std::string Text) {
    Body = std::move(Text);
    // "a\nb\n" gives 0, 2 and 4: a final LF opens an empty last line.
    LineStarts.assign(1, 0);
    for (size_t I = 0; I < Body.size(); ++I)
        if (Body[I] == '\n') LineStarts.push_back(static_cast<uint32_t>(I + 1));
}

TLspPosition TLspDocument::PositionOf(uint32_t Offset) const {
    Offset = std::min<uint32_t>(Offset, static_cast<uint32_t>(Body.size()));
    const auto It = std::upper_bound(LineStarts.begin(), LineStarts.end(), Offset);
    const size_t Line = static_cast<size_t>(It - LineStarts.begin()) - 1;
    return {static_cast<int>(Line), static_cast<int>(Offset - LineStarts[Line])};
}

uint32_t TLspDocument::OffsetOf(TLspPosition At) const {
    const uint32_t Size = static_cast<uint32_t>(Body.size());
    if (At.Line < 0) return 0;
    if (static_cast<size_t>(At.Line) >= LineStarts.size()) return Size;
    const uint32_t Start = LineStarts[static_cast<size_t>(At.Line)];
    const uint32_t End = static_cast<size_t>(At.Line) + 1 < LineStarts.size()
                             ? LineStarts[static_cast<size_t>(At.Line) + 1] - 1
                             : Size;
    if (At.Column <= 0) return Start;
    return std::min(End, Start + static_cast<uint32_t>(At.Column));
}

TLspEdit TLspDocument::Apply(uint32_t Pos, uint32_t Removed, std::string_view Inserted) {
    const uint32_t Size = static_cast<uint32_t>(Body.size());
    Pos = std::min(Pos, Size);
    Removed = std::min(Removed, Size - Pos);
    TLspEdit Edit{{PositionOf(Pos), PositionOf(Pos + Removed)}, std::string(Inserted)};

    // Line starts inside the removed bytes go; those after it move by the
    // change in length; the inserted line breaks add theirs.
    const auto First = std::upper_bound(LineStarts.begin(), LineStarts.end(), Pos);
    const auto Last = std::upper_bound(First, LineStarts.end(), Pos + Removed);
    const int64_t Shift = static_cast<int64_t>(Inserted.size()) - Removed;
    // Done before the erase, which invalidates Last.
    for (auto It = Last; It != LineStarts.end(); ++It) *It = static_cast<uint32_t>(*It + Shift);
    std::vector<uint32_t> Added;
    for (size_t I = 0; I < Inserted.size(); ++I)
        if (Inserted[I] == '\n') Added.push_back(static_cast<uint32_t>(Pos + I + 1));
    const auto At = LineStarts.erase(First, Last);
    LineStarts.insert(At, Added.begin(), Added.end());
    Body.replace(Pos, Removed, Inserted);
    return Edit;
}

void TLspEditQueue::Record(uint32_t Pos, uint32_t Removed, std::string_view Inserted) {
    if (Removed == 0 && Inserted.empty()) return;
    if (Removed == 0 && !Entries.empty()) {
        TEntry& Back = Entries.back();
        // "a" at 10, then "b" at 11, become one entry at 10 with Length 2.
        if (Back.Pos + Back.Length == Pos && Back.From + Back.Length == Bytes.size()) {
            Bytes.append(Inserted);
            Back.Length += static_cast<uint32_t>(Inserted.size());
            return;
        }
    }
    Entries.push_back({Pos, Removed, static_cast<uint32_t>(Bytes.size()),
                       static_cast<uint32_t>(Inserted.size())});
    Bytes.append(Inserted);
}

void TLspEditQueue::Clear() {
    Entries.clear();
    Bytes.clear();
}

std::vector<TLspEdit> TLspEditQueue::Drain(TLspDocument& Doc) {
    std::vector<TLspEdit> Out;
    Out.reserve(Entries.size());
    // Order matters: each Pos counts in the text as the entries before it left it.
    for (const TEntry& E : Entries)
        Out.push_back(
            Doc.Apply(E.Pos, E.Removed, std::string_view(Bytes).substr(E.From, E.Length)));
    Clear();
    return Out;
}
