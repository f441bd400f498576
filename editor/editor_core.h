// TEditorCore: the text side of an editor, with no screen. It holds the gap
// buffer, the selection, the cursor with its line and column, the undo
// history, and the position arithmetic the rest of the editor is built on.
// The editor view derives from it and supplies the screen work through the
// hooks DoUpdate and ViewRows.
//
// The text is a plain byte string. A position 0..BufLen names the place
// between two bytes; callers never see the gap. A line ends at CR or LF,
// and CR LF or LF CR together make one line break.
//
// Layout of Buffer (BufSize bytes):
//   [0, CurPtr)                        text before the cursor
//   [CurPtr, CurPtr + GapLen)          the gap
//   [CurPtr + GapLen, BufSize)         text from the cursor on
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "editor/edit_buffer.h"
#include "editor/text_marks.h"
#include "editor/undo_history.h"
#include "editor/utf8_text.h"
#include "tui/core/geometry.h"

// Largest buffer and text size; 256 below 2 GiB.
inline constexpr uint32_t MaxBufLength = 0x7FFFFF00;
// Smallest buffer an editor keeps, and the step in which buffers grow.
inline constexpr uint32_t MinBufLength = 4096;
// Cells of the line image used for drawing.
inline constexpr uint32_t MaxLineLength = 4096;
inline constexpr uint32_t Tab_Stop_Length = 74;

// Redraw work an edit or cursor move asks for (see Update).
enum : uint8_t {
    ufUpdate = 1,
    ufLine = 2,
    ufView = 4,
    ufStats = 5,
};

// The line break a new text gets: one LF. Loaded text keeps its own breaks,
// and Enter in it inserts the kind its first line break is (TextLineBreak).
extern std::string LineBreak;

// The line break that text of Length bytes at Text uses: the kind of its
// first break (CR LF, a CR alone, or LF, which LF CR counts as), and
// LineBreak when it has none.
std::string DetectLineBreak(const uint8_t* Text, uint32_t Length);

// Characters that make up words: every code from 33 to 255.
extern std::bitset<256> WordChars;

// The number of line breaks in Count bytes at Buf. CR and LF count one
// each, except that the second byte of a CR LF or LF CR pair inside the
// range is not counted again.
uint32_t CountLines(const uint8_t* Buf, uint32_t Count);

// Lim.Y := CountLines(Buf, Count); Lim.X := the length of the longest line
// that ends with a line break (an unterminated last line is not measured).
void GetLimits(const uint8_t* Buf, uint32_t Count, TPoint& Lim);

// The length of the last line of the Count bytes at Buf: the bytes after
// its last CR or LF (all of them when there is none).
uint32_t LastLineLength(const uint8_t* Buf, uint32_t Count);

class TEditorCore;
// The editor serving as clipboard, or nothing.
extern TEditorCore* Clipboard;

class TEditorCore {
public:
    // Allocates a buffer of ABufSize bytes (rounded up to whole 4096-byte
    // blocks) and starts with an empty text. When the memory is not there,
    // edOutOfMemory is reported and IsValid stays false.
    explicit TEditorCore(uint32_t ABufSize = MinBufLength);
    virtual ~TEditorCore() = default;

    TEditorCore(const TEditorCore&) = delete;
    TEditorCore& operator=(const TEditorCore&) = delete;

    // --- Position arithmetic: none of these changes the text or cursor.
    // Positions beyond BufLen are taken as BufLen; the character there is 0.
    uint8_t BufChar(uint32_t P) const;
    uint32_t BufPtr(uint32_t P) const { return P < CurPtr ? P : P + GapLen; }
    uint32_t LineStart(uint32_t P) const;
    uint32_t LineEnd(uint32_t P) const;
    // A step is one whole character as a reader sees it (see
    // tui/terminal/grapheme.h: a letter with its marks, an emoji sequence,
    // a flag); each byte that is not part of a UTF-8 sequence is one; a CR
    // LF or LF CR pair is one step too.
    uint32_t NextChar(uint32_t P) const;
    uint32_t PrevChar(uint32_t P) const;
    // The end of the whole character at P, without the LF CR pairing; with
    // Cells, the cells it takes (see TGraphemeWalk::Cells).
    uint32_t NextCluster(uint32_t P, int* Cells = nullptr) const;
    // The character at P (code 0 at or past the end).
    TUtf8Char CharAt(uint32_t P) const;
    // Whole characters in [A, B): what margins and line lengths count.
    uint32_t CharCount(uint32_t A, uint32_t B) const;
    uint32_t NextLine(uint32_t P) const { return NextChar(LineEnd(P)); }
    uint32_t PrevLine(uint32_t P) const { return LineStart(PrevChar(P)); }
    uint32_t NextWord(uint32_t P) const;
    uint32_t PrevWord(uint32_t P) const;
    uint32_t LineMove(uint32_t P, int32_t Count) const;
    // Column reached at Target counting from the line start P; a tab moves
    // to the next multiple of 8, any other character is one column.
    int32_t CharPos(uint32_t P, uint32_t Target) const;
    // Position in the line starting at P whose column reaches Target; a
    // column inside a tab maps to the tab.
    uint32_t CharPtr(uint32_t P, int32_t Target) const;
    bool HasSelection() const { return SelStart != SelEnd; }
    bool IsClipboard() const { return Clipboard == this; }

    // --- Editing.
    // Replaces the selection by Length bytes at byte Offset of block P. The
    // block may be this editor's own Buffer: it is read only after any
    // resizing. False, with edOutOfMemory reported and the selection
    // collapsed, when there is no room.
    bool InsertBuffer(const TEditBuffer& P, uint32_t Offset, uint32_t Length, bool AllowUndo,
                      bool SelectText);
    // The same for bytes outside any editor.
    bool InsertBuffer(const uint8_t* P, uint32_t Offset, uint32_t Length, bool AllowUndo,
                      bool SelectText);
    // Shifts the place markers (unless a search-and-replace runs), then
    // inserts Length bytes of Text in place of the selection. Text may be
    // null only with Length 0 (a deletion).
    bool InsertText(const void* Text, uint32_t Length, bool SelectText);
    // Inserts the other editor's selected text; in the clipboard the
    // inserted text stays selected.
    virtual bool InsertFrom(TEditorCore& Editor);
    void DeleteSelect() { InsertText(nullptr, 0, false); }
    // Deletes [StartPtr, EndPtr), which must hold the cursor: the part after
    // the cursor with the cursor at its start, then the part before it with
    // the cursor at its end. With DelSelect and a selection, deletes the
    // selection.
    void DeleteRange(uint32_t StartPtr, uint32_t EndPtr, bool DelSelect);
    // Selects [NewStart, NewEnd) with the cursor at NewStart (CurStart) or
    // at NewEnd. Moving the cursor outside an undo step ends the run of
    // typing that undo takes back as one.
    void SetSelect(uint32_t NewStart, uint32_t NewEnd, bool CurStart);

    // --- Undo and redo. Edits recorded (CanUndo) go into steps: the edits
    // between BeginUndoStep and EndUndoStep make one, whatever the cursor
    // does meanwhile; edits outside any run on in one step until the cursor
    // moves or EndUndoGroup is called. A Typing scope joins that run
    // instead of starting a step of its own; a StartsTyping one starts a
    // step that the typing after it goes on with (Enter).
    enum class TUndoScope : uint8_t { Own, Typing, StartsTyping };
    void BeginUndoStep(TUndoScope Scope = TUndoScope::Own);
    void EndUndoStep();
    // Takes back the last step: the text it removed comes back selected,
    // the cursor after it (at the place of the change when it only
    // inserted). Modified follows whether the text is the saved one again.
    void Undo();
    // Does the last step undone again; the cursor goes where it was after
    // that step.
    void Redo();
    bool CanUndoStep() const { return History.CanUndo(); }
    bool CanRedoStep() const { return History.CanRedo(); }
    // Closes the current step without moving the cursor, so that the
    // edits that follow can be undone on their own.
    void EndUndoGroup();

    // --- The buffer.
    // Adopts the Length bytes at the end of Buffer as the whole text, with
    // the cursor at its start and an empty history. Limit.X becomes one
    // more than the longest line in bytes, the last line included.
    void SetBufLen(uint32_t Length);
    // The same for a text still being read: its first Length bytes (whole
    // lines) stand at the start of the last Whole bytes of Buffer, and the
    // rest follows there as GrowText adopts it. Nothing may be inserted
    // until the text is whole (BufLen + GapLen == BufSize again).
    void SetPartialText(uint32_t Length, uint32_t Whole);
    // More of a partial text was read: it now is Length bytes long (whole
    // lines, or the whole text).
    void GrowText(uint32_t Length);
    // Makes the buffer hold at least NewSize bytes, in whole 4096-byte
    // blocks, keeping the text before the gap at the start and the text
    // after the gap at the end. False when the memory
    // is not there (nothing changes then).
    virtual bool SetBufSize(uint32_t NewSize);
    // Allocates Buffer with BufSize bytes (rounded up to whole blocks).
    virtual void InitBuffer();
    virtual void DoneBuffer();

    // Moves the place markers and BlankLine for an insertion of Added bytes
    // at the cursor, or for the deletion of Removed bytes [Start, End).
    void Update_Place_Markers(uint32_t Added, uint32_t Removed, uint32_t Start, uint32_t End);

    // --- Redraw requests, merged while locked.
    void Lock() { ++LockCount; }
    void Unlock();
    void Update(uint8_t AFlags);

    // --- Fields.
    TEditBuffer Buffer;
    uint32_t BufSize = 0;
    uint32_t BufLen = 0;
    uint32_t GapLen = 0;
    uint32_t SelStart = 0;
    uint32_t SelEnd = 0;
    uint32_t CurPtr = 0;
    TPoint CurPos;
    TPoint Delta;
    TPoint Limit;
    int32_t DrawLine = 0;
    uint32_t DrawPtr = 0;
    int32_t Flags = 0;
    bool IsValid = false;
    // Edits are recorded for undo; false for the clipboard.
    bool CanUndo = true;
    bool Modified = false;
    // Counts every change of the text (edits and whole new texts): whoever
    // keeps the last value seen knows whether the text changed since.
    uint64_t Changes = 0;
    // Free for the application, to tell its editors apart: a new editor
    // starts with 0 even where a closed one lived.
    uint64_t AppTag = 0;
    // Places others keep in this text; every edit moves them.
    TTextMarks Marks;
    TUndoHistory History;
    // The editor's own marks of lines others point at (SetLineMarks).
    TTextMarks LineMarkPlaces;
    bool Selecting = false;
    bool Overwrite = false;
    bool AutoIndent = true;
    uint32_t TabSize = 8;
    uint32_t BlankLine = 0;
    bool Word_Wrap = false;
    std::string Line_Number;
    // What Enter, auto-indent and a paste insert as a line break: decided
    // from the text each time a whole text is set (SetBufLen).
    std::string TextLineBreak = LineBreak;
    int32_t Right_Margin = 76;
    std::string Tab_Settings;

protected:
    // Performs the redraw work in UpdateFlags and clears them. The core has
    // no screen, so it only clears them.
    virtual void DoUpdate() { UpdateFlags = 0; }
    // Height of the view in rows, for clamping the scroll offset.
    virtual int32_t ViewRows() const { return 0; }
    // Told of every change of the text, after the text shows it: Removed
    // bytes at Pos were replaced by Inserted bytes.
    virtual void TextEdited(uint32_t /*Pos*/, uint32_t /*Removed*/, uint32_t /*Inserted*/) {}
    // Told when the whole text was replaced (a file loaded, the text cleared).
    virtual void TextReplaced() {}
    // Start of the line the cursor stands on, kept up to date by every
    // edit and move (no scan).
    uint32_t CursorLineStart() const { return CurLineStart; }

    int16_t KeyState = 0;
    uint8_t LockCount = 0;
    uint8_t UpdateFlags = 0;
    // Slots 1..10; index 0 is unused. 0 means unset.
    std::array<uint32_t, 11> Place_Marker{};
    bool Search_Replace = false;

private:
    // Start of the cursor's line, kept with the cursor (DrawPtr is the
    // view's and may stand elsewhere).
    uint32_t CurLineStart = 0;
    // Width in columns of the cursor's line, or -1 while not measured; at
    // most a few columns more than the line needs (see DoInsert).
    int64_t CurLineWidth = -1;
    // Nesting of BeginUndoStep, and the kind of the outermost one.
    int32_t UndoDepth = 0;
    TUndoScope UndoScope = TUndoScope::Own;
    // Undo or redo is putting a step back: nothing is recorded.
    bool Replaying = false;

    // Line-break parse state at a position: the preceding CR or LF when it
    // was counted as a break of its own and could still pair with the next
    // byte, else 0.
    uint8_t PairStateAt(uint32_t P) const;
    // Line breaks in the text [A, B) given the parse state at A; leaves the
    // state at B in State.
    uint32_t CountBreaks(uint32_t A, uint32_t B, uint8_t& State) const;
    // Length of the run of alternating CR and LF bytes starting at P.
    uint32_t PairRunLength(uint32_t P) const;
    bool ContainsBreak(uint32_t A, uint32_t B) const;
    // Puts the history's idea of the saved text in line with Modified,
    // which saving, loading and the application set directly.
    void SyncSaved();
    // Swaps the sides of every edit of S in the text: backwards for undo,
    // forwards for redo.
    // Lo and Hi get the span of the text the step now covers; PutBack
    // whether it put any text back.
    bool ApplyStep(TUndoStep& S, bool Backwards, uint32_t& Lo, uint32_t& Hi, bool& PutBack);
    // Undoes (Backwards) or redoes the next step and sets Modified; false
    // when it could not be done (the user has been told).
    bool Replay(bool Backwards, uint32_t& Lo, uint32_t& Hi, bool& PutBack);
    bool DoInsert(const TEditBuffer* Block, const uint8_t* Bytes, uint32_t Offset, uint32_t Length,
                  bool AllowUndo, bool SelectText);
    void MoveGap(uint32_t P);
    // The cursor moved from Old to P on the line it stands on: sets CurPos.X
    // from the old column without reading the line from its start. False,
    // with nothing changed, where that cannot be done.
    bool ColumnWithinLine(uint32_t Old, uint32_t P);
    // The first byte C in the text [A, B), or B.
    uint32_t FindInText(uint32_t A, uint32_t B, uint8_t C) const;
    // Widens Limit.X to the lines an insertion touched: from From, which
    // stands at column Col, to the end of the cursor's line. Horizontal
    // scrolling then reaches every column of them. Sets CurLineWidth.
    void WidenLimit(uint32_t From, int64_t Col);
};
