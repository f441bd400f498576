// The standard dialog hook in a real application on the in-memory terminal.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_dialog.h"
#include "editor/editor_dialogs.h"
#include "tui/app/program.h"
#include "tui/terminal/memory_terminal.h"

namespace {

// An application with a desktop on 80 x 25; a box still open after all
// input fails the test and is cancelled.
class TBoxApp : public TProgram {
public:
    explicit TBoxApp(TMemoryTerminal& Term) : TProgram(Term), Mem(Term) { InitScreenObjects(); }
    void Idle() override {
        TProgram::Idle();
        if (!Stuck) ADD_FAILURE() << "the box is still open after all input";
        Stuck = true;
        Mem.PushKey(kbEsc);
    }
    TMemoryTerminal& Mem;
    bool Stuck = false;
};

TEST(StdEditorDialog, TheSaveQuestionShowsALongPathShortenedAndTheQuestionWhole) {
    struct Case {
        std::string Name;
        std::string Shown;  // the first row of the text, blanks around it aside
    } Cases[] = {
        {"/home/ann/blink.c", "/home/ann/blink.c"},
        // Shown whole it would fill three rows and push the question out.
        {"/home/ann/projects/avr/firmware/boards/arduino-uno-rev3/src/application/blink.c",
         "/home/.../src/application/blink.c"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryTerminal Term{80, 25};
        TBoxApp App{Term};
        Term.PushKey('N');
        std::string Name = C.Name;
        EXPECT_EQ(StdEditorDialog(edSaveModify, &Name), cmNo);
        // The box: 40 x 9 at desktop (20, 7), its text on screen rows 10 to 13
        // from column 23, 35 columns wide.
        const std::string First = Term.Row(10).substr(23, 35);
        const size_t From = First.find_first_not_of(' ');
        ASSERT_NE(From, std::string::npos);
        EXPECT_EQ(First.substr(From, First.find_last_not_of(' ') + 1 - From), C.Shown);
        EXPECT_EQ(Term.Row(11).substr(23, 35), std::string(35, ' '));
        EXPECT_EQ(Term.Row(12).substr(23, 35), "     has been modified.  Save?     ");
        EXPECT_EQ(Name, C.Name);  // the caller's name is left alone
    }
}

TEST(StdEditorDialog, TheChangedOnDiskQuestionNamesTheFileAndCancelsUnlessAButtonIsChosen) {
    struct Case {
        uint16_t Key;
        uint16_t Answer;
    } Cases[] = {
        {kbEnter, cmCancel},
        {kbEsc, cmCancel},
        {'o', cmYes},
        {'R', cmNo},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Key);
        TMemoryTerminal Term{80, 25};
        TBoxApp App{Term};
        Term.PushKey(C.Key);
        std::string Name = "/home/ann/projects/blink.c";
        std::string Screen;
        EXPECT_EQ(StdEditorDialog(edChangedOnDisk, &Name), C.Answer);
        for (int Y = 0; Y < 25; ++Y) Screen += Term.Row(Y) + "\n";
        EXPECT_NE(Screen.find(" blink.c "), std::string::npos) << Screen;
        EXPECT_EQ(Screen.find("/home/ann"), std::string::npos) << "the base name only";
        EXPECT_NE(Screen.find("was changed on disk since it was read."), std::string::npos);
        EXPECT_EQ(Name, "/home/ann/projects/blink.c");
    }
}

}  // namespace

namespace {

// Long work's box: it shows how far the work got, Esc sets Stop, another
// key waits for the program, and the last call takes the box away.
TEST(StdEditorDialog, TheProgressBoxShowsHowFarAndEscStops) {
    TMemoryTerminal Term{80, 25};
    TProgram App{Term};
    App.InitScreenObjects();
    auto ScreenHas = [&](const std::string& S) {
        for (int Y = 0; Y < 25; ++Y)
            if (Term.Row(Y).find(S) != std::string::npos) return true;
        return false;
    };
    TEditorProgress P;
    P.What = "Replacing";
    P.Total = 200;
    P.Done = 50;
    StdEditorDialog(edProgress, &P);
    EXPECT_TRUE(ScreenHas("Replacing... 25 %"));
    EXPECT_TRUE(ScreenHas("Esc or a click here stops it"));
    EXPECT_FALSE(P.Stop);
    Term.PushKey('x');
    P.Done = 150;
    StdEditorDialog(edProgress, &P);
    EXPECT_TRUE(ScreenHas("Replacing... 75 %"));
    EXPECT_FALSE(P.Stop);
    Term.PushKey(kbEsc);
    StdEditorDialog(edProgress, &P);
    EXPECT_TRUE(P.Stop);
    // A click on the box stops it too, one beside it does not.
    for (const auto& [Where, Stops] : {std::pair{TPoint{40, 12}, true}, {TPoint{2, 2}, false}}) {
        P.Stop = false;
        Term.PushMouse(evMouseDown, Where, mbLeftButton);
        Term.PushMouse(evMouseUp, Where, 0);
        StdEditorDialog(edProgress, &P);
        EXPECT_EQ(P.Stop, Stops) << Where.X << "," << Where.Y;
    }
    P.Finished = true;
    StdEditorDialog(edProgress, &P);
    App.Flush();
    EXPECT_FALSE(ScreenHas("Replacing"));
    EXPECT_EQ(P.Display, nullptr);
    // The key typed meanwhile comes next.
    TEvent E;
    App.GetEvent(E);
    EXPECT_EQ(E.What, evKeyDown);
    EXPECT_EQ(E.KeyDown.KeyCode, 'x');
}

}  // namespace
