// TEditor: the editor view. It draws the visible lines of its text with the
// selection highlighted, scrolls, places the text cursor, maps mouse cells
// to text positions, and keeps its scroll bars, its indicator and the edit
// commands' states in step with the text through the deferred redraw of
// the core (Lock, Unlock, Update, DoUpdate).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/editor_core.h"
#include "editor/syntax_c.h"
#include "tui/core/view.h"

class TScrollBar;
class TIndicator;
class TEditorText;
class TSyntaxCache;
struct TAvrRegisters;

// Select modes of SetCurPtr.
enum : uint8_t {
    smExtend = 1,  // extend the selection from its anchor
    smDouble = 2,  // widen the selection to whole lines
};

// Option bits of an editor's Flags.
enum : uint16_t {
    efCaseSensitive = 0x0001,    // letters must match in case
    efWholeWordsOnly = 0x0002,   // a match must not touch a word character
    efPromptOnReplace = 0x0004,  // ask before each replacement
    efReplaceAll = 0x0008,       // go on after a replacement
    efDoReplace = 0x0010,        // the search replaces
    efBackupFiles = 0x0100,      // saving keeps the old file as name.bak
};

// Colours of the text: low byte normal, high byte selected. The palette
// does not give these; the application sets its own pair at start-up.
extern uint16_t CustomColor;
// Option bits every new editor starts with (its Flags).
extern uint16_t EditorFlags;
// The longest line, in characters, that typing may make. It starts at
// LongestLine, as many characters as the columns of a line can count (a tab
// takes up to 8); a key refused at the limit is said in the status line.
inline constexpr uint32_t LongestLine = INT32_MAX / 8;
extern uint32_t MaxLineChars;

// Whether reformatting may switch word wrap on by itself.
extern bool Allow_Reformat;

// Whether C sources are drawn in syntax colours (the menu switch).
extern bool SyntaxColours;
// The I/O register names coloured in C sources: the chosen controller's.
extern const TAvrRegisters* SyntaxRegisters;
// The attribute of the bracket that pairs with the one at the cursor.
extern uint8_t BracketMatchAttr;

// The view's palette (entries 6 and 7 of the owner's).
inline constexpr TPalette CEditor{"\x06\x07", 2};

class TEditor : public TView, public TEditorCore {
public:
    // Any of the scroll bars and the indicator may be null. When the buffer
    // cannot be had, edOutOfMemory is reported and Valid answers false.
    TEditor(const TRect& bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
            TIndicator* AIndicator, uint32_t ABufSize);
    ~TEditor() override;

    bool Valid(uint16_t Command) override;
    void Draw() override;
    TPalette GetPalette() const override { return CEditor; }
    void HandleEvent(TEvent& Event) override;
    void ChangeBounds(const TRect& Bounds) override;
    void SetState(uint16_t AState, bool Enable) override;

    // Draws Count rows from view row Y, the first showing the line that
    // starts at LinePtr.
    void DrawLines(int32_t Y, int32_t Count, uint32_t LinePtr);
    // Fills Width cells of DrawBuf (at most MaxLineLength) with the line
    // starting at LinePtr, in the colours of Colors.
    virtual void FormatLine(TCell* DrawBuf, uint32_t LinePtr, int32_t Width, uint16_t Colors);
    // The same for the columns from Left on: cell 0 shows the character of
    // column Left (a two-cell character takes two cells). Classes, when
    // given, colour the line's bytes from LinePtr on; the selection keeps
    // its own colour over them.
    void FormatColumns(TCell* DrawBuf, uint32_t LinePtr, int64_t Left, int32_t Width,
                       uint16_t Colors, std::span<const TSyntaxClass> Classes = {}) const;
    // The view cell (from its left edge, which shows column Left) where the
    // character at Target of the line starting at LinePtr begins.
    int64_t CellOf(uint32_t LinePtr, int64_t Left, uint32_t Target) const;
    // The position of the character shown in view cell Cell of that line.
    uint32_t PtrAtCell(uint32_t LinePtr, int64_t Left, int32_t Cell) const;

    // --- C sources: syntax colours and matching brackets.
    // Marks the text as C (a .c or .h file) or not.
    void SetCSource(bool On);
    bool IsCSource() const { return CSource; }
    // Whether the lines are drawn in syntax colours now.
    bool Colouring() const { return CSource && SyntaxColours; }
    // Idle work: carries the colouring states on through a slice of the
    // text, and redraws once the states of what was drawn with guessed
    // ones are known. True while there is more to do.
    bool SyntaxIdle();
    // The bracket at or just before the cursor and its partner, or none.
    struct TBracketPair {
        bool Found = false;
        uint32_t Bracket = 0;
        uint32_t Partner = 0;
    };
    TBracketPair CursorBrackets();
    // Moves the cursor onto the partner of the bracket at the cursor (or
    // just before it; with BracketBefore that one is tried first).
    void Jump_To_Partner(bool BracketBefore, uint8_t SelectMode);

    // Sets the scroll offset, clamped to the text.
    void ScrollTo(int32_t X, int32_t Y);
    // Scrolls just enough to show the cursor, or centres its line.
    void TrackCursor(bool Center);
    bool CursorVisible() const;
    // Moves the cursor to P; SelectMode is a combination of smExtend and
    // smDouble.
    void SetCurPtr(uint32_t P, uint8_t SelectMode);
    // Drops the selection; later cursor moves extend a new one.
    void StartSelect();
    void HideSelect();
    // The text position under a screen point (clamped into the view).
    uint32_t GetMousePtr(TPoint Mouse) const;

    // --- Whoever follows the text from outside (a language server): told
    // of every edit once the text shows it (Removed bytes at Pos were
    // replaced by the Inserted bytes there now), and of a whole new text.
    std::function<void(uint32_t Pos, uint32_t Removed, uint32_t Inserted)> OnEdited;
    std::function<void()> OnReplaced;

    // --- Notes on parts of the text (a language server's errors and
    // warnings): the bytes of each range drawn on a red (error) or brown
    // (warning) background, its line marked in the margin (RowMarks gives
    // lmError / lmWarning). The ranges follow the edits as marks do; a new
    // text drops them all.
    struct TTextNote {
        uint32_t Start = 0, End = 0;  // bytes [Start, End); an empty range marks one character
        bool Error = true;
        std::string Message;
        friend bool operator==(const TTextNote&, const TTextNote&) = default;
    };
    static constexpr uint8_t ErrorBack = 0x40;
    static constexpr uint8_t WarningBack = 0x60;
    // Replaces every note; ranges past the end are cut at the end.
    void SetTextNotes(const std::vector<TTextNote>& Notes);
    bool HasTextNotes() const { return !PlacedNotes.empty(); }
    // The notes in the order given, each where its range has moved to.
    std::vector<TTextNote> TextNotesNow() const;
    // The note the status line shows for the line of P: its first error,
    // else its first warning; none: empty Message.
    TTextNote NoteOnLine(uint32_t P) const;

    // --- Lines marked from outside (breakpoints, where a debugged program
    // stands): drawn in their own colours, following the text as lines are
    // inserted or deleted above them.
    enum : uint8_t { lmBreakpoint = 1, lmDisabled = 2, lmCurrent = 4, lmError = 8, lmWarning = 16 };
    struct TLineMark {
        int32_t Line = 0;  // 1-based; 0 once the text it was in was replaced
        uint8_t Kind = 0;
        friend bool operator==(const TLineMark&, const TLineMark&) = default;
    };
    static constexpr uint8_t BreakpointAttr = 0x4F;     // white on red
    static constexpr uint8_t DisabledBreakAttr = 0x47;  // grey on red
    static constexpr uint8_t CurrentLineAttr = 0x2F;    // white on green
    // Replaces every line mark; lines past the end mark the last line.
    void SetLineMarks(const std::vector<TLineMark>& Marks);
    // The marks in the order given, each on the line it has moved to.
    std::vector<TLineMark> LineMarksNow() const;
    // The kinds of the marks on the line shown in view row Y (0: none).
    uint8_t RowMarks(int32_t Y) const;
    // The line (1-based) shown in view row Y; 0 below the text.
    int32_t RowLine(int32_t Y) const;
    // The 1-based line of text position P.
    int32_t LineOfPtr(uint32_t P) const;

    // Inserts text pasted into the terminal as it stands, in place of the
    // selection: CR, LF and CR LF become the line break Enter makes, every
    // other byte goes in unchanged, and nothing a key would do on the way
    // (auto-indent, word wrap, overwrite, the line-length limit) happens.
    // The paste is one undo step of its own. False when there was no room
    // (edOutOfMemory has been reported then).
    bool InsertPaste(std::string_view Text);

    // The bytes of [From, To) (both taken as at most BufLen).
    std::string RangeText(uint32_t From, uint32_t To) const;
    // Puts Text in place of [From, To) as one undo step, as a tool that
    // rewrote the text (a formatter) hands it back: the cursor stays on its
    // line number and column as far as the new text reaches. False when the
    // editor is read-only or there was no room (both reported).
    bool ReplaceKeepingLine(uint32_t From, uint32_t To, std::string_view Text);
    // A read-only text (a library header opened to look at) moves, selects,
    // copies and searches; every edit is refused with a status line message.
    bool ReadOnly = false;
    // Says in the status line that the text is read-only.
    void RefuseEdit();
    // Whether the event (after ConvertEvent) would change the text.
    bool EditsText(const TEvent& Event) const;

    // Turns a key event into a command event through the key tables; a
    // prefix key is consumed, an unbound key stays a key event.
    virtual void ConvertEvent(TEvent& Event);

    // --- Commands of the keys and menus.
    // The selection into the clipboard; false without a clipboard or in the
    // clipboard itself.
    bool ClipCopy();
    void ClipCut();
    void ClipPaste();
    void ToggleInsMode();
    // Scrolls the text one line, keeping the cursor on its line while that
    // stays in the window.
    void Scroll_Up();
    void Scroll_Down();
    // Breaks the line at the cursor, indenting the new line like the old
    // one when AutoIndent is on. False when the break found no room.
    bool NewLine(uint8_t Select_Mode);
    // Breaks the line, leaving the cursor at the end of the first part.
    void Insert_Line(uint8_t Select_Mode);
    // To the next tab stop of Tab_Settings: blanks in insert mode, a cursor
    // move in overwrite mode.
    void Tab_Key(uint8_t Select_Mode);
    // Removes the blanks (not tabs) at the end of the cursor's line.
    void Remove_EOL_Spaces(uint8_t Select_Mode);
    // Removes the blanks at the end of the line starting at LinePtr, which
    // is not the cursor's; the cursor keeps its place in the text.
    void RemoveTrailingBlanks(uint32_t LinePtr);

    // --- Formatting and place markers.
    // Wraps the cursor's line when the cursor has passed Right_Margin.
    void Check_For_Word_Wrap(uint8_t Select_Mode, bool Center_Cursor);
    // Breaks the cursor's line before the last word that still fits.
    bool Do_Word_Wrap(uint8_t Select_Mode, bool Center_Cursor);
    // Joins the lines of the paragraph from the cursor's line on and wraps
    // them at Right_Margin; the cursor ends on the line after it.
    bool Reformat_Paragraph(uint8_t Select_Mode, bool Center_Cursor);
    // Reformats paragraph after paragraph, from the cursor or the start.
    void Reformat_Document(uint8_t Select_Mode, bool Center_Cursor);
    void Center_Text(uint8_t Select_Mode);
    void Set_Right_Margin();
    void Set_Tabs();
    // Selects from the cursor to the end of its word and copies that.
    void Select_Word();
    // Slots 1..10.
    void Set_Place_Marker(int Slot);
    void Jump_Place_Marker(int Slot, uint8_t Select_Mode);
    void Jump_To_Line(uint8_t Select_Mode);

    // --- Search and replace.
    // Selects the next match of S from the cursor on; false when there is
    // none (nothing changes then).
    bool Search(std::string_view S, uint16_t Opts);
    // One find, or the replace loop, with FindStr, ReplaceStr and Flags.
    void DoSearchReplace();
    // Replace-all without questions, from the cursor on: the whole text is
    // rebuilt in one pass and changed as one edit, one undo step. Work that
    // takes longer than ProgressAfterMs shows its progress (edProgress);
    // stopping it there leaves the text as it was. False when it was
    // stopped or there was no room (reported).
    bool ReplaceAllAtOnce();
    uint32_t ProgressAfterMs = 200;
    void Find();
    void Replace();

    // Enables or disables the edit commands for the current text.
    virtual void UpdateCommands();
    // Enables Command while this editor is active and Enable holds,
    // otherwise disables it.
    void SetCmdState(uint16_t Command, bool Enable);

    TScrollBar* HScrollBar = nullptr;
    TScrollBar* VScrollBar = nullptr;
    TIndicator* Indicator = nullptr;

protected:
    // What the indicator shows after the position: the line end's name
    // ("CRLF", "CR"; nothing for LF).
    virtual std::string LineEndNote() const;
    void DoUpdate() override;
    void TextEdited(uint32_t Pos, uint32_t Removed, uint32_t Inserted) override;
    void TextReplaced() override;
    // Runs one editor command inside the caller's Lock; false when Command
    // is not the editor's own (the event then goes on).
    virtual bool ExecuteCommand(uint16_t Command, uint8_t SelectMode, bool CenterCursor);
    // The typed-character path for a key with character code C (32..255).
    void TypeChar(uint8_t C, uint8_t SelectMode, bool CenterCursor);
    // Commands that only move the cursor (the text stays as it is).
    static bool IsCursorMove(uint16_t Command);
    int32_t ViewRows() const override { return Size.Y; }
    // Typed text beyond ASCII, as its UTF-8 bytes.
    void TypeText(const uint8_t* Bytes, uint32_t Length, uint8_t SelectMode, bool CenterCursor);

private:
    // Draws the cursor's line; when its colouring state at the end changed
    // (a comment opened or closed), the rows below it follow.
    void DrawCursorLine();
    // Redraws when the bracket pair at the cursor changed.
    void TrackBrackets();

    bool CSource = false;
    std::unique_ptr<TEditorText> SyntaxText;
    std::unique_ptr<TSyntaxCache> Syntax;
    // The colouring state at the end of each view row as drawn last;
    // NoRowState where unknown.
    std::vector<uint32_t> RowEnds;
    // Lines were drawn from a guessed state (their text far from any state
    // known right): the idle work redraws them once it gets there.
    bool ColoursGuessed = false;
    struct TPlacedMark {
        size_t Id;
        uint8_t Kind;
    };
    std::vector<TPlacedMark> PlacedMarks;
    // The kinds of the marks on the line starting at LinePtr.
    uint8_t MarksOnLine(uint32_t LinePtr) const;
    struct TPlacedNote {
        size_t Start, End;  // ids in NotePlaces
        bool Error;
        std::string Message;
    };
    std::vector<TPlacedNote> PlacedNotes;
    TTextMarks NotePlaces;
    // The note ranges that meet the line [LinePtr, LineEnd), with their
    // background; empty ranges widened to one byte.
    struct TNoteSpan {
        uint32_t Start, End;
        uint8_t Back;
    };
    void NoteSpans(uint32_t LinePtr, std::vector<TNoteSpan>& Out) const;
    // The classes of the line being drawn, kept to spare an allocation a row.
    std::vector<TSyntaxClass> LineClasses;
    static constexpr uint32_t NoRowState = UINT32_MAX;
    // The partner shown highlighted, or NoPartner.
    uint32_t ShownPartner = NoPartner;
    static constexpr uint32_t NoPartner = UINT32_MAX;
};
