// Formatting like a character-terminal word processor: word wrap at the
// right margin, reformatting paragraphs and documents, centring lines,
// trailing blanks; also selecting a word, place markers, going to a line,
// and the margin and tab-stop settings.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "editor/editor_dialog.h"
#include "editor/editor_dialogs.h"
#include "tui/app/program.h"

// Edits the text through the cursor: most methods move CurPtr, insert or delete there, then work
// out offsets again, because each edit shifts what follows. Reformat_Document repeats
// Reformat_Paragraph, which joins lines and lets Do_Word_Wrap break them again at Right_Margin;
// Check_For_Word_Wrap makes the same break for a single line that has grown too long. Both
// reformatting methods need Word_Wrap and switch it on themselves, unless Allow_Reformat is false,
// when they report that and stop. The settings methods fill a dialog record, and a cancelled
// dialog leaves the old value in place.
bool Allow_Reformat = true;

namespace {

constexpr uint8_t Blank = ' ';
// The gap put between joined lines: one blank, two after a sentence end.
constexpr char Space[] = "  ";

// Decimal text as a number; anything else (also nothing) counts as 0.
long ParseNumber(std::string_view Text) {
    while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
    long Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // The whole text has to be a number: "12a" stops at the a and gives 0, and so does a value too
    // large for long. Callers treat 0 as no valid entry.
    if (Error != std::errc() || End != Text.data() + Text.size()) return 0;
    return Value;
}

bool IsSentenceEnd(uint8_t C) {
    return C == '!' || C == '.' || C == ':' || C == '?';
}

// Sends what the screen shows now, at most 20 times a second, so that long
// reformatting can be watched.
void ShowProgress() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point Last;
    const Clock::time_point Now = Clock::now();
    if (Now - Last < std::chrono::milliseconds(50)) return;
    Last = Now;
    if (TProgram::Application) TProgram::Application->Flush();
}

}  // namespace

void TEditor::Remove_EOL_Spaces(uint8_t Select_Mode) {
    const uint32_t C = CurPtr;
    const uint32_t E = LineEnd(C);
    const uint32_t S = LineStart(C);
    uint32_t I = E;
    while (I > S && BufChar(I - 1) == Blank) --I;
    if (I < E) {
        SetSelect(I, E, true);
        DeleteSelect();
        Update_Place_Markers(0, E - I, I, E);
    }
    // A cursor that stood before the blanks goes back to its place; one inside them stays where
    // the deletion left it.
    if (C < CurPtr) SetCurPtr(C, Select_Mode);
}

// ---------------------------------------------------------------------------
// Word wrap and reformatting

void TEditor::Check_For_Word_Wrap(uint8_t Select_Mode, bool Center_Cursor) {
    // A cursor exactly at the margin is still allowed: with a margin of 65, column 65 stays and
    // column 66 wraps.
    if (CurPos.X > Right_Margin) Do_Word_Wrap(Select_Mode, Center_Cursor);
}

bool TEditor::Do_Word_Wrap(uint8_t /*Select_Mode*/, bool Center_Cursor) {
    // The sum is done in 64 bits so that it cannot wrap round. Without room for one more byte
    // nothing is changed.
    if (uint64_t(BufLen) + 1 >= BufSize) return false;
    const uint32_t C = CurPtr;
    const uint32_t L0 = BufLen;
    const uint32_t P = LineStart(CurPtr);
    uint32_t W = NextWord(P);
    if (AutoIndent && BufChar(P) == Blank && W > CurPtr) W = CurPtr;
    Remove_EOL_Spaces(0);
    // Only blanks stood before the cursor, and they are gone now, so there is no word to carry
    // down.
    if (CurPos.X == 0) {
        NewLine(0);
        return true;
    }
    if (PrevWord(CurPtr) <= P) {
        bool AnyBlank = false, AllBlank = true;
        for (uint32_t I = P + 1; I < CurPtr; ++I) {
            if (BufChar(I) == Blank)
                AnyBlank = true;
            else
                AllBlank = false;
        }
        if (!AnyBlank) {
            EditorDialog(edWrapNotPossible, nullptr);
            DeleteRange(PrevChar(CurPtr), CurPtr, false);
            return false;
        }
        if (AllBlank) {
            // Auto-indent is off for this one break, as the new line would otherwise start with
            // the same blanks again.
            const bool Indent = AutoIndent;
            AutoIndent = false;
            NewLine(0);
            AutoIndent = Indent;
        }
    } else {
        uint32_t I = CurPtr;
        while (int64_t(CharCount(P, I)) > Right_Margin) I = PrevWord(I);
        SetCurPtr(I, 0);
        if (I == W) {
            EditorDialog(edReformNotPossible, nullptr);
            return false;
        }
        NewLine(0);
    }
    TrackCursor(Center_Cursor);
    // Returns to the same place in the text by adding the change in length: a cursor at 70 comes
    // back at 71 after a one-byte line break. The sum is signed because trimming can make the text
    // shorter.
    SetCurPtr(static_cast<uint32_t>(int64_t(C) + int64_t(BufLen) - L0), 0);
    return true;
}

bool TEditor::Reformat_Paragraph(uint8_t Select_Mode, bool Center_Cursor) {
    if (!Word_Wrap) {
        if (!Allow_Reformat) {
            EditorDialog(edReformatNotAllowed, nullptr);
            return false;
        }
        Word_Wrap = true;
        Update(ufStats);
    }
    const uint32_t C = CurPtr;
    if (LineStart(CurPtr) != LineEnd(CurPtr)) {
        const uint32_t S = LineStart(CurPtr);
        // The first word, with its indentation and the gap after it, must leave room on the line:
        // at a margin of 20, a width of 19 is refused and 18 is accepted.
        if (int64_t(CharCount(S, NextWord(S))) >= int64_t(Right_Margin) - 1) {
            EditorDialog(edReformNotPossible, nullptr);
            return false;
        }
        // The paragraph ends at the first empty line or with the text.
        for (;;) {
            const uint32_t Line = LineStart(CurPtr);
            SetCurPtr(LineMove(CurPtr, 1), Select_Mode);
            BlankLine = LineEnd(CurPtr);
            if (CurPtr >= BufLen || LineStart(CurPtr) == LineEnd(CurPtr)) break;
            if (LineStart(CurPtr) == Line) break;  // the last line: no further down
        }
        SetCurPtr(C, Select_Mode);
        do {
            SetCurPtr(LineEnd(CurPtr), Select_Mode);
            Remove_EOL_Spaces(Select_Mode);
            // Joins the next line by deleting up to its first word, which takes out the line break
            // and any indentation. At the paragraph's last line there is nothing to join.
            if (NextLine(CurPtr) < BlankLine) DeleteRange(CurPtr, NextWord(CurPtr), false);
            Remove_EOL_Spaces(Select_Mode);
            InsertText(Space, IsSentenceEnd(BufChar(PrevChar(CurPtr))) ? 2 : 1, false);
            SetCurPtr(LineEnd(CurPtr), Select_Mode);
            // Margins count characters: a UTF-8 sequence is one.
            const auto Chars = [this] { return CharCount(LineStart(CurPtr), LineEnd(CurPtr)); };
            // Do_Word_Wrap keeps the cursor at the end of the text, now on the new lower line, so
            // each round measures only the remainder. The lower limit of 0 keeps a negative margin
            // from turning into a huge unsigned number.
            while (Chars() > uint32_t(std::max(Right_Margin, 0))) {
                const uint32_t Before = Chars();
                if (!Do_Word_Wrap(Select_Mode, Center_Cursor)) return false;
                // A wrap that found nothing to break would repeat for ever.
                if (Chars() >= Before) return false;
            }
            SetCurPtr(LineEnd(CurPtr), Select_Mode);
        } while (CurPtr < BufLen && NextLine(CurPtr) < BlankLine);
    }
    // Steps below the paragraph. Called on an empty line, the method does only this, which is how
    // Reformat_Document gets across the gaps between paragraphs.
    if (CurPtr < BufLen) SetCurPtr(LineMove(CurPtr, 1), Select_Mode);
    return true;
}

void TEditor::Reformat_Document(uint8_t Select_Mode, bool Center_Cursor) {
    if (!Word_Wrap) {
        if (!Allow_Reformat) {
            EditorDialog(edReformatNotAllowed, nullptr);
            return;
        }
        Word_Wrap = true;
        Update(ufStats);
    }
    uint16_t Option = 0;
    if (EditorDialog(edReformatDocument, &Option) == cmCancel) return;
    // Option 1 starts at the top of the text; otherwise work begins at the cursor.
    if (Option == 1) SetCurPtr(0, Select_Mode);
    // The command holds the view locked; let the screen follow the work.
    Unlock();
    do {
        Lock();
        if (!Reformat_Paragraph(Select_Mode, Center_Cursor)) return;
        TrackCursor(false);
        Unlock();
        ShowProgress();
    } while (CurPtr < BufLen);
}

void TEditor::Center_Text(uint8_t Select_Mode) {
    if (LineStart(CurPtr) == LineEnd(CurPtr)) return;
    const uint32_t S = LineStart(CurPtr);
    SetCurPtr(S, Select_Mode);
    Remove_EOL_Spaces(Select_Mode);
    uint32_t E = LineEnd(CurPtr);
    if (BufChar(S) == Blank) {
        const uint32_t W = NextWord(S);
        if (W > E || int64_t(CharCount(W, E)) > Right_Margin) return;
        // Old indentation goes first, so that centring a line again does not push it further
        // right.
        DeleteRange(S, W, false);
        E = LineEnd(CurPtr);
    } else if (int64_t(CharCount(S, E)) > Right_Margin) {
        return;
    }
    // Half of the free width, rounded down: 14 characters at a margin of 65 get 25 blanks.
    const int64_t N = (int64_t(Right_Margin) - int64_t(CharCount(S, E))) / 2;
    if (N > 0) {
        const std::string Blanks(static_cast<size_t>(N), ' ');
        InsertText(Blanks.data(), static_cast<uint32_t>(N), false);
    }
    SetCurPtr(LineEnd(CurPtr), Select_Mode);
}

// ---------------------------------------------------------------------------
// Settings of this editor

void TEditor::Set_Right_Margin() {
    TRightMarginRec Rec;
    const std::string Text = std::to_string(Right_Margin).substr(0, sizeof Rec.Margin_Position - 1);
    std::memcpy(Rec.Margin_Position, Text.data(), Text.size());
    if (EditorDialog(edRightMargin, &Rec) == cmCancel) return;
    Rec.Margin_Position[sizeof Rec.Margin_Position - 1] = 0;
    const long Value = ParseNumber(Rec.Margin_Position);
    // Accepts 10 to 4096; anything else, including text that is not a number, keeps the present
    // margin.
    if (Value > 9 && Value <= 4096) Right_Margin = static_cast<int32_t>(Value);
}

void TEditor::Set_Tabs() {
    TTabStopRec Rec;
    std::memcpy(Rec.Tab_String, Tab_Settings.data(),
                std::min<size_t>(Tab_Settings.size(), Tab_Stop_Length));
    if (EditorDialog(edSetTabStops, &Rec) == cmCancel) return;
    Rec.Tab_String[Tab_Stop_Length] = 0;
    std::string Text = Rec.Tab_String;
    while (!Text.empty() && static_cast<uint8_t>(Text.back()) <= ' ') Text.pop_back();
    Tab_Settings = Text;
}

// ---------------------------------------------------------------------------
// Words, markers and lines

void TEditor::Select_Word() {
    if (BufChar(CurPtr) == Blank || CurPtr == LineEnd(CurPtr)) return;
    StartSelect();
    // Looks one byte ahead and stops on the last character, which the step after the loop takes
    // in. The selection starts at the cursor, not at the word's beginning: from the o of "word
    // next" it is "ord".
    while (BufChar(CurPtr + 1) > ' ' && CurPtr < LineEnd(CurPtr))
        SetCurPtr(NextChar(CurPtr), smExtend);
    SetCurPtr(NextChar(CurPtr), smExtend);
    ClipCopy();
}

void TEditor::Set_Place_Marker(int Slot) {
    if (IsClipboard() || Slot < 1 || Slot > 10) return;
    Place_Marker[static_cast<size_t>(Slot)] = CurPtr;
}

void TEditor::Jump_Place_Marker(int Slot, uint8_t Select_Mode) {
    if (IsClipboard() || Slot < 1 || Slot > 10) return;
    const uint32_t P = Place_Marker[static_cast<size_t>(Slot)];
    // Position 0 stands for a slot that is not set.
    if (P != 0) SetCurPtr(P, Select_Mode);
}

void TEditor::Jump_To_Line(uint8_t Select_Mode) {
    if (EditorDialog(edJumpToLine, &Line_Number) == cmCancel) return;
    if (Line_Number.size() > JumpLineDigits) Line_Number.resize(JumpLineDigits);
    const long Value = ParseNumber(Line_Number);
    // CurPos.Y counts from 0 and the user from 1, so at Y 4 an entry of 5 is the present line and
    // nothing moves.
    if (Value < 1 || Value == int64_t{CurPos.Y} + 1) return;
    // Beyond the last line is the last line.
    const long Steps = std::min<long>(Value - 1, INT32_MAX);
    SetCurPtr(0, Select_Mode);
    SetCurPtr(LineMove(CurPtr, static_cast<int32_t>(Steps)), Select_Mode);
}
