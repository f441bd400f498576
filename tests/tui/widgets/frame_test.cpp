// The window border: lines, title, number and icons for each look.
#include "tui/widgets/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tui/widgets/window.h"
#include "view_test_util.h"

namespace {

// Blue window: passive frame, active frame, icons.
constexpr uint8_t Passive = 0x17, Active = 0x1F, Icons = 0x1A;

// Takes a string rather than a char because a box-drawing character is three bytes long in UTF-8,
// and std::string(n, c) can repeat one byte only. A count of zero or less gives an empty string.
std::string Rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class FrameTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{40, 12};
    // The flags are set before the root takes ownership, so the window is never inserted with the
    // flags its constructor chose. The caller gets a plain pointer and must not delete it.
    TWindow* Add(TRect r, std::string_view title, int number, uint8_t flags = 0x0F) {
        auto w = std::make_unique<TWindow>(r, title, number);
        w->Flags = flags;
        return Root.Insert(std::move(w));
    }
};

TEST_F(FrameTest, ActiveWindowHasDoubleLinesIconsTitleAndNumber) {
    Add(TRect(2, 1, 22, 8), "Edit", 3);
    vt::Redraw();
    // The window covers columns 2 to 21, so an offset in this string is the screen column less 2.
    // The E of the title at offset 8 is column 10, and the bracket of the zoom icon at offset 15
    // is column 17.
    EXPECT_EQ(vt::TextUtf8(2, 1, 20), "╔═[■]══ Edit 3═[↑]═╗");
    EXPECT_EQ(vt::TextUtf8(2, 2, 20), "║" + std::string(18, ' ') + "║");
    EXPECT_EQ(vt::TextUtf8(2, 7, 20), "╚" + Rep("═", 17) + "─┘");
    EXPECT_EQ(vt::AttrAt(2, 1), Active);
    EXPECT_EQ(vt::AttrAt(10, 1), Active) << "title";
    EXPECT_EQ(vt::AttrAt(10, 4), Active) << "interior blank";
    EXPECT_EQ(vt::AttrAt(4, 1), Icons) << "close icon";
    EXPECT_EQ(vt::AttrAt(17, 1), Icons) << "zoom icon";
    EXPECT_EQ(vt::AttrAt(20, 7), Icons) << "resize corner";
}

TEST_F(FrameTest, PassiveWindowHasSingleLinesAndNoIcons) {
    Add(TRect(2, 1, 22, 8), "Edit", 3);
    Add(TRect(25, 1, 40, 8), "Front", 0);  // takes the focus
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(2, 1, 20), "┌────── Edit 3─────┐");
    EXPECT_EQ(vt::TextUtf8(2, 4, 20), "│" + std::string(18, ' ') + "│");
    EXPECT_EQ(vt::TextUtf8(2, 7, 20), "└" + Rep("─", 18) + "┘");
    EXPECT_EQ(vt::AttrAt(2, 1), Passive);
    EXPECT_EQ(vt::AttrAt(10, 4), Passive);
}

TEST_F(FrameTest, TitleIsCentredAndCutToLeaveTheIconsFree) {
    struct Case {
        uint8_t flags;
        int number;
        const char* top;
    } cases[] = {
        // Number and zoom icon on the right leave 4 characters for the title.
        {0x0F, 3, "╔═[■]══ Very 3═[↑]═╗"},
        // Zoom icon only: 8.
        {0x0F, 0, "╔═[■] Very long  [↑]═╗"},
        // No icons at all: the whole line but the corners and blanks.
        {0x00, 0, "╔ Very long title, re ╗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        Root.Destroy(Root.First());
        // The width must match the number of characters in the expected line. Without icons, 23
        // cells less two corners and two blanks leave 19 characters of the title.
        int width = c.flags ? (c.number ? 20 : 22) : 23;
        Add(TRect(0, 0, width, 6), "Very long title, really", c.number, c.flags);
        vt::Redraw();
        EXPECT_EQ(vt::TextUtf8(0, 0, width), c.top);
    }
}

// A title in UTF-8 (a file name) shows as its characters, counted in cells:
// a wide character takes two, and one that would not fit whole goes.
TEST_F(FrameTest, AUtf8TitleIsCountedInCells) {
    Add(TRect(0, 0, 22, 6), "d\u00e4tei \u4e2d.c", 0, 0x00);
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(0, 0, 22), "╔════ d\u00e4tei \u4e2d.c ════╗");
    Root.Destroy(Root.First());
    // Room for 9 cells of title: the wide character at cells 9 and 10 goes.
    Add(TRect(0, 0, 13, 6), "12345678\u4e2d.c", 0, 0x00);
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(0, 0, 13), "╔ 12345678 ═╗");
}

TEST_F(FrameTest, ZoomedWindowShowsTheUnzoomIcon) {
    TWindow* w = Add(TRect(2, 1, 22, 8), "", 0);
    w->Zoom();
    vt::Redraw();
    // The zoomed window fills the 40 columns of the root, so its last five cells are columns 35 to
    // 39 of the top row.
    EXPECT_EQ(vt::TextUtf8(35, 0, 5), "[↕]═╗");
}

TEST_F(FrameTest, DraggedWindowHasSingleLinesInTheIconColour) {
    TWindow* w = Add(TRect(2, 1, 22, 8), "Edit", 0);
    w->SetState(sfDragging, true);
    vt::Redraw();
    EXPECT_EQ(vt::TextUtf8(2, 1, 20), "┌────── Edit ──────┐");
    EXPECT_EQ(vt::AttrAt(2, 1), Icons);
    // The window never lost the focus, so ending the drag must bring back the active colour, not
    // the passive one.
    w->SetState(sfDragging, false);
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(2, 1), Active);
}

}  // namespace
