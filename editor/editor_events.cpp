// How keys, mouse actions, commands and broadcasts reach an editor, and the
// commands of the key tables that work on the text at the cursor.
#include <algorithm>
#include <string>

#include "editor/editor.h"
#include "editor/editor_dialog.h"
#include "editor/editor_texts.h"
#include "editor/key_map.h"
#include "tui/app/program.h"
#include "tui/app/status_line.h"
#include "tui/widgets/scroll_bar.h"

namespace {

constexpr uint8_t Blank = ' ';
constexpr uint8_t Tab = 9;

// The shift state that came with the event; a command carries the one of
// the key that made it.
uint16_t ShiftStateOf(const TEvent& Event) {
    if (Event.What & evMouse) return Event.Mouse.ShiftState;
    return Event.KeyDown.ShiftState;
}

}  // namespace

void TEditor::ConvertEvent(TEvent& Event) {
    if (Event.What != evKeyDown) return;
    const KeyConversion R = ConvertKey(KeyState, Event.KeyDown.KeyCode, Event.KeyDown.ShiftState);
    switch (R.Action) {
        case KeyAction::Character: Event.KeyDown.KeyCode = R.KeyCode; break;
        case KeyAction::Prefix: ClearEvent(Event); break;
        case KeyAction::Command:
            Event.What = evCommand;
            Event.Message.Command = R.Command;
            Event.Message.InfoPtr = nullptr;
            break;
    }
}

bool TEditor::EditsText(const TEvent& Event) const {
    switch (Event.What) {
        case evKeyDown: return Event.KeyDown.CodePoint >= 0x80 || Event.KeyDown.CharCode() >= 32;
        case evPaste: return true;
        case evCommand: {
            // Only the editor's own edits: every other command (save, close,
            // the application's) goes its way.
            switch (Event.Message.Command) {
                case cmSearchAgain: return (Flags & efDoReplace) != 0;
                case cmCut:
                case cmPaste:
                case cmUndo:
                case cmRedo:
                case cmClear:
                case cmReplace:
                case cmNewLine:
                case cmBackSpace:
                case cmDelChar:
                case cmDelWord:
                case cmDelStart:
                case cmDelEnd:
                case cmDelLine:
                case cmTabKey:
                case cmInsertLine:
                case cmReformPara:
                case cmReformDoc:
                case cmCenterText: return true;
                default: return false;
            }
        }
        default: return false;
    }
}

void TEditor::RefuseEdit() {
    const std::string Said = sReadOnlyText;
    Message(TProgram::StatusLine, evBroadcast, cmEditorStatus, const_cast<std::string*>(&Said));
}

void TEditor::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    ConvertEvent(Event);
    const bool CenterCursor = !CursorVisible();
    uint8_t SelectMode = Selecting || (ShiftStateOf(Event) & kbShift) ? smExtend : 0;
    if (ReadOnly && EditsText(Event)) {
        RefuseEdit();
        ClearEvent(Event);
        return;
    }

    switch (Event.What) {
        case evNothing: return;
        case evMouseDown:
            if ((Event.Mouse.ShiftState & kbCtrlShift) && !Event.Mouse.Double &&
                (Event.Mouse.Buttons & mbLeftButton)) {
                // A name clicked with Ctrl: the cursor goes there, and the
                // application follows the name.
                Lock();
                SetCurPtr(GetMousePtr(Event.Mouse.Where), 0);
                Unlock();
                ClearEvent(Event);
                TEvent Click;
                Click.What = evCommand;
                Click.Message.Command = cmCtrlClick;
                Click.Message.InfoPtr = this;
                PutEvent(Click);
                return;
            }
            if (Event.Mouse.Double) SelectMode |= smDouble;
            do {
                Lock();
                if (Event.What == evMouseAuto) {
                    // Held outside the view: scroll towards the mouse.
                    const TPoint M = MakeLocal(Event.Mouse.Where);
                    TPoint D = Delta;
                    if (M.X < 0) --D.X;
                    if (M.X >= Size.X) ++D.X;
                    if (M.Y < 0) --D.Y;
                    if (M.Y >= Size.Y) ++D.Y;
                    ScrollTo(D.X, D.Y);
                }
                SetCurPtr(GetMousePtr(Event.Mouse.Where), SelectMode);
                SelectMode |= smExtend;
                Unlock();
            } while (MouseEvent(Event, evMouseMove | evMouseAuto));
            ClearEvent(Event);
            return;
        case evKeyDown:
            if (Event.KeyDown.CodePoint >= 0x80) {
                // Text beyond ASCII goes in as UTF-8.
                uint8_t Bytes[4];
                const auto N = static_cast<uint32_t>(Utf8Encode(Event.KeyDown.CodePoint, Bytes));
                if (N > 0) TypeText(Bytes, N, SelectMode, CenterCursor);
                ClearEvent(Event);
            } else if (Event.KeyDown.CharCode() >= 32) {
                TypeChar(Event.KeyDown.CharCode(), SelectMode, CenterCursor);
                ClearEvent(Event);
            }
            return;
        case evPaste:
            InsertPaste(Event.Paste.Text());
            ClearEvent(Event);
            return;
        case evCommand: {
            const uint16_t Command = Event.Message.Command;
            // Searching locks and tracks for itself.
            if (Command == cmFind || Command == cmReplace || Command == cmSearchAgain) {
                ClearEvent(Event);
                if (Command == cmFind) Find();
                if (Command == cmReplace) Replace();
                if (Command == cmSearchAgain) DoSearchReplace();
                return;
            }
            Lock();
            // Every command is one undo step, except that Backspace and Del
            // go on with the typing before them and typing goes on with the
            // new line before it; undo and redo make none.
            const bool Step = Command != cmUndo && Command != cmRedo;
            TUndoScope Scope = TUndoScope::Own;
            if (Command == cmBackSpace || Command == cmDelChar) Scope = TUndoScope::Typing;
            if (Command == cmNewLine) Scope = TUndoScope::StartsTyping;
            if (Step) BeginUndoStep(Scope);
            const int32_t FromLine = CurPos.Y;
            const uint32_t FromLineStart = CursorLineStart();
            if (!ExecuteCommand(Command, SelectMode, CenterCursor)) {
                if (Step) EndUndoStep();
                Unlock();
                return;
            }
            TrackCursor(CenterCursor);
            // Blanks left at the end of a line go when the cursor moves off
            // it; not while a selection is being drawn (the selection would
            // lose its anchor), and not after an edit, which stays the one
            // undo can take back. Formatting tidies the line it ends on.
            if (Modified && !(SelectMode & smExtend)) {
                if (IsCursorMove(Command) && CurPos.Y != FromLine)
                    RemoveTrailingBlanks(FromLineStart);
                else if (Command == cmReformPara || Command == cmReformDoc ||
                         Command == cmCenterText)
                    Remove_EOL_Spaces(SelectMode);
            }
            if (Step) EndUndoStep();
            Unlock();
            ClearEvent(Event);
            return;
        }
        case evBroadcast:
            if (Event.Message.Command == cmScrollBarChanged &&
                (Event.Message.InfoPtr == HScrollBar || Event.Message.InfoPtr == VScrollBar) &&
                Event.Message.InfoPtr != nullptr) {
                // Only the bar that moved speaks for its axis: the other one
                // may not have heard of the latest scroll yet.
                if (Event.Message.InfoPtr == HScrollBar && HScrollBar->Value != Delta.X) {
                    Delta.X = std::clamp(HScrollBar->Value, 0, std::max(0, Limit.X - Size.X));
                    Update(ufView);
                }
                if (Event.Message.InfoPtr == VScrollBar && VScrollBar->Value != Delta.Y) {
                    Delta.Y = std::clamp(VScrollBar->Value, 0, std::max(0, Limit.Y - Size.Y));
                    Update(ufView);
                }
                ClearEvent(Event);
            }
            return;
        default: ClearEvent(Event); return;
    }
}

bool TEditor::InsertPaste(std::string_view Text) {
    if (Text.empty()) return true;  // nothing pasted replaces no selection
    const std::string Bytes = WithLineBreaks(Text, TextLineBreak);
    if (Bytes.size() > MaxBufLength) {
        EditorDialog(edOutOfMemory, nullptr);
        return false;
    }
    const bool CenterCursor = !CursorVisible();
    Lock();
    KeyState = 0;  // a prefix key waiting for its second key is dropped
    BeginUndoStep();
    const bool Done = InsertText(Bytes.data(), static_cast<uint32_t>(Bytes.size()), false);
    EndUndoStep();
    TrackCursor(CenterCursor);
    Unlock();
    return Done;
}

void TEditor::TypeChar(uint8_t C, uint8_t SelectMode, bool CenterCursor) {
    TypeText(&C, 1, SelectMode, CenterCursor);
}

void TEditor::TypeText(const uint8_t* Bytes, uint32_t Length, uint8_t SelectMode,
                       bool CenterCursor) {
    // The limit counts characters; bytes are never fewer, so most lines
    // (and every line of a shorter text) need no count.
    if (BufLen >= MaxLineChars) {
        const uint32_t Start = LineStart(CurPtr), End = LineEnd(CurPtr);
        if (End - Start >= MaxLineChars && CharCount(Start, End) >= MaxLineChars) {
            const std::string Said =
                sLineTooLong + std::to_string(MaxLineChars) + " characters";
            Message(TProgram::StatusLine, evBroadcast, cmEditorStatus,
                    const_cast<std::string*>(&Said));
            return;
        }
    }
    Lock();
    // The key and the word wrap it causes go on with the typing before.
    BeginUndoStep(TUndoScope::Typing);
    if (Overwrite && !HasSelection() && CurPtr != LineEnd(CurPtr)) SelEnd = NextChar(CurPtr);
    InsertText(Bytes, Length, false);
    if (Word_Wrap) Check_For_Word_Wrap(SelectMode, CenterCursor);
    EndUndoStep();
    TrackCursor(CenterCursor);
    Unlock();
}

bool TEditor::IsCursorMove(uint16_t Command) {
    return (Command >= cmCharLeft && Command <= cmTextEnd) || Command == cmWindowTop ||
           Command == cmWindowBottom || Command == cmScrollUp || Command == cmScrollDown ||
           (Command >= cmJumpMark0 && Command <= cmJumpMark9) || Command == cmJumpLine ||
           Command == cmMatchPair || Command == cmMatchPairBack;
}

bool TEditor::ExecuteCommand(uint16_t Command, uint8_t SelectMode, bool CenterCursor) {
    if (Command >= cmJumpMark0 && Command <= cmJumpMark9) {
        Jump_Place_Marker(Command == cmJumpMark0 ? 10 : Command - cmJumpMark0, SelectMode);
        return true;
    }
    if (Command >= cmSetMark0 && Command <= cmSetMark9) {
        Set_Place_Marker(Command == cmSetMark0 ? 10 : Command - cmSetMark0);
        return true;
    }
    switch (Command) {
        case cmCut: ClipCut(); break;
        case cmCopy: ClipCopy(); break;
        case cmPaste: ClipPaste(); break;
        case cmUndo:
        case cmRedo:
            if (Command == cmUndo)
                Undo();
            else
                Redo();
            // The change may lie far away, also sideways: show it from
            // the line start where that fits.
            if (!CursorVisible() || CurPos.X < Delta.X || CurPos.X >= Delta.X + Size.X)
                TrackCursor(true);
            break;
        case cmClear: DeleteSelect(); break;
        case cmCharLeft: SetCurPtr(PrevChar(CurPtr), SelectMode); break;
        case cmCharRight: SetCurPtr(NextChar(CurPtr), SelectMode); break;
        case cmWordLeft: SetCurPtr(PrevWord(CurPtr), SelectMode); break;
        case cmWordRight: SetCurPtr(NextWord(CurPtr), SelectMode); break;
        case cmLineStart: SetCurPtr(LineStart(CurPtr), SelectMode); break;
        case cmLineEnd: SetCurPtr(LineEnd(CurPtr), SelectMode); break;
        case cmLineUp: SetCurPtr(LineMove(CurPtr, -1), SelectMode); break;
        case cmLineDown: SetCurPtr(LineMove(CurPtr, 1), SelectMode); break;
        case cmPageUp: SetCurPtr(LineMove(CurPtr, -(Size.Y - 1)), SelectMode); break;
        case cmPageDown: SetCurPtr(LineMove(CurPtr, Size.Y - 1), SelectMode); break;
        case cmTextStart: SetCurPtr(0, SelectMode); break;
        case cmTextEnd: SetCurPtr(BufLen, SelectMode); break;
        case cmNewLine: NewLine(SelectMode); break;
        case cmBackSpace: DeleteRange(PrevChar(CurPtr), CurPtr, true); break;
        case cmDelChar: DeleteRange(CurPtr, NextChar(CurPtr), true); break;
        case cmDelWord: DeleteRange(CurPtr, NextWord(CurPtr), false); break;
        case cmDelStart: DeleteRange(LineStart(CurPtr), CurPtr, false); break;
        case cmDelEnd: DeleteRange(CurPtr, LineEnd(CurPtr), false); break;
        case cmDelLine: DeleteRange(LineStart(CurPtr), NextLine(CurPtr), false); break;
        case cmInsMode: ToggleInsMode(); break;
        case cmStartSelect: StartSelect(); break;
        case cmHideSelect: HideSelect(); break;
        case cmIndentMode:
            AutoIndent = !AutoIndent;
            Update(ufStats);
            break;
        case cmTabKey: Tab_Key(SelectMode); break;
        case cmInsertLine: Insert_Line(SelectMode); break;
        case cmScrollUp: Scroll_Up(); break;
        case cmScrollDown: Scroll_Down(); break;
        case cmWindowTop: SetCurPtr(LineMove(CurPtr, -(CurPos.Y - Delta.Y)), SelectMode); break;
        case cmWindowBottom:
            SetCurPtr(LineMove(CurPtr, Delta.Y - CurPos.Y + Size.Y - 1), SelectMode);
            break;
        case cmWordWrap:
            Word_Wrap = !Word_Wrap;
            Update(ufStats);
            break;
        case cmReformPara: Reformat_Paragraph(SelectMode, CenterCursor); break;
        case cmReformDoc: Reformat_Document(SelectMode, CenterCursor); break;
        case cmCenterText: Center_Text(SelectMode); break;
        case cmSetTabs: Set_Tabs(); break;
        case cmRightMargin: Set_Right_Margin(); break;
        case cmSelectWord: Select_Word(); break;
        case cmJumpLine: Jump_To_Line(SelectMode); break;
        case cmMatchPair: Jump_To_Partner(false, SelectMode); break;
        case cmMatchPairBack: Jump_To_Partner(true, SelectMode); break;
        default: return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Clipboard

bool TEditor::ClipCopy() {
    if (!Clipboard || IsClipboard()) return false;
    const bool Result = Clipboard->InsertFrom(*this);
    Selecting = false;
    Update(ufUpdate);
    return Result;
}

void TEditor::ClipCut() {
    if (!ClipCopy()) return;
    Update_Place_Markers(0, SelEnd - SelStart, SelStart, SelEnd);
    DeleteSelect();
}

void TEditor::ClipPaste() {
    if (!Clipboard || IsClipboard()) return;
    if (Word_Wrap && CurPos.X > Right_Margin) {
        EditorDialog(edPasteNotPossible, nullptr);
        return;
    }
    if (CurPtr == SelStart)
        Update_Place_Markers(Clipboard->SelEnd - Clipboard->SelStart, 0, Clipboard->SelStart,
                             Clipboard->SelEnd);
    // A paste is undone on its own, not with the typing before it.
    EndUndoGroup();
    InsertFrom(*Clipboard);
}

// ---------------------------------------------------------------------------
// Modes and scrolling

void TEditor::ToggleInsMode() {
    Overwrite = !Overwrite;
    SetState(sfCursorIns, (State & sfCursorIns) == 0);
}

void TEditor::Scroll_Down() {
    const uint32_t P = CurPtr;
    const int32_t C = CurPos.Y;
    SetCurPtr(LineMove(CurPtr, Delta.Y - CurPos.Y + Size.Y), 0);
    TrackCursor(false);
    SetCurPtr(CurPos.Y - C > Size.Y - 1 ? LineMove(P, 1) : P, 0);
}

void TEditor::Scroll_Up() {
    const uint32_t P = CurPtr;
    const int32_t C = CurPos.Y;
    SetCurPtr(LineMove(CurPtr, -(CurPos.Y - Delta.Y + 1)), 0);
    TrackCursor(false);
    SetCurPtr(C - CurPos.Y > Size.Y - 1 ? LineMove(P, -1) : P, 0);
}

// ---------------------------------------------------------------------------
// Line breaks, tabs and trailing blanks

bool TEditor::NewLine(uint8_t /*Select_Mode*/) {
    // Blanks at the line end apart from the cursor go first; the cursor
    // goes there and back for it.
    if (!HasSelection()) {
        const uint32_t E = LineEnd(CurPtr);
        uint32_t I = E;
        while (I > CurPtr && BufChar(I - 1) == Blank) --I;
        if (I > CurPtr && I < E) Remove_EOL_Spaces(0);
    }
    // Called outside an undo step, everything else the break does is one
    // step of its own (through the keys the whole command is one anyway).
    EndUndoGroup();
    if (HasSelection()) DeleteSelect();
    const uint32_t P = LineStart(CurPtr);
    const uint32_t E = LineEnd(CurPtr);
    uint32_t J = CurPtr;  // start of the blanks just before the cursor
    while (J > P && BufChar(J - 1) == Blank) --J;
    uint32_t K = CurPtr;  // end of the blanks after it, when they end the line
    while (K < E && BufChar(K) == Blank) ++K;
    if (K < E) K = CurPtr;
    // Blanks that end the line before the break do not count as indentation;
    // ones that a word follows do.
    if (K == E && J < K) DeleteRange(J, K, false);
    uint32_t I = P;
    while (I < CurPtr && (BufChar(I) == Tab || BufChar(I) == Blank)) ++I;
    std::string Indent;
    for (uint32_t At = P; At < I; ++At) Indent.push_back(static_cast<char>(BufChar(At)));
    // The blanks before the cursor would end the line just ended.
    if (J < CurPtr) DeleteRange(J, CurPtr, false);
    if (!InsertText(TextLineBreak.data(), static_cast<uint32_t>(TextLineBreak.size()), false))
        return false;
    if (AutoIndent && !Indent.empty())
        InsertText(Indent.data(), static_cast<uint32_t>(Indent.size()), false);
    return true;
}

void TEditor::RemoveTrailingBlanks(uint32_t LinePtr) {
    const uint32_t E = LineEnd(LinePtr);
    uint32_t I = E;
    while (I > LinePtr && BufChar(I - 1) == Blank) --I;
    if (I == E) return;
    // The cursor stands on another line: after the blanks, it moves back
    // with them.
    const uint32_t C = CurPtr;
    SetSelect(I, E, true);
    DeleteSelect();
    Update_Place_Markers(0, E - I, I, E);
    SetCurPtr(C > I ? C - (E - I) : C, 0);
    // The line changed is not the cursor's.
    Update(ufView);
}

void TEditor::Insert_Line(uint8_t Select_Mode) {
    NewLine(Select_Mode);
    SetCurPtr(LineEnd(LineMove(CurPtr, -1)), Select_Mode);
}

void TEditor::Tab_Key(uint8_t Select_Mode) {
    // Columns count from 1 here; column K is Tab_Settings[K - 1].
    const int32_t Length = static_cast<int32_t>(Tab_Settings.size());
    int32_t Position = CurPos.X + 1;
    do {
        ++Position;
    } while (!((Position <= Length && Tab_Settings[size_t(Position - 1)] != ' ') ||
               Position >= Length));
    const int32_t Count = Position - CurPos.X - 1;
    const uint32_t NextLineStart = LineStart(LineMove(CurPtr, 1));

    if (!Overwrite) {
        if (Position > Right_Margin || Position > Length) {
            SetCurPtr(NextLineStart, Select_Mode);
        } else if (Count > 0) {
            const std::string Blanks(size_t(Count), ' ');
            InsertText(Blanks.data(), static_cast<uint32_t>(Count), false);
        }
        return;
    }
    const int64_t LineLength = CharCount(LineStart(CurPtr), LineEnd(CurPtr));
    if (Position > LineLength || Position > Length) {
        SetCurPtr(NextLineStart, Select_Mode);
        return;
    }
    for (int32_t I = 0; I < Count && CurPtr < BufLen; ++I) SetCurPtr(NextChar(CurPtr), Select_Mode);
}
