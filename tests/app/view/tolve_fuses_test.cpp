// Reading the fuses and writing them with the change shown, against the
// fake avrdude playing a chip: the decoded values in the output window,
// the confirmation with old and new values, a read that fails, a value that
// would lock the programmer out, and the check after writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "toolchain/fake_tools.h"
#include "toolchain/left_processes.h"
#include "toolchain/output_lines.h"
#include "toolchain/programmer_plan.h"

namespace {

using Strings = std::vector<std::string>;

// Copies just the LineCount lines in use, so tests can compare the whole output at once without
// the unused rest of the store.
Strings Shown() {
    return Strings(Lines.begin(), Lines.begin() + LineCount);
}

bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// The command line expected for a read. In avrdude's -U form, r is read, - is standard output and
// h is hexadecimal, so the three values come back as text in a single run.
const Strings ReadM168{"avrdude",     "-c", "usbtiny",     "-p", "m168",       "-U",
                       "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U", "efuse:r:-:h"};
// What the simulated chip holds at first. 0x62 is 0110 0010, from the top bit: CKDIV8=0, CKOUT=1,
// SUT=10, CKSEL=0010.
const std::vector<std::pair<std::string, std::string>> NewM168{
    {"lfuse", "0x62"}, {"hfuse", "0xdf"}, {"efuse", "0xf9"}};

class FusesAppTest : public ::testing::Test {
protected:
    // The height is a constructor argument because the terminal must have its size before SetUp
    // builds the application on it.
    explicit FusesAppTest(int height = 25) : Term(80, height) {}

    // The order counts: settings are reset before the application can read them, and the Enter for
    // the about box is queued before the constructor that shows it.
    void SetUp() override {
        ResetStartupLines();
        SetDefaultSettings();
        Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
        App = std::make_unique<TTOLVE>(Term);
    }

    // Answers the next message box with key, keeping the screen it showed.
    void Answer(uint16_t key, std::string& screen) {
        // The key is copied but the screen is captured by reference and filled later, when the box
        // opens, so the caller's string must still exist then.
        Term.Then([key, &screen](TScriptedTerminal& t) {
            screen = t.Text();
            t.PushKey(key);
        });
    }

    // The calls that wrote something.
    std::vector<Strings> Writes() const {
        std::vector<Strings> writes;
        for (const Strings& call : Fake.Calls())
            for (const std::string& arg : call)
                if (arg.find(":w:") != std::string::npos) {
                    writes.push_back(call);
                    // One match is enough: a call that writes several fuses has several such
                    // arguments, like lfuse:w:0xd2:m, but counts as one write.
                    break;
                }
        return writes;
    }

    // Members are destroyed last to first, so the application goes before the terminal and the
    // fake tools it works with.
    TFakeTools Fake;
    TRunTerminal Term;
    std::unique_ptr<TTOLVE> App;
};

TEST_F(FusesAppTest, ReadFusesShowsEachByteDecodedAndTheClock) {
    Fake.PlayChip(NewM168);
    Fake.Play("avrdude", "err", "avrdude: AVR device initialized\navrdude done.  Thank you.\n");
    // Through the Compile menu: Alt+C, then the item's hot letter.
    Term.Then([](TScriptedTerminal& t) {
        t.PushKey(kbAltC);
        t.PushKey('d');
    });
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    App->Run();
    EXPECT_EQ(Fake.Calls(), std::vector<Strings>{ReadM168});
    // The bits follow from the bytes: 0xdf is 1101 1111, where the one zero is SPIEN, and 0xf9
    // ends in 001, which gives BOOTSZ=00 and BOOTRST=1. What avrdude itself printed is left out
    // after a read that worked.
    EXPECT_EQ(Shown(),
              (Strings{"Read fuses of ATmega168 using USBtiny:",
                       "avrdude -c usbtiny -p m168 -U lfuse:r:-:h -U hfuse:r:-:h -U efuse:r:-:h",
                       "lfuse 0x62  CKDIV8=0 CKOUT=1 SUT1..0=10 CKSEL3..0=0010",
                       "hfuse 0xdf  RSTDISBL=1 DWEN=1 SPIEN=0 WDTON=1 EESAVE=1 BODLEVEL2..0=111",
                       "efuse 0xf9  BOOTSZ1..0=00 BOOTRST=1",
                       "            (0 = programmed, 1 = unprogrammed)",
                       "Clock source: internal RC 8 MHz, divided by 8"}));
    // Seven lines: the window shows them all, the clock on its last but one row.
    EXPECT_TRUE(Has(Term.Row(21), "Clock source: internal RC 8 MHz, divided by 8")) << Term.Text();
}

TEST_F(FusesAppTest, ReadFusesUsesTheFuseDialogsChoiceAndSaysWhenItFails) {
    // No chip: avrdude fails, its message and why stay in the output window.
    FuseSettings = {1, 0, 1};
    // Made to differ from the fuse settings, so that the expected m8 and usbasp can have come from
    // the fuse dialog's choice alone.
    McuSettings = {3, 0};
    Fake.Play("avrdude", "err", "avrdude: error: could not find USB device with vid=0x16c0\n");
    Fake.Play("avrdude", "exit", "1");
    App->ReadFuses();
    // The ATmega8 has no extended fuse byte, so efuse is not asked for.
    EXPECT_EQ(Fake.Calls(), (std::vector<Strings>{{"avrdude", "-c", "usbasp", "-p", "m8", "-U",
                                                   "lfuse:r:-:h", "-U", "hfuse:r:-:h"}}));
    EXPECT_EQ(Shown(), (Strings{"Read fuses of ATmega8 using USBasp:",
                                "avrdude -c usbasp -p m8 -U lfuse:r:-:h -U hfuse:r:-:h",
                                "avrdude: error: could not find USB device with vid=0x16c0",
                                "Reading the fuses failed (avrdude ended with status 1)."}));
    // avrdude's line and ours are both errors.
    EXPECT_TRUE(Has(Term.Row(14), "Output - 2 errors")) << Term.Text();
}

TEST_F(FusesAppTest, AHangingReadSaysItIsWorkingAndEscStopsIt) {
    // avrdude waiting for a programmer that never answers.
    const std::filesystem::path bin = Fake.Dir / "hang";
    std::filesystem::create_directory(bin);
    std::filesystem::create_symlink(
        std::filesystem::path(getenv("TOLVE_FIXTURES")) / "bin" / "hang-with-child",
        bin / "avrdude");
    // Copied into a string, since the pointer from getenv may not survive the setenv below.
    // Putting the new directory first in PATH makes its avrdude win over the fake one.
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    setenv("HANG_PIDS", (Fake.Dir / "pids").c_str(), 1);
    std::string during;
    Term.DuringRun = [&during](TRunTerminal& t) {
        // Called again and again while the tool runs. It waits until the tool's message is on the
        // screen and then acts once; the saved screen doubles as the mark that Esc has been
        // pushed.
        if (!during.empty() || !Has(t.Text(), "avrdude: waiting for the device")) return;
        during = t.Text();
        t.PushKey(kbEsc);
    };
    App->ReadFuses();
    // Restored before the checks, so that an ASSERT that ends the test early cannot leave the
    // changed PATH to the tests after it.
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("HANG_PIDS");
    EXPECT_TRUE(Has(during, "AVRDUDE is reading the fuses, please wait...")) << during;
    EXPECT_TRUE(Has(during, "avrdude running - Esc cancels")) << during;
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "avrdude was cancelled");
    EXPECT_EQ(shown.back(), "Reading the fuses was cancelled.");
    ExpectAllGone(ReadPids(Fake.Dir / "pids"));
}

TEST_F(FusesAppTest, ReadFusesRefusesWhatCannotReachTheFuses) {
    // In Fuse the last value is the Flasher, which the check below reads, and the first is the
    // controller, where 9 is outside the list. Port 0 belongs to the USB refusal.
    const struct {
        FuseDatVal Fuse;
        int32_t Port;
        std::string Box;
    } Cases[] = {
        {{2, 0, 2}, 0, "PonySer can not use USB !!"},
        // A programmer after the serial cable (a boot loader) never reaches
        // the fuses; one outside every list is a damaged setting.
        {{2, 0, 3}, 1, "setting (3)"},
        {{2, 0, 4}, 1, "setting (4)"},
        {{2, 0, 5}, 1, "with an ISP programmer"},  // the simulator
        {{2, 0, 40}, 1, "Unknown programmer setting (40)."},
        {{9, 0, 0}, 1, "Unknown controller setting (9)."},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Box);
        FuseSettings = c.Fuse;
        ProgPortSetting = c.Port;
        std::string box;
        Answer(kbEnter, box);
        App->ReadFuses();
        // Settings 3 and 4 may be refused in either of two ways: by number, or as a programmer
        // that is not an ISP one. Both texts are accepted for them, while the other cases must
        // show their own.
        const bool ispOnly = Has(box, "with an ISP programmer");
        EXPECT_TRUE(Has(box, c.Box) || ((c.Fuse.Flasher == 3 || c.Fuse.Flasher == 4) && ispOnly))
            << box;
    }
    // The refusals happen before any tool is started, and they stay in the message box: the output
    // window still begins with its start-up text.
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_EQ(Lines[0], "Systeminformations");
}

TEST_F(FusesAppTest, TheQuestionShowsTheChangeAndYesWritesAndVerifies) {
    Fake.PlayChip(NewM168);
    FuseSettings = {2, 2, 0};  // crystal
    std::string box;
    Answer(kbEnter, box);
    App->FlashFuse();
    // Fields that stay the same are not listed: 0x62 to 0xcf is 0110 0010 to 1100 1111, where
    // CKOUT is 1 in both. For efuse, 0xf9 and 0x01 agree in the low three bits, the ones in use.
    // Long sentences are looked up in the pieces into which the box breaks them.
    for (const char* line :
         {"lfuse 0x62 -> 0xcf: CKDIV8 0->1, SUT1..0 10->00, CKSEL3..0 0010->1111",
          "hfuse 0xdf -> 0xd5: EESAVE 1->0, BODLEVEL2..0 111->101",
          "efuse 0xf9 -> 0x01: unchanged (only unused bits differ)",
          "Clock now: internal RC 8 MHz, divided by 8", "Clock new: external crystal above 8 MHz",
          "This needs a crystal (or clock) on XTAL1/XTAL2; without one the chip",
          "stops until one is fitted", "Flashing the fuse with incorrect",
          "parameter can damage the", "MCU. Do you want to continue ?", "Yes", "Cancel", "Warning"})
        EXPECT_TRUE(Has(box, line)) << line << "\n" << box;
    // Read from the simulated chip, so this proves what was stored and not merely what was asked
    // for.
    EXPECT_EQ(Fake.ChipFuse("lfuse"), "0xcf");
    EXPECT_EQ(Fake.ChipFuse("hfuse"), "0xd5");
    EXPECT_EQ(Fake.ChipFuse("efuse"), "0x01");
    ASSERT_GE(LineCount, 1);
    EXPECT_EQ(Shown().back(), "Fuses verified: the chip holds the new values.");
    // Three runs: reading the old values for the question, writing, and reading back to verify.
    EXPECT_EQ(Fake.Calls().size(), 3u);
}

TEST_F(FusesAppTest, AFailedReadAsksWithTheValuesUnknownAndCancelWritesNothing) {
    Fake.PlayChip({});  // a chip that answers no read
    FuseSettings = {3, 1, 0};
    std::string box;
    Answer(kbEsc, box);
    App->FlashFuse();
    EXPECT_TRUE(Has(box, "The current fuse values are unknown.")) << box;
    EXPECT_TRUE(Has(box, "New values: lfuse 0xd2, hfuse 0xd9, efuse 0x01")) << box;
    EXPECT_TRUE(Has(box, "Clock new: internal RC 8 MHz")) << box;
    EXPECT_FALSE(Has(box, "This needs a crystal")) << box;
    EXPECT_TRUE(Has(box, "MCU. Do you want to continue ?")) << box;
    // This is the whole content of the window: what the failed read printed is replaced when the
    // question is cancelled.
    EXPECT_EQ(Shown(), Strings{"Flash fuses was canceld"});
    EXPECT_TRUE(Writes().empty());
}

TEST_F(FusesAppTest, ALockOutValueIsRefusedBeforeAnythingRuns) {
    Fake.PlayChip(NewM168);
    FuseSettings = {2, 1, 0};
    // What a custom value could write: SPIEN unprogrammed, RSTDISBL programmed.
    TProgrammerPlan plan;
    // Handed to WriteFuses directly, without the dialog. A 0 bit means programmed: 0x7f is 0111
    // 1111, so bit 7, RSTDISBL, is programmed and bit 5, SPIEN, is not. Either one ends access
    // through the ISP programmer.
    plan.Command.Argv = {"avrdude",        "-c", "usbtiny",       "-p", "m168", "-U",
                         "lfuse:w:0xd2:m", "-U", "hfuse:w:0x7f:m"};
    plan.Header = {"Set fuses using USBtiny:", plan.Command.Text()};
    std::string box;
    Answer(kbEnter, box);
    App->WriteFuses(plan);
    EXPECT_TRUE(Has(box, "Error")) << box;
    EXPECT_TRUE(Has(box, "would lock")) << box;
    EXPECT_FALSE(Has(box, "Do you want to continue")) << box;
    // Not even the read that otherwise comes before the question has run.
    EXPECT_TRUE(Fake.Calls().empty());
    const Strings shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(Has(shown[0], "Flash fuses was refused")) << shown[0];
    // rfind with position 0 tests whether the line begins with the text.
    EXPECT_EQ(shown[1].rfind("SPIEN unprogrammed", 0), 0u) << shown[1];
    EXPECT_EQ(shown[2].rfind("RSTDISBL programmed", 0), 0u) << shown[2];
}

TEST_F(FusesAppTest, AChipThatDoesNotTakeTheValuesIsReported) {
    Fake.PlayChip(NewM168, /*stuck=*/true);
    FuseSettings = {2, 1, 0};
    std::string box;
    Answer(kbEnter, box);
    App->FlashFuse();
    EXPECT_TRUE(Has(box, "lfuse 0x62 -> 0xd2: CKDIV8 0->1")) << box;
    // The write is tried once and not repeated when the values read back differ.
    EXPECT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Shown().back(), "Fuses NOT as written: lfuse reads 0x62, 0xd2 was written.");
    EXPECT_TRUE(Has(Term.Row(14), "1 error")) << Term.Text();
}

// On a low terminal the change does not fit in a box: it goes to the
// output window, and the question comes in the usual box at the top.
class LowFusesAppTest : public FusesAppTest {
protected:
    // 17 rows leave a desktop of 15 between menu bar and status line.
    LowFusesAppTest() : FusesAppTest(17) {}
};

TEST_F(LowFusesAppTest, TheChangeGoesToTheOutputWindowWhenTheBoxCannotHoldIt) {
    Fake.PlayChip(NewM168);
    FuseSettings = {2, 2, 0};
    std::string box;
    Answer(kbEsc, box);
    App->FlashFuse();
    EXPECT_TRUE(Has(box, "MCU. Do you want to continue ?")) << box;
    EXPECT_TRUE(Has(box, "This needs a crystal (or clock) on XTAL1/XTAL2")) << box;
    EXPECT_TRUE(Has(box, "stops until one is fitted")) << box;
    // Cancel also clears the list of changes that had been put in the output window for the
    // question.
    EXPECT_EQ(Shown(), Strings{"Flash fuses was canceld"});
    EXPECT_TRUE(Writes().empty());
}

}  // namespace
