// Helpers for view tests: a root group that owns the screen, queued input
// for modal loops (drags, auto-repeat), event builders and screen readers.
//
//   vt::TTestRoot root(40, 12);
//   auto* w = root.Insert(std::make_unique<TWindow>(TRect(2, 1, 20, 8), "Edit", 1));
//   root.Draw();                        // or TScreen::Flush()
//   EXPECT_EQ(vt::Row(1).substr(2, 3), "\xC9\xCD\xCD");
//   root.Queue = {vt::MouseDown({3, 1}), vt::MouseUp({3, 1})};
//   root.Run();                         // handles every queued and put event
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tui/core/group.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"
#include "tui/terminal/cp437.h"

namespace vt {

// The group at the top of a test: fills a fresh screen of w x h cells, maps
// colours through the application palette, takes input from Queue and
// keeps what views put back (PutEvent) at the front of it, as the real
// program hands a put event out next.
class TTestRoot : public TGroup {
public:
    TTestRoot(int w, int h) : TGroup(TRect(0, 0, w, h)) {
        TScreen::Resize(w, h);
        TScreen::SetRoot(this);
        State |= sfSelected | sfFocused;
        SetState(sfExposed, true);
    }
    ~TTestRoot() override { TScreen::SetRoot(nullptr); }

    TPalette GetPalette() const override { return cpAppColor; }

    // A modal loop that asks for more input than the test gave would spin
    // for ever; running dry fails the test instead.
    void GetEvent(TEvent& event) override {
        if (Queue.empty()) throw std::runtime_error("test event queue ran dry");
        event = Queue.front();
        Queue.pop_front();
    }
    void PutEvent(TEvent& event) override {
        Put.push_back(event);
        Queue.push_front(event);
    }

    // Hands every queued event (and those put on the way) to HandleEvent.
    void Run() {
        while (!Queue.empty()) {
            TEvent e = Queue.front();
            Queue.pop_front();
            HandleEvent(e);
        }
    }

    std::deque<TEvent> Queue;
    std::vector<TEvent> Put;  // every event a view put, in order
};

// ---------------------------------------------------------------- events

inline TEvent Mouse(uint16_t what, TPoint where, bool dbl = false) {
    TEvent e;
    e.What = what;
    e.Mouse.Where = where;
    e.Mouse.Buttons = what == evMouseUp || what == evMouseWheel ? 0 : mbLeftButton;
    e.Mouse.Double = dbl;
    return e;
}
inline TEvent MouseDown(TPoint where, bool dbl = false) {
    return Mouse(evMouseDown, where, dbl);
}
inline TEvent MouseUp(TPoint where) {
    return Mouse(evMouseUp, where);
}
inline TEvent MouseMove(TPoint where) {
    return Mouse(evMouseMove, where);
}
inline TEvent MouseAuto(TPoint where) {
    return Mouse(evMouseAuto, where);
}
// dir: -1 away from the user (up), +1 towards (down).
inline TEvent Wheel(TPoint where, int dir) {
    TEvent e = Mouse(evMouseWheel, where);
    e.Mouse.Wheel = static_cast<int8_t>(dir);
    return e;
}
inline TEvent Key(uint16_t code, uint16_t shift = 0) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = code;
    e.KeyDown.ShiftState = shift;
    return e;
}
// A character beyond ASCII as the key decoder delivers it: its code point,
// and its code page 437 byte (or '?') as the key code.
inline TEvent CharKey(char32_t cp, uint8_t standIn = '?') {
    TEvent e = Key(standIn);
    e.KeyDown.CodePoint = cp;
    return e;
}
// Text as the terminal delivers a bracketed paste.
inline TEvent Paste(std::string text) {
    TEvent e;
    e.What = evPaste;
    e.Paste.Data = std::make_shared<const std::string>(std::move(text));
    return e;
}
inline TEvent Command(uint16_t command, void* info = nullptr) {
    TEvent e;
    e.What = evCommand;
    e.Message.Command = command;
    e.Message.InfoPtr = info;
    return e;
}
inline TEvent Broadcast(uint16_t command, void* info = nullptr) {
    TEvent e = Command(command, info);
    e.What = evBroadcast;
    return e;
}

// ---------------------------------------------------------------- screen

inline TCell CellAt(int x, int y) {
    return TScreen::Buffer()[static_cast<size_t>(y * TScreen::Width() + x)];
}
inline uint8_t CharAt(int x, int y) {
    return CellChar(CellAt(x, y));
}
inline uint8_t AttrAt(int x, int y) {
    return CellAttr(CellAt(x, y));
}

// w characters of row y from column x, as raw code page 437 bytes.
inline std::string Text(int x, int y, int w) {
    std::string s;
    for (int i = x; i < x + w && i < TScreen::Width(); ++i) s += static_cast<char>(CharAt(i, y));
    return s;
}
inline std::string Row(int y) {
    return Text(0, y, TScreen::Width());
}

// The same, turned into UTF-8 so that tests can say "╔═ Title ═╗"; a
// character beyond the code page shows as itself, once for its two cells,
// a cell of a whole cluster as its text (needs the terminal library linked).
inline std::string TextUtf8(int x, int y, int w) {
    std::string s;
    for (int i = x; i < x + w && i < TScreen::Width(); ++i) {
        const TCell c = CellAt(i, y);
        if (CellIsTrailer(c)) continue;  // the right half of a two-cell character
        if (const std::string_view whole = TScreen::Clusters().Text(CellCluster(c)); !whole.empty())
            s += whole;  // a letter with its marks, an emoji sequence
        else
            s += CellCodePoint(c) ? CodePointToUtf8(CellCodePoint(c)) : Cp437ToUtf8(CellChar(c));
    }
    return s;
}
inline std::string RowUtf8(int y) {
    return TextUtf8(0, y, TScreen::Width());
}

// Redraws everything now, as the program does after each event.
inline void Redraw() {
    TScreen::LayoutChanged();
    TScreen::Flush();
}

}  // namespace vt
