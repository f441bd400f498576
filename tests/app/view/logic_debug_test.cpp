// The Board window of a debugged program: made from the lines its
// simulator writes, it offers what works there (no pause or reset: the
// debugger runs the program; the record switch and the trace do work) and
// grows by the analog inputs the chip has.
#include <gtest/gtest.h>

#include <string>

#include "app_folder_test.h"
#include "sim/view/board_window.h"

namespace {

using namespace app_test;

class LogicDebugTest : public TAppFolderTest {};

TEST_F(LogicDebugTest, TheDebuggedBoardOffersWhatWorksThere) {
    App->OnDebugSimulatorLine("mcu atmega328p 16000000 option");
    App->OnDebugSimulatorLine("pins 5 B 20 20 20 0 C 00 00 00 0 D 00 00 00 0");
    TBoardWindow* w = App->Debug.BoardWindow;
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->View->RunKeys);
    EXPECT_TRUE(w->View->Command) << "pins, voltages and recording go through the debugger";
    EXPECT_TRUE(w->View->ShowTrace);
    EXPECT_TRUE(w->View->ExportVcd);
    const int before = w->Size.Y;
    App->OnDebugSimulatorLine("analog 8");
    EXPECT_EQ(w->Size.Y, before + AnalogRows(8));
    EXPECT_EQ(App->Debug.Board.AnalogInputs, 8);

    // Without a simulator to take it, showing the trace says so instead of
    // waiting for an answer that never comes.
    std::string said;
    Answer(kbEnter, said);
    App->ShowTrace();
    EXPECT_NE(said.find("The Simulator is not running."), std::string::npos) << said;
    EXPECT_EQ(App->TraceWant, TTOLVE::TTraceWant::None);
}

}  // namespace
