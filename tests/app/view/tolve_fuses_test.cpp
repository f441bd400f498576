// Reading the fuses and writing them with the change shown, against the
// fake avrdude playing a chip: the decoded values in the output window,
// the confirmation with old and new values, a read that fails, a value that
// would lock the programmer out, and the check after writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "project/chips/chips.h"
#include "project/chosen_chip.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "toolchain/fake_tools.h"
#include "toolchain/fuse_bits.h"
#include "toolchain/left_processes.h"
#include "toolchain/output_lines.h"
#include "toolchain/programmer_plan.h"

namespace {

using Strings = std::vector<std::string>;

// Lines holds more than is in use, and LineCount says how many entries count. Copying just those
// lets the tests compare the whole window with a list and take back() as the last line written.
Strings Shown() {
    return Strings(Lines.begin(), Lines.begin() + LineCount);
}

bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// The argument list of a plain fuse read: for avrdude, "r:-:h" reads a memory to standard output
// in hexadecimal. The lock byte and the signature are not in it; the test that expects them
// appends them.
const Strings ReadM168{"avrdude",     "-c", "usbtiny",     "-p", "m168",       "-U",
                       "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U", "efuse:r:-:h"};
// A chip with factory fuses, and the start value of many tests: 0x62 is the internal 8 MHz clock
// divided by 8, so both the crystal and the 8 MHz preset find something to change in lfuse.
const std::vector<std::pair<std::string, std::string>> NewM168{{"lfuse", "0x62"},
                                                               {"hfuse", "0xdf"},
                                                               {"efuse", "0xf9"},
                                                               {"lock", "0xff"},
                                                               {"signature", "0x1e,0x94,0x06"}};

// Each test gets a fresh fake tool, terminal and application, but settings and output lines are
// globals, so SetUp brings them back to a known start. Tests queue their key presses as steps on
// the terminal first and then call the application, which works through the steps while it waits
// for input.
class FusesAppTest : public ::testing::Test {
protected:
    // The height decides where the output window lies and whether a message box can hold the fuse
    // change. The row numbers in the tests hold for 25 rows.
    explicit FusesAppTest(int height = 25) : Term(80, height) {}

    void SetUp() override {
        // Lines and settings outlive a test. Without these two calls the result would depend on
        // which test ran before in the same process.
        ResetStartupLines();
        SetDefaultSettings();
        // Queued before the application is built, so this Enter comes ahead of the steps a test
        // adds later.
        Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEnter); });
        App = std::make_unique<TTOLVE>(Term);
    }

    // Answers the next message box with key, keeping the screen it showed.
    void Answer(uint16_t key, std::string& screen) {
        // The step runs later, inside the application's call, so screen is held by reference and
        // must live until that call returns. The text is taken before the key is pushed, while the
        // box is still open. If no box comes up, screen stays empty.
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
                    // One entry per call, even when a call writes several bytes: the break stops
                    // at its first ":w:" argument. The size is thus the number of avrdude runs
                    // that wrote, not the number of bytes.
                    writes.push_back(call);
                    break;
                }
        return writes;
    }

    // Members are destroyed in reverse order, so the application goes before the terminal it was
    // built on, and the fake tools go last. Keep this order.
    TFakeTools Fake;
    TRunTerminal Term;
    std::unique_ptr<TTOLVE> App;
};

TEST_F(FusesAppTest, ReadFusesShowsEachByteDecodedAndTheClock) {
    Fake.PlayChip(NewM168);
    // What avrdude says on standard error during a read that succeeds. None of it is among the
    // eight lines expected below.
    Fake.Play("avrdude", "err", "avrdude: AVR device initialized\navrdude done.  Thank you.\n");
    // Through the Compile menu: Alt+C, then the item's hot letter.
    Term.Then([](TScriptedTerminal& t) {
        t.PushKey(kbAltC);
        t.PushKey('d');
    });
    // Alt+X ends the application; without this step Run would not return to the checks.
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltX); });
    App->Run();
    // A read asks for the lock byte and the signature in the same avrdude call as the fuses, after
    // them. The comparison with a list of one call also shows that the chip is asked just once.
    Strings withIdentity = ReadM168;
    withIdentity.insert(withIdentity.end(), {"-U", "lock:r:-:h", "-U", "signature:r:-:h"});
    EXPECT_EQ(Fake.Calls(), std::vector<Strings>{withIdentity});
    Strings shown = Shown();
    ASSERT_EQ(shown.size(), 8u) << testing::PrintToString(shown);
    // Who answered (the table may name more chips of that signature) and
    // the lock byte.
    EXPECT_EQ(shown[7].rfind("Signature 1E9406: ATmega168", 0), 0u) << shown[7];
    EXPECT_TRUE(Has(shown[7], "; lock byte 0xff: no memory lock")) << shown[7];
    // The signature line was checked by its start and its lock text, since its middle depends on
    // the chip table. It is taken off so that the other seven can be compared exactly.
    shown.pop_back();
    // 0x62 is 0110 0010: bit 7 gives CKDIV8=0, bit 6 CKOUT=1, bits 5..4 SUT=10 and bits 3..0
    // CKSEL=0010. In the same way 0xf9 ends in 001, which is BOOTSZ=00 and BOOTRST=1; its upper
    // five bits belong to no field and are not shown.
    EXPECT_EQ(shown,
              (Strings{"Read fuses of ATmega168 using USBtiny:",
                       "avrdude -c usbtiny -p m168 -U lfuse:r:-:h -U hfuse:r:-:h -U efuse:r:-:h -U "
                       "lock:r:-:h -U signature:r:-:h",
                       "lfuse 0x62  CKDIV8=0 CKOUT=1 SUT1..0=10 CKSEL3..0=0010",
                       "hfuse 0xdf  RSTDISBL=1 DWEN=1 SPIEN=0 WDTON=1 EESAVE=1 BODLEVEL2..0=111",
                       "efuse 0xf9  BOOTSZ1..0=00 BOOTRST=1",
                       "            (0 = programmed, 1 = unprogrammed)",
                       "Clock source: internal RC 8 MHz, divided by 8"}));
    // Eight lines: the window shows them all, the header on its first row.
    EXPECT_TRUE(Has(Term.Row(15), "Read fuses of ATmega168 using USBtiny:")) << Term.Text();
    // The clock is the seventh line, six rows below the header: 15 + 6 = 21.
    EXPECT_TRUE(Has(Term.Row(21), "Clock source: internal RC 8 MHz, divided by 8")) << Term.Text();
}

// Here avrdude itself reports no error, so the program has to compare the signature: the bytes
// 0x1e,0x95,0x0f become 1E950F, while the default settings name an ATmega168 with 1E9406.
TEST_F(FusesAppTest, ReadFusesNamesAnotherChipThatAnswers) {
    Fake.PlayChip({{"lfuse", "0x62"},
                   {"hfuse", "0xd9"},
                   {"efuse", "0xff"},
                   {"lock", "0xfc"},
                   {"signature", "0x1e,0x95,0x0f"}});
    App->ReadFuses();
    EXPECT_EQ(Shown().back(),
              "The chip answered with signature 1E950F (ATmega328P), not ATmega168's 1E9406.");
}

TEST_F(FusesAppTest, ReadFusesUsesTheFuseDialogsChoiceAndSaysWhenItFails) {
    // No chip: avrdude fails, its message and why stay in the output window.
    FuseSettings = {1, 0, 1};
    // Set so that a read taking its controller from here instead of from FuseSettings would show
    // up: the call below must name m8, which comes from the 1 in FuseSettings.
    McuSettings = {3, 0};
    Fake.Play("avrdude", "err", "avrdude: error: could not find USB device with vid=0x16c0\n");
    Fake.Play("avrdude", "exit", "1");
    App->ReadFuses();
    // The ATmega8 has no extended fuse byte, so no efuse read may be in the call.
    EXPECT_EQ(Fake.Calls(), (std::vector<Strings>{{"avrdude", "-c", "usbasp", "-p", "m8", "-U",
                                                   "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U",
                                                   "lock:r:-:h", "-U", "signature:r:-:h"}}));
    EXPECT_EQ(Shown(), (Strings{"Read fuses of ATmega8 using USBasp:",
                                "avrdude -c usbasp -p m8 -U lfuse:r:-:h -U hfuse:r:-:h -U "
                                "lock:r:-:h -U signature:r:-:h",
                                "avrdude: error: could not find USB device with vid=0x16c0",
                                "Reading the fuses failed (avrdude ended with status 1)."}));
    // avrdude's line and ours are both errors.
    EXPECT_TRUE(Has(Term.Row(14), "Output - 2 errors")) << Term.Text();
}

TEST_F(FusesAppTest, AHangingReadSaysItIsWorkingAndEscStopsIt) {
    // avrdude waiting for a programmer that never answers.
    const std::filesystem::path bin = Fake.Dir / "hang";
    std::filesystem::create_directory(bin);
    // The link is called avrdude and its directory goes to the front of PATH, so it is found
    // before the fake tool that otherwise answers.
    std::filesystem::create_symlink(
        std::filesystem::path(getenv("TOLVE_FIXTURES")) / "bin" / "hang-with-child",
        bin / "avrdude");
    // Copied into a string at once, because the pointer from getenv need not stay valid after the
    // setenv that follows.
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    setenv("HANG_PIDS", (Fake.Dir / "pids").c_str(), 1);
    std::string during;
    // The hook can be called many times during the run. It waits until avrdude's own text is on
    // the screen, which proves the tool has started, and then keeps that screen. A filled string
    // stops further calls from pushing a second Esc.
    Term.DuringRun = [&during](TRunTerminal& t) {
        if (!during.empty() || !Has(t.Text(), "avrdude: waiting for the device")) return;
        during = t.Text();
        t.PushKey(kbEsc);
    };
    App->ReadFuses();
    // The environment belongs to the whole process. It is restored before the checks, because a
    // failing ASSERT leaves the test at once and would pass the changed PATH on to the next one.
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("HANG_PIDS");
    EXPECT_TRUE(Has(during, "AVRDUDE is reading the fuses, please wait...")) << during;
    EXPECT_TRUE(Has(during, "avrdude running - Esc cancels")) << during;
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "avrdude was cancelled");
    EXPECT_EQ(shown.back(), "Reading the fuses was cancelled.");
    // Cancelling must end each process whose number was written to the file, not just return to
    // the user.
    ExpectAllGone(ReadPids(Fake.Dir / "pids"));
}

TEST_F(FusesAppTest, ReadFusesRefusesWhatCannotReachTheFuses) {
    // Each case is a fuse dialog setting (controller, preset, programmer), a port and a part of
    // the message expected. The values 40 and 9 lie outside the lists and must be named in the
    // message, not used as an index.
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
        const bool ispOnly = Has(box, "with an ISP programmer");
        // For programmers 3 and 4 two messages will do: the one that names the setting, or the one
        // that asks for an ISP programmer. The other cases must show exactly their own text.
        EXPECT_TRUE(Has(box, c.Box) || ((c.Fuse.Flasher == 3 || c.Fuse.Flasher == 4) && ispOnly))
            << box;
    }
    // Checked once after the loop, since the fake collects the calls of all cases: a refusal comes
    // before avrdude is started.
    EXPECT_TRUE(Fake.Calls().empty());
    // The first startup line is still there, so the refusals went to message boxes and left the
    // output window alone.
    EXPECT_EQ(Lines[0], "Systeminformations");
}

// The full path of a write: read the chip, show the difference, ask, write, read again and
// compare. 0x62 is 0110 0010 and 0xcf is 1100 1111, so CKDIV8, SUT and CKSEL change while CKOUT in
// bit 6 stays 1 and is not listed.
TEST_F(FusesAppTest, TheQuestionShowsTheChangeAndYesWritesAndVerifies) {
    Fake.PlayChip(NewM168);
    FuseSettings = {2, 2, 0};  // crystal
    std::string box;
    Answer('y', box);
    App->FlashFuse();
    for (const char* line :
         {"lfuse 0x62 -> 0xcf: CKDIV8 0->1, SUT1..0 10->00, CKSEL3..0 0010->1111",
          "Clock now: internal RC 8 MHz, divided by 8", "Clock new: external crystal above 8 MHz",
          "This needs a crystal (or clock) on XTAL1/XTAL2; without one the chip",
          "stops until one is fitted", "Flashing the fuse with incorrect",
          "parameter can damage the", "MCU. Do you want to continue ?", "Yes", "Cancel", "Warning"})
        EXPECT_TRUE(Has(box, line)) << line << "\n" << box;
    // The preset's clock is all it changes: the other bytes are not written.
    EXPECT_FALSE(Has(box, "hfuse")) << box;
    EXPECT_EQ(Fake.ChipFuse("lfuse"), "0xcf");
    EXPECT_EQ(Fake.ChipFuse("hfuse"), "0xdf");
    EXPECT_EQ(Fake.ChipFuse("efuse"), "0xf9");
    ASSERT_GE(LineCount, 1);
    EXPECT_EQ(Shown().back(), "Fuses verified: the chip holds the new values.");
    // Three calls: the read before the question, the write, and the read back that "verified"
    // rests on.
    ASSERT_EQ(Fake.Calls().size(), 3u);
    EXPECT_EQ(
        Writes(),
        (std::vector<Strings>{{"avrdude", "-c", "usbtiny", "-p", "m168", "-U", "lfuse:w:0xcf:m"}}));
}

TEST_F(FusesAppTest, APresetKeepsEveryBitButTheClock) {
    // Chips as boards ship them: a boot loader (BOOTRST programmed, the
    // largest boot section), brown-out at 2.7 V, CKOUT as it is.
    const struct {
        const char* Name;
        FuseDatVal Fuse;
        // After names the bytes that must stay as well as the one that changes. With clock output
        // on, 0xb7 (1011 0111) becomes 0x8f (1000 1111): bit 6, CKOUT, keeps its 0. On the
        // ATmega8, 0xd8 becomes 0xc8, which clears bit 4 (CKOPT) and leaves the boot bits alone.
        std::vector<std::pair<std::string, std::string>> Chip, After;
    } Cases[] = {
        {"ATmega328P, 1 MHz",
         {3, 0, 0},
         {{"lfuse", "0xff"}, {"hfuse", "0xde"}, {"efuse", "0xfd"}},
         {{"lfuse", "0x52"}, {"hfuse", "0xde"}, {"efuse", "0xfd"}}},
        {"ATmega328P, 8 MHz",
         {3, 1, 0},
         {{"lfuse", "0xff"}, {"hfuse", "0xde"}, {"efuse", "0xfd"}},
         {{"lfuse", "0xd2"}, {"hfuse", "0xde"}, {"efuse", "0xfd"}}},
        {"ATmega328P, crystal, clock output on",
         {3, 2, 0},
         {{"lfuse", "0xb7"}, {"hfuse", "0xde"}, {"efuse", "0xfd"}},
         {{"lfuse", "0x8f"}, {"hfuse", "0xde"}, {"efuse", "0xfd"}}},
        {"ATmega168, boot loader in the extended byte",
         {2, 2, 0},
         {{"lfuse", "0x62"}, {"hfuse", "0xdd"}, {"efuse", "0xf8"}},
         {{"lfuse", "0xcf"}, {"hfuse", "0xdd"}, {"efuse", "0xf8"}}},
        // The ATmega8's crystal needs CKOPT, in the high byte: only it changes there.
        {"ATmega8, crystal",
         {1, 2, 0},
         {{"lfuse", "0xe1"}, {"hfuse", "0xd8"}},
         {{"lfuse", "0xcf"}, {"hfuse", "0xc8"}}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        Fake.PlayChip(c.Chip);
        FuseSettings = c.Fuse;
        std::string box;
        Answer('y', box);
        App->FlashFuse();
        for (const auto& [name, value] : c.After) EXPECT_EQ(Fake.ChipFuse(name), value) << name;
        // The question lists the fields that change, so a boot field in it would mean that the
        // preset touches the boot loader's setup.
        EXPECT_FALSE(Has(box, "BOOT")) << box;
        EXPECT_EQ(Shown().back(), "Fuses verified: the chip holds the new values.");
    }
}

// Enter takes the default button, and that has to be Cancel: a key pressed out of habit must not
// write fuses. The preset differs from the chip here, so there really is something to confirm.
TEST_F(FusesAppTest, EnterAloneAtTheQuestionWritesNothing) {
    Fake.PlayChip(NewM168);
    FuseSettings = {2, 1, 0};
    std::string box;
    Answer(kbEnter, box);
    App->FlashFuse();
    EXPECT_TRUE(Has(box, "MCU. Do you want to continue ?")) << box;
    // Exactly one line: nothing of the read before it stays in the window after a cancel.
    EXPECT_EQ(Shown(), Strings{"Flash fuses was canceld"});
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Fake.ChipFuse("lfuse"), "0x62");
}

TEST_F(FusesAppTest, EscDuringTheReadEndsTheWholeWrite) {
    // The read hangs (no programmer answers); writes go to the fake tool,
    // which records them.
    const std::filesystem::path bin = Fake.Dir / "hang";
    const std::filesystem::path fixtures = std::filesystem::path(getenv("TOLVE_FIXTURES")) / "bin";
    std::filesystem::create_directory(bin);
    // A call with ":w:" in its arguments goes to the recording fake, and other calls hang. With
    // exec the tool takes the place of the shell, so no shell stays between the application and
    // the process it must stop. The unnamed stream closes at the end of the statement, so the
    // script is complete before it is run.
    std::ofstream(bin / "avrdude")
        << "#!/bin/sh\ncase \"$*\" in *:w:*) exec \"" << (fixtures / "avrdude").string()
        << "\" \"$@\" ;; esac\nexec \"" << (fixtures / "hang-with-child").string() << "\" \"$@\"\n";
    // A file made by ofstream is not executable, and without this the script could not be started
    // as avrdude.
    std::filesystem::permissions(bin / "avrdude", std::filesystem::perms::owner_all);
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    setenv("HANG_PIDS", (Fake.Dir / "pids").c_str(), 1);
    // The hanging read never gets to this chip. It is set up so that a write sent by mistake would
    // be recorded and would show in lfuse.
    Fake.PlayChip(NewM168);
    FuseSettings = {2, 2, 0};
    bool cancelled = false;
    Term.DuringRun = [&cancelled](TRunTerminal& t) {
        // Acts once, when the read is known to be running; the flag also proves at the end that
        // the cancel took place.
        if (cancelled || !Has(t.Text(), "waiting for the device")) return;
        cancelled = true;
        t.PushKey(kbEsc);
        // An Enter close behind the Esc must not become the answer to anything that follows the
        // cancelled read.
        t.PushKey(kbEnter);
    };
    // Whatever came up after the read would get an Enter too.
    std::string after;
    Answer(kbEnter, after);
    App->FlashFuse();
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("HANG_PIDS");
    EXPECT_TRUE(cancelled);
    // If no box came up, the step did not run and the string is empty, which passes too. What
    // counts is that no question appeared.
    EXPECT_FALSE(Has(after, "Do you want to continue")) << after;
    EXPECT_EQ(Shown(), Strings{"Flash fuses was canceld"});
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Fake.ChipFuse("lfuse"), "0x62");
    ExpectAllGone(ReadPids(Fake.Dir / "pids"));
}

TEST_F(FusesAppTest, AFailedReadWritesNothingAndSaysWhy) {
    Fake.PlayChip({});  // a chip that answers no read
    FuseSettings = {3, 1, 0};
    std::string box;
    Answer(kbEnter, box);
    App->FlashFuse();
    EXPECT_TRUE(Has(box, "Error")) << box;
    EXPECT_TRUE(Has(box, "could not be read")) << box;
    EXPECT_FALSE(Has(box, "Do you want to continue")) << box;
    // The one call is the failed read: it is neither repeated nor followed by a write.
    EXPECT_EQ(Fake.Calls().size(), 1u);
    EXPECT_TRUE(Writes().empty());
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    // First what went wrong with the tool, then what it means for the write. The order matters, as
    // the last line is the one that tells the user the chip is unchanged.
    EXPECT_EQ(shown[shown.size() - 2], "Reading the fuses failed (avrdude ended with status 1).");
    EXPECT_EQ(shown.back(), "The current fuse values are unknown: nothing was written.");
}

TEST_F(FusesAppTest, AnotherChipIsNamedAndNothingIsWritten) {
    // avrdude stops at the signature it does not expect, as it does.
    FuseSettings = {3, 2, 0};
    // No chip is played here, so the signature stands nowhere but in avrdude's error text. The
    // program has to pick 0x1e9406 out of it and find the name for it.
    Fake.Play("avrdude", "err",
              "avrdude: Device signature = 0x1e9406 (probably m168)\n"
              "avrdude: Expected signature for ATmega328P is 1E 95 0F\n"
              "         Double check chip, or use -F to override this check.\n");
    Fake.Play("avrdude", "exit", "1");
    std::string box;
    Answer(kbEnter, box);
    App->FlashFuse();
    EXPECT_FALSE(Has(box, "Do you want to continue")) << box;
    EXPECT_TRUE(Has(box, "1E9406 (ATmega168)")) << box;
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Shown().back(),
              "The chip answered with signature 1E9406 (ATmega168), not ATmega328P's 1E950F: "
              "nothing was written.");
    // Read Fuses says the same.
    App->ReadFuses();
    // The same sentence without "nothing was written", since a read had nothing to write.
    EXPECT_EQ(Shown().back(),
              "The chip answered with signature 1E9406 (ATmega168), not ATmega328P's 1E950F.");
}

TEST_F(FusesAppTest, TheGuardRefusesALockOutWithTheChange) {
    const struct {
        const char* Name;
        // The first group is a mask of the bits to change in each byte, low byte first, and the
        // second holds their new values. For hfuse, 0xdf without the bits of 0xa0 is 0x5f, and
        // with 0x20 set it is 0x7f: RSTDISBL goes to 0 and SPIEN to 1. For lfuse, 0x62 without its
        // low four bits is 0x60.
        TFuseEdit Edit;
        Strings Reasons;  // the lines after the first start with these
        std::string Change;
    } Cases[] = {
        {"SPIEN unprogrammed, RSTDISBL programmed",
         {{0, 0xa0, 0}, {0, 0x20, 0}},
         {"SPIEN unprogrammed", "RSTDISBL programmed"},
         "hfuse 0xdf -> 0x7f: RSTDISBL 1->0, SPIEN 0->1"},
        {"an external clock",
         {{0x0f, 0, 0}, {0x00, 0, 0}},
         {"CKSEL3..0 0000"},
         "lfuse 0x62 -> 0x60: CKSEL3..0 0010->0000"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        Fake.PlayChip(NewM168);
        FuseSettings = {2, 1, 0};
        std::string box;
        Answer(kbEnter, box);
        // Goes in below the presets, as those change just the clock and could not ask for these
        // values. FuseSettings still supplies the controller and the programmer.
        App->WriteFuses(c.Edit);
        EXPECT_TRUE(Has(box, "would lock")) << box;
        EXPECT_FALSE(Has(box, "Do you want to continue")) << box;
        EXPECT_TRUE(Writes().empty());
        const Strings shown = Shown();
        // One headline and then one line for each reason. The size is asserted first because the
        // loop below indexes up to the last reason.
        ASSERT_GE(shown.size(), 1 + c.Reasons.size());
        EXPECT_TRUE(Has(shown[0], "Flash fuses was refused")) << shown[0];
        for (size_t i = 0; i < c.Reasons.size(); ++i)
            EXPECT_EQ(shown[1 + i].rfind(c.Reasons[i], 0), 0u) << shown[1 + i];
        // The change follows somewhere after the reasons, so it is searched for and not expected
        // at a fixed place.
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.Change), shown.end())
            << testing::PrintToString(shown);
    }
}

TEST_F(FusesAppTest, ValuesTheChipAlreadyHoldsAreNotWrittenAgain) {
    // 0xd2 is what the 8 MHz preset gives on this controller, so the difference is empty. No
    // answer is queued, because no question may come up when there is nothing to write.
    Fake.PlayChip({{"lfuse", "0xd2"}, {"hfuse", "0xdf"}, {"efuse", "0xf9"}});
    FuseSettings = {2, 1, 0};
    App->FlashFuse();
    EXPECT_TRUE(Writes().empty());
    ASSERT_GE(LineCount, 1);
    EXPECT_EQ(Lines[0], "The chip already holds these fuse values: nothing was written.");
}

TEST_F(FusesAppTest, AChipThatDoesNotTakeTheValuesIsReported) {
    // A stuck chip takes the write call but keeps its old values, so success of the write alone
    // proves nothing and the read back has to find the difference.
    Fake.PlayChip(NewM168, /*stuck=*/true);
    FuseSettings = {2, 1, 0};
    std::string box;
    Answer('y', box);
    App->FlashFuse();
    EXPECT_TRUE(Has(box, "lfuse 0x62 -> 0xd2: CKDIV8 0->1")) << box;
    // The write is not tried again when the values differ afterwards.
    EXPECT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Shown().back(), "Fuses NOT as written: lfuse reads 0x62, 0xd2 was written.");
    EXPECT_TRUE(Has(Term.Row(14), "1 error")) << Term.Text();
}

// On a low terminal the change does not fit in a box: it goes to the
// output window, and the question comes in the usual box at the top.
class LowFusesAppTest : public FusesAppTest {
protected:
    // 17 rows in place of 25, too few for a box with both the change and the question.
    LowFusesAppTest() : FusesAppTest(17) {}
};

TEST_F(LowFusesAppTest, TheChangeGoesToTheOutputWindowWhenTheBoxCannotHoldIt) {
    Fake.PlayChip(NewM168);
    FuseSettings = {2, 2, 0};
    std::string box;
    Answer(kbEsc, box);
    App->FlashFuse();
    // The question and the crystal warning must be in the box even here, as they are what the user
    // decides on.
    EXPECT_TRUE(Has(box, "MCU. Do you want to continue ?")) << box;
    EXPECT_TRUE(Has(box, "This needs a crystal (or clock) on XTAL1/XTAL2")) << box;
    EXPECT_TRUE(Has(box, "stops until one is fitted")) << box;
    EXPECT_EQ(Shown(), Strings{"Flash fuses was canceld"});
    EXPECT_TRUE(Writes().empty());
}

// The bit editor: every field of the chosen controller from what the chip
// holds; a write goes through the change, the guard and the read back.
TEST_F(FusesAppTest, TheBitEditorRefusesSPIENOffUnlessTheNameIsTyped) {
    // The editor is given its controller directly and does not take it from FuseSettings.
    const TChip* chip = FindChip("atmega168");
    ASSERT_NE(chip, nullptr);
    const struct {
        const char* Name;
        // What is typed into the guard's input field. The comparison ignores upper and lower case
        // and a leading space, but another controller's name counts as a refusal, just like an
        // empty field.
        std::string Typed;
        bool Writes;
    } Cases[] = {
        {"nothing typed", "", false},
        {"another controller's name", "ATmega328P", false},
        {"the controller's name, any case", " atmega168", true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        Fake.PlayChip(NewM168);
        // The fake keeps the calls of earlier cases, so a case can judge just what was added since
        // this point.
        const size_t writesBefore = Writes().size();
        std::string editor, guard, question;
        Term.Then([&editor](TScriptedTerminal& t) {
            editor = t.Text();
            // lfuse has four fields, then RSTDISBL, DWEN, SPIEN.
            for (int i = 0; i < 6; ++i) t.PushKey(kbDown);
            // Six steps down from the first field skip the four of lfuse, RSTDISBL and DWEN. The
            // space bar then flips SPIEN from 0 to 1, and Alt+W asks to write.
            t.PushKey(' ');
            t.PushKey(kbAltW);
        });
        Term.Then([&guard, &c](TScriptedTerminal& t) {
            guard = t.Text();
            for (char ch : c.Typed) t.PushKey(static_cast<uint16_t>(ch));
            t.PushKey(kbEnter);
        });
        // Queued just for the case that gets past the guard. In a refused case the step would stay
        // unused and push its key into the next one.
        if (c.Writes) Answer('y', question);
        App->EditFuseBits(*chip);
        EXPECT_TRUE(Has(editor, "Fuse bits - ATmega168")) << editor;
        EXPECT_TRUE(Has(editor, " hfuse SPIEN          0       0       serial programming on"))
            << editor;
        // The meaning is worked out from the bits: 00 is the largest boot section, 1024 (0x400)
        // words at the end of a flash of 0x2000 words, so it starts at 0x1C00.
        EXPECT_TRUE(
            Has(editor, " efuse BOOTSZ1..0     00      00      Boot size 1024 words at 0x1C00"))
            << editor;
        EXPECT_TRUE(Has(guard, "would lock the ISP programmer out")) << guard;
        EXPECT_TRUE(Has(guard, "SPIEN unprogrammed")) << guard;
        EXPECT_TRUE(Has(guard, "Type ATmega168 to write them")) << guard;
        if (!c.Writes) {
            EXPECT_EQ(Writes().size(), writesBefore);
            EXPECT_EQ(Fake.ChipFuse("hfuse"), "0xdf");
            ASSERT_GE(LineCount, 2);
            EXPECT_TRUE(Has(Lines[0], "Flash fuses was refused")) << Lines[0];
            EXPECT_EQ(Lines[1].rfind("SPIEN unprogrammed", 0), 0u) << Lines[1];
            continue;
        }
        // Even with the name typed the usual question still comes. SPIEN is bit 5, so 0xdf with
        // 0x20 set is 0xff.
        EXPECT_TRUE(Has(question, "hfuse 0xdf -> 0xff: SPIEN 0->1")) << question;
        ASSERT_EQ(Writes().size(), writesBefore + 1);
        const Strings write = Writes().back();
        EXPECT_EQ(std::count(write.begin(), write.end(), "hfuse:w:0xff:m"), 1)
            << testing::PrintToString(write);
        EXPECT_EQ(std::count(write.begin(), write.end(), "-U"), 1) << "only the byte that changes";
        EXPECT_EQ(Fake.ChipFuse("hfuse"), "0xff");
        EXPECT_EQ(Shown().back(), "Fuses verified: the chip holds the new values.");
    }
}

TEST_F(FusesAppTest, TheBitEditorShowsOldAndNewAndTakesTheFactoryValuesByMouse) {
    const TChip* chip = FindChip("atmega168");
    ASSERT_NE(chip, nullptr);
    // A chip set up for a crystal and a boot loader.
    Fake.PlayChip({{"lfuse", "0xff"}, {"hfuse", "0xdd"}, {"efuse", "0xf8"}});
    std::string changed, question;
    Term.Then([](TScriptedTerminal& t) {
        // The clock field one back, then the screen shows old and new.
        t.PushKey(kbDown);
        t.PushKey(kbDown);
        t.PushKey(kbDown);
        // Three steps down from CKDIV8 lead to CKSEL3..0, and minus takes it from 1111 to 1110, so
        // lfuse goes from 0xff to 0xfe.
        t.PushKey('-');
    });
    Term.Then([&changed](TScriptedTerminal& t) {
        // Taken before the click, so this screen shows the edited clock field and not yet the
        // factory values.
        changed = t.Text();
        for (int y = 0; y < 25; ++y) {
            const size_t x = t.Row(y).find("Factory values");
            if (x == std::string::npos) continue;
            // The button is found by its label and clicked two columns into it, so the test does
            // not depend on where the dialog places it. Press and release are both sent, and the
            // break keeps it to one click.
            t.PushMouse(evMouseDown, {static_cast<int>(x) + 2, y});
            t.PushMouse(evMouseUp, {static_cast<int>(x) + 2, y}, 0);
            break;
        }
        t.PushKey(kbAltW);
    });
    Answer('y', question);
    App->EditFuseBits(*chip);
    EXPECT_TRUE(Has(changed, "*lfuse CKSEL3..0      1111    1110    external crystal above 8 MHz"))
        << changed;
    EXPECT_TRUE(Has(changed, "Chip: CKSEL3..0 1111  external crystal above 8 MHz")) << changed;
    EXPECT_TRUE(Has(changed, "New:  CKSEL3..0 1110  external crystal above 8 MHz")) << changed;
    EXPECT_TRUE(Has(changed, "Bytes: lfuse 0xff -> 0xfe  hfuse 0xdd  efuse 0xf8")) << changed;
    // The change is counted from what the chip holds, 0xff, and not from the 0xfe edited before:
    // the factory values replace that edit completely.
    EXPECT_TRUE(
        Has(question, "lfuse 0xff -> 0x62: CKDIV8 1->0, SUT1..0 11->10, CKSEL3..0 1111->0010"))
        << question;
    EXPECT_EQ(Fake.ChipFuse("lfuse"), "0x62");
    // The factory values apply to all three bytes: 0xdd goes to 0xdf and 0xf8 to 0xf9, which also
    // takes back the boot loader's BOOTRST.
    EXPECT_EQ(Fake.ChipFuse("hfuse"), "0xdf");
    EXPECT_EQ(Fake.ChipFuse("efuse"), "0xf9");
}

TEST_F(FusesAppTest, TheBitEditorWorksOnAControllerBeyondTheOldFour) {
    const TChip* chip = FindChip("atmega2560");
    ASSERT_NE(chip, nullptr);
    Fake.PlayChip({{"lfuse", "0xff"}, {"hfuse", "0xd8"}, {"efuse", "0xfd"}});
    // The first value stands for the ATmega168, yet the calls below must name the ATmega2560. Just
    // the programmer, usbasp, comes from here.
    FuseSettings = {2, 2, 1};
    std::string editor, question;
    Term.Then([&editor](TScriptedTerminal& t) {
        editor = t.Text();
        // EESAVE, the fifth field of the high byte: kept through an erase.
        for (int i = 0; i < 8; ++i) t.PushKey(kbDown);
        // Enter flips a field as the space bar does. EESAVE is bit 3, so 0xd8 becomes 0xd0.
        t.PushKey(kbEnter);
        t.PushKey(kbAltW);
    });
    Answer('y', question);
    App->EditFuseBits(*chip);
    EXPECT_TRUE(Has(editor, "Fuse bits - ATmega2560")) << editor;
    EXPECT_TRUE(Has(editor, "Boot size 4096 words at 0x1F000")) << editor;
    EXPECT_TRUE(Has(question, "hfuse 0xd8 -> 0xd0: EESAVE 1->0")) << question;
    ASSERT_FALSE(Fake.Calls().empty());
    // The editor's first call reads the fuse bytes alone, without the lock byte and signature that
    // Read Fuses adds.
    EXPECT_EQ(Fake.Calls().front(),
              (Strings{"avrdude", "-c", "usbasp", "-p", chip->Part, "-U", "lfuse:r:-:h", "-U",
                       "hfuse:r:-:h", "-U", "efuse:r:-:h"}));
    EXPECT_EQ(Fake.ChipFuse("hfuse"), "0xd0");
    EXPECT_EQ(Shown().back(), "Fuses verified: the chip holds the new values.");
}

// Compile > Fuse bits works on the controller chosen in "Microcontroller &
// Programmer", one of the table beyond the Fuses dialog's four.
TEST_F(FusesAppTest, FuseBitsOfTheMenuTakeTheChosenController) {
    const TChip* chip = FindChip("atmega2560");
    ASSERT_NE(chip, nullptr);
    // Both settings are globals that StoreChosenChip changes, so copies are kept here and put back
    // at the end.
    const McuDataVal mcu = McuSettings;
    const TSettingsExt ext = SettingsExt;
    StoreChosenChip(*chip, McuSettings, SettingsExt);
    Fake.PlayChip({{"lfuse", "0xff"}, {"hfuse", "0xd8"}, {"efuse", "0xfd"}});
    // Names another controller on purpose: an editor opened from the fuse dialog's choice would
    // show ATmega168 in its title.
    FuseSettings = {2, 2, 1};
    std::string editor;
    Term.Then([&editor](TScriptedTerminal& t) {
        editor = t.Text();
        t.PushKey(kbEsc);
    });
    // The command is handed straight to the application, as the menu item would send it, so the
    // test needs neither Run nor the menu keys.
    TEvent ev;
    ev.What = evCommand;
    ev.Message.Command = cmFuseBits;
    App->HandleEvent(ev);
    EXPECT_TRUE(Has(editor, "Fuse bits - ATmega2560")) << editor;
    EXPECT_EQ(Fake.ChipFuse("hfuse"), "0xd8") << "Esc writes nothing";
    McuSettings = mcu;
    SettingsExt = ext;
}

}  // namespace
