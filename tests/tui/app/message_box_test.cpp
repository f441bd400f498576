// Message and input boxes run in a real application on the in-memory
// terminal: what they show, which command each way out answers, and the
// parameter formatter.
#include "tui/app/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

namespace {

// An application with a desktop (rows 1..23 of 80 x 25). Running out of
// input while a box is open fails the test and cancels the box, rather
// than waiting for ever.
class TBoxApp : public TProgram {
public:
    TBoxApp(TMemoryTerminal& term, bool withDesktop) : TProgram(term), Mem(term) {
        if (withDesktop) InitScreenObjects();
    }
    void Idle() override {
        TProgram::Idle();
        if (!Stuck) ADD_FAILURE() << "the box is still open after all input";
        Stuck = true;
        Mem.PushKey(kbEsc);
    }
    TMemoryTerminal& Mem;
    bool Stuck = false;
};

class MessageBoxTest : public ::testing::Test {
protected:
    TMemoryTerminal Term{80, 25};
    TBoxApp App{Term, true};

    void Keys(std::initializer_list<uint16_t> keys) {
        for (uint16_t k : keys) Term.PushKey(k);
    }
    void Click(TPoint where) {
        Term.PushMouse(evMouseDown, where);
        Term.PushMouse(evMouseUp, where, 0);
    }
    // Text of screen row y from column x, w characters (code page 437).
    std::string At(int x, int y, int w) const {
        return Term.Row(y).substr(static_cast<size_t>(x), static_cast<size_t>(w));
    }
};

TEST_F(MessageBoxTest, InformationBoxCentresMarkedLinesAndShowsOneOkButton) {
    Keys({kbEnter});
    // Character 3 (written \3) centres a line.
    uint16_t c = MessageBox("\3Error in Programmerport!\r\3PonySer can not use USB !!",
                            mfInformation | mfOKButton);
    EXPECT_EQ(c, cmOK);
    // The box: 40 x 9 at desktop (20,7), that is screen rows 8..16.
    EXPECT_NE(Term.Row(8).find(" Information "), std::string::npos);
    EXPECT_EQ(At(23, 10, 35), "     Error in Programmerport!      ");
    EXPECT_EQ(At(23, 11, 35), "    PonySer can not use USB !!     ");
    EXPECT_EQ(At(35, 14, 10), "    OK   \xDC");
    EXPECT_EQ(At(23, 14, 12), std::string(12, ' ')) << "no other button";
}

TEST_F(MessageBoxTest, KindGivesTheTitle) {
    const std::pair<uint16_t, const char*> kinds[] = {{mfWarning, " Warning "},
                                                      {mfError, " Error "},
                                                      {mfInformation, " Information "},
                                                      {mfConfirmation, " Confirm "}};
    for (const auto& [kind, title] : kinds) {
        Keys({kbEsc});
        MessageBox("text", kind | mfOKButton);
        EXPECT_NE(Term.Row(8).find(title), std::string::npos) << title;
    }
}

TEST_F(MessageBoxTest, EachWayOutAnswersItsCommand) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        TPoint click;  // (-1,-1): none
        uint16_t expected;
    } cases[] = {
        {"Enter: the first button is the default", {kbEnter}, {-1, -1}, cmYes},
        {"Esc cancels", {kbEsc}, {-1, -1}, cmCancel},
        {"hot letter", {'n'}, {-1, -1}, cmNo},
        {"Alt+hot letter", {kbAltY}, {-1, -1}, cmYes},
        {"Tab to No, Enter", {kbTab, kbEnter}, {-1, -1}, cmNo},
        {"Shift+Tab wraps to Cancel", {kbShiftTab, kbEnter}, {-1, -1}, cmCancel},
        {"click on No", {}, {38, 14}, cmNo},
        {"click on Cancel", {}, {50, 14}, cmCancel},
        {"close box", {}, {23, 8}, cmCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint16_t k : c.keys) Term.PushKey(k);
        if (c.click.X >= 0) Click(c.click);
        EXPECT_EQ(MessageBox("Save?", mfConfirmation | mfYesNoCancel), c.expected);
    }
    // The three buttons stand centred with gaps of two.
    Keys({kbEsc});
    MessageBox("Save?", mfConfirmation | mfYesNoCancel);
    EXPECT_EQ(At(23, 14, 34),
              "   Yes   \xDC"
              "  "
              "    No   \xDC"
              "  "
              "  Cancel \xDC");
}

TEST_F(MessageBoxTest, TheLastButtonCanBeTheDefault) {
    // Enter and a Tab from the focused button show where the focus starts.
    const struct {
        std::vector<uint16_t> Keys;
        uint16_t Expected;
    } Cases[] = {
        {{kbEnter}, cmCancel},
        {{kbTab, kbEnter}, cmYes},
        {{'y'}, cmYes},
    };
    for (const auto& c : Cases) {
        for (uint16_t k : c.Keys) Term.PushKey(k);
        EXPECT_EQ(MessageBox("Write?", mfWarning | mfYesButton | mfCancelButton | mfDefaultLast),
                  c.Expected);
    }
}

TEST_F(MessageBoxTest, ParametersAreFilledIn) {
    Keys({kbEnter});
    MessageBox("Error reading file %s", {std::string("blink.c")}, mfError | mfOKButton);
    EXPECT_EQ(At(23, 10, 26), "Error reading file blink.c");
}

TEST_F(MessageBoxTest, BoxInAGivenRectangle) {
    Keys({kbEnter});
    MessageBoxRect(TRect(0, 1, 50, 8), "first words of a long text that wraps",
                   mfWarning | mfOKCancel);
    // Desktop row 1 is screen row 2; the text starts at (3,2) of the box.
    EXPECT_NE(Term.Row(2).find(" Warning "), std::string::npos);
    EXPECT_EQ(At(3, 4, 45), "first words of a long text that wraps        ");
    // Buttons on the box's row h - 3: screen row 6, centred in 50 columns.
    EXPECT_EQ(At(14, 6, 10), "    OK   \xDC");
    EXPECT_EQ(At(26, 6, 10), "  Cancel \xDC");
}

TEST(MessageBoxNoDesktop, RunsOnTheApplicationItself) {
    TMemoryTerminal term(80, 25);
    TBoxApp app(term, false);
    term.PushKey(kbEnter);
    EXPECT_EQ(MessageBox("hello", mfInformation | mfOKButton), cmOK);
    // Centred on the whole 25-row screen: rows 8..16.
    EXPECT_NE(term.Row(8).find(" Information "), std::string::npos);
}

TEST(FormatMessage, FillsParametersInOrderAndNeverReadsThemAsFormats) {
    struct Case {
        const char* fmt;
        std::vector<TMessageArg> args;
        std::string expected;
    } cases[] = {
        {"file %s", {std::string("a.c")}, "file a.c"},
        {"line %d of %s", {42L, std::string("x")}, "line 42 of x"},
        {"%s", {7L}, "7"},
        {"%d", {std::string("text")}, "text"},
        {"100%% done", {}, "100% done"},
        {"missing %s here", {}, "missing  here"},
        {"extra", {std::string("unused")}, "extra"},
        {"%x and %", {}, "%x and %"},
        {"name %s", {std::string("%s%d%n")}, "name %s%d%n"},
        {"\3%s\r\3has been modified.", {std::string("f.c")}, "\3f.c\r\3has been modified."},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMessage(c.fmt, c.args), c.expected) << c.fmt;
}

TEST_F(MessageBoxTest, InputBoxReturnsTheEditedTextUnlessCancelled) {
    std::string s = "old";
    Keys({kbEnd, 'x', kbEnter});
    EXPECT_EQ(InputBox("Rename", "~N~ame", s, 10), cmOK);
    EXPECT_EQ(s, "oldx");

    Keys({'n', 'e', 'w', kbEsc});
    EXPECT_EQ(InputBox("Rename", "~N~ame", s, 10), cmCancel);
    EXPECT_EQ(s, "oldx");

    s.clear();
    Keys({'a', 'b', 'c', 'd', 'e', kbEnter});
    EXPECT_EQ(InputBox("Rename", "~N~ame", s, 3), cmOK);
    EXPECT_EQ(s, "abc") << "the maximum length holds";
}

}  // namespace
