/*
 * Frames of cells go into an in-memory terminal and are read back as code page bytes, attributes,
 * UTF-8 text or code points. Input takes the other way: pushed events wait in a queue until
 * GetEvent hands them out. Resize touches both sides, since it changes the grid and queues an
 * event.
 */
#include "tui/terminal/memory_terminal.h"

#include <gtest/gtest.h>

#include <vector>

#include "tui/core/cell_clusters.h"

namespace {

TEST(MemoryTerminal, FrameIsCopiedAndReadBack) {
    TMemoryTerminal term(4, 2);
    std::vector<TCell> frame = {MakeCell(0xC9, 0x1F), MakeCell(0xCD, 0x1F), MakeCell(0, 0x07),
                                MakeCell('x', 0x70),  MakeCell('a', 0x07),  MakeCell('b', 0x07),
                                MakeCell(0xF0, 0x4E), MakeCell(' ', 0x07)};
    term.WriteFrame(frame.data(), 4, 2);
    frame[0] = MakeCell('!', 0);  // the terminal keeps its own copy
    EXPECT_EQ(term.Frames, 1);
    EXPECT_EQ(term.CharAt(0, 0), 0xC9);
    EXPECT_EQ(term.AttrAt(3, 0), 0x70);
    // Arguments are column, then row: (2, 1) in a grid 4 wide is frame index 1 * 4 + 2 = 6, the
    // 0xF0 cell.
    EXPECT_EQ(term.AttrAt(2, 1), 0x4E);
    EXPECT_EQ(term.Row(1), "ab\xF0 ");
    EXPECT_EQ(term.RowUtf8(0), "╔═ x");  // byte 0 shows as a blank
    EXPECT_EQ(term.Text(), "╔═ x\nab≡ ");
}

TEST(MemoryTerminal, CharactersBeyondTheCodePageAreRecorded) {
    TMemoryTerminal term(5, 1);
    const std::vector<TCell> frame = {MakeCodeCell(U'\u00FC', 0x81, 0x1E),
                                      MakeCodeCell(U'\u4E2D', '?', 0x1E), MakeTrailerCell(0x1E),
                                      MakeCodeCell(U'\U0001F600', '?', 0x17), MakeCell('x', 0x17)};
    term.WriteFrame(frame.data(), 5, 1);
    // The trailer cell adds nothing to the UTF-8 text, so five cells give four characters.
    EXPECT_EQ(term.RowUtf8(0), "ü中😀x");
    EXPECT_EQ(term.CodePointAt(1, 0), U'\u4E2D');
    EXPECT_EQ(term.CodePointAt(2, 0), 0u);  // the right half of 中
    EXPECT_EQ(term.AttrAt(2, 0), 0x1E);
    // Readers of the code page see the stand-ins.
    EXPECT_EQ(term.Row(0), "\x81? ?x");
}

TEST(MemoryTerminal, ClusterCellsReadBackWholeWithTheirTable) {
    TMemoryTerminal term(2, 1);
    TCellClusters texts;
    const TCell cell = CellWithCluster(MakeCodeCell('e', 'e', 0x07), texts.Intern("e\u0301"));
    const std::vector<TCell> frame = {cell, MakeCell('x', 0x07)};
    term.WriteFrame(frame.data(), 2, 1);
    EXPECT_EQ(term.RowUtf8(0), "ex");  // no table: the base alone
    term.UseClusters(&texts);
    EXPECT_EQ(term.RowUtf8(0), "e\u0301x");
    // The table changes only the UTF-8 reading; the code page row and the code point still come
    // from the base letter.
    EXPECT_EQ(term.Row(0), "ex");
    EXPECT_EQ(term.CodePointAt(0, 0), U'e');
}

TEST(MemoryTerminal, LargerFrameIsClipped) {
    TMemoryTerminal term(2, 1);
    std::vector<TCell> frame(3 * 2, MakeCell('z', 7));
    frame[1] = MakeCell('y', 7);
    term.WriteFrame(frame.data(), 3, 2);
    // The source rows are 3 wide: column 2 and the whole second row fall outside the 2x1 grid,
    // leaving indexes 0 and 1.
    EXPECT_EQ(term.Text(), "zy");
}

TEST(MemoryTerminal, EventsComeOutInOrderAndNeverWait) {
    TMemoryTerminal term;
    term.PushKey(kbF10);
    term.PushMouse(evMouseDown, {3, 4}, mbRightButton);
    TEvent cmd;
    cmd.What = evCommand;
    cmd.Message.Command = cmQuit;
    term.PushEvent(cmd);
    term.PushKey(kbLeft, kbShift);

    TEvent ev;
    ASSERT_TRUE(term.GetEvent(ev, 1000));
    EXPECT_EQ(ev.What, evKeyDown);
    EXPECT_EQ(ev.KeyDown.KeyCode, kbF10);
    ASSERT_TRUE(term.GetEvent(ev, 0));
    EXPECT_EQ(ev.What, evMouseDown);
    EXPECT_EQ(ev.Mouse.Where, (TPoint{3, 4}));
    EXPECT_EQ(ev.Mouse.Buttons, mbRightButton);
    ASSERT_TRUE(term.GetEvent(ev, 0));
    EXPECT_EQ(ev.Message.Command, cmQuit);
    ASSERT_TRUE(term.GetEvent(ev, 0));
    EXPECT_EQ(ev.KeyDown.ShiftState, kbShift);
    EXPECT_FALSE(term.Pending());
    // A terminal that really waited would hold the test up for a minute here.
    EXPECT_FALSE(term.GetEvent(ev, 60000));  // returns at once when empty
}

TEST(MemoryTerminal, ResizeChangesTheGridAndQueuesTheEvent) {
    TMemoryTerminal term(80, 25);
    term.Resize(100, 30);
    EXPECT_EQ(term.Size(), (TPoint{100, 30}));
    // Row 29 is the last of the 30 new rows, so this checks the new height as well as the width.
    EXPECT_EQ(term.Row(29).size(), 100u);
    TEvent ev;
    ASSERT_TRUE(term.GetEvent(ev, 0));
    EXPECT_EQ(ev.What, evCommand);
    EXPECT_EQ(ev.Message.Command, cmScreenResized);
    std::vector<TCell> frame(100 * 30, MakeCell('q', 7));
    term.WriteFrame(frame.data(), 100, 30);
    // Index 29 * 100 + 99 = 2999 is the frame's last cell, which the old 80x25 grid had no place
    // for.
    EXPECT_EQ(term.CharAt(99, 29), 'q');
}

}  // namespace
