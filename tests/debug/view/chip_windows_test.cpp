#include "debug/view/chip_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/view_test_util.h"

namespace {

TChipRow Cells(std::vector<std::pair<std::string, int>> cells, bool changed = false) {
    TChipRow r;
    for (const auto& [text, id] : cells) {
        if (!r.Text.empty()) r.Text += ' ';
        AddCell(r, text, id, changed);
    }
    return r;
}

class ChipGridTest : public ::testing::Test {
protected:
    ChipGridTest() {
        // A window, as the grid sits in one.
        auto w = std::make_unique<TWindow>(TRect(0, 0, 30, 6), "Grid", wnNoNumber);
        TRect r = w->GetExtent();
        r.Grow(-1, -1);
        Grid = w->Insert(std::make_unique<TChipGridView>(r, w->StandardScrollBar(sbVertical)));
        Grid->Select();
        W = Root.Insert(std::move(w));
        std::vector<TChipRow> rows;
        rows.push_back(Cells({{"a0", 0}, {"a1", 1}, {"a2", 2}}));
        rows.push_back({"heading", {}, true, false});
        rows.push_back(Cells({{"b0", 10}, {"b1", 11}}, true));
        for (int i = 0; i < 6; ++i) rows.push_back(Cells({{"c" + std::to_string(i), 20 + i}}));
        Grid->SetRows(rows);
        Grid->Activated = [this](int id) { Log.push_back("enter " + std::to_string(id)); };
        Grid->Toggled = [this](int id) { Log.push_back("space " + std::to_string(id)); };
        Grid->Beyond = [this](int dir) { Log.push_back("beyond " + std::to_string(dir)); };
        vt::Redraw();
    }
    void Keys(std::initializer_list<uint16_t> keys) {
        for (uint16_t k : keys) Root.Queue.push_back(vt::Key(k));
        Root.Run();
    }
    vt::TTestRoot Root{40, 10};
    TWindow* W = nullptr;
    TChipGridView* Grid = nullptr;
    std::vector<std::string> Log;
};

TEST_F(ChipGridTest, ArrowsWalkTheCellsAndPassRowsWithout) {
    EXPECT_EQ(Grid->CursorId(), 0);
    Keys({kbRight, kbRight});
    EXPECT_EQ(Grid->CursorId(), 2);
    Keys({kbRight});  // on over the heading to the next row's first cell
    EXPECT_EQ(Grid->CursorId(), 10);
    Keys({kbLeft});
    EXPECT_EQ(Grid->CursorId(), 2);
    // Down keeps to the column (from a2 b1 is nearest) and passes the heading.
    Keys({kbDown});
    EXPECT_EQ(Grid->CursorId(), 11);
    Keys({kbEnter, ' '});
    EXPECT_EQ(Log, (std::vector<std::string>{"enter 11", "space 11"}));
    // Past the last row the window hears of it (the Memory window pages on).
    Keys({kbCtrlPgDn});
    EXPECT_EQ(Grid->CursorId(), 25);
    Keys({kbDown});
    EXPECT_EQ(Log.back(), "beyond 1");
    // The view scrolled: the last row is at the bottom.
    vt::Redraw();
    EXPECT_EQ(vt::Text(2, 4, 2), "c5");
    Keys({kbCtrlPgUp, kbUp});
    EXPECT_EQ(Log.back(), "beyond -1");
}

TEST_F(ChipGridTest, ChangedCellsAndTheCursorAreDrawnInTheirColours) {
    EXPECT_EQ(vt::Text(1, 1, 9), " a0 a1 a2");
    EXPECT_EQ(vt::AttrAt(2, 1), Grid->MapColor(2));  // the cursor
    EXPECT_EQ(vt::AttrAt(5, 1), Grid->MapColor(1));
    EXPECT_EQ(vt::AttrAt(2, 2), TChipGridView::HeadingAttr);
    EXPECT_EQ(vt::AttrAt(2, 3), TChipGridView::ChangedAttr);
    EXPECT_EQ(vt::AttrAt(4, 3), Grid->MapColor(1));  // between the cells
}

TEST_F(ChipGridTest, AClickChoosesADoubleClickActivatesAndTheWheelScrolls) {
    std::vector<int> clicked;
    Grid->Clicked = [&](int id) { clicked.push_back(id); };
    Root.Queue = {vt::MouseDown({5, 1}), vt::MouseUp({5, 1})};
    Root.Run();
    EXPECT_EQ(Grid->CursorId(), 1);
    EXPECT_EQ(clicked, (std::vector<int>{1}));
    // Between cells: the cursor goes to the nearest, nothing is chosen.
    Root.Queue = {vt::MouseDown({10, 1}), vt::MouseUp({10, 1})};
    Root.Run();
    EXPECT_EQ(clicked.size(), 1u);
    Root.Queue = {vt::MouseDown({2, 3}), vt::MouseUp({2, 3}), vt::MouseDown({2, 3}, true),
                  vt::MouseUp({2, 3})};
    Root.Run();
    EXPECT_EQ(Log, (std::vector<std::string>{"enter 10"}));
    Root.Queue = {vt::Wheel({5, 2}, 1)};
    Root.Run();
    EXPECT_EQ(Grid->TopRow(), 3);
    EXPECT_GE(Grid->CursorRow(), 3);  // kept in sight
}

TEST_F(ChipGridTest, NewRowsKeepTheCursorOnItsCell) {
    Keys({kbRight, kbRight, kbRight, kbRight});
    ASSERT_EQ(Grid->CursorId(), 11);
    std::vector<TChipRow> rows;
    rows.push_back(Cells({{"b1", 11}}));
    rows.push_back(Cells({{"a0", 0}}));
    Grid->SetRows(rows);
    EXPECT_EQ(Grid->CursorId(), 11);
    EXPECT_EQ(Grid->CursorRow(), 0);
    Grid->SetRows({Cells({{"z", 99}})});
    EXPECT_EQ(Grid->CursorId(), 99);
    Grid->SetRows({});
    EXPECT_EQ(Grid->CursorId(), -1);
    Keys({kbDown, kbEnter, ' '});  // nothing to walk or choose
    EXPECT_TRUE(Log.empty());
}

// ---------------------------------------------------------------- windows

const TChip& M328() {
    return *FindChip("atmega328p");
}

TDebugMemory IoRead(std::initializer_list<std::pair<uint16_t, uint8_t>> values) {
    TDebugMemory m{0x800020, std::string(M328().RamStart - 0x20u, '\0'), ""};
    for (const auto& [at, v] : values) m.Bytes[at - 0x20u] = static_cast<char>(v);
    return m;
}

// Where on the screen a text stands (its first cell), or {-1, -1}.
TPoint Find(const std::string& text) {
    for (int y = 0; y < TScreen::Height(); ++y) {
        const size_t x = vt::Row(y).find(text);
        if (x != std::string::npos) return {static_cast<int>(x), y};
    }
    return {-1, -1};
}

class ChipWindowTest : public ::testing::Test {
protected:
    void Key(uint16_t k) {
        Root.Queue.push_back(vt::Key(k));
        Root.Run();
        vt::Redraw();
    }
    void Type(const std::string& s) {
        for (char c : s) Root.Queue.push_back(vt::Key(static_cast<uint8_t>(c)));
        Root.Run();
        vt::Redraw();
    }
    void Click(TPoint at) {
        Root.Queue = {vt::MouseDown(at), vt::MouseUp(at)};
        Root.Run();
        vt::Redraw();
    }
    TChipWindowHooks Hooks(std::string answer) {
        TChipWindowHooks h;
        h.Ask = [this, answer](const std::string&, const std::string& label, std::string& value) {
            Asked.push_back(label + " [" + value + "]");
            value = answer;
            return !answer.empty();
        };
        h.Say = [this](const std::string& text) { Said.push_back(text); };
        return h;
    }
    vt::TTestRoot Root{90, 30};
    std::vector<std::string> Asked, Said;
    std::vector<TMemoryWrite> Written;
};

TEST_F(ChipWindowTest, RegistersEditAValueAndToggleAFlagByLetterOrClick) {
    auto* w = Root.Insert(std::make_unique<TRegistersWindow>(TRect(0, 0, 60, 14)));
    std::vector<std::pair<int, uint32_t>> set;
    w->SetRegister = [&](int n, uint32_t v) { set.emplace_back(n, v); };
    w->Hooks = Hooks("0x2a");
    TDebugRegisters r;
    r.Valid = true;
    r.Sreg = 0x02;
    r.R[1] = 7;
    w->Show(r, true, 16000000);
    vt::Redraw();
    EXPECT_NE(Find("r0 =00 r1 =07"), (TPoint{-1, -1}));
    Key(kbRight);
    Key(kbEnter);
    EXPECT_EQ(Asked, (std::vector<std::string>{"~V~alue of r1 (0x2a, 42, 0b101010) [0x07]"}));
    Type("c");                           // the carry flag, from anywhere in the window
    Click(Find("SREG=0x02  ......Z."));  // on SREG: its value is edited by Enter, not a click
    const TPoint flags = Find("......Z.");
    Click({flags.X + 6, flags.Y});  // Z off
    EXPECT_EQ(set,
              (std::vector<std::pair<int, uint32_t>>{{1, 42}, {riSreg, 0x03}, {riSreg, 0x00}}));
    // A new stop marks what changed.
    r.R[1] = 42;
    w->Show(r, true, 16000000);
    vt::Redraw();
    const TPoint r1 = Find("r1 =2a");
    EXPECT_EQ(vt::AttrAt(r1.X, r1.Y), TChipGridView::ChangedAttr);
}

TEST_F(ChipWindowTest, IoFilterByTypingAndFlipABitBySpaceOrClick) {
    auto* w = Root.Insert(std::make_unique<TIoWindow>(TRect(0, 0, 80, 20), M328()));
    w->Write = [&](const std::vector<TMemoryWrite>& writes) {
        Written.insert(Written.end(), writes.begin(), writes.end());
    };
    w->Hooks = Hooks("0x55");
    w->Show(IoRead({{0x25, 0x01}, {0xC0, 0x40}}), true);
    vt::Redraw();
    EXPECT_NE(Find("Ports"), (TPoint{-1, -1}));
    Type("portb");
    EXPECT_NE(Find("Filter: portb_"), (TPoint{-1, -1}));
    EXPECT_NE(Find("PORTB  = 0x01  PORTB7=0"), (TPoint{-1, -1}));
    EXPECT_EQ(Find("DDRB"), (TPoint{-1, -1}));
    // Space flips the bit under the cursor; a click on a bit flips it.
    Key(kbRight);
    EXPECT_EQ(w->Model.NameOf(w->Grid->CursorId()), "PORTB7");
    Key(' ');
    Click(Find("PORTB5=0"));
    // Enter on a bit edits its register.
    Key(kbEnter);
    EXPECT_EQ(Written, (std::vector<TMemoryWrite>{
                           {0x800025, "\x81"}, {0x800025, "\x21"}, {0x800025, "\x55"}}));
    EXPECT_EQ(Asked, (std::vector<std::string>{"~V~alue of PORTB [0x01]"}));
    // Backspace takes a letter back; Esc clears the filter.
    Key(kbBack);
    EXPECT_NE(Find("Filter: port_"), (TPoint{-1, -1}));
    Key(kbEsc);
    EXPECT_NE(Find("DDRB"), (TPoint{-1, -1}));
    // A flag that only the controller sets: said, nothing written.
    Type("txc0");
    Click(Find("TXC0=1"));  // set: cleared by writing it 1, and only it
    Written.clear();
    w->Show(IoRead({{0xC0, 0x00}}), true);
    vt::Redraw();
    Click(Find("TXC0=0"));
    EXPECT_TRUE(Written.empty());
    EXPECT_NE(Said.back().find("TXC0 is set by the controller"), std::string::npos) << Said.back();
}

TEST_F(ChipWindowTest, MemoryTypesHexOverBytesAndSwitchesSpaces) {
    auto* w = Root.Insert(std::make_unique<TMemoryWindow>(TRect(0, 0, 80, 14), 0x100, 0x8ff));
    w->Write = [&](const std::vector<TMemoryWrite>& writes) {
        Written.insert(Written.end(), writes.begin(), writes.end());
    };
    int requests = 0;
    w->RequestChanged = [&] { ++requests; };
    w->Hooks = Hooks("&buffer");
    EXPECT_EQ(w->Model.Request(), (TDebugMemoryRequest{"0x800100", 256}));
    TDebugRegisters r;
    r.Valid = true;
    r.Sp = 0x08ff - 37;
    r.LowestSp = 0x08ff - 52;
    w->Show({0x800100, "Hi there", ""}, r, 0x01b9, true);
    vt::Redraw();
    EXPECT_NE(Find("0100  48 69 20 74 68 65 72 65"), (TPoint{-1, -1}));
    EXPECT_NE(Find("stack 37 bytes (deepest 52), 1,811 bytes free above .bss"), (TPoint{-1, -1}));
    Key(kbRight);
    Type("4");
    EXPECT_NE(Find("48 4_ 20"), (TPoint{-1, -1}));
    Type("F");
    EXPECT_EQ(Written, (std::vector<TMemoryWrite>{{0x800101, "\x4f"}}));
    // A digit left behind by the cursor is dropped.
    Type("7");
    Key(kbLeft);
    Key(kbRight);
    EXPECT_EQ(Find("7_"), (TPoint{-1, -1}));
    EXPECT_EQ(Written.size(), 1u);
    // On to the next byte.
    Type("00");
    EXPECT_EQ(Written.back(), (TMemoryWrite{0x800102, std::string(1, '\0')}));
    // Go to an expression; Tab to flash; a click on the header's Stack.
    Type("g");
    EXPECT_EQ(w->Model.Request(), (TDebugMemoryRequest{"&buffer", 256}));
    Key(kbTab);
    EXPECT_EQ(w->Model.Request(), (TDebugMemoryRequest{"0x000000", 256}));
    Click(Find("Stack"));
    EXPECT_TRUE(w->Model.FollowsStack());
    EXPECT_EQ(requests, 3);
    // A stack close to .bss is drawn as a warning.
    r.LowestSp = 0x01b9 + 10;
    w->Show({0x800100, "Hi there", ""}, r, 0x01b9, true);
    vt::Redraw();
    const TPoint warn = Find("stack 37 bytes");
    ASSERT_NE(warn, (TPoint{-1, -1}));
    EXPECT_EQ(vt::AttrAt(warn.X, warn.Y), TChipGridView::WarnAttr);
}

}  // namespace
