// Replace-all without questions. Replacing one match after the other moves
// the gap and redraws once per match; here the text from the first match to
// the last one is built anew in one pass and put in place with one edit, so
// the history keeps the old text once and undo takes it all back at once.
// What the one-by-one loop would have done to place markers and marks, it
// does here too, match by match.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_dialog.h"
#include "editor/search.h"

namespace {

using Clock = std::chrono::steady_clock;

// A match, relative to where the run started.
struct TMatch {
    uint32_t Pos;
    uint32_t Len;
};

// The scans are given the text a window at a time, so that progress can be
// shown and Esc seen however rare the matches.
constexpr uint32_t WindowBytes = 4u << 20;

long MsSince(Clock::time_point T) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - T).count());
}

// The place markers and BlankLine as replacing the matches one by one moves
// them, the cursor standing at the end of each match (E): with R < F the
// markers in [E - F + R, E) are cleared and those from E on move back, with
// R > F those from E on move on.
void ShiftPlaceMarkers(std::array<uint32_t, 11>& Markers, uint32_t& BlankLine, uint32_t From,
                       const std::vector<TMatch>& Matches, uint32_t R) {
    const bool Any = std::any_of(Markers.begin() + 1, Markers.end(), [](uint32_t M) { return M; });
    int64_t Shift = 0;  // of the text after the matches done
    for (const TMatch& Match : Matches) {
        const uint32_t F = Match.Len;
        const auto E = static_cast<uint32_t>(From + Match.Pos + F + Shift);
        if (R > F) {
            BlankLine += R - F;
            if (Any)
                for (size_t I = 1; I < Markers.size(); ++I)
                    if (Markers[I] != 0 && Markers[I] >= E) Markers[I] += R - F;
        } else if (R < F) {
            const uint32_t Removed = F - R;
            BlankLine = BlankLine > Removed ? BlankLine - Removed : 0;
            if (Any)
                for (size_t I = 1; I < Markers.size(); ++I) {
                    uint32_t& M = Markers[I];
                    if (M < E - Removed) continue;
                    M = (M < E || M <= Removed) ? 0 : M - Removed;
                }
        }
        Shift += int64_t(R) - F;
    }
}

}  // namespace

bool TEditor::ReplaceAllAtOnce() {
    const std::string_view S = FindStr;
    const std::string_view R = ReplaceStr;
    if (S.empty()) return true;  // an empty pattern is never found
    const uint16_t Opts = static_cast<uint16_t>(Flags);
    const bool Utf8 = !(Opts & efCaseSensitive) && HasNonAscii(S);
    // A folded match is at most four bytes a character of the pattern.
    const uint32_t Longest = static_cast<uint32_t>(Utf8 ? 4 * S.size() : S.size());

    const uint32_t From = CurPtr;  // the text from here on lies after the gap
    const uint8_t* Block = Buffer.Data() + BufPtr(From);
    const uint32_t Size = BufLen - From;

    std::vector<TMatch> Matches;
    std::string Out;  // the new text of [first match, end of the last one)
    uint32_t Copied = 0;

    const auto Start = Clock::now();
    auto LastShown = Start;
    bool Shown = false;
    TEditorProgress Progress;
    Progress.What = "Replacing";
    Progress.Total = Size;
    // True when the user asked to stop.
    auto Tick = [&](uint32_t Done) {
        if (!Shown && MsSince(Start) < static_cast<long>(ProgressAfterMs)) return false;
        if (Shown && MsSince(LastShown) < 50) return false;
        Progress.Done = Done;
        EditorDialog(edProgress, &Progress);
        Shown = true;
        LastShown = Clock::now();
        return Progress.Stop;
    };
    auto Finish = [&] {
        if (!Shown) return;
        Progress.Done = Progress.Total;
        Progress.Finished = true;
        EditorDialog(edProgress, &Progress);
    };

    uint32_t P = 0;
    while (P < Size) {
        uint32_t Window = std::min(Size - P, WindowBytes);
        const bool LastWindow = P + Window == Size;
        uint32_t Len = static_cast<uint32_t>(S.size());
        const uint8_t* W = Block + P;
        const uint32_t Offset = (Opts & efCaseSensitive) ? Scan(W, Window, S)
                                : Utf8                   ? IScanUtf8(W, Window, S, Len)
                                                         : IScan(W, Window, S);
        if (Offset == sfSearchFailed) {
            if (LastWindow) break;
            // A match starting in the last bytes of the window may run on
            // past it: the next window starts early enough to hold it, at a
            // character's start.
            uint32_t Next = P + Window - std::min(Window - 1, Longest);
            for (int Back = 0; Utf8 && Back < 3 && Next > P + 1 && (Block[Next] & 0xC0) == 0x80;
                 ++Back)
                --Next;
            P = std::max(Next, P + 1);
            if (Tick(P)) {
                Finish();
                return false;
            }
            continue;
        }
        const uint32_t I = P + Offset;
        const uint32_t End = I + Len;
        if ((Opts & efWholeWordsOnly) &&
            ((From + I > 0 && WordChars[BufChar(From + I - 1)]) ||
             (From + End != BufLen && WordChars[BufChar(From + End)]))) {
            // On after the character found: a folded match never starts
            // inside one.
            P = Utf8 ? I + CharAt(From + I).Length : I + 1;
            continue;
        }
        if (Matches.empty()) {
            Copied = I;
            Out.reserve(std::min<size_t>(size_t(Size - I) + Size / 4 + R.size(), MaxBufLength));
        }
        Out.append(reinterpret_cast<const char*>(Block) + Copied, I - Copied);
        Out.append(R);
        Copied = End;
        Matches.push_back({I, Len});
        P = End;
        if ((Matches.size() & 1023) == 0 && Tick(P)) {
            Finish();
            return false;
        }
    }
    Finish();
    if (Matches.empty()) return true;

    const uint32_t First = From + Matches.front().Pos;
    const uint32_t Last = From + Matches.back().Pos + Matches.back().Len;
    const TTextMarks OldMarks = Marks;
    const TTextMarks OldLineMarks = LineMarkPlaces;
    Lock();
    BeginUndoStep();
    // The cursor at the first match: the old text then lies after the gap.
    SetSelect(First, Last, true);
    const bool Done = InsertBuffer(reinterpret_cast<const uint8_t*>(Out.data()), 0,
                                   static_cast<uint32_t>(Out.size()), CanUndo, false);
    if (Done) {
        // Marks move as one edit per match would have moved them: text
        // before a match moves on by the replacements before it, a mark in
        // a match goes to the match's start.
        std::vector<int64_t> Shifts;  // before each match, made when needed
        auto Map = [&](uint32_t X) {
            if (X < First) return X;
            if (Shifts.empty()) {
                Shifts.reserve(Matches.size() + 1);
                int64_t Sum = 0;
                for (const TMatch& M : Matches) {
                    Shifts.push_back(Sum);
                    Sum += int64_t(R.size()) - M.Len;
                }
                Shifts.push_back(Sum);
            }
            const auto It =
                std::upper_bound(Matches.begin(), Matches.end(), X - From,
                                 [](uint32_t V, const TMatch& M) { return V < M.Pos + M.Len; });
            const size_t J = static_cast<size_t>(It - Matches.begin());
            const int64_t At = (J < Matches.size() && From + It->Pos <= X) ? From + It->Pos : X;
            return static_cast<uint32_t>(At + Shifts[J]);
        };
        Marks = OldMarks;
        Marks.Remap(Map);
        LineMarkPlaces = OldLineMarks;
        LineMarkPlaces.Remap(Map);
        ShiftPlaceMarkers(Place_Marker, BlankLine, From, Matches, static_cast<uint32_t>(R.size()));
        TrackCursor(false);
    }
    EndUndoStep();
    Unlock();
    return Done;
}
