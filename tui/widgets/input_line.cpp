/*
 * Edits one line of text in a fixed-width view with a column at each end kept for scroll arrows.
 * The text is a byte string limited to MaxLen bytes; FirstPos, CurPos, SelStart and SelEnd are
 * byte offsets into it, while drawing and mouse work count cells, with CellsBetween converting
 * between the two. HandleEvent takes mouse, paste and key events only while the view is selected.
 * Keys and pastes change the text and offsets first, then MakeCursorVisible corrects FirstPos,
 * then the view is redrawn. An empty selection is SelStart == SelEnd.
 */
#include "tui/widgets/input_line.h"

#include <algorithm>
#include <cstring>

#include "tui/terminal/utf8.h"
#include "tui/widgets/utf8_cells.h"

namespace {
constexpr char LeftArrow = '\x11';
constexpr char RightArrow = '\x10';

// Start of the word before pos, or 0. In "ab cd", 5 gives 3 and 3 gives 0. Scanning bytes is
// enough, since a blank never occurs inside a multi-byte UTF-8 sequence.
int PrevWord(const std::string& s, int pos) {
    for (int i = pos - 1; i >= 1; --i)
        if (s[static_cast<size_t>(i)] != ' ' && s[static_cast<size_t>(i - 1)] == ' ') return i;
    return 0;
}

// Start of the next word after a blank, or the end of the text: in "ab cd", 0 gives 3 and 3 gives
// 5.
int NextWord(const std::string& s, int pos) {
    int len = static_cast<int>(s.size());
    for (int i = pos; i < len - 1; ++i)
        if (s[static_cast<size_t>(i)] == ' ' && s[static_cast<size_t>(i + 1)] != ' ') return i + 1;
    return len;
}

// A paste as one line of UTF-8 text: each line break (CR, LF or CR LF) and
// each tab becomes one blank, other control bytes go. Line breaks at the
// end go: a line copied with its end must not leave a blank behind (a file
// name with a blank at its end names another file).
std::string PastedLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    std::string line;
    line.reserve(text.size());
    // Line breaks must become blanks before the filter below, which would drop them and join the
    // words around them. "a\r\nb\tc\r\n" ends up as "a b c".
    for (const char ch : WithLineBreaks(text, " ")) {
        // Unsigned, because where char is signed the bytes of a multi-byte character would compare
        // below ' ' and be dropped.
        const auto c = static_cast<uint8_t>(ch);
        if (c == '\t')
            line.push_back(' ');
        else if (c >= ' ' && c != 0x7F)
            line.push_back(ch);
    }
    return line;
}

bool IsMoveKey(uint16_t k) {
    return k == kbLeft || k == kbRight || k == kbHome || k == kbEnd || k == kbCtrlLeft ||
           k == kbCtrlRight;
}
}  // namespace

TInputLine::TInputLine(const TRect& bounds, int maxLen)
    : TView(bounds), MaxLen(std::max(maxLen, 0)) {
    State |= sfCursorVis;
    Options |= ofSelectable | ofFirstClick;
    // Without this bit in the mask the evPaste branch of HandleEvent would not be reached.
    EventMask |= evPaste;
}

// 1 passive, 2 active, 3 selected text, 4 arrows.
TPalette TInputLine::GetPalette() const {
    return TPalette("\x13\x13\x14\x15", 4);
}

// A reversed or empty range counts as 0 cells. Draw relies on this when the selection starts left
// of the first shown character.
int TInputLine::CellsBetween(int from, int to) const {
    if (to <= from) return 0;
    return Utf8Cells(
        std::string_view(Data).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

int TInputLine::Next(int pos) const {
    return static_cast<int>(Utf8NextPos(Data, static_cast<size_t>(pos)));
}

int TInputLine::Prev(int pos) const {
    return static_cast<int>(Utf8PrevPos(Data, static_cast<size_t>(pos)));
}

// The 2 stands for the arrow columns. With Size.X 10, 8 cells from FirstPos still fit (8 + 2 is
// not above 10), while 9 can scroll. A delta of 0 never scrolls, which is how HandleMouse tells a
// press inside the text from one on an edge.
bool TInputLine::CanScroll(int delta) const {
    if (delta < 0) return FirstPos > 0;
    if (delta > 0) return CellsBetween(FirstPos, Len()) + 2 > Size.X;
    return false;
}

void TInputLine::Draw() {
    uint8_t color = MapColor((State & sfFocused) ? 2 : 1);
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    const int room = std::max(Size.X - 2, 0);
    MoveUtf8(b, 1, std::string_view(Data).substr(static_cast<size_t>(FirstPos)), color, room);
    if (CanScroll(1)) b.MoveChar(Size.X - 1, RightArrow, MapColor(4), 1);
    if (CanScroll(-1)) b.MoveChar(0, LeftArrow, MapColor(4), 1);
    if (State & sfSelected) {
        // Both ends are cells from the first shown character, cut to the visible room. A selection
        // scrolled wholly out of view gives l >= r and paints nothing.
        int l = CellsBetween(FirstPos, SelStart);
        int r = std::min(CellsBetween(FirstPos, SelEnd), room);
        if (l < r) b.MoveChar(l + 1, 0, MapColor(3), r - l);
    }
    WriteLine(0, 0, Size.X, Size.Y, b);
    // Text starts in column 1, after the left arrow's column, hence the + 1.
    SetCursor(CellsBetween(FirstPos, CurPos) + 1, 0);
}

void TInputLine::SetState(uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    if (aState & (sfSelected | sfFocused)) {
        // Coming into the field selects everything, so typing replaces it.
        if (enable)
            SelectAll(true);
        else if (aState & sfSelected)
            SelectAll(false);
        else
            DrawView();
    }
}

// Selecting puts the cursor at the end, then walks FirstPos back one character at a time while the
// tail still fits between the arrows, so the end of a long text shows. Deselecting returns cursor
// and view to the start.
void TInputLine::SelectAll(bool enable) {
    SelStart = 0;
    SelEnd = enable ? Len() : 0;
    CurPos = SelEnd;
    FirstPos = CurPos;
    while (FirstPos > 0 && CellsBetween(Prev(FirstPos), CurPos) <= Size.X - 2)
        FirstPos = Prev(FirstPos);
    DrawView();
}

void TInputLine::SetText(std::string_view text) {
    Data.assign(Utf8Cut(text, static_cast<size_t>(MaxLen)));
    SelectAll(true);
}

// The record needs room for MaxLen + 1 bytes, as the NUL comes on top of the text.
void TInputLine::GetData(void* rec) {
    auto* p = static_cast<char*>(rec);
    size_t n = std::min(Data.size(), static_cast<size_t>(MaxLen));
    std::memcpy(p, Data.data(), n);
    p[n] = '\0';
}

void TInputLine::SetData(const void* rec) {
    const auto* p = static_cast<const char*>(rec);
    // Reads no further than the record: a missing NUL stops at MaxLen.
    size_t n = 0;
    while (n < static_cast<size_t>(MaxLen) && p[n] != '\0') ++n;
    SetText(std::string_view(p, n));
}

int TInputLine::MouseDelta(const TEvent& event) const {
    TPoint m = MakeLocal(event.Mouse.Where);
    if (m.X <= 0) return -1;
    if (m.X >= Size.X - 1) return 1;
    return 0;
}

int TInputLine::MousePos(const TEvent& event) const {
    TPoint m = MakeLocal(event.Mouse.Where);
    // Column 0 counts as column 1, so a press on the left arrow means the first shown character.
    const int target = std::max(m.X, 1) - 1;  // cells from the first shown character
    int pos = FirstPos, cells = 0;
    while (pos < Len()) {
        const int next = Next(pos);
        const int w = CellsBetween(pos, next);
        // A character is passed only when it lies wholly left of the target. On a wide first
        // character, columns 1 and 2 (targets 0 and 1) both give the position before it; beyond
        // the text the result is Len().
        if (cells + w > target) break;
        cells += w;
        pos = next;
    }
    return pos;
}

void TInputLine::DeleteSelect() {
    if (SelStart < SelEnd) {
        Data.erase(static_cast<size_t>(SelStart), static_cast<size_t>(SelEnd - SelStart));
        CurPos = SelStart;
    }
    SelStart = SelEnd = 0;
}

// The anchor is the end that stays put while CurPos moves, on either side of it.
void TInputLine::AdjustSelect(int anchor) {
    SelStart = std::min(anchor, CurPos);
    SelEnd = std::max(anchor, CurPos);
}

// Moves FirstPos left to the cursor if it is hidden there, or right until at most w cells precede
// the cursor. The minimum of 1 keeps w positive in a very narrow view.
void TInputLine::MakeCursorVisible() {
    int w = std::max(Size.X - 2, 1);
    if (FirstPos > CurPos) FirstPos = CurPos;
    while (FirstPos < CurPos && CellsBetween(FirstPos, CurPos) > w) FirstPos = Next(FirstPos);
    // After deleting, pull hidden text back in rather than show blanks.
    while (FirstPos > 0 && CellsBetween(Prev(FirstPos), Len()) <= w) FirstPos = Prev(FirstPos);
}

void TInputLine::HandleMouse(TEvent& event) {
    int delta = MouseDelta(event);
    // A press on an edge that can scroll keeps scrolling while the button is held, and leaves
    // cursor and selection alone.
    if (CanScroll(delta)) {
        do {
            delta = MouseDelta(event);
            if (CanScroll(delta)) {
                FirstPos = delta > 0 ? Next(FirstPos) : Prev(FirstPos);
                DrawView();
            }
        } while (MouseEvent(event, evMouseAuto));
    } else if (event.Mouse.Double) {
        SelectAll(true);
    } else {
        int anchor = MousePos(event);
        do {
            // Dragging past an edge scrolls on the repeating auto events only, so mouse movement
            // does not speed it up.
            if (event.What == evMouseAuto) {
                delta = MouseDelta(event);
                if (CanScroll(delta)) FirstPos = delta > 0 ? Next(FirstPos) : Prev(FirstPos);
            }
            CurPos = MousePos(event);
            AdjustSelect(anchor);
            DrawView();
        } while (MouseEvent(event, evMouseMove | evMouseAuto));
    }
}

bool TInputLine::HandleKey(const TEvent& event) {
    uint16_t k = event.KeyDown.KeyCode;
    bool extend = IsMoveKey(k) && (event.KeyDown.ShiftState & kbShift);
    int anchor = CurPos;
    // Extending keeps the end opposite the cursor fixed. With 2..5 selected and the cursor at 5,
    // Shift+Left anchors at 2 and leaves 2..4.
    if (extend && SelStart < SelEnd) anchor = CurPos == SelStart ? SelEnd : SelStart;
    switch (k) {
        case kbLeft:
            CurPos = Prev(CurPos);
            break;
        case kbRight:
            CurPos = Next(CurPos);
            break;
        case kbHome:
            CurPos = 0;
            break;
        case kbEnd:
            CurPos = Len();
            break;
        case kbCtrlLeft:
            CurPos = PrevWord(Data, CurPos);
            break;
        case kbCtrlRight:
            CurPos = NextWord(Data, CurPos);
            break;
        case kbBack:
            // With nothing selected, the character before the cursor becomes the selection, so
            // DeleteSelect does the removal in both cases.
            if (SelStart == SelEnd && CurPos > 0) {
                SelStart = Prev(CurPos);
                SelEnd = CurPos;
            }
            DeleteSelect();
            break;
        case kbDel:
            if (SelStart == SelEnd && CurPos < Len()) {
                SelStart = CurPos;
                SelEnd = Next(CurPos);
            }
            DeleteSelect();
            break;
        case kbIns:
            SetState(sfCursorIns, !(State & sfCursorIns));
            break;
        case kbCtrlY:
            Data.clear();
            CurPos = 0;
            SelStart = SelEnd = 0;
            break;
        default: {
            // A character beyond ASCII comes as its code point, and goes in
            // as its UTF-8.
            const char32_t cp = event.KeyDown.CodePoint;
            const auto c = static_cast<uint8_t>(event.KeyDown.CharCode());
            std::string typed;
            if (cp >= 0x80) {
                uint8_t bytes[4];
                const size_t n = Utf8Encode(static_cast<uint32_t>(cp), bytes);
                // Refused before DeleteSelect, so a key that types nothing leaves the selection
                // intact.
                if (n == 0) return false;
                typed.assign(reinterpret_cast<const char*>(bytes), n);
            } else {
                if (c < ' ' || c == 0x7F) return false;
                typed.assign(1, static_cast<char>(c));
            }
            DeleteSelect();
            // Overwrite mode (block cursor) replaces the character under it.
            if ((State & sfCursorIns) && CurPos < Len())
                Data.erase(static_cast<size_t>(CurPos), static_cast<size_t>(Next(CurPos) - CurPos));
            if (Len() + static_cast<int>(typed.size()) <= MaxLen) {
                Data.insert(static_cast<size_t>(CurPos), typed);
                CurPos += static_cast<int>(typed.size());
            }
            break;
        }
    }
    // A shifted move spans anchor to cursor, a plain one drops the selection. Typing and deleting
    // have already cleared it in DeleteSelect.
    if (extend)
        AdjustSelect(anchor);
    else if (IsMoveKey(k) || k == kbCtrlY)
        SelStart = SelEnd = 0;
    return true;
}

void TInputLine::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (!(State & sfSelected)) return;
    if (event.What == evMouseDown) {
        HandleMouse(event);
        ClearEvent(event);
    } else if (event.What == evPaste) {
        InsertPaste(event.Paste.Text());
        MakeCursorVisible();
        DrawView();
        ClearEvent(event);
    } else if (event.What == evKeyDown && HandleKey(event)) {
        MakeCursorVisible();
        DrawView();
        ClearEvent(event);
    }
}

void TInputLine::InsertPaste(std::string_view text) {
    std::string line = PastedLine(text);
    if (line.empty()) return;  // nothing pasted replaces no selection
    // Deleting comes before measuring the room, so the freed bytes count: with MaxLen 10, 9 bytes
    // held and 4 selected, 5 bytes can go in instead of 1.
    DeleteSelect();
    // What does not fit is cut, as typing would stop there.
    line.resize(Utf8Cut(line, static_cast<size_t>(std::max(MaxLen - Len(), 0))).size());
    Data.insert(static_cast<size_t>(CurPos), line);
    CurPos += static_cast<int>(line.size());
}
