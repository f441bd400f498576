#include "tui/widgets/input_line.h"

#include <algorithm>
#include <cstring>

#include "tui/terminal/cp437.h"

namespace {
constexpr char LeftArrow = '\x11';
constexpr char RightArrow = '\x10';

int PrevWord(const std::string& s, int pos) {
    for (int i = pos - 1; i >= 1; --i)
        if (s[static_cast<size_t>(i)] != ' ' && s[static_cast<size_t>(i - 1)] == ' ') return i;
    return 0;
}

int NextWord(const std::string& s, int pos) {
    int len = static_cast<int>(s.size());
    for (int i = pos; i < len - 1; ++i)
        if (s[static_cast<size_t>(i)] == ' ' && s[static_cast<size_t>(i + 1)] != ' ') return i + 1;
    return len;
}

// A paste as one line of code page 437 text: each line break (CR, LF or
// CR LF) and each tab becomes one blank, other control bytes go, and the
// characters become the bytes typing them would give. Line breaks at the
// end go: a line copied with its end must not leave a blank behind (a file
// name with a blank at its end names another file).
std::string PastedLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    std::string line;
    line.reserve(text.size());
    for (const char ch : WithLineBreaks(text, " ")) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == '\t')
            line.push_back(' ');
        else if (c >= ' ' && c != 0x7F)
            line.push_back(ch);
    }
    line = Utf8ToCp437(line);
    // Characters whose byte is a control one would act as keys when typed.
    for (char& c : line)
        if (static_cast<uint8_t>(c) < ' ' || c == 0x7F) c = '?';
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
    EventMask |= evPaste;
}

// 1 passive, 2 active, 3 selected text, 4 arrows.
TPalette TInputLine::GetPalette() const {
    return TPalette("\x13\x13\x14\x15", 4);
}

bool TInputLine::CanScroll(int delta) const {
    if (delta < 0) return FirstPos > 0;
    if (delta > 0) return Len() - FirstPos + 2 > Size.X;
    return false;
}

void TInputLine::Draw() {
    uint8_t color = MapColor((State & sfFocused) ? 2 : 1);
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    int shown = std::clamp(Len() - FirstPos, 0, std::max(Size.X - 2, 0));
    if (shown > 0) b.MoveBuf(1, Data.data() + FirstPos, color, shown);
    if (CanScroll(1)) b.MoveChar(Size.X - 1, RightArrow, MapColor(4), 1);
    if (CanScroll(-1)) b.MoveChar(0, LeftArrow, MapColor(4), 1);
    if (State & sfSelected) {
        int l = std::max(SelStart - FirstPos, 0);
        int r = std::min(SelEnd - FirstPos, Size.X - 2);
        if (l < r) b.MoveChar(l + 1, 0, MapColor(3), r - l);
    }
    WriteLine(0, 0, Size.X, Size.Y, b);
    SetCursor(CurPos - FirstPos + 1, 0);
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

void TInputLine::SelectAll(bool enable) {
    SelStart = 0;
    SelEnd = enable ? Len() : 0;
    CurPos = SelEnd;
    FirstPos = std::max(0, CurPos - Size.X + 2);
    DrawView();
}

void TInputLine::SetText(std::string_view text) {
    Data.assign(text.substr(0, static_cast<size_t>(MaxLen)));
    SelectAll(true);
}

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
    int pos = std::max(m.X, 1) + FirstPos - 1;
    return std::clamp(pos, 0, Len());
}

void TInputLine::DeleteSelect() {
    if (SelStart < SelEnd) {
        Data.erase(static_cast<size_t>(SelStart), static_cast<size_t>(SelEnd - SelStart));
        CurPos = SelStart;
    }
    SelStart = SelEnd = 0;
}

void TInputLine::AdjustSelect(int anchor) {
    SelStart = std::min(anchor, CurPos);
    SelEnd = std::max(anchor, CurPos);
}

void TInputLine::MakeCursorVisible() {
    int w = std::max(Size.X - 2, 1);
    if (FirstPos > CurPos) FirstPos = CurPos;
    if (FirstPos < CurPos - w) FirstPos = CurPos - w;
    // After deleting, pull hidden text back in rather than show blanks.
    if (FirstPos > 0 && Len() - FirstPos < w) FirstPos = std::max(0, Len() - w);
    FirstPos = std::max(FirstPos, 0);
}

void TInputLine::HandleMouse(TEvent& event) {
    int delta = MouseDelta(event);
    if (CanScroll(delta)) {
        do {
            delta = MouseDelta(event);
            if (CanScroll(delta)) {
                FirstPos += delta;
                DrawView();
            }
        } while (MouseEvent(event, evMouseAuto));
    } else if (event.Mouse.Double) {
        SelectAll(true);
    } else {
        int anchor = MousePos(event);
        do {
            if (event.What == evMouseAuto) {
                delta = MouseDelta(event);
                if (CanScroll(delta)) FirstPos += delta;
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
    if (extend && SelStart < SelEnd) anchor = CurPos == SelStart ? SelEnd : SelStart;
    switch (k) {
        case kbLeft:
            if (CurPos > 0) --CurPos;
            break;
        case kbRight:
            if (CurPos < Len()) ++CurPos;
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
            if (SelStart == SelEnd && CurPos > 0) {
                SelStart = CurPos - 1;
                SelEnd = CurPos;
            }
            DeleteSelect();
            break;
        case kbDel:
            if (SelStart == SelEnd && CurPos < Len()) {
                SelStart = CurPos;
                SelEnd = CurPos + 1;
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
            auto c = static_cast<uint8_t>(event.KeyDown.CharCode());
            if (c < ' ' || c == 0x7F) return false;
            DeleteSelect();
            // Overwrite mode (block cursor) replaces the character under it.
            if ((State & sfCursorIns) && CurPos < Len()) Data.erase(static_cast<size_t>(CurPos), 1);
            if (Len() < MaxLen) {
                Data.insert(Data.begin() + CurPos, static_cast<char>(c));
                ++CurPos;
            }
            break;
        }
    }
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
    DeleteSelect();
    // What does not fit is cut, as typing would stop there.
    line.resize(std::min(line.size(), static_cast<size_t>(std::max(MaxLen - Len(), 0))));
    Data.insert(static_cast<size_t>(CurPos), line);
    CurPos += static_cast<int>(line.size());
}
