// The tool commands in the whole application: Compile-Build, Build all,
// Flash, Reset and the fuse dialog with its confirmation, against the fake tools, and a
// real build for every controller with the installed AVR tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "app_folder_test.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "scripted_terminal.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/build_record.h"
#include "toolchain/fake_tools.h"
#include "toolchain/left_processes.h"
#include "toolchain/output_lines.h"
#include "toolchain/settings_check.h"
#include "tui/app/desktop.h"
#include "tui/terminal/termination.h"

namespace {

using namespace app_test;

// Base of the tool tests. It adds to the application fixture a source opened in an edit window, a
// finished earlier build and the rows the output window shows. It plays no fake tools, so a test
// built straight on it runs whatever PATH finds; FakeToolAppTest below adds the played tools.
class ToolAppTest : public TAppFolderTest {
protected:
    // Writes the file and opens it in a new front edit window.
    TEditWindow* Open(const std::string& name,
                      const std::string& text = "int main(void) { return 0; }\n") {
        // The file goes to disk first because the window is opened on the file by name. The new
        // window is then in front, which makes it the one that the build and flash commands act
        // on; a test that opens two files builds the last one.
        Write(name, text);
        return OpenAsItIs(name);
    }

    // name's program as a good Compile-Build for today's settings leaves
    // it: its HEX file and the record of how it was made.
    void Built(const std::string& name) const {
        // The settings are read at the moment of the call, so a test must choose its controller
        // and linker options before calling this. The HEX file is written after the source, so
        // FlashMCU does not find it older than the source and flashes it without a build. McuTyp
        // must be a number that McuName knows, since its result is dereferenced unchecked.
        const std::string source = (Dir / name).string();
        std::ofstream(HexOf(source)) << ":00000001FF\n";
        const std::string mcu = *McuName(McuSettings.McuTyp);
        WriteBuildRecord({source, TBuildKind::Single, mcu, LinkerSettings, {source}}, mcu);
    }

    // The rows of the output window's interior (screen rows 15..22).
    std::string OutputRows() const {
        std::string rows;
        // A line break after each row keeps a search from matching text that runs from the end of
        // one row into the next.
        for (int y = 15; y <= 22; ++y) rows += Term.Row(y) + "\n";
        return rows;
    }
};

// Adds the played tools to the application tests. Play sets what a tool prints or which exit
// status it gives, and Calls returns the command lines that were run, in order. A number after the
// tool's name picks one of its calls: in a Compile-Build "avr-gcc.1" is the compile and
// "avr-gcc.2" the link.
class FakeToolAppTest : public ToolAppTest {
protected:
    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // whole body of a test. Some tests make a second TFakeTools of their own, to start with no
    // calls and nothing played.
    TFakeTools Fake;
};

TEST_F(FakeToolAppTest, CompileBuildSavesTheFrontFileAndShowsTheReport) {
    TEditWindow* w = Open("my prog.c");
    // The text goes in at the cursor, which is at the start of a freshly opened file. It makes the
    // window differ from the disk, so the check of the file below proves that the build saved it
    // before compiling.
    w->Editor->InsertText("// new\n", 7, false);
    Fake.Play("avr-gcc.1", "err", "my prog.c:1: warning: something\n");
    Fake.Play("avr-size", "out",
              "AVR Memory Usage\n----------------\nDevice: atmega168\n\nProgram: 64 bytes\n\n\n");
    // Runs four tools in a row: compile, link, copy to HEX, size. Their command lines are calls[0]
    // to calls[3].
    App->CompileMake();

    EXPECT_EQ(ReadFile(Dir / "my prog.c"), "// new\nint main(void) { return 0; }\n");
    const std::string stem = (Dir / "my prog.").string();
    const auto calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 4u);
    // The file name holds a blank, and it still arrives as one argument of avr-gcc. The object
    // file goes into the .tolve-objects folder beside the source and not next to it.
    EXPECT_EQ(calls[0],
              Strings({"avr-gcc", stem + "c", "-c", "-std=c99", "-o",
                       (Dir / ".tolve-objects/my prog.o").string(), "-Os", "-mmcu=atmega168"}));
    EXPECT_EQ(calls[3], Strings({"avr-size", "-C", stem + "elf", "--mcu=atmega168"}));
    // A ruler line is put before the size report, the blank line inside the report is kept and the
    // ones at its end are dropped. The Flash line is worked out from the report: 64 of 16,384
    // bytes is 0.39 %, shown as 0.4 %, too little for the first of the bar's 20 cells. There is no
    // RAM line because the played report has no Data line.
    EXPECT_EQ(
        Shown(),
        Strings({"Compile: my prog.c   Target-Controller: atmega168",
                 "my prog.c:1: warning: something", "Generate .elf file from: my prog.o",
                 "Generate .hex file from: my prog.elf", "----------------", "AVR Memory Usage",
                 "----------------", "Device: atmega168", "", "Program: 64 bytes",
                 "Flash [....................]   0.4 %  64 of 16,384 bytes"}));
    // The window is scrolled to the end: the last eight lines fill it.
    EXPECT_NE(Term.Row(15).find("Generate .hex file from: my prog.elf"), std::string::npos)
        << OutputRows();
    EXPECT_NE(Term.Row(22).find("Flash [....................]   0.4 %"), std::string::npos)
        << OutputRows();
    EXPECT_NE(Term.Row(14).find("Output - 1 warning"), std::string::npos) << Term.Row(14);
}

// With a boot loader on the board, F9's size report counts only the flash
// it leaves; a link that the program does not fit says by how much.
TEST_F(FakeToolAppTest, SizeReportCountsTheBootLoadersShareOfTheFlash) {
    // Type 3 is the ATmega328P with 32,768 bytes of flash. This boot loader keeps 512 of them,
    // which leaves 32,256.
    McuSettings.McuTyp = 3;
    McuSettings.Flasher = FlasherBootLoader115200;
    Open("blink.c");
    Fake.Play("avr-size", "out",
              "AVR Memory Usage\n----------------\nDevice: atmega328p\n\n"
              "Program:   19700 bytes (60.1% Full)\n(.text + .data + .bootloader)\n\n"
              "Data:        100 bytes (4.9% Full)\n(.data + .bss + .noinit)\n\n\n");
    App->CompileMake();
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    // The percentage is not the 60.1 that avr-size printed but is counted anew: 19,700 of 32,256
    // is 61.1 %. A bar cell stands for 5 %, so twelve of the twenty are filled; the rest of a cell
    // is cut off.
    EXPECT_EQ(shown[shown.size() - 2],
              "Flash [############........]  61.1 %  19,700 of 32,256 bytes (the boot loader "
              "keeps 512)");
    // The boot loader takes no RAM, so 100 is set against the full 2,048 bytes. 4.9 % is just
    // below one cell of 5 %, and the bar stays empty.
    EXPECT_EQ(shown.back(), "RAM   [....................]   4.9 %  100 of 2,048 bytes");
}

TEST_F(FakeToolAppTest, ALinkTheProgramDoesNotFitSaysByHowMuch) {
    McuSettings.McuTyp = 3;
    McuSettings.Flasher = FlasherBootLoader57600;
    Open("big.c");
    // Only the second call of avr-gcc, the link, fails. The compile before it must succeed or
    // there would be no link to report on.
    Fake.Play("avr-gcc.2", "err",
              "/usr/bin/avr-ld: big.elf section `.text' will not fit in region `text'\n"
              "/usr/bin/avr-ld: region `text' overflowed by 100 bytes\n"
              "collect2: error: ld returned 1 exit status\n");
    Fake.Play("avr-gcc.2", "exit", "1");
    App->CompileMake();
    // ld gave the figure: no second link, and avr-size never runs.
    EXPECT_EQ(Fake.Calls().size(), 2u);
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    // The linker measures against the chip's whole flash and knows nothing of the boot loader. The
    // program's size is therefore 32,768 + 100 = 32,868 bytes; the room left is 32,768 - 2,048 =
    // 30,720, and the difference is the 2,148 in the message.
    EXPECT_EQ(shown[shown.size() - 2],
              "Program: 32,868 bytes, 2,148 more than the ATmega328P's 30,720 (the boot loader "
              "keeps 2,048)");
    EXPECT_EQ(shown.back(), "Build failed: avr-gcc ended with exit status 1");
    EXPECT_NE(OutputRows().find("Program: 32,868 bytes, 2,148 more"), std::string::npos)
        << OutputRows();
}

TEST_F(FakeToolAppTest, ACompilerErrorEndsTheBuildWithItsMessages) {
    Open("bad.c");
    Fake.Play("avr-gcc", "err", "bad.c:1:5: error: expected ';' before '}' token\n");
    Fake.Play("avr-gcc", "exit", "1");
    App->CompileMake();
    EXPECT_EQ(Shown(), Strings({"Compile: bad.c   Target-Controller: atmega168",
                                "bad.c:1:5: error: expected ';' before '}' token",
                                "Build failed: avr-gcc ended with exit status 1"}));
    // The failed compile ends the chain, so link, copy and size are never started.
    EXPECT_EQ(Fake.Calls().size(), 1u);
    // Three lines do not fill the window, so it is not scrolled: the header is on row 15 and the
    // message below it on row 16.
    EXPECT_NE(Term.Row(16).find("error: expected ';'"), std::string::npos) << OutputRows();
}

TEST_F(FakeToolAppTest, CompileBuildNeedsANamedCFile) {
    // The untitled editor in front asks for a name; cancelled (the script's
    // Esc), nothing at all.
    App->CompileMake();
    EXPECT_EQ(FocusedTitle, "Untitled");
    // The line count and first line are still those from the start of the program, so the refused
    // command did not even empty the output buffer.
    EXPECT_EQ(LineCount, 299);
    EXPECT_EQ(Lines[0], "Systeminformations");

    // The extension is compared with its case: "prog.C" is refused just like a C++ source or a
    // header.
    for (const char* name : {"prog.C", "prog.cpp", "prog.h"}) {
        SCOPED_TRACE(name);
        Open(name);
        std::string box;
        // The message box runs its own loop inside CompileMake, so its answer has to be queued
        // before the command is called. Answer also keeps the screen at that moment in box, which
        // is how the text can be checked after the box is gone.
        Answer(kbEnter, box);
        App->CompileMake();
        EXPECT_NE(box.find("Wrong file or filename"), std::string::npos);
        EXPECT_NE(box.find("File-Extension must be .c"), std::string::npos);
        EXPECT_EQ(LineCount, 299);
    }
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(FakeToolAppTest, SettingsOutsideTheirListsAreRefusedWithAMessage) {
    Open("prog.c");
    McuSettings.McuTyp = 9;
    std::string box;
    Answer(kbEnter, box);
    App->CompileMake();
    EXPECT_NE(box.find("Unknown controller setting (9)."), std::string::npos) << box;
    // The controller is made valid again, so that the second refusal can only come from the port.
    // Programmer 2 is the serial cable, which uses the port setting.
    McuSettings = {2, 2};
    ProgPortSetting = 12;
    Answer(kbEnter, box);
    App->ResetMCU();
    EXPECT_NE(box.find("Unknown port setting (12)."), std::string::npos) << box;
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_EQ(Lines[0], "Systeminformations");
}

TEST_F(FakeToolAppTest, FlashWritesTheHexFileOfTheFrontSource) {
    const struct {
        std::string Name;
        McuDataVal Mcu;
        Strings Argv;  // after "avrdude"; HEX is the HEX file
        std::string Header;
    } Cases[] = {
        {"blink.c",
         {3, 1},
         {"-c", "usbasp", "-p", "m328p", "-B", "20", "-U", "flash:w:HEX:i"},
         "Flashes Controller using USBasp: HEX"},
        {"notes.txt",
         {0, 0},
         {"-c", "usbtiny", "-p", "t2313", "-U", "flash:w:HEX:i"},
         "Flashes Controller using USBtiny: HEX"},
        {"b.c",
         {1, 2},
         {"-c", "ponyser", "-p", "m8", "-P", "/dev/ttyS0", "-U", "flash:w:HEX:i"},
         "Flashes Controller using PonySer: HEX"},
        {"uno.c",
         {3, 3},
         {"-c", "arduino", "-p", "m328p", "-P", "/dev/ttyS0", "-b", "115200", "-D", "-U",
          "flash:w:HEX:i"},
         "Flashes Controller using Bootloader: HEX"},
    };
    // Each row goes through the whole flash command: a programmer, the options it needs, and the
    // header it gives. USBtiny and USBasp get no -P, while the serial cable and the boot loader
    // are given the port.
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        // A new set of tools for each case, so the exact comparison of the calls below sees one
        // avrdude run and none from the case before.
        TFakeTools fake;
        fake.Play("avrdude", "err", "avrdude: error: could not find USB device\n");
        fake.Play("avrdude", "exit", "1");
        Open(c.Name);
        McuSettings = c.Mcu;
        // Built records today's controller, so it has to follow the line that sets McuSettings.
        // Without its HEX file and record the command would build first. "notes.txt" gets neither
        // and is flashed all the same, since it is no C source that could be built.
        if (c.Name.back() == 'c') Built(c.Name);
        App->FlashMCU();
        // The last character of the name is replaced by "hex", whatever the extension: "blink.c"
        // gives "blink.hex" and "notes.txt" gives "notes.txhex".
        const std::string hex =
            (Dir / c.Name).string().substr(0, (Dir / c.Name).string().size() - 1) + "hex";
        Strings argv{"avrdude"};
        // The loop takes each argument by value, so the placeholder is replaced in the copy and
        // the table stays as it is.
        for (std::string a : c.Argv) {
            if (const size_t at = a.find("HEX"); at != std::string::npos) a.replace(at, 3, hex);
            argv.push_back(a);
        }
        EXPECT_EQ(fake.Calls(), std::vector<Strings>{argv});
        std::string header = c.Header;
        header.replace(header.find("HEX"), 3, hex);
        EXPECT_EQ(Shown(), Strings({header, "avrdude: error: could not find USB device",
                                    "Flash failed: avrdude ended with exit status 1"}));
        // The failure is in the title, on the status line and in the error colour.
        App->Flush();
        EXPECT_NE(Term.Row(14).find("Output - flash failed"), std::string::npos) << Term.Row(14);
        EXPECT_NE(Term.Row(24).find("Flash failed: avrdude ended with exit status 1"),
                  std::string::npos)
            << Term.Row(24);
        // Row 15 holds the header, row 16 the message of avrdude and row 17 the line about the
        // failure. Column 1 is the first one inside the window's frame.
        EXPECT_EQ(Term.AttrAt(1, 17), OutputErrorAttr) << OutputRows();
    }
}

TEST_F(FakeToolAppTest, FlashWithAnUntitledEditorDoesNothing) {
    // Asked for a name, cancelled by the script's Esc.
    App->FlashMCU();
    EXPECT_EQ(LineCount, 299);
    EXPECT_EQ(Lines[0], "Systeminformations");
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(FakeToolAppTest, TheSerialCableCannotUseUSB) {
    Open("blink.c");
    // The second field is the programmer, 2 being PonySer, and port 0 is USB. Each value is
    // allowed in its own list; it is the pair that is refused.
    McuSettings = {2, 2};
    ProgPortSetting = 0;
    // Both commands come to the same port check, so they are run through a pointer to member and
    // must give the same message.
    for (void (TTOLVE::*command)() : {&TTOLVE::FlashMCU, &TTOLVE::ResetMCU}) {
        std::string box;
        Answer(kbEnter, box);
        (App.get()->*command)();
        EXPECT_NE(box.find("Error in Programmerport!"), std::string::npos) << box;
        EXPECT_NE(box.find("PonySer can not use USB !!"), std::string::npos);
        // Here the buffer is already emptied when the port is found wrong. That differs from a
        // setting outside its list, which is refused while the old lines are still there.
        EXPECT_EQ(LineCount, 0) << "the buffer is left empty";
    }
    // Fuses too: without a port the chip cannot even be read, so nothing is asked.
    FuseSettings = {2, 2, 2};
    std::string box;
    Answer(kbEnter, box);
    App->FlashFuse();
    EXPECT_EQ(box.find("Do you want to continue"), std::string::npos) << box;
    EXPECT_NE(box.find("PonySer can not use USB !!"), std::string::npos) << box;
    EXPECT_EQ(LineCount, 0);
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(FakeToolAppTest, ABootLoaderNeedsASerialPortAndWritesNoFuses) {
    Open("blink.c");
    McuSettings = {3, 4};
    ProgPortSetting = 0;
    for (void (TTOLVE::*command)() : {&TTOLVE::FlashMCU, &TTOLVE::ResetMCU}) {
        std::string box;
        Answer(kbEnter, box);
        (App.get()->*command)();
        EXPECT_NE(box.find("Error in Programmerport!"), std::string::npos) << box;
        EXPECT_NE(box.find("The Bootloader needs the board's"), std::string::npos) << box;
        EXPECT_EQ(box.find("PonySer"), std::string::npos);
        EXPECT_EQ(LineCount, 0);
    }
    // The refusal comes before the warning: nothing is asked, nothing runs
    // and the output window keeps what it showed.
    Lines[0] = "kept";
    LineCount = 1;
    // A port that would do for a boot loader, so that the refusal below can come only from the
    // programmer and not from the port check.
    ProgPortSetting = 1;
    FuseSettings = {3, 2, 3};
    std::string box;
    Answer(kbEnter, box);
    App->FlashFuse();
    EXPECT_NE(box.find("A Bootloader can not write fuses."), std::string::npos) << box;
    EXPECT_EQ(box.find("Do you want to continue"), std::string::npos);
    EXPECT_EQ(Shown(), Strings{"kept"});
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(FakeToolAppTest, ResetReadsTheSignatureWithAnyWindowInFront) {
    McuSettings = {3, 1};
    Fake.Play("avrdude", "err", "avrdude: Device signature = 0x1e950f\n");
    App->ResetMCU();
    // avrdude is called without any -U: it connects, reads the signature and leaves, and
    // connecting is what resets the chip. No file is needed, so this works with the untitled
    // editor in front.
    EXPECT_EQ(Fake.Calls(),
              std::vector<Strings>{Strings({"avrdude", "-c", "usbasp", "-p", "m328p"})});
    EXPECT_EQ(Shown(), Strings({" AVRDUDE is reading signature (performs a reset)",
                                "avrdude: Device signature = 0x1e950f"}));
}

TEST_F(FakeToolAppTest, FuseDialogCancelledAtTheWarning) {
    // The values the fake avrdude gives when the fuses are read. They are needed before the
    // warning appears, because the command reads the chip first and then asks.
    Fake.PlayChip({{"lfuse", "0x62"}, {"hfuse", "0xd9"}, {"efuse", "0xff"}});
    // Tab from "E~x~it" to the controller list, Down marks ATmega328, Esc
    // ends the dialog: the choice is stored and the warning asks.
    std::string dialog, warning;
    // Steps queued with Then run in their order, one for each time the program waits for input:
    // first this one in the dialog, then the Esc at the warning.
    Term.Then([&](TScriptedTerminal& t) {
        dialog = t.Text();
        t.PushKey(kbTab);
        t.PushKey(kbDown);
        t.PushKey(kbEsc);
    });
    Answer(kbEsc, warning);
    App->SetFuse();
    EXPECT_NE(dialog.find("Crystal > 8 MHz"), std::string::npos);
    EXPECT_NE(warning.find("Warning"), std::string::npos);
    EXPECT_NE(warning.find("Flashing the fuse with incorrect"), std::string::npos);
    EXPECT_NE(warning.find("parameter can damage the"), std::string::npos);
    EXPECT_NE(warning.find("MCU. Do you want to continue ?"), std::string::npos);
    // Leaving the dialog with Esc still stores the choice, and only the warning decides whether
    // anything is written. Controller 2 became 3 by the one Down; the other two fields keep their
    // defaults.
    EXPECT_EQ(FuseSettings, (FuseDatVal{3, 2, 0}));
    EXPECT_EQ(McuSettings, (McuDataVal{2, 0})) << "the fuse choice is its own";
    EXPECT_EQ(Shown(), Strings{"Flash fuses was canceld"});
    // The current values were read for the question; nothing was written.
    EXPECT_EQ(Fake.Calls(),
              (std::vector<Strings>{{"avrdude", "-c", "usbtiny", "-p", "m328p", "-U", "lfuse:r:-:h",
                                     "-U", "hfuse:r:-:h", "-U", "efuse:r:-:h"}}));
}

TEST_F(FakeToolAppTest, FuseDialogExitStoresWithoutProgramming) {
    // Shift+Tab from "E~x~it" reaches "~F~lash", then the programmer list;
    // Down marks USBasp; "x" presses "E~x~it" (Alt+X is the status line's).
    Term.Then([](TScriptedTerminal& t) {
        t.PushKey(kbShiftTab);
        t.PushKey(kbShiftTab);
        t.PushKey(kbDown);
        t.PushKey('x');
    });
    App->SetFuse();
    // The programmer went from 0 to 1 and was stored, but no tool ran at all, not even to read the
    // chip: this way out skips the warning and what comes before it.
    EXPECT_EQ(FuseSettings, (FuseDatVal{2, 2, 1}));
    EXPECT_EQ(Lines[0], "Systeminformations");
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(FakeToolAppTest, FuseDialogFlashAndYesProgramsThePreset) {
    Fake.PlayChip({{"lfuse", "0x62"}, {"hfuse", "0xdf"}, {"efuse", "0xf9"}});
    Fake.Play("avrdude", "err", "avrdude: writing lfuse (1 bytes)\n");
    std::string warning;
    // Alt+F presses the Flash button of the dialog, which leads to the warning that the next
    // queued answer is for.
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltF); });
    Answer('y', warning);  // Cancel is the default
    App->SetFuse();
    const Strings read{"avrdude",     "-c", "usbtiny",     "-p", "m168",       "-U",
                       "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U", "efuse:r:-:h"};
    // The preset's clock fields, in the one byte that holds them.
    const Strings write{"avrdude", "-c", "usbtiny", "-p", "m168", "-U", "lfuse:w:0xcf:m"};
    // Read for the question, written, read back.
    EXPECT_EQ(Fake.Calls(), (std::vector<Strings>{read, write, read}));
    // The command line is shown before the output of the tool, so a user can see exactly which
    // byte is written.
    EXPECT_EQ(Shown(),
              Strings({"Set fuses using USBtiny:", "avrdude -c usbtiny -p m168 -U lfuse:w:0xcf:m",
                       "avrdude: writing lfuse (1 bytes)",
                       "Fuses verified: the chip holds the new values."}));
}

TEST_F(FakeToolAppTest, SettingsDialogsStoreOnlyWhenConfirmed) {
    const struct {
        void (TTOLVE::*Command)();
        uint16_t End;
        McuDataVal Mcu;
        int32_t Port, Linker;
    } Cases[] = {
        {&TTOLVE::SetMCU, kbEsc, {2, 0}, 1, 0},
        {&TTOLVE::SetMCU, kbEnter, {3, 0}, 1, 0},
        {&TTOLVE::SetPort, kbEnter, {2, 0}, 2, 0},
        {&TTOLVE::LinkerOptions, kbEsc, {2, 0}, 1, 0},
        {&TTOLVE::LinkerOptions, kbEnter, {2, 0}, 1, 1},
    };
    // Every case moves one item down and then ends the dialog. With Enter the one setting of that
    // dialog goes up by one, for example the port from 1 to 2; with Esc all of them keep the
    // default.
    for (const auto& c : Cases) {
        // Without this the value stored by one case would be the start of the next, and the
        // expected numbers would depend on the order of the table.
        SetDefaultSettings();
        Term.Then([&c](TScriptedTerminal& t) {
            t.PushKey(kbDown);
            t.PushKey(c.End);
        });
        (App.get()->*c.Command)();
        EXPECT_EQ(McuSettings, c.Mcu);
        EXPECT_EQ(ProgPortSetting, c.Port);
        EXPECT_EQ(LinkerSettings, c.Linker);
    }
}

TEST_F(ToolAppTest, ToolsThatCannotStartAreNamedInTheOutput) {
    // Copied into a string at once, because the pointer that getenv returns need not outlive the
    // setenv below.
    const std::string oldPath = getenv("PATH");
    // The test's folder becomes the whole PATH. It holds no tools, so each start fails in the way
    // it does on a machine without them.
    setenv("PATH", Dir.c_str(), 1);
    Open("blink.c");
    App->CompileMake();
    // A copy, because the reset that follows writes its own lines into the same buffer.
    const Strings build = Shown();
    App->ResetMCU();
    const Strings reset = Shown();
    // PATH is put back before the checks, so nothing that runs after this point searches the test
    // folder for programs.
    setenv("PATH", oldPath.c_str(), 1);
    // A tool that cannot start counts as one that ended with status 127, the shell's number for a
    // command not found. The build therefore ends by the same path as after a compiler error.
    EXPECT_EQ(build, Strings({"Compile: blink.c   Target-Controller: atmega168",
                              "Cannot start avr-gcc: No such file or directory",
                              "Build failed: avr-gcc ended with exit status 127"}));
    EXPECT_EQ(reset, Strings({" AVRDUDE is reading signature (performs a reset)",
                              "Cannot start avrdude: No such file or directory",
                              "Reset failed: avrdude ended with exit status 127"}));
    EXPECT_NE(OutputRows().find("Cannot start avrdude"), std::string::npos) << OutputRows();
}

// The real avr-gcc, avr-objcopy and avr-size: a build through Compile-Build
// gives the HEX file that the same commands give when run by hand.
class RealToolAppTest : public ToolAppTest {};

TEST_F(RealToolAppTest, BuildsForEveryController) {
    const std::string program =
        "#include <avr/io.h>\nint main(void) {\n  DDRB = 1;\n  for (;;) PORTB ^= 1;\n}\n";
    // The order is that of the controller numbers: the index is stored in McuTyp below.
    const char* Mcus[] = {"attiny2313", "atmega8", "atmega168", "atmega328p"};
    const fs::path byHand = Dir / "by-hand";
    fs::create_directory(byHand);
    std::ofstream(byHand / "blink.c") << program;
    for (int mcu = 0; mcu < 4; ++mcu) {
        SCOPED_TRACE(Mcus[mcu]);
        McuSettings.McuTyp = mcu;
        // Runs through the three linker choices along with the controllers: 0, 1, 2 and then 0
        // again for the fourth.
        LinkerSettings = mcu % 3;
        Open("blink.c", program);
        App->CompileMake();
        const Strings shown = Shown();
        ASSERT_GE(shown.size(), 5u);
        EXPECT_EQ(shown[0], std::string("Compile: blink.c   Target-Controller: ") + Mcus[mcu]);
        // The separator comes right after three lines, the compile, .elf and .hex ones. A warning
        // from the compiler would push it down, so this also shows that the program compiled
        // without one.
        EXPECT_EQ(shown[3], "----------------") << testing::PrintToString(shown);
        EXPECT_EQ(shown[4], "AVR Memory Usage");
        EXPECT_NE(std::find(shown.begin(), shown.end(), std::string("Device: ") + Mcus[mcu]),
                  shown.end());
        // The last line that avr-size printed. The two bars added after it take the last two
        // places, which is why the three are counted from the end.
        EXPECT_EQ(shown[shown.size() - 3], "(.data + .bss + .noinit)");
        EXPECT_EQ(shown[shown.size() - 2].substr(0, 7), "Flash [");
        EXPECT_EQ(shown.back().substr(0, 7), "RAM   [");
        // Linker choices 1 and 2 ask for a map file and 0 does not.
        EXPECT_EQ(fs::exists(Dir / "blink.map"), LinkerSettings != 0);

        const std::string m = Mcus[mcu], d = byHand.string() + "/";
        // One link command for each value of LinkerSettings, which is the index. They are the
        // commands the application must match, so a change of its linker options has to be made
        // here too.
        const std::string link[] = {"avr-gcc " + d + "blink.o -o " + d + "blink.elf -mmcu=" + m,
                                    "avr-gcc -mmcu=" + m + " -Wl,-Map=" + d + "blink.map " + d +
                                        "blink.o -lprintf_flt -lm -o " + d + "blink.elf",
                                    "avr-gcc -mmcu=" + m + " -Wl,-u,vfprintf -Wl,-Map=" + d +
                                        "blink.map " + d + "blink.o -lprintf_flt -lm -o " + d +
                                        "blink.elf"};
        const std::string commands = "avr-gcc " + d + "blink.c -c -std=c99 -o " + d +
                                     "blink.o -Os -mmcu=" + m + " && " + link[LinkerSettings] +
                                     " && avr-objcopy -j .text -j .data -O ihex " + d +
                                     "blink.elf " + d + "blink.hex";
        // The commands are joined with "&&", so the status is 0 only if all of them worked. They
        // pass through a shell unquoted, which needs a test folder whose path has no blanks.
        ASSERT_EQ(std::system(commands.c_str()), 0);
        const std::string hex = ReadFile(Dir / "blink.hex");
        // The end record of an Intel HEX file. It has to be looked for, because two empty or
        // unreadable files would also be equal in the comparison below.
        EXPECT_NE(hex.find(":00000001FF"), std::string::npos);
        EXPECT_EQ(hex, ReadFile(byHand / "blink.hex"));
        // The map left by the third controller would otherwise still be there for the fourth,
        // which links with choice 0 and expects none.
        fs::remove(Dir / "blink.map");
    }
}

}  // namespace

namespace {

// The front file editor's cursor as "line:column", 1-based.
std::string CursorOf(TTOLVE& app) {
    TEditWindow* front = nullptr;
    TProgram::DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        // Views come from front to back, so the first hit is the front window and later ones are
        // passed over. Hidden edit windows do not count, since the user cannot see a cursor in
        // them.
        if (!front && w && (w->State & sfVisible)) front = w;
    });
    (void)app;
    if (!front) return "none";
    // The editor counts from 0 and the compilers from 1. A cursor at Y 4 and X 2 in bad.c gives
    // "5:3 bad.c", which can be compared directly with a printed message.
    return std::to_string(front->Editor->CurPos.Y + 1) + ":" +
           std::to_string(front->Editor->CurPos.X + 1) + " " +
           GetRawFileName(front->Editor->FileName);
}

// Hands an event to the application and then what it queued in turn.
void Dispatch(TTOLVE& app, TEvent ev) {
    // A key is often only turned into a command that is queued as a new event. Without the second
    // step the key would be seen but its command would never run. One queued event is taken, which
    // is enough for a key that leads to a single command.
    app.HandleEvent(ev);
    TEvent next;
    app.GetEvent(next);
    if (next.What != evNothing) app.HandleEvent(next);
}

void PressKey(TTOLVE& app, uint16_t key) {
    // The event is made by hand and given straight to the application, so the key does not wait in
    // the terminal's queue for a running loop.
    TEvent ev;
    ev.What = evKeyDown;
    ev.KeyDown.KeyCode = key;
    Dispatch(app, ev);
}

class MessageJumpTest : public FakeToolAppTest {
protected:
    void SetUp() override {
        FakeToolAppTest::SetUp();
        Open("other.c", "int a;\nint b;\nint c;\n");
        // Opened after other.c so that it is in front and is the file that gets compiled.
        Open("bad.c", Source);
        const std::string bad = (Dir / "bad.c").string(), other = (Dir / "other.c").string();
        Fake.Play(
            "avr-gcc", "err",
            bad + ": In function 'main':\n" + bad +
                ":5:3: error: 'x' undeclared (first use in this function)\n   x = 2;\n   ^\n" +
                other + ":2:5: warning: something about b\n" +
                "/usr/lib/avr/include/none.h:1:1: note: declared here\n");
        Fake.Play("avr-gcc", "exit", "1");
    }
    std::string Status() {
        App->Flush();
        std::string row = Term.Row(24);
        // Looks at columns 0 to 60 of the status line only and drops the blanks at the end. If all
        // of them are blank, the search gives npos, npos + 1 is 0, and the result is an empty
        // string.
        return row.substr(0, row.find_last_not_of(' ', 60) + 1);
    }
    // The text fits the played error: its fifth line is "  x = 2;", with the x in column 3. A
    // change here must keep the positions in the messages of SetUp right.
    const std::string Source = "int main(void)\n{\n  int y;\n  y = 1;\n  x = 2;\n  return 0;\n}\n";
};

TEST_F(MessageJumpTest, AFailedBuildPutsTheCursorOnTheFirstError) {
    App->CompileMake();
    // No key was pressed: the jump to the first error is part of a failed build. It passes over
    // the context line, which names the same file but no position.
    EXPECT_EQ(CursorOf(*App), "5:3 bad.c");
    EXPECT_NE(Status().find("5:3 error: 'x' undeclared"), std::string::npos) << Status();
    EXPECT_NE(Term.Row(14).find("Output - build failed: 1 error, 1 warning"), std::string::npos)
        << Term.Row(14);
    // Errors and warnings in their colours, the jumped-to line marked:
    // header, context, error, source line, caret, warning, note.
    EXPECT_EQ(Term.AttrAt(1, 17), OutputCurrentAttr) << OutputRows();
    EXPECT_EQ(Term.AttrAt(1, 20), OutputWarningAttr);
    EXPECT_EQ(Term.AttrAt(1, 18), OutputAttr);
    // Moving on to the warning takes the mark off row 17, so the error's own colour, hidden under
    // the mark before, comes back.
    PressKey(*App, kbAltF8);
    App->Flush();
    EXPECT_EQ(Term.AttrAt(1, 17), OutputErrorAttr);
}

TEST_F(MessageJumpTest, AltF8AndAltF7WalkThroughTheMessages) {
    App->CompileMake();
    PressKey(*App, kbAltF8);
    EXPECT_EQ(CursorOf(*App), "2:5 other.c") << "the other file's window comes to the front";
    EXPECT_NE(Status().find("2:5 warning: something about b"), std::string::npos) << Status();
    PressKey(*App, kbAltF8);
    EXPECT_EQ(CursorOf(*App), "2:5 other.c") << "no empty window for a missing file";
    EXPECT_NE(Status().find("none.h: no such file here"), std::string::npos) << Status();
    PressKey(*App, kbAltF8);
    // At the end the position stays on the note and does not start again at the top. The two steps
    // back below rely on that: from the note to the warning, and from there to the error.
    EXPECT_NE(Status().find("No further message"), std::string::npos) << Status();
    PressKey(*App, kbAltF7);
    PressKey(*App, kbAltF7);
    EXPECT_EQ(CursorOf(*App), "5:3 bad.c");
    // The file was not opened twice.
    int windows = 0;
    // Windows are counted by full file name. The jumps back to bad.c must have found the window
    // that was open already.
    TProgram::DeskTop->ForEach([&](TView* v) {
        if (auto* w = dynamic_cast<TEditWindow*>(v);
            w && w->Editor->FileName == (Dir / "bad.c").string())
            ++windows;
    });
    EXPECT_EQ(windows, 1);
}

TEST_F(MessageJumpTest, EnterOrADoubleClickOnAMessageLineOpensItsPlace) {
    App->CompileMake();
    fs::remove(Dir / "other.c");
    std::ofstream(Dir / "other.c") << "int a;\nint b;\n";
    // Close nothing: the open window of other.c is brought to the front.
    App->OutWindow->Select();
    PressKey(*App, kbDown);
    PressKey(*App, kbDown);
    PressKey(*App, kbDown);
    EXPECT_EQ(App->OutWindow->Interior->Current, 5) << "from the error down to the warning";
    PressKey(*App, kbEnter);
    EXPECT_EQ(CursorOf(*App), "2:5 other.c");

    // A double click on the error line (screen row 17).
    TEvent click;
    click.What = evMouseDown;
    click.Mouse.Where = {10, 17};
    click.Mouse.Buttons = mbLeftButton;
    click.Mouse.Double = false;
    Dispatch(*App, click);
    click.Mouse.Double = true;
    Dispatch(*App, click);
    EXPECT_EQ(CursorOf(*App), "5:3 bad.c");
}

// Replaces deleted lines from line (1-based) on by text, as typing would.
void EditLines(TFileEditor& e, int line, int deleted, const std::string& text) {
    const uint32_t from = e.LineMove(0, line - 1);
    e.SetSelect(from, e.LineMove(from, deleted), true);
    e.InsertText(text.data(), static_cast<uint32_t>(text.size()), false);
}

TEST_F(MessageJumpTest, AJumpLandsWhereTheTextOfTheMessageWentSinceTheBuild) {
    const struct {
        const char* Name;
        int Line, Deleted;
        std::string Text;
        std::string Cursor;
    } Cases[] = {
        {"two lines inserted above", 3, 0, "  int a;\n  int b;\n", "7:3 bad.c"},
        {"a line deleted above", 3, 1, "", "4:3 bad.c"},
        {"an edit below", 6, 0, "  y++;\n", "5:3 bad.c"},
        {"blanks typed before the column", 5, 0, "  ", "5:5 bad.c"},
    };
    TEditWindow* bad = nullptr;
    TProgram::DeskTop->ForEach([&](TView* v) {
        if (!bad) bad = dynamic_cast<TEditWindow*>(v);
    });
    ASSERT_NE(bad, nullptr);
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        // The whole text is selected and replaced by the original, which undoes the edit of the
        // case before.
        bad->Editor->SetSelect(0, bad->Editor->BufLen, true);
        bad->Editor->InsertText(Source.data(), static_cast<uint32_t>(Source.size()), false);
        // Each case needs a build of its own: from here on the editor's changes count as made
        // since the messages were printed.
        App->CompileMake();
        ASSERT_EQ(CursorOf(*App), "5:3 bad.c");
        EditLines(*bad->Editor, c.Line, c.Deleted, c.Text);
        // The number is the line of the output, counted from 0 with the header, so 2 is the error.
        App->GoToMessage(2);
        EXPECT_EQ(CursorOf(*App), c.Cursor);
        // The status line repeats the position as the compiler printed it, although the cursor
        // went elsewhere.
        EXPECT_NE(Status().find("5:3 error: 'x' undeclared"), std::string::npos) << Status();
    }
    // Lines written by another command since are no jump targets of the build.
    Kill_Lines();
    Lines[0] = "Flash fuses was canceld";
    LineCount = 1;
    // Lines and LineCount were written directly, and the window learns of that only through this
    // call.
    App->SendOutputUpdate();
    PressKey(*App, kbAltF8);
    EXPECT_NE(Status().find("No further message"), std::string::npos) << Status();
}

TEST_F(FakeToolAppTest, AFileOpenedByAJumpStartsFromThePrintedLineAndFollowsItsEdits) {
    std::ofstream(Dir / "lib.c") << "int a;\nint b;\nint c = ;\n";
    Open("main.c");
    Fake.Play("avr-gcc", "err", (Dir / "lib.c").string() + ":3:9: error: expected expression\n");
    Fake.Play("avr-gcc", "exit", "1");
    App->CompileMake();
    // No window had lib.c when the build ran; the jump itself opened it, in front. There was thus
    // no text to follow from the moment of the build, and the printed line is taken as it stands.
    ASSERT_EQ(CursorOf(*App), "3:9 lib.c");
    TEditWindow* lib = nullptr;
    TProgram::DeskTop->ForEach([&](TView* v) {
        if (!lib) lib = dynamic_cast<TEditWindow*>(v);
    });
    ASSERT_NE(lib, nullptr);
    EditLines(*lib->Editor, 1, 0, "// one\n// two\n");
    App->GoToMessage(1);
    EXPECT_EQ(CursorOf(*App), "5:9 lib.c");
}

TEST_F(FakeToolAppTest, AMessageForAModifiedOpenHeaderSaysItsLinesAreOfTheSavedFile) {
    TEditWindow* header = Open("lib.h", "int a;\nint b\n");
    EditLines(*header->Editor, 1, 0, "// not saved\n");
    Open("main.c", "#include \"lib.h\"\nint main(void) { return 0; }\n");
    Fake.Play("avr-gcc", "err",
              "In file included from " + (Dir / "main.c").string() + ":1:0:\n" +
                  (Dir / "lib.h").string() + ":2:6: error: expected ';' at end of input\n");
    Fake.Play("avr-gcc", "exit", "1");
    App->CompileMake();
    EXPECT_TRUE(header->Editor->Modified) << "Compile-Build saves the front file only";
    App->GoToMessage(2);
    EXPECT_EQ(CursorOf(*App), "2:6 lib.h");
    App->Flush();
    const std::string status = Term.Row(24);
    EXPECT_NE(status.find("2:6 error: expected ';' at end of input (line numbers of the saved"),
              std::string::npos)
        << status;
    // A message in an unmodified file says nothing of the kind.
    App->GoToMessage(1);
    App->Flush();
    EXPECT_EQ(Term.Row(24).find("saved"), std::string::npos) << Term.Row(24);
}

// A Makefile that runs make -C lib: make says when it enters and leaves the
// folder, and the names in between are that folder's.
TEST_F(FakeToolAppTest, NamesPrintedWithinARecursiveMakeAreOfItsFolder) {
    // Two files named lcd.c, one in each folder. Only the messages of make about entering and
    // leaving tell which of them a printed name means.
    fs::create_directories(Dir / "lib");
    std::ofstream(Dir / "lcd.c") << "int top;\n";
    std::ofstream(Dir / "lib/lcd.c") << "int a;\nint b;\nint c = ;\n";
    // A Makefile in the folder makes Build all run make in place of its own compile and link
    // commands.
    std::ofstream(Dir / "Makefile") << "all:\n\t$(MAKE) -C lib\n";
    Open("main.c");
    const std::string lib = (Dir / "lib").string();
    Fake.Play("make", "err",
              "make[1]: Entering directory '" + lib + "'\n" +
                  "lcd.c:3:9: error: expected expression before ';' token\n" +
                  "make[1]: Leaving directory '" + lib + "'\n" +
                  "lcd.c:1:5: warning: the top folder's\n");
    Fake.Play("make", "exit", "2");
    PressKey(*App, kbShiftF9);
    EXPECT_EQ(CursorOf(*App), "3:9 lcd.c");
    TEditWindow* front = nullptr;
    TProgram::DeskTop->ForEach([&](TView* v) {
        if (!front) front = dynamic_cast<TEditWindow*>(v);
    });
    ASSERT_NE(front, nullptr);
    // CursorOf gives the name without its folder, which is the same for both files, so the full
    // path has to be compared.
    EXPECT_EQ(front->Editor->FileName, (Dir / "lib/lcd.c").string());
    // The next message comes after make has left lib, and the same short name now means the file
    // in the top folder.
    PressKey(*App, kbAltF8);
    EXPECT_EQ(CursorOf(*App), "1:5 lcd.c");
    TProgram::DeskTop->ForEach([&](TView* v) {
        if (auto* w = dynamic_cast<TEditWindow*>(v); w && (w->State & sfSelected)) {
            EXPECT_EQ(w->Editor->FileName, (Dir / "lcd.c").string());
        }
    });
}

// The output window keeps the first 100 and the last lines of a long run,
// but the title counts every message of it.
TEST_F(FakeToolAppTest, SixHundredErrorsAreCountedAllThoughFewerLinesAreKept) {
    Open("bad.c");
    std::string errors;
    // Three lines for each of 600 errors and one for the warning make 1,801 lines from the
    // compiler. The 300 that are kept have room for about a hundred of the errors, so the numbers
    // in the title cannot be counted from the kept lines.
    for (int i = 1; i <= 600; ++i)
        errors += "bad.c:" + std::to_string(i) + ":1: error: boom\n   boom;\n   ^\n";
    Fake.Play("avr-gcc", "err", errors + "bad.c:1:1: warning: and this\n");
    Fake.Play("avr-gcc", "exit", "1");
    App->CompileMake();
    EXPECT_EQ(LineCount, 300);
    App->Flush();
    EXPECT_NE(Term.Row(14).find("Output - build failed: 600 errors, 1 warning (300 lines kept)"),
              std::string::npos)
        << Term.Row(14);
}

// Tool output reaches the screen as the tools wrote it: a UTF-8 file name
// names its file, tabs take the columns they stand for, and avr-objcopy's
// notice about a missing section is no error.
TEST_F(FakeToolAppTest, ToolOutputIsShownAndFollowedAsPrinted) {
    fs::create_directories(Dir / "w\u0142");
    std::ofstream(Dir / "w\u0142/e.c") << "int a;\nint b = ;\n";
    Open("main.c");
    Fake.Play("avr-gcc", "err",
              "w\u0142/e.c:2:9: error: expected expression\n    2 |\tint b = ;\n");
    Fake.Play("avr-gcc", "exit", "1");
    // A relative name, as make prints it, from the working folder.
    struct TInFolder {
        // The old folder is noted before the change and restored by the destructor. That also
        // works when an ASSERT leaves the test early, and it happens before TearDown.
        explicit TInFolder(const fs::path& dir) : Before(fs::current_path()) {
            fs::current_path(dir);
        }
        ~TInFolder() { fs::current_path(Before); }
        fs::path Before;
    } inDir(Dir);
    App->CompileMake();
    EXPECT_EQ(CursorOf(*App), "2:9 e.c");
    App->Flush();
    EXPECT_TRUE(Term.RowUtf8(16).starts_with("\u2502w\u0142/e.c:2:9: error: expected expression "))
        << OutputRows();
    // The text before the tab is seven columns wide, so the tab reaches the next stop at column 8
    // with a single blank. A fixed width of eight blanks would put the text out of line with the
    // caret that the compiler prints.
    EXPECT_TRUE(Term.RowUtf8(17).starts_with("\u2502    2 | int b = ;    ")) << OutputRows();
    EXPECT_NE(Term.RowUtf8(24).find("2:9 error: expected expression"), std::string::npos);

    // Fresh tools for the good build, since avr-gcc was set to fail in the first set.
    TFakeTools fake;
    fake.Play("avr-objcopy", "err",
              "avr-objcopy: --change-section-lma .eeprom=0x0000000000000000 never used\n");
    fake.Play("avr-size", "out", "AVR Memory Usage\n\nProgram: 64 bytes\n");
    Open("good.c");
    App->CompileMake();
    App->Flush();
    EXPECT_EQ(Term.Row(14).find("error"), std::string::npos) << Term.Row(14);
    const Strings shown = Shown();
    const auto note = std::find(shown.begin(), shown.end(),
                                "avr-objcopy: --change-section-lma .eeprom=0x0000000000000000 "
                                "never used");
    // The position of this line in Lines is also its index in LineKinds, as the two run in
    // parallel. It has to be found first: with shown.end() the index would lie past the lines
    // shown.
    ASSERT_NE(note, shown.end());
    EXPECT_EQ(static_cast<TMessageKind>(LineKinds[static_cast<size_t>(note - shown.begin())]),
              TMessageKind::Note);
}

TEST_F(FakeToolAppTest, AMessageJumpAfterTheWorkingFolderWasRemovedSaysSoAndGoesOn) {
    // Taken while there is still a working folder to ask for; once it is removed,
    // fs::current_path() throws.
    const fs::path start = fs::current_path();
    fs::create_directory(Dir / "gone");
    ASSERT_EQ(chdir((Dir / "gone").c_str()), 0);
    // Linux lets a folder be removed while a process is working in it. The process then has a
    // working folder without a name, and a relative name such as rel.c cannot be made absolute.
    ASSERT_EQ(rmdir((Dir / "gone").c_str()), 0);
    Open("main.c");
    Fake.Play("avr-gcc", "err", "rel.c:2:1: error: boom\n");
    Fake.Play("avr-gcc", "exit", "1");
    App->CompileMake();
    App->Flush();
    const std::string status = Term.Row(24);
    // The process goes back before the checks on the screen, so they and all that follows have a
    // working folder again.
    ASSERT_EQ(chdir(start.c_str()), 0);
    EXPECT_NE(status.find("rel.c: no such file here (error: boom)"), std::string::npos) << status;
    EXPECT_EQ(CursorOf(*App), "1:1 main.c") << "the front window stays as it was";
}

}  // namespace

namespace {

// Tools that take their time, under the names the commands run.
class LiveToolAppTest : public FakeToolAppTest {
protected:
    // The folder bin is put before the rest of PATH, so a program placed there hides the fake tool
    // of the same name while the other tools are still the fakes. HANG_PIDS names the file in
    // which the hanging tools note their process numbers, for the checks that none is left
    // running.
    void SetUp() override {
        FakeToolAppTest::SetUp();
        fs::create_directory(Dir / "bin");
        OldPath = getenv("PATH");
        setenv("PATH", ((Dir / "bin").string() + ":" + OldPath).c_str(), 1);
        setenv("HANG_PIDS", (Dir / "pids").c_str(), 1);
    }
    void TearDown() override {
        // PATH and the variable are restored before the base class takes down its own part, in the
        // reverse order of SetUp.
        setenv("PATH", OldPath.c_str(), 1);
        unsetenv("HANG_PIDS");
        FakeToolAppTest::TearDown();
    }
    // tool runs the fixture program fixture.
    void Use(const std::string& tool, const std::string& fixture) {
        // A link under the tool's name is enough for the application to start the fixture in its
        // place. TOLVE_FIXTURES must be set, because a null result of getenv cannot be made into a
        // path.
        fs::create_symlink(fs::path(getenv("TOLVE_FIXTURES")) / "bin" / fixture,
                           Dir / "bin" / tool);
    }
    // Once the screen shows text, and only that once: keeps the screen,
    // then acts.
    void WhenShown(const std::string& text, std::function<void(TRunTerminal&)> act) {
        // The callback comes again and again while a tool runs. The flag lives inside the lambda,
        // which has to be mutable for that, and is set before acting, so the keys are pushed once
        // even if the text stays on the screen. The screen is copied first, as act may change it.
        Term.DuringRun = [this, text, act, done = false](TRunTerminal& t) mutable {
            if (done || t.Text().find(text) == std::string::npos) return;
            done = true;
            DuringScreen = t.Text();
            act(t);
        };
    }
    static std::function<void(TRunTerminal&)> Keys(std::vector<uint16_t> keys) {
        // The keys are captured by value because the function is called long after Keys has
        // returned.
        return [keys](TRunTerminal& t) {
            for (uint16_t key : keys) t.PushKey(key);
        };
    }
    std::string OldPath;
    std::string DuringScreen;
};

TEST_F(LiveToolAppTest, EscStopsAHangingAvrdudeAndTheKeysBeforeItAreDropped) {
    Use("avrdude", "hang-with-child");
    TEditWindow* w = Open("blink.c");
    Built("blink.c");
    // All of this is pushed in one go, with Esc last. The letter, the click and Enter must be
    // thrown away and not kept for the editor, where the x would otherwise appear once the run is
    // over.
    WhenShown("avrdude: waiting for the device", [](TRunTerminal& t) {
        t.PushKey('x');
        t.PushMouse(evMouseDown, {10, 5});
        t.PushMouse(evMouseUp, {10, 5});
        t.PushKey(kbEnter);
        t.PushKey(kbEsc);
    });
    const auto start = std::chrono::steady_clock::now();
    App->FlashMCU();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_NE(DuringScreen.find("Output - avrdude running - Esc cancels"), std::string::npos)
        << DuringScreen;
    EXPECT_NE(DuringScreen.find("AVRDUDE is writing to the device, please wait..."),
              std::string::npos);
    const std::string header = "Flashes Controller using USBtiny: " + (Dir / "blink.hex").string();
    // A cancelled run ends with its own line and not with "Flash failed", and the title further
    // down is the plain one again, without any failure.
    EXPECT_EQ(Shown(),
              Strings({header, "avrdude: waiting for the device", "avrdude was cancelled"}));
    // The tool would hang far longer than this, so a short time shows that Esc ended it.
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_FALSE(w->Editor->Modified) << "a key typed during the run reached the editor";
    App->Flush();
    EXPECT_NE(Term.Row(14).find("\xC4 Output \xC4"), std::string::npos) << Term.Row(14);
    const std::vector<pid_t> pids = ReadPids(Dir / "pids");
    EXPECT_EQ(pids.size(), 2u) << "the tool and its child";
    // Stopping the tool alone would leave the child it had started running. Both numbers are in
    // the file and both processes have to be gone.
    ExpectAllGone(pids);
}

// A request to end that comes while a tool hangs stops the tool first; the
// loop, back from the command, then ends the program with status 1.
TEST_F(LiveToolAppTest, ASignalToEndStopsTheHangingToolBeforeTheProgramEnds) {
    // In this style the child is a fork of the running test. It therefore has the open window, the
    // PATH and the prepared WhenShown, and need not build them again. The file of process numbers
    // is on disk, so the parent can read it afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    Use("avrdude", "hang-with-child");
    Open("blink.c");
    Built("blink.c");
    WhenShown("avrdude: waiting for the device", [](TRunTerminal&) { raise(SIGTERM); });
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            alarm(10);  // a run that does not stop dies of SIGALRM instead
            App->FlashMCU();
            App->CheckTermination();
            _exit(0);
        },
        testing::ExitedWithCode(1), "");
    const std::vector<pid_t> pids = ReadPids(Dir / "pids");
    EXPECT_EQ(pids.size(), 2u) << "the tool and its child";
    ExpectAllGone(pids);
}

TEST_F(LiveToolAppTest, LinesShowWhileTheToolRunsAndANewSizeIsTakenAtOnce) {
    Use("avr-gcc", "slow-progress");
    Open("blink.c");
    WhenShown("avr-gcc: progress 2 of 5", [](TRunTerminal& t) { t.Resize(100, 30); });
    App->CompileMake();
    // The screen was kept when the second line appeared. It has the first line but not the fifth,
    // which proves that output is drawn while the tool is still at work and not at its end.
    EXPECT_NE(DuringScreen.find("avr-gcc: progress 1 of 5"), std::string::npos) << DuringScreen;
    EXPECT_EQ(DuringScreen.find("avr-gcc: progress 5 of 5"), std::string::npos) << DuringScreen;
    EXPECT_EQ(App->Size, (TPoint{100, 30}));
    EXPECT_NE(Term.Text().find("avr-gcc: progress 5 of 5"), std::string::npos);
    // Compiling and linking were the slow tool; the fake ones came after.
    EXPECT_EQ(Fake.Calls().size(), 2u) << "the build went on after the slow steps";
}

TEST_F(LiveToolAppTest, TheFuseWarningIsGoneWhileAvrdudeRuns) {
    // The chip is read as the fake tool plays it; the write hangs.
    const fs::path fixtures = fs::path(getenv("TOLVE_FIXTURES")) / "bin";
    // A small script that chooses by its arguments: with ":w:" among them it becomes the hanging
    // program, otherwise the fake avrdude, so reading the chip works and writing hangs. "exec"
    // replaces the shell, so no extra process stands between the application and the tool.
    std::ofstream(Dir / "bin" / "avrdude")
        << "#!/bin/sh\ncase \"$*\" in *:w:*) exec \"" << (fixtures / "hang-with-child").string()
        << "\" \"$@\" ;; esac\nexec \"" << (fixtures / "avrdude").string() << "\" \"$@\"\n";
    fs::permissions(Dir / "bin" / "avrdude", fs::perms::owner_all);
    Fake.PlayChip({{"lfuse", "0x62"}, {"hfuse", "0xdf"}, {"efuse", "0xf9"}});
    std::string warning;
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltF); });
    Answer('y', warning);
    WhenShown("waiting for the device", Keys({kbEsc}));
    App->SetFuse();
    EXPECT_NE(warning.find("MCU. Do you want to continue ?"), std::string::npos) << warning;
    // The warning must be off the screen before the write begins; otherwise it would cover the
    // output for as long as the tool runs.
    EXPECT_EQ(DuringScreen.find("Do you want to continue"), std::string::npos) << DuringScreen;
    EXPECT_NE(DuringScreen.find("Set fuses using USBtiny:"), std::string::npos) << DuringScreen;
    EXPECT_EQ(Shown().back(), "avrdude was cancelled");
}

TEST_F(FakeToolAppTest, CtrlF9BuildsAndThenFlashes) {
    Open("blink.c");
    // Makes the fake write this text into the file named by its last argument, which for
    // avr-objcopy is the HEX file. Without it the build would leave no HEX file for the flash that
    // follows.
    Fake.Play("avr-objcopy", "write-last", ":00000001FF\n");
    Fake.Play("avr-size", "out", "Program:      64 bytes (0.4% Full)\n\n\n");
    Fake.Play("avrdude", "err", "avrdude: 64 bytes of flash written\n");
    PressKey(*App, kbCtrlF9);
    const std::string stem = (Dir / "blink.").string();
    const auto calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 5u);
    // Compile, link, copy and size come first, and avrdude is the fifth call.
    EXPECT_EQ(calls[4], Strings({"avrdude", "-c", "usbtiny", "-p", "m168", "-U",
                                 "flash:w:" + stem + "hex:i"}));
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(Strings(shown.end() - 3, shown.end()),
              Strings({"Flash [....................]   0.4 %  64 of 16,384 bytes",
                       "Flashes Controller using USBtiny: " + stem + "hex",
                       "avrdude: 64 bytes of flash written"}));
}

// A controller after the old four reaches every tool by its own names and
// sizes, the record's old number only kept for older readers of the file.
TEST_F(FakeToolAppTest, ACtrlF9ForAChipOfTheTableUsesItsNamesAndSizes) {
    // Number 1 alone would mean the ATmega8. None of the calls below names that chip, so a name in
    // SettingsExt.Controller goes before the number.
    McuSettings.McuTyp = 1;
    SettingsExt.Controller = "atmega2560";
    Open("blink.c");
    Fake.Play("avr-objcopy", "write-last", ":00000001FF\n");
    Fake.Play("avr-size", "out", "Program:    2620 bytes (1.0% Full)\n\n\n");
    Fake.Play("avrdude", "err", "avrdude: 2620 bytes of flash written\n");
    PressKey(*App, kbCtrlF9);
    const std::string stem = (Dir / "blink.").string();
    const auto calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 5u);
    for (size_t i : {0, 1})
        EXPECT_NE(std::find(calls[i].begin(), calls[i].end(), "-mmcu=atmega2560"), calls[i].end())
            << calls[i][0];
    EXPECT_EQ(calls[3], Strings({"avr-size", "-C", stem + "elf", "--mcu=atmega2560"}));
    EXPECT_EQ(calls[4], Strings({"avrdude", "-c", "usbtiny", "-p", "m2560", "-U",
                                 "flash:w:" + stem + "hex:i"}));
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 3u);
    // 2,620 of 262,144 bytes is just under 1.0 %. Measured against the flash of the old number's
    // chip the share would be far larger, so the size too follows the name.
    EXPECT_EQ(shown[shown.size() - 3],
              "Flash [....................]   1.0 %  2,620 of 262,144 bytes");
}

// A name in the settings that this tool chain does not know builds nothing.
TEST_F(FakeToolAppTest, AnUnknownControllerNameIsRefusedBeforeAnyTool) {
    // The number is one that would build. It does not step in for the unknown name, since that
    // would make a program for another chip without a word.
    McuSettings.McuTyp = 3;
    SettingsExt.Controller = "atmega9999";
    Open("blink.c");
    std::string box;
    Answer(kbEnter, box);
    App->CompileMake();
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_NE(box.find("Unknown controller setting"), std::string::npos) << box;
}

TEST_F(FakeToolAppTest, ABuildSavesOnlyAChangedTextSoTheBackupKeepsTheVersionBefore) {
    // F9, Ctrl+F9 and Shift+F9 right after F2, then after one more change.
    for (const uint16_t key : {kbF9, kbCtrlF9, kbShiftF9}) {
        SCOPED_TRACE(key);
        TEditWindow* w = Open("keep.c", "first\n");
        // Seven characters go in before "first", and F2 saves them. The backup then holds "first"
        // and the file "second" and "first". A needless save at the first build would copy the
        // file over the backup, and the version before would be lost.
        w->Editor->InsertText("second\n", 7, false);
        PressKey(*App, kbF2);
        ASSERT_EQ(ReadFile(Dir / "keep.bak"), "first\n");
        PressKey(*App, key);
        EXPECT_EQ(ReadFile(Dir / "keep.bak"), "first\n") << "an unchanged text is not saved";
        EXPECT_EQ(ReadFile(Dir / "keep.c"), "second\nfirst\n");
        // The cursor is still behind "second", so this lands between the two lines. Now there is a
        // change to save, and the backup moves on by exactly one version.
        w->Editor->InsertText("third\n", 6, false);
        PressKey(*App, key);
        EXPECT_EQ(ReadFile(Dir / "keep.bak"), "second\nfirst\n");
        EXPECT_EQ(ReadFile(Dir / "keep.c"), "second\nthird\nfirst\n");
        EXPECT_FALSE(w->Editor->Modified);
        // The next round writes and opens the same name again, and its checks must not meet the
        // window of this one.
        w->Close();
    }
}

TEST_F(FakeToolAppTest, AnUnchangedTextTakesTheNewerFileBeforeTheBuild) {
    TEditWindow* w = Open("keep.c", "int old;\n");
    std::ofstream(Dir / "new") << "int newer;\n";
    // The new text is written under another name and moved over the old one, so keep.c becomes a
    // different file in a single step while its window still holds the old text.
    fs::rename(Dir / "new", Dir / "keep.c");
    PressKey(*App, kbF9);
    std::string text;
    for (uint32_t p = 0; p < w->Editor->BufLen; ++p)
        text.push_back(static_cast<char>(w->Editor->BufChar(p)));
    EXPECT_EQ(text, "int newer;\n");
    EXPECT_EQ(ReadFile(Dir / "keep.c"), "int newer;\n");
    // No backup means that nothing was saved: the window took the text from the disk and did not
    // write its old text over the newer file.
    EXPECT_FALSE(fs::exists(Dir / "keep.bak"));
    EXPECT_EQ(Fake.Calls().size(), 4u);
}

// Flash takes the HEX file as it stands only while it is what the sources
// and today's settings give; else it builds first, says why, and flashes
// only after a good build.
TEST_F(FakeToolAppTest, FlashBuildsFirstWhenTheHexIsNotTheProgramsOfToday) {
    // Sets both the time of access and that of the last change. The ASSERT leaves only this
    // lambda, so a failure is recorded while the test goes on.
    const auto ageOf = [&](const std::string& name, time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (Dir / name).c_str(), times, 0), 0) << name;
    };
    // An hour ahead is certainly newer than a HEX file that the test is about to build, however
    // coarse the clock of the file system is.
    const time_t later = time(nullptr) + 3600;
    const std::string main = (Dir / "main.c").string(), hex = (Dir / "main.hex").string();
    const struct {
        std::string What;
        std::function<void()> Change;
        std::string Why;  // the first line; empty: flashed as it stands
        bool BuildFails = false;
    } Cases[] = {
        {"nothing changed", [] {}, ""},
        {"the source is newer", [&] { ageOf("main.c", later); },
         "main.hex is older than main.c: building first"},
        {"another controller", [] { McuSettings.McuTyp = 3; },
         "main.hex was built for atmega168, not for atmega328p: building first"},
        {"another controller and a broken source", [] { McuSettings.McuTyp = 3; },
         "main.hex was built for atmega168, not for atmega328p: building first", true},
        // Build all made main.hex; second.c changed and was built on its
        // own since: main.hex is not main.c's program of today.
        {"another program's file changed",
         [&] {
             std::ofstream(Dir / "second.c") << "int second(void) { return 2; }\n";
             ageOf("second.c", later);
         },
         "main.hex is older than second.c: building first"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        // Undoes the controller chosen by the case before. The default is the atmega168, and every
        // HEX file here is first built for it.
        SetDefaultSettings();
        TFakeTools fake;
        fake.Play("avr-objcopy", "write-last", ":00000001FF\n");
        // A second source makes Build all compile two files, and its record then names both of
        // them. The last case depends on this: there main.c is unchanged and only second.c is
        // newer.
        std::ofstream(Dir / "second.c") << "int second(void) { return 1; }\n";
        Open("main.c");
        App->BuildAll();
        ASSERT_EQ(fake.Calls().size(), 5u) << "two compiles, link, copy, size";
        c.Change();
        if (c.BuildFails) {
            // Played only now, after the first build has succeeded, so that it is the build
            // started by the flash command that fails.
            fake.Play("avr-gcc", "err", main + ":1:5: error: expected ';'\n");
            fake.Play("avr-gcc", "exit", "1");
        }
        // Forgets the calls of the first build, so that the lists below hold only what FlashMCU
        // ran.
        fs::remove(fake.Dir / "calls");
        App->FlashMCU();
        const auto calls = fake.Calls();
        const Strings shown = Shown();
        ASSERT_FALSE(calls.empty());
        ASSERT_FALSE(shown.empty());
        const std::string part = McuSettings.McuTyp == 3 ? "m328p" : "m168";
        const Strings flash{"avrdude", "-c", "usbtiny", "-p", part, "-U", "flash:w:" + hex + ":i"};
        if (c.Why.empty()) {
            EXPECT_EQ(calls, std::vector<Strings>{flash});
            EXPECT_EQ(shown.front(), "Flashes Controller using USBtiny: " + hex);
            continue;
        }
        EXPECT_EQ(shown.front(), c.Why);
        EXPECT_EQ(calls.front().front(), "avr-gcc") << "the build comes first";
        EXPECT_NE(std::find(calls.front().begin(), calls.front().end(),
                            "-mmcu=" + *McuName(McuSettings.McuTyp)),
                  calls.front().end());
        if (c.BuildFails) {
            EXPECT_EQ(calls.size(), 1u) << "nothing flashed after a failed build";
            EXPECT_EQ(shown.back(), "Build failed: avr-gcc ended with exit status 1");
        } else {
            EXPECT_EQ(calls.back(), flash);
            // The second line is "Build all" and not "Compile": the kind of build is taken from
            // the record. A plain Compile-Build would link main.c without second.c.
            EXPECT_EQ(shown.at(1),
                      "Build all: main.c   Target-Controller: " + *McuName(McuSettings.McuTyp))
                << "built as it was last built";
        }
    }
}

TEST_F(FakeToolAppTest, TheSimulatedBoardGetsNoElfOfAnotherController) {
    McuSettings.Flasher = FlasherSimulator;
    Open("blink.c");
    std::ofstream(Dir / "blink.elf") << "a program for the ATmega168";
    const std::string source = (Dir / "blink.c").string();
    // The record says what the .elf was made from and for which controller. The file itself is a
    // line of plain text, so the answer cannot come from reading it.
    WriteBuildRecord({source, TBuildKind::Single, "atmega168", 0, {source}}, "atmega168");
    // Changed after the record was written: the board is now an ATmega8, and the .elf no longer
    // fits it. The simulated board takes the .elf file, hence its name in the message where the
    // others name the HEX file.
    McuSettings.McuTyp = 1;
    App->FlashMCU();
    ASSERT_FALSE(Fake.Calls().empty());
    EXPECT_EQ(Fake.Calls().front(),
              Strings({"avr-gcc", source, "-c", "-std=c99", "-o",
                       (Dir / ".tolve-objects/blink.o").string(), "-Os", "-mmcu=atmega8"}));
    EXPECT_EQ(Shown().front(),
              "blink.elf was built for atmega168, not for atmega8: building first");
}

TEST_F(FakeToolAppTest, CtrlF9DoesNotFlashAfterAFailedBuild) {
    Open("blink.c");
    Fake.Play("avr-gcc", "err", (Dir / "blink.c").string() + ":1:5: error: expected ';'\n");
    Fake.Play("avr-gcc", "exit", "1");
    App->BuildAndFlash();
    // The failed compile is the only call. Neither the rest of the build nor avrdude comes after
    // it.
    EXPECT_EQ(Fake.Calls().size(), 1u);
    const Strings shown = Shown();
    EXPECT_EQ(Strings(shown.end() - 2, shown.end()),
              Strings({(Dir / "blink.c").string() + ":1:5: error: expected ';'",
                       "Build failed: avr-gcc ended with exit status 1"}));
    EXPECT_EQ(CursorOf(*App), "1:5 blink.c");
}

}  // namespace

namespace {

constexpr const char* SizeReport168 =
    "AVR Memory Usage\n----------------\nDevice: atmega168\n\nProgram:      64 bytes (0.4% "
    "Full)\n\n\n";

// Build all on a program of three files: main.c in front, uart.c open
// behind it with changes not yet saved.
class BuildAllAppTest : public FakeToolAppTest {
protected:
    void SetUp() override {
        FakeToolAppTest::SetUp();
        std::ofstream(Dir / "uart.h") << "void uart_putc(char c);\n";
        // The comment typed into this window below stays unsaved, so a test can see whether and
        // when Build all writes it to disk.
        Uart = Open("uart.c", "#include \"uart.h\"\nvoid uart_putc(char c) { (void)c; }\n");
        Uart->Editor->InsertText("// changed\n", 11, false);
        // Opened last to be in front: its name becomes that of the program, as in main.elf.
        Main = Open("main.c", "#include \"uart.h\"\nint main(void) { uart_putc('x'); }\n");
        Fake.Play("avr-size", "out", SizeReport168);
    }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    void SetAge(const std::string& name, time_t seconds) const {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0) << name;
    }
    // The compile command expected for one file of the folder, for the default controller. A test
    // that sets another one cannot use it.
    Strings CompileOf(const std::string& stem) const {
        return {"avr-gcc", Path(stem + ".c"),
                "-c",      "-std=c99",
                "-o",      Path(".tolve-objects/" + stem + ".o"),
                "-Os",     "-mmcu=atmega168"};
    }

    TEditWindow* Uart = nullptr;
    TEditWindow* Main = nullptr;
};

TEST_F(BuildAllAppTest, ShiftF9SavesEveryChangedFileThenBuildsTheFolder) {
    // A changed untitled text belongs to no folder: it is neither saved nor
    // asked a name for.
    App->NewEditWindow();
    TEditWindow* untitled = nullptr;
    TProgram::DeskTop->ForEach([&](TView* v) {
        if (auto* w = dynamic_cast<TEditWindow*>(v); !untitled && w && w->Editor->FileName.empty())
            untitled = w;
    });
    ASSERT_NE(untitled, nullptr);
    untitled->Editor->InsertText("scratch", 7, false);
    // The new untitled window had come to the front. Build all works on the front file, and for an
    // untitled one it would have to ask for a name.
    Main->Select();
    PressKey(*App, kbShiftF9);

    EXPECT_EQ(ReadFile(Dir / "uart.c"),
              "// changed\n#include \"uart.h\"\nvoid uart_putc(char c) { (void)c; }\n");
    EXPECT_FALSE(Uart->Editor->Modified);
    EXPECT_TRUE(untitled->Editor->Modified);
    const auto calls = Fake.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], CompileOf("main"));
    EXPECT_EQ(calls[1], CompileOf("uart"));
    // One link takes both objects. The .elf file has the name of the front file and lies beside
    // it, not in the folder of the objects.
    EXPECT_EQ(calls[2],
              Strings({"avr-gcc", Path(".tolve-objects/main.o"), Path(".tolve-objects/uart.o"),
                       "-o", Path("main.elf"), "-mmcu=atmega168"}));
    EXPECT_EQ(calls[4], Strings({"avr-size", "-C", Path("main.elf"), "--mcu=atmega168"}));
    EXPECT_EQ(
        Shown(),
        Strings({"Build all: main.c   Target-Controller: atmega168", "Compile: main.c",
                 "Compile: uart.c", "Generate .elf file from: main.o uart.o",
                 "Generate .hex file from: main.elf", "----------------", "AVR Memory Usage",
                 "----------------", "Device: atmega168", "", "Program:      64 bytes (0.4% Full)",
                 "Flash [....................]   0.4 %  64 of 16,384 bytes"}));
    // Notes for which controller the objects were made. The next build can use them again only if
    // that is still the one chosen.
    EXPECT_EQ(ReadFile(Dir / ".tolve-objects/controller"), "atmega168\n");
}

TEST_F(BuildAllAppTest, TheSavesComeBeforeTheObjectsAreCompared) {
    // Objects newer than the files on disk, from a Build all for this
    // controller: only the window's changes make uart.c out of date.
    const time_t past = 1600000000;
    // The times make a row: sources at past, objects 5 seconds later, the controller note 10
    // seconds later. By the disk alone nothing is out of date. Only saving the window gives uart.c
    // the time of today, which is newer than uart.o.
    for (const char* name : {"main.c", "uart.c", "uart.h"}) SetAge(name, past);
    fs::create_directory(Dir / ".tolve-objects");
    for (const char* name : {".tolve-objects/main.o", ".tolve-objects/uart.o"}) {
        std::ofstream(Dir / name) << "object";
        SetAge(name, past + 5);
    }
    std::ofstream(Dir / ".tolve-objects/controller") << "atmega168\n";
    SetAge(".tolve-objects/controller", past + 10);
    // Ageing uart.c changed it on disk behind its window: saving asks.
    std::string question;
    Term.Then([&question](TScriptedTerminal& t) {
        question = t.Text();
        t.PushKey('o');
    });

    App->BuildAll();
    EXPECT_NE(question.find("was changed on disk since it was read."), std::string::npos)
        << question;
    const auto calls = Fake.Calls();
    // One compile, then link, copy and size. Were the files compared before the saves, uart.c
    // would be passed over and the old object linked.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], CompileOf("uart"));
    const Strings shown = Shown();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(Strings(shown.begin(), shown.begin() + 3),
              Strings({"Build all: main.c   Target-Controller: atmega168", "Compile: uart.c",
                       "Generate .elf file from: main.o uart.o"}));
}

TEST_F(BuildAllAppTest, AFileThatCannotBeSavedStopsTheBuild) {
    // uart.c became a folder on disk: the editor says it cannot write it.
    fs::remove(Dir / "uart.c");
    // A folder of that name cannot be opened for writing, so the save fails whatever rights the
    // user running the test has.
    fs::create_directory(Dir / "uart.c");
    std::string box;
    Answer(kbEnter, box);
    App->BuildAll();
    EXPECT_NE(box.find("Error creating file"), std::string::npos) << box;
    EXPECT_TRUE(Uart->Editor->Modified);
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_EQ(Lines[0], "Systeminformations") << "the output window is left as it was";
}

TEST_F(BuildAllAppTest, TheFrontFileIsCheckedBeforeAnythingIsSaved) {
    Open("notes.h");
    std::string box;
    Answer(kbEnter, box);
    App->BuildAll();
    EXPECT_NE(box.find("File-Extension must be .c"), std::string::npos) << box;
    // uart.c still has its unsaved change. Had the saves come first, a refused command would have
    // written files.
    EXPECT_TRUE(Uart->Editor->Modified);
    EXPECT_TRUE(Fake.Calls().empty());
}

// A failed Build all takes the user to the first error, also in a file of
// the folder that no window shows yet; make names files from its folder.
TEST_F(FakeToolAppTest, BuildAllOpensTheFileOfTheFirstError) {
    const struct {
        std::string Folder, Makefile, Tool, ErrorFile;
        size_t Calls;
    } Cases[] = {
        {"cc", "", "avr-gcc.2", "FOLDER/uart.c", 2},
        {"mk", "Makefile", "make", "uart.c", 1},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Folder);
        TFakeTools fake;
        const fs::path folder = Dir / c.Folder;
        fs::create_directory(folder);
        std::ofstream(folder / "uart.c") << "int a;\nint b = ;\n";
        if (!c.Makefile.empty()) std::ofstream(folder / c.Makefile) << "all:\n";
        std::string file = c.ErrorFile;
        // Cuts off the six letters of the placeholder and keeps the slash, so "FOLDER/uart.c"
        // becomes the real folder followed by "/uart.c".
        if (file.rfind("FOLDER/", 0) == 0) file = folder.string() + file.substr(6);
        fake.Play(c.Tool, "err", file + ":2:9: error: expected expression before ';' token\n");
        fake.Play(c.Tool, "exit", "2");
        Open(c.Folder + "/main.c");
        PressKey(*App, kbShiftF9);
        EXPECT_EQ(fake.Calls().size(), c.Calls);
        if (!c.Makefile.empty()) {
            ASSERT_FALSE(fake.Calls().empty());
            EXPECT_EQ(fake.Calls()[0], Strings({"make", "-C", folder.string(), "MCU=atmega168",
                                                "MCU_TARGET=atmega168", "DEVICE=atmega168"}));
        }
        EXPECT_EQ(CursorOf(*App), "2:9 uart.c");
        const Strings shown = Shown();
        EXPECT_EQ(shown.at(shown.size() - 2),
                  file + ":2:9: error: expected expression before ';' token");
        // "avr-gcc.2" is cut at the dot to get the name of the tool. "make" has none, and the
        // whole name stays.
        EXPECT_EQ(shown.back(), "Build failed: " + c.Tool.substr(0, c.Tool.find('.')) +
                                    " ended with exit status 2");
    }
}

TEST_F(LiveToolAppTest, EscStopsBuildAllAndNoObjectIsTrusted) {
    Use("avr-gcc", "hang-with-child");
    std::ofstream(Dir / "uart.c") << "int u;\n";
    Open("main.c");
    WhenShown("avr-gcc: waiting for the device", Keys({kbEsc}));
    App->BuildAll();
    EXPECT_NE(DuringScreen.find("avr-gcc running - Esc cancels"), std::string::npos)
        << DuringScreen;
    EXPECT_EQ(Shown(),
              Strings({"Build all: main.c   Target-Controller: atmega168", "Compile: main.c",
                       "avr-gcc: waiting for the device", "avr-gcc was cancelled"}));
    // The note about the controller is written only for objects that are complete. A cancelled
    // build leaves none, so the next one has no reason to keep an object that may be half written.
    EXPECT_FALSE(fs::exists(Dir / ".tolve-objects/controller"));
    const std::vector<pid_t> pids = ReadPids(Dir / "pids");
    EXPECT_EQ(pids.size(), 2u) << "the tool and its child";
    ExpectAllGone(pids);
}

TEST_F(LiveToolAppTest, EscStopsEveryCompileOfAParallelBuildAll) {
    SettingsExt.ParallelJobs = 2;
    // Each compile notes itself and its child; the first speaks once both
    // run, so Esc comes while two compiles are under way.
    const fs::path gcc = Dir / "bin" / "avr-gcc";
    // Each copy starts a child, adds one line with both process numbers to the file and waits
    // until the file has two lines, at most 500 times 0.01 seconds. If the compiles ran one after
    // the other, the first would give up after some five seconds, and the count of four below
    // would fail. The first argument of a compile is the source, which gives the name in the
    // message.
    std::ofstream(gcc)
        << "#!/bin/sh\n"
           "sleep 1000 &\n"
           "echo \"$$ $!\" >>\"$HANG_PIDS\"\n"
           "i=0; while [ \"$(wc -l <\"$HANG_PIDS\")\" -lt 2 ] && [ $i -lt 500 ]; do\n"
           "  sleep 0.01; i=$((i+1)); done\n"
           "echo \"avr-gcc: compiling $(basename \"$1\")\" >&2\n"
           "wait\n";
    fs::permissions(gcc, fs::perms::owner_all);
    std::ofstream(Dir / "uart.c") << "int u;\n";
    Open("main.c");
    WhenShown("avr-gcc: compiling main.c", Keys({kbEsc}));
    App->BuildAll();
    const Strings shown = Shown();
    // At least five, not exactly: the message of the second compile may or may not have arrived
    // before Esc, and it would stand between the last two of these lines.
    ASSERT_GE(shown.size(), 5u);
    // Output is grouped by file although the compiles run together: the message about main.c
    // stands under its own "Compile" line and before the one of uart.c.
    EXPECT_EQ(Strings(shown.begin(), shown.begin() + 3),
              Strings({"Build all: main.c   Target-Controller: atmega168", "Compile: main.c",
                       "avr-gcc: compiling main.c"}));
    EXPECT_EQ(shown[3], "Compile: uart.c");
    EXPECT_EQ(shown.back(), "avr-gcc was cancelled");
    EXPECT_FALSE(fs::exists(Dir / ".tolve-objects/controller"));
    EXPECT_FALSE(fs::exists(Dir / "main.elf"));
    const std::vector<pid_t> pids = ReadPids(Dir / "pids");
    EXPECT_EQ(pids.size(), 4u) << "two compiles and their children";
    ExpectAllGone(pids);
}

}  // namespace
