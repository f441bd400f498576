// Search and replace in an editor, forward from the cursor.
#include <algorithm>
#include <cstring>

#include "editor/editor.h"
#include "editor/editor_dialog.h"
#include "editor/editor_dialogs.h"
#include "editor/search.h"

namespace {

// Find and Replace copy the last strings and options into a dialog record, store the answers in
// FindStr, ReplaceStr and Flags, and hand over to DoSearchReplace. That loop calls Search, which
// selects the next match, and then replaces the selection if asked to. Cancelling a dialog leaves
// the stored values untouched.
template <size_t N>
void CopyText(char (&Field)[N], const std::string& S) {
    const size_t Len = std::min(S.size(), N - 1);
    std::memcpy(Field, S.data(), Len);
    Field[Len] = 0;
}

template <size_t N>
std::string TextOf(const char (&Field)[N]) {
    // The length is bounded by the field, so a field filled to its last byte without a terminator
    // is not read past its end.
    return std::string(Field, strnlen(Field, N));
}

}  // namespace

bool TEditor::Search(std::string_view S, uint16_t Opts) {
    // A match begins and ends between whole characters: "e" does not find
    // the e of "e" + U+0301. (Only an LF, after a CR, needs a look back.)
    const auto Whole = [this](uint32_t Q) {
        return Q == 0 || Q >= BufLen || (BufChar(Q) < 0x80 && BufChar(Q) != 10) ||
               NextChar(PrevChar(Q)) == Q;
    };
    uint32_t P = CurPtr;
    for (;;) {
        // From the cursor on, the text lies after the gap: one block.
        const uint8_t* Block = Buffer.Data() + BufPtr(P);
        const uint32_t Size = BufLen - P;
        uint32_t Length = static_cast<uint32_t>(S.size());
        const uint32_t Offset = (Opts & efCaseSensitive) ? Scan(Block, Size, S)
                                : HasNonAscii(S)         ? IScanUtf8(Block, Size, S, Length)
                                                         : IScan(Block, Size, S);
        if (Offset == sfSearchFailed) return false;
        const uint32_t I = P + Offset;
        const uint32_t End = I + Length;
        if ((Opts & efWholeWordsOnly) &&
            ((I > 0 && WordChars[BufChar(I - 1)]) || (End != BufLen && WordChars[BufChar(End)]))) {
            P = I + 1;
            continue;
        }
        if (!Whole(I)) {
            // No match starts inside that character.
            P = std::max(I + 1, NextChar(PrevChar(I)));
            continue;
        }
        if (!Whole(End)) {
            P = I + 1;
            continue;
        }
        const bool WasVisible = CursorVisible();
        Lock();
        SetSelect(I, End, false);
        TrackCursor(!WasVisible);
        Unlock();
        return true;
    }
}

void TEditor::DoSearchReplace() {
    const int64_t R = static_cast<int64_t>(ReplaceStr.size());
    // Without questions and without margins to keep, all matches go in one
    // pass.
    if ((Flags & (efDoReplace | efReplaceAll | efPromptOnReplace)) ==
            (efDoReplace | efReplaceAll) &&
        !Word_Wrap) {
        ReplaceAllAtOnce();
        return;
    }
    uint16_t Answer;
    // A replace-all, or all the replacements of one Replace, is one step.
    BeginUndoStep();
    do {
        Answer = cmCancel;
        if (!Search(FindStr, static_cast<uint16_t>(Flags))) {
            if ((Flags & (efReplaceAll | efDoReplace)) != (efReplaceAll | efDoReplace))
                EditorDialog(edSearchFailed, nullptr);
            break;
        }
        if (!(Flags & efDoReplace)) break;
        // What was found: folded, it may be longer or shorter than FindStr.
        const int64_t F = static_cast<int64_t>(SelEnd) - static_cast<int64_t>(SelStart);
        Answer = cmYes;
        if (Flags & efPromptOnReplace) {
            TPoint At = MakeGlobal(TPoint{CurPos.X - Delta.X, CurPos.Y - Delta.Y});
            Answer = EditorDialog(edReplacePrompt, &At);
        }
        if (Answer != cmYes) continue;
        if (Word_Wrap && CurPos.X + R - F > Right_Margin) {
            EditorDialog(edReplaceNotPossible, nullptr);
            continue;
        }
        Lock();
        Search_Replace = true;
        const uint32_t E = CurPtr;
        if (R < F)
            Update_Place_Markers(0, uint32_t(F - R), E - uint32_t(F - R), E);
        else if (R > F)
            Update_Place_Markers(uint32_t(R - F), 0, E, E);
        InsertText(ReplaceStr.data(), static_cast<uint32_t>(R), false);
        Search_Replace = false;
        TrackCursor(false);
        Unlock();
    } while (Answer != cmCancel && (Flags & efReplaceAll));
    EndUndoStep();
}

void TEditor::Find() {
    TFindDialogRec Rec;
    CopyText(Rec.Find, FindStr);
    Rec.Options = static_cast<uint16_t>(Flags);
    if (EditorDialog(edFind, &Rec) == cmCancel) return;
    FindStr = TextOf(Rec.Find);
    // Clears the replace bit that an earlier Replace left in Flags; otherwise this search would
    // replace text.
    Flags = Rec.Options & ~efDoReplace;
    DoSearchReplace();
}

void TEditor::Replace() {
    TReplaceDialogRec Rec;
    CopyText(Rec.Find, FindStr);
    CopyText(Rec.Replace, ReplaceStr);
    Rec.Options = static_cast<uint16_t>(Flags);
    if (EditorDialog(edReplace, &Rec) == cmCancel) return;
    FindStr = TextOf(Rec.Find);
    ReplaceStr = TextOf(Rec.Replace);
    Flags = Rec.Options | efDoReplace;
    DoSearchReplace();
}
