// Buttons: look (default, focused, disabled, pressed), what presses them,
// the default look moving to a focused button, and disabling by command.
#include "tui/widgets/button.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tui/widgets/dialog.h"
#include "tui/widgets/input_line.h"
#include "view_test_util.h"

namespace {

// Gray dialog button colours.
constexpr uint8_t aNormal = 0x20, aDefault = 0x2B, aFocused = 0x2F, aDisabled = 0x78, aHot = 0x2E,
                  aShadow = 0x70;
// Neither OK nor Cancel uses this command, so a test can disable it without touching them.
enum : uint16_t { cmProbe = 200 };

// Keeps a copy of two screen rows every time a modal loop asks for input.
class TSnapRoot : public vt::TTestRoot {
public:
    using vt::TTestRoot::TTestRoot;
    // The copy is taken before the next event is fetched, so it shows the screen as the events
    // handled so far left it. The rows and columns are those of the OK button: its face row and
    // its shadow row.
    void GetEvent(TEvent& event) override {
        Snaps.push_back(vt::Text(10, 3, 10) + "|" + vt::Text(10, 4, 10));
        vt::TTestRoot::GetEvent(event);
    }
    // One entry per GetEvent call, oldest first, with the two rows joined by '|'.
    std::vector<std::string> Snaps;
};

// OK (default) at (10,3), Cancel at (22,3), and an input line inserted last
// that holds the focus.
class ButtonTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so Root has to stay ahead of Dlg, and Dlg
    // ahead of the controls inserted into it.
    TSnapRoot Root{40, 12};
    TDialog* Dlg = Root.Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 12), "Buttons"));
    // The dialog starts at (0,0), so positions inside it are also screen positions. The right and
    // bottom edges are exclusive: this button covers columns 10 to 19 and rows 3 and 4.
    TButton* Ok =
        Dlg->Insert(std::make_unique<TButton>(TRect(10, 3, 20, 5), "O~K~", cmOK, bfDefault));
    TButton* Cancel =
        Dlg->Insert(std::make_unique<TButton>(TRect(22, 3, 32, 5), "Cancel", cmCancel, bfNormal));
    TInputLine* Line = Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 7, 20, 8), 10));

    // Commands the buttons put, in order.
    std::vector<uint16_t> PutCommands() const {
        // Root.Put keeps its events from one Run to the next, so a test that runs twice and wants
        // just the second result clears it in between.
        std::vector<uint16_t> out;
        for (const TEvent& e : Root.Put)
            if (e.What == evCommand) out.push_back(e.Message.Command);
        return out;
    }
};

TEST_F(ButtonTest, DrawsFaceTitleAndShadow) {
    vt::Redraw();
    // The face takes columns 11 to 18 of the ten: column 10 stays blank and column 19 holds the
    // right shadow. OK is centred on the eight face columns, 11 + (8 - 2) / 2 = 14, which puts the
    // hot K at 15.
    EXPECT_EQ(vt::Text(10, 3, 10), "    OK   \xDC");
    EXPECT_EQ(vt::Text(10, 4, 10), "  " + std::string(8, '\xDF'));
    EXPECT_EQ(vt::Text(22, 3, 10), "  Cancel \xDC");
    EXPECT_EQ(vt::AttrAt(10, 3), aShadow);
    EXPECT_EQ(vt::AttrAt(11, 3), aDefault);
    EXPECT_EQ(vt::AttrAt(14, 3), aDefault);
    EXPECT_EQ(vt::AttrAt(15, 3), aHot) << "K";
    EXPECT_EQ(vt::AttrAt(19, 3), aShadow);
    EXPECT_EQ(vt::AttrAt(12, 4), aShadow);
    EXPECT_EQ(vt::AttrAt(23, 3), aNormal);
}

TEST_F(ButtonTest, FocusedButtonTakesTheDefaultLookAndEnterUntilItLosesFocus) {
    Cancel->Focus();
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(23, 3), aFocused);
    EXPECT_EQ(vt::AttrAt(11, 3), aNormal) << "OK is no longer the default";
    // The cmDefault broadcast presses whichever button has the default look at that moment: Cancel
    // here, OK once the input line has the focus.
    Root.Queue = {vt::Broadcast(cmDefault)};
    Root.Run();
    EXPECT_EQ(PutCommands(), std::vector<uint16_t>{cmCancel});

    // Without this the second comparison would still see the cmCancel of the first run.
    Root.Put.clear();
    Line->Focus();
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(11, 3), aDefault);
    EXPECT_EQ(vt::AttrAt(23, 3), aNormal);
    Root.Queue = {vt::Broadcast(cmDefault)};
    Root.Run();
    EXPECT_EQ(PutCommands(), std::vector<uint16_t>{cmOK});
}

TEST_F(ButtonTest, WaysToPress) {
    enum Focus { OnLine, OnOk, OnCancel };
    // A press has to begin on the face, and then the place of release decides. (12,3) is on the
    // face of OK, (14,6) is below the button, and column 19 and row 4 are its shadow.
    struct Case {
        const char* name;
        Focus focus;
        std::deque<TEvent> input;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"Space on the focused button", OnOk, {vt::Key(' ')}, {cmOK}},
        {"Enter on the focused button", OnCancel, {vt::Key(kbEnter)}, {cmCancel}},
        {"Alt+hot letter from an input line", OnLine, {vt::Key(kbAltK)}, {cmOK}},
        {"plain letter in an input line is text", OnLine, {vt::Key('k')}, {}},
        {"plain letter while a button has the focus", OnCancel, {vt::Key('k')}, {cmOK}},
        {"Space elsewhere is not a press", OnLine, {vt::Key(' ')}, {}},
        {"click", OnLine, {vt::MouseDown({14, 3}), vt::MouseUp({14, 3})}, {cmOK}},
        {"press, slide off, release outside",
         OnLine,
         {vt::MouseDown({14, 3}), vt::MouseMove({14, 6}), vt::MouseUp({14, 6})},
         {}},
        {"press off, slide on, release on the face",
         OnLine,
         {vt::MouseDown({14, 3}), vt::MouseMove({30, 8}), vt::MouseMove({12, 3}),
          vt::MouseUp({12, 3})},
         {cmOK}},
        {"click on the shadow column", OnLine, {vt::MouseDown({19, 3}), vt::MouseUp({19, 3})}, {}},
        {"click on the shadow row", OnLine, {vt::MouseDown({14, 4}), vt::MouseUp({14, 4})}, {}},
        {"cmDefault reaches the default button", OnLine, {vt::Broadcast(cmDefault)}, {cmOK}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one dialog, so earlier commands are dropped and each case sets the focus
        // it starts from.
        Root.Put.clear();
        (c.focus == OnLine ? static_cast<TView*>(Line) : c.focus == OnOk ? Ok : Cancel)->Focus();
        Root.Queue = c.input;
        Root.Run();
        EXPECT_EQ(PutCommands(), c.expected);
        for (const TEvent& e : Root.Put) {
            if (e.What == evCommand) {
                // Either button is accepted as the sender; which command was sent has been
                // compared above.
                EXPECT_TRUE(e.Message.InfoPtr == Ok || e.Message.InfoPtr == Cancel);
            }
        }
    }
}

TEST_F(ButtonTest, HeldButtonLooksPressedInAndComesBack) {
    // The move stays on the face, so the button remains pressed until the release.
    Root.Queue = {vt::MouseDown({14, 3}), vt::MouseMove({15, 3}), vt::MouseUp({15, 3})};
    Root.Run();
    // front() on an empty vector is undefined, so the test stops here if no modal loop asked for
    // input.
    ASSERT_FALSE(Root.Snaps.empty());
    // While held: shifted right by one, no shadow.
    EXPECT_EQ(Root.Snaps.front(), "     OK   |          ");
    vt::Redraw();
    EXPECT_EQ(vt::Text(10, 3, 10), "    OK   \xDC");
}

TEST_F(ButtonTest, DisabledWhileItsCommandIsDisabled) {
    // Disabled before the button is built, so the state checked below does not depend on a
    // cmCommandSetChanged broadcast.
    TView::DisableCommand(cmProbe);
    auto* probe =
        Dlg->Insert(std::make_unique<TButton>(TRect(10, 9, 20, 11), "~P~robe", cmProbe, bfNormal));
    Line->Focus();
    EXPECT_TRUE(probe->GetState(sfDisabled)) << "born disabled";
    vt::Redraw();
    EXPECT_EQ(vt::AttrAt(12, 9), aDisabled);

    // Both ways in are tried on the disabled button: its hot letter, and a full click at a spot on
    // its face.
    Root.Queue = {vt::Key(kbAltP), vt::MouseDown({14, 9}), vt::MouseUp({14, 9})};
    Root.Run();
    EXPECT_TRUE(PutCommands().empty());

    TView::EnableCommand(cmProbe);
    // The broadcast is queued ahead of the key, so the button has dropped its disabled state by
    // the time Alt+P arrives.
    Root.Queue = {vt::Broadcast(cmCommandSetChanged), vt::Key(kbAltP)};
    Root.Run();
    EXPECT_FALSE(probe->GetState(sfDisabled));
    EXPECT_EQ(PutCommands(), std::vector<uint16_t>{cmProbe});

    // The default button ignores Enter while disabled.
    Root.Put.clear();
    TView::DisableCommand(cmOK);
    Root.Queue = {vt::Broadcast(cmCommandSetChanged), vt::Broadcast(cmDefault)};
    Root.Run();
    // The command set belongs to TView and not to this fixture, so cmOK is enabled again for later
    // tests. No broadcast follows, so the button keeps its disabled state and look for the checks
    // below.
    TView::EnableCommand(cmOK);
    vt::Redraw();
    EXPECT_TRUE(Ok->GetState(sfDisabled));
    EXPECT_EQ(vt::AttrAt(12, 3), aDisabled);
    EXPECT_TRUE(PutCommands().empty());
}

// Hears the broadcasts of its owner.
class TListener : public TView {
public:
    TListener() : TView(TRect(0, 0, 1, 1)) { EventMask |= evBroadcast; }
    // The event is left unchanged, so listening does not use up a broadcast meant for other views.
    void HandleEvent(TEvent& e) override {
        if (e.What == evBroadcast) Heard.push_back(e.Message.Command);
    }
    std::vector<uint16_t> Heard;
};

TEST_F(ButtonTest, BroadcastButtonTellsItsOwnerInsteadOfPuttingACommand) {
    auto* listener = Dlg->Insert(std::make_unique<TListener>());
    auto* b = Dlg->Insert(
        std::make_unique<TButton>(TRect(10, 9, 20, 11), "~T~ell", cmProbe, bfBroadcast));
    // Insertion leaves the focus on the new button. It is moved away so that the last check can
    // tell whether the hot letter brings it back.
    Line->Focus();
    // Drops anything heard during insertion and the change of focus, so the list below holds the
    // press alone.
    listener->Heard.clear();
    Root.Queue = {vt::Key(kbAltT)};
    Root.Run();
    EXPECT_TRUE(PutCommands().empty());
    // One press makes two broadcasts, and their order counts: cmRecordHistory goes out before the
    // button's own command.
    EXPECT_EQ(listener->Heard, (std::vector<uint16_t>{cmRecordHistory, cmProbe}));
    EXPECT_FALSE(b->GetState(sfFocused)) << "a hot letter does not move the focus";
}

}  // namespace
