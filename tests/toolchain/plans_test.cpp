// Command lines and header lines of compile, flash, reset and fuses for
// every controller, programmer, port, linker option and clock preset, and
// the refusal of settings outside their lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "settings/core/settings_ext.h"
#include "toolchain/build_plan.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/settings_check.h"

namespace {

using Strings = std::vector<std::string>;

// Mcu and Part run in parallel, and their index is the controller setting. The long names go to
// avr-gcc and avr-size, the short ones to avrdude: setting 3 gives "-mmcu=atmega328p" in a build
// and "-p m328p" in a flash. Reordering one list without the other breaks the loops below.
const Strings Mcu{"attiny2313", "atmega8", "atmega168", "atmega328p"};
const Strings Part{"t2313", "m8", "m168", "m328p"};
// The index is the programmer setting, here 0 to 2. The serial programmers with higher numbers
// have tables of their own in the tests that need them.
const Strings Programmer{"usbtiny", "usbasp", "ponyser"};
const Strings Title{"USBtiny", "USBasp", "PonySer"};

// How often "-P" stands in a command.
long ProgrammerDeviceArgs(const TToolCommand& command) {
    // Whole arguments are compared, so a path or an operation that merely contains these
    // characters is not counted.
    return std::count(command.Argv.begin(), command.Argv.end(), "-P");
}

TEST(BuildPlan, TheDocumentedExample) {
    // The numbers are the controller setting and the linker setting. Controller 1 is atmega8, and
    // linker 2 is the variant that links the floating point printf with an explicit reference to
    // vfprintf.
    TBuildPlan p = MakeBuildPlan("/home/u/blink.c", 1, 2);
    EXPECT_EQ(p.Problem, "");
    EXPECT_EQ(p.Header, "Compile: blink.c   Target-Controller: atmega8");
    EXPECT_EQ(p.Compile.Text(),
              "avr-gcc /home/u/blink.c -c -std=c99 -o /home/u/.tolve-objects/blink.o -Os "
              "-mmcu=atmega8");
    // The order matters to the linker: the libraries follow the object whose references they
    // resolve. "-u vfprintf" makes the symbol undefined from the start, so that the version in
    // printf_flt is taken before the standard C library is searched.
    EXPECT_EQ(p.Link.Text(),
              "avr-gcc -mmcu=atmega8 -Wl,-u,vfprintf -Wl,-Map=/home/u/blink.map "
              "/home/u/.tolve-objects/blink.o "
              "-lprintf_flt -lm -o /home/u/blink.elf");
    EXPECT_EQ(p.Copy.Text(),
              "avr-objcopy -j .text -j .data -O ihex /home/u/blink.elf /home/u/blink.hex");
    EXPECT_EQ(p.Size.Text(), "avr-size -C /home/u/blink.elf --mcu=atmega8");
    EXPECT_EQ(p.ElfLine, "Generate .elf file from: blink.o");
    EXPECT_EQ(p.HexLine, "Generate .hex file from: blink.elf");
    EXPECT_EQ(p.ObjectFolder, "/home/u/.tolve-objects");
    // Without a folder in the name the object folder is relative. A slash joined to an empty
    // folder would put it at the root of the file system.
    EXPECT_EQ(MakeBuildPlan("blink.c", 1, 2).ObjectFolder, ".tolve-objects") << "a bare name";
}

TEST(BuildPlan, EveryControllerAndLinkerOption) {
    // The stem keeps its final dot, so stem + "elf" gives "/w/src/main.elf" and stem + "map" gives
    // "/w/src/main.map".
    const std::string src = "/w/src/main.c", stem = "/w/src/main.",
                      object = "/w/src/.tolve-objects/main.o";
    for (int mcu = 0; mcu < 4; ++mcu) {
        for (int linker = 0; linker < 3; ++linker) {
            SCOPED_TRACE(testing::Message() << "mcu " << mcu << " linker " << linker);
            const std::string m = Mcu[mcu];
            // Indexed by the linker setting. Variant 0 links without a map file or extra libraries
            // and names the output before the controller. The comparison is on the whole text, so
            // a changed order of arguments fails as well.
            const std::string link[] = {"avr-gcc " + object + " -o " + stem + "elf -mmcu=" + m,
                                        "avr-gcc -mmcu=" + m + " -Wl,-Map=" + stem + "map " +
                                            object + " -lprintf_flt -lm -o " + stem + "elf",
                                        "avr-gcc -mmcu=" + m + " -Wl,-u,vfprintf -Wl,-Map=" + stem +
                                            "map " + object + " -lprintf_flt -lm -o " + stem +
                                            "elf"};
            TBuildPlan p = MakeBuildPlan(src, mcu, linker);
            EXPECT_EQ(p.Header, "Compile: main.c   Target-Controller: " + m);
            EXPECT_EQ(p.Compile.Text(),
                      "avr-gcc " + src + " -c -std=c99 -o " + object + " -Os -mmcu=" + m);
            EXPECT_EQ(p.Link.Text(), link[linker]);
            EXPECT_EQ(p.Copy.Text(),
                      "avr-objcopy -j .text -j .data -O ihex " + stem + "elf " + stem + "hex");
            EXPECT_EQ(p.Size.Text(), "avr-size -C " + stem + "elf --mcu=" + m);
        }
    }
}

TEST(BuildPlan, APathWithBlanksStaysOneArgumentAndLongLinesStayWhole) {
    // The long folder name pushes the link command past usual line limits. The folder is 221
    // characters long and stands in the map, object and .elf arguments, which makes 663 characters
    // before the file names are counted.
    const std::string dir = "/home/u/my projects/" + std::string(200, 'd') + "/";
    TBuildPlan p = MakeBuildPlan(dir + "a b.c", 3, 2);
    EXPECT_EQ(p.Header, "Compile: a b.c   Target-Controller: atmega328p");
    // The check goes to the argument list, because Text() joins with blanks and could not show
    // whether "a b.c" is one argument or two.
    EXPECT_EQ(p.Compile.Argv[1], dir + "a b.c");
    // With linker setting 2 the arguments before the map are avr-gcc, the controller and the
    // vfprintf reference, so the map has index 3 and the object index 4.
    EXPECT_EQ(p.Link.Argv[3], "-Wl,-Map=" + dir + "a b.map");
    EXPECT_EQ(p.Link.Argv[4], dir + ".tolve-objects/a b.o");
    EXPECT_GT(p.Link.Text().size(), 600u);
}

TEST(BuildPlan, RefusesSettingsOutsideTheirLists) {
    // The values sit just past the lists, 4 for controllers 0 to 3 and 3 for linkers 0 to 2, and
    // below zero. The message repeats the bad value and names the dialog in which it can be
    // corrected, which differs between the two settings.
    const struct {
        int Mcu, Linker;
        std::string Problem;
    } Cases[] = {
        {4, 0,
         "\x03Unknown controller setting (4).\r\x03Please choose again in\r\x03\"Microcontroller & "
         "Programmer\"."},
        {-1, 0,
         "\x03Unknown controller setting (-1).\r\x03Please choose again in\r\x03\"Microcontroller "
         "& Programmer\"."},
        {2, 3, "\x03Unknown linker setting (3).\r\x03Please choose again in\r\x03\"Linker\"."},
        {2, -7, "\x03Unknown linker setting (-7).\r\x03Please choose again in\r\x03\"Linker\"."},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Problem);
        TBuildPlan p = MakeBuildPlan("/home/u/blink.c", c.Mcu, c.Linker);
        EXPECT_EQ(p.Problem, c.Problem);
        // A refused plan carries no compile command, so Problem has to be looked at before Compile
        // is used.
        EXPECT_TRUE(p.Compile.Argv.empty());
    }
}

TEST(ProgrammerPlan, TheDocumentedExamples) {
    // The braces hold controller and programmer; port and verify follow. With verify false the
    // command gets "-V", which turns avrdude's verification off. "-B 20" belongs to usbasp when
    // flashing; the reset with the same settings below goes without it.
    EXPECT_EQ(MakeFlashPlan("/home/u/blink.hex", {3, 1}, 1, false).Command.Text(),
              "avrdude -c usbasp -p m328p -V -B 20 -U flash:w:/home/u/blink.hex:i");
    EXPECT_EQ(MakeResetPlan({3, 1}, 1).Command.Text(), "avrdude -c usbasp -p m328p");
    // Port settings count from 1 where the device names count from 0, so port 2 becomes
    // /dev/ttyS1.
    EXPECT_EQ(MakeFlashPlan("/home/u/blink.hex", {1, 2}, 2, false).Command.Text(),
              "avrdude -c ponyser -p m8 -P /dev/ttyS1 -V -U flash:w:/home/u/blink.hex:i");
    // For fuses the braces hold controller, clock preset and programmer, in that order. The header
    // has two lines, a title and the command itself, while a flash has a single header line.
    TProgrammerPlan fuse = MakeFusePlan({1, 1, 1}, 1);
    EXPECT_EQ(fuse.Header,
              Strings({"Set fuses using USBasp: ",
                       "avrdude -c usbasp -p m8 -U lfuse:w:0xd4:m -U hfuse:w:0xd9:m"}));
    // In a fuse command "-P" stands before "-p", in a flash command after it. Both orders are
    // compared as text here.
    EXPECT_EQ(MakeFusePlan({1, 1, 2}, 1).Command.Text(),
              "avrdude -c ponyser -P /dev/ttyS0 -p m8 -U lfuse:w:0xd4:m -U hfuse:w:0xd9:m");
}

TEST(ProgrammerPlan, FlashAndResetForEveryControllerProgrammerAndPort) {
    const std::string hex = "/home/u/blink.hex";
    for (int mcu = 0; mcu < 4; ++mcu) {
        for (int flasher = 0; flasher < 3; ++flasher) {
            // Port 0 is the setting "USB"; 1 to 8 stand for /dev/ttyS0 to /dev/ttyS7.
            for (int port = 0; port <= 8; ++port) {
                SCOPED_TRACE(testing::Message() << mcu << " " << flasher << " " << port);
                TProgrammerPlan flash = MakeFlashPlan(hex, {mcu, flasher}, port, false);
                TProgrammerPlan reset = MakeResetPlan({mcu, flasher}, port);
                EXPECT_EQ(flash.Problem, "");
                EXPECT_EQ(reset.Problem, "");
                // The serial cable cannot work on "USB". This refusal is reported through
                // PortIsUSB while Problem stays empty, so a caller has to look at both before it
                // runs the command. The rest of the loop body expects a command and is skipped.
                if (flasher == 2 && port == 0) {
                    EXPECT_TRUE(flash.PortIsUSB);
                    EXPECT_TRUE(reset.PortIsUSB);
                    EXPECT_TRUE(flash.Command.Argv.empty());
                    continue;
                }
                // The USB programmers ignore the port setting.
                EXPECT_FALSE(flash.PortIsUSB);
                const std::string base = "avrdude -c " + Programmer[flasher] + " -p " + Part[mcu];
                const std::string dev =
                    flasher == 2 ? " -P /dev/ttyS" + std::to_string(port - 1) : "";
                // The slower bit clock is expected for usbasp when flashing, and the reset below
                // is compared without it.
                const std::string speed = flasher == 1 ? " -B 20" : "";
                EXPECT_EQ(flash.Command.Text(),
                          base + dev + " -V" + speed + " -U flash:w:" + hex + ":i");
                EXPECT_EQ(flash.Header,
                          Strings{"Flashes Controller using " + Title[flasher] + ": " + hex});
                // A reset is an avrdude call without a memory operation: connecting to the
                // controller and reading its signature is enough to reset it.
                EXPECT_EQ(reset.Command.Text(), base + dev);
                EXPECT_EQ(reset.Header,
                          Strings{" AVRDUDE is reading signature (performs a reset)"});
            }
        }
    }
}

TEST(ProgrammerPlan, VerifyDropsMinusVAndEveryFileNameIsOneWholeOperation) {
    // A folder name with ':' and blanks stays inside the flash operation.
    const std::string hex = "/home/u/a:b c/blink.hex";
    // The arguments are compared one by one, since the joined text would look the same if the file
    // name were split at its blank. The pairs with programmer 3 and 4 also show where "-D" goes:
    // after "-V" when that is present, and before "-U".
    const struct {
        McuDataVal Mcu;
        bool Verify;
        Strings Argv;
    } Cases[] = {
        {{3, 0}, true, {"avrdude", "-c", "usbtiny", "-p", "m328p", "-U", "flash:w:" + hex + ":i"}},
        {{3, 0},
         false,
         {"avrdude", "-c", "usbtiny", "-p", "m328p", "-V", "-U", "flash:w:" + hex + ":i"}},
        {{1, 1},
         true,
         {"avrdude", "-c", "usbasp", "-p", "m8", "-B", "20", "-U", "flash:w:" + hex + ":i"}},
        {{3, 3},
         true,
         {"avrdude", "-c", "arduino", "-p", "m328p", "-P", "/dev/ttyS0", "-b", "115200", "-D", "-U",
          "flash:w:" + hex + ":i"}},
        {{2, 4},
         false,
         {"avrdude", "-c", "arduino", "-p", "m168", "-P", "/dev/ttyS0", "-b", "57600", "-V", "-D",
          "-U", "flash:w:" + hex + ":i"}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.Mcu.Flasher << " verify " << c.Verify);
        // Port 1 is passed for the USB programmers too, where no "-P" may appear; for the boot
        // loaders it becomes /dev/ttyS0.
        const TProgrammerPlan plan = MakeFlashPlan(hex, c.Mcu, 1, c.Verify);
        EXPECT_EQ(plan.Problem, "");
        EXPECT_EQ(plan.Command.Argv, c.Argv);
    }
}

TEST(ProgrammerPlan, BootLoadersFlashAndResetThroughTheSerialDevice) {
    const std::string hex = "/home/u/blink.hex";
    // The two boot loader settings use the same avrdude programmer, "arduino", and differ in the
    // baud rate.
    const struct {
        int Flasher;
        std::string Baud;
    } Loaders[] = {{3, "115200"}, {4, "57600"}};
    for (const auto& l : Loaders) {
        for (int mcu = 0; mcu < 4; ++mcu) {
            for (int port : {1, 2, 8}) {
                SCOPED_TRACE(testing::Message() << l.Flasher << " " << mcu << " " << port);
                const std::string dev = "/dev/ttyS" + std::to_string(port - 1);
                const Strings reset{"avrdude", "-c", "arduino", "-p",  Part[mcu],
                                    "-P",      dev,  "-b",      l.Baud};
                // The flash command begins with exactly the reset command, so both reach the board
                // in the same way. "-D" switches off the chip erase before writing, and "-V" is
                // there because verify is false.
                Strings flash = reset;
                flash.insert(flash.end(), {"-V", "-D", "-U", "flash:w:" + hex + ":i"});
                TProgrammerPlan f = MakeFlashPlan(hex, {mcu, l.Flasher}, port, false);
                TProgrammerPlan r = MakeResetPlan({mcu, l.Flasher}, port);
                EXPECT_EQ(f.Problem, "");
                EXPECT_FALSE(f.PortIsUSB);
                EXPECT_EQ(f.Command.Argv, flash);
                // The header says "Bootloader" and not the avrdude name "arduino". Both baud rates
                // share this title.
                EXPECT_EQ(f.Header, Strings{"Flashes Controller using Bootloader: " + hex});
                EXPECT_EQ(r.Problem, "");
                EXPECT_EQ(r.Command.Argv, reset);
                EXPECT_EQ(r.Header, Strings{" AVRDUDE is reading signature (performs a reset)"});
            }
        }
    }
}

// The boards' programmers, on the serial port COM2 and on a device found
// by discovery: the exact avrdude arguments of flash and reset.
TEST(ProgrammerPlan, TheBoardsProgrammers) {
    const std::string hex = "/home/u/blink.hex";
    const struct {
        int Flasher;
        Strings Reset;       // after "avrdude -c"; -P goes where <port> stands
        Strings FlashExtra;  // after -V
        std::string Title;
        bool Touch;
    } Cases[] = {
        {6,
         {"stk500v1", "-p", "m328p", "-P", "<port>", "-b", "19200"},
         {},
         "Arduino as ISP",
         false},
        {7, {"wiring", "-p", "m328p", "-P", "<port>", "-b", "115200"}, {"-D"}, "Mega 2560", false},
        {8, {"avr109", "-p", "m328p", "-P", "<port>"}, {}, "Leonardo", true},
        {9, {"arduino", "-p", "m328p", "-P", "<port>", "-b", "19200"}, {"-D"}, "Bootloader", false},
        {10, {"urclock", "-p", "m328p", "-P", "<port>"}, {}, "urclock", false},
        // The ones before them keep what they did.
        {3,
         {"arduino", "-p", "m328p", "-P", "<port>", "-b", "115200"},
         {"-D"},
         "Bootloader",
         false},
        {4, {"arduino", "-p", "m328p", "-P", "<port>", "-b", "57600"}, {"-D"}, "Bootloader", false},
    };
    // SettingsExt is shared by the whole process. The device must be set before the loop, because
    // SerialDevice(9) is dereferenced in the loop's list and is expected to give this device.
    SettingsExt.ProgrammerDevice = "/dev/ttyACM0";
    for (const auto& c : Cases) {
        // Each programmer is tried on port setting 2, the COM2 of the comment above, and on the
        // discovered device. The expected device comes from SerialDevice, so this test checks
        // where the device goes in the command, not how a port number is translated.
        for (const auto& [port, device] :
             {std::pair{2, *SerialDevice(2)}, std::pair{ProgPortDevice, *SerialDevice(9)}}) {
            SCOPED_TRACE(testing::Message() << c.Flasher << " on " << device);
            Strings reset{"avrdude", "-c"};
            // Puts the device in place of the marker, so one table row serves both ports.
            for (const std::string& a : c.Reset) reset.push_back(a == "<port>" ? device : a);
            Strings flash = reset;
            flash.push_back("-V");
            flash.insert(flash.end(), c.FlashExtra.begin(), c.FlashExtra.end());
            flash.insert(flash.end(), {"-U", "flash:w:" + hex + ":i"});
            const TProgrammerPlan f = MakeFlashPlan(hex, {3, c.Flasher}, port, false);
            const TProgrammerPlan r = MakeResetPlan({3, c.Flasher}, port);
            EXPECT_EQ(f.Problem, "");
            EXPECT_FALSE(f.PortIsUSB);
            EXPECT_EQ(f.Command.Argv, flash);
            EXPECT_EQ(f.Header, Strings{"Flashes Controller using " + c.Title + ": " + hex});
            // Among these rows the flag is expected for avr109 alone. That command also carries no
            // baud rate.
            EXPECT_EQ(f.Touch1200, c.Touch);
            EXPECT_EQ(r.Problem, "");
            EXPECT_EQ(r.Command.Argv, reset);
            EXPECT_EQ(r.Touch1200, c.Touch) << "the signature is read through the boot loader too";
        }
    }
    // Cleared so that later tests in the process do not inherit the device;
    // RefusesSettingsOutsideTheirLists expects port 9 to be unknown and sets no device itself. The
    // checks above are EXPECT and not ASSERT, so a failure among them does not skip this line.
    SettingsExt.ProgrammerDevice.clear();
    // The plan is made for port 1, which is /dev/ttyS0. TouchedCommand puts the given device after
    // "-P" and leaves the other arguments as they were.
    EXPECT_EQ(TouchedCommand(MakeResetPlan({3, 8}, 1).Command, "/dev/ttyACM1").Text(),
              "avrdude -c avr109 -p m328p -P /dev/ttyACM1");
}

// Arduino as ISP reaches the fuses like the other ISP programmers, over
// its serial port.
TEST(ProgrammerPlan, ArduinoAsISPWritesFuses) {
    // Controller 1, clock preset 1 and programmer 6 on port 3, which is /dev/ttyS2. The baud rate
    // goes with "-P" in front of "-p", as the device does for the serial cable.
    const TProgrammerPlan p = MakeFusePlan({1, 1, 6}, 3);
    EXPECT_EQ(p.Problem, "");
    const std::string line =
        "avrdude -c stk500v1 -P /dev/ttyS2 -b 19200 -p m8 -U lfuse:w:0xd4:m -U hfuse:w:0xd9:m";
    EXPECT_EQ(p.Command.Text(), line);
    // The second header line is the command itself. The parentheses around Strings are needed
    // because the preprocessor would otherwise take the comma inside the braces as one between
    // macro arguments.
    EXPECT_EQ(p.Header, (Strings{"Set fuses using Arduino as ISP:", line}));
}

// Every programmer that talks over a serial port refuses "USB", each with
// its text; the USB programmers ignore the port setting, as they always did.
TEST(ProgrammerPlan, PortUSBIsRefusedByEveryProgrammerOnASerialPort) {
    const std::string bootText =
        "Error in Programmerport!\r\x03The Bootloader needs the board's\r\x03serial port, not "
        "USB !!";
    // The literal is split after \x03 because a hexadecimal escape takes in as many hex digits as
    // follow. Written in one piece, the "A" of "Arduino" would become part of the character code.
    const std::string ispText =
        "Error in Programmerport!\r\x03"
        "Arduino as ISP needs the board's\r\x03serial port, not USB !!";
    const struct {
        int Flasher;
        std::string Text;
    } Serial[] = {{2, PortIsUSBMessage}, {3, bootText}, {4, bootText}, {6, ispText},
                  {7, bootText},         {8, bootText}, {9, bootText}, {10, bootText}};
    for (const auto& c : Serial) {
        SCOPED_TRACE(c.Flasher);
        // The empty programmer and port and the zero baud rate leave the choice to the global
        // settings, so the project plan in the list below must be refused like the other two.
        const TProjectTarget global{"atmega328p", "", "", 0};
        for (const TProgrammerPlan& p :
             {MakeFlashPlan("b.hex", {3, c.Flasher}, 0, false), MakeResetPlan({3, c.Flasher}, 0),
              MakeProjectFlashPlan("b.hex", global, {3, c.Flasher}, 0, false)}) {
            EXPECT_EQ(p.Problem, "");
            EXPECT_TRUE(p.PortIsUSB);
            // The reason travels in UsbMessage and not in Problem, which is empty for this kind of
            // refusal.
            EXPECT_EQ(p.UsbMessage, c.Text);
            EXPECT_TRUE(p.Command.Argv.empty());
        }
    }
    // Fuses are checked for programmer 6 apart from the loop, because the boot loaders in the
    // table are turned away from fuses for another reason, through Problem.
    EXPECT_EQ(MakeFusePlan({3, 2, 6}, 0).UsbMessage, ispText);
    EXPECT_TRUE(MakeFusePlan({3, 2, 6}, 0).PortIsUSB);
    for (int flasher : {0, 1})
        for (int port : {0, 1, 9}) {
            const TProgrammerPlan p = MakeFlashPlan("b.hex", {3, flasher}, port, true);
            EXPECT_FALSE(p.PortIsUSB);
            EXPECT_EQ(ProgrammerDeviceArgs(p.Command), 0) << flasher << " " << port;
        }
}

TEST(ProgrammerPlan, ABootLoaderOnPortUSBIsRefusedWithItsOwnText) {
    for (int flasher : {3, 4}) {
        SCOPED_TRACE(flasher);
        for (const TProgrammerPlan& p :
             {MakeFlashPlan("b.hex", {3, flasher}, 0, false), MakeResetPlan({3, flasher}, 0)}) {
            EXPECT_EQ(p.Problem, "");
            EXPECT_TRUE(p.PortIsUSB);
            // UsbMessage is compared with STREQ, by its characters; a plain comparison of C
            // strings would compare addresses.
            EXPECT_STREQ(p.UsbMessage,
                         "Error in Programmerport!\r\x03The Bootloader needs the board's\r\x03"
                         "serial port, not USB !!");
            EXPECT_TRUE(p.Command.Argv.empty());
        }
    }
    // The serial cable keeps its own text.
    EXPECT_STREQ(MakeFlashPlan("b.hex", {3, 2}, 0, false).UsbMessage,
                 "Error in Programmerport!\r\x03PonySer can not use USB !!");
    EXPECT_STREQ(MakeFusePlan({3, 2, 2}, 0).UsbMessage, PortIsUSBMessage);
}

TEST(ProgrammerPlan, ABootLoaderOrTheSimulatorCannotWriteFuses) {
    const std::string choose =
        "\r\x03Please choose USBtinyisp, USBasp,\r\x03serial cable or Arduino as ISP\r\x03in "
        "\"Fuses\".";
    // Programmers 0, 1, 2 and 6 are left out because they can write fuses. Port 0 is in the list
    // below to show that this refusal comes first: PortIsUSB stays false although a boot loader on
    // "USB" is refused by its port elsewhere.
    for (int flasher : {3, 4, 5, 7, 8, 9, 10}) {
        for (int port : {0, 1, 9}) {
            SCOPED_TRACE(testing::Message() << flasher << " " << port);
            TProgrammerPlan p = MakeFusePlan({3, 2, flasher}, port);
            EXPECT_EQ(p.Problem, flasher == 5 ? "\x03The Simulator has no fuses." + choose
                                              : "\x03"
                                                "A Bootloader can not write fuses." +
                                                    choose);
            EXPECT_FALSE(p.PortIsUSB);
            EXPECT_TRUE(p.Command.Argv.empty());
            EXPECT_TRUE(p.Header.empty());
        }
    }
}

TEST(ProgrammerPlan, TheFusePresetTable) {
    // Rows are controllers, columns clock presets. The entries begin at "-p" because the device
    // goes in front of it. A programmed fuse bit is 0: for m8 the high byte goes from 0xd9 to 0xc9
    // in the last column, which clears bit 4, CKOPT. The first two controllers get no extended
    // byte. A wrong clock fuse can leave a controller unreachable, so change these values with the
    // data sheet at hand.
    const char* Table[4][3] = {
        {"-p t2313 -U lfuse:w:0x54:m -U hfuse:w:0xdb:m",
         "-p t2313 -U lfuse:w:0xd4:m -U hfuse:w:0xdb:m",
         "-p t2313 -U lfuse:w:0xfe:m -U hfuse:w:0xdb:m"},
        {"-p m8 -U lfuse:w:0xd1:m -U hfuse:w:0xd9:m", "-p m8 -U lfuse:w:0xd4:m -U hfuse:w:0xd9:m",
         // CKOPT programmed for a crystal above 8 MHz.
         "-p m8 -U lfuse:w:0xcf:m -U hfuse:w:0xc9:m"},
        // Extended bytes as the data sheets define them: unused bits 1, no
        // reserved brown-out level.
        {"-p m168 -U lfuse:w:0x52:m -U hfuse:w:0xdf:m -U efuse:w:0xf9:m",
         "-p m168 -U lfuse:w:0xd2:m -U hfuse:w:0xdf:m -U efuse:w:0xf9:m",
         "-p m168 -U lfuse:w:0xcf:m -U hfuse:w:0xd5:m -U efuse:w:0xf9:m"},
        {"-p m328p -U lfuse:w:0x52:m -U hfuse:w:0xd9:m -U efuse:w:0xff:m",
         "-p m328p -U lfuse:w:0xd2:m -U hfuse:w:0xd9:m -U efuse:w:0xff:m",
         "-p m328p -U lfuse:w:0xcf:m -U hfuse:w:0xd9:m -U efuse:w:0xff:m"},
    };
    // The endings differ on purpose of the comparison: a colon, a colon with a blank, and nothing.
    // The texts are matched exactly.
    const Strings Header{
        "Set fuses using USBtiny:", "Set fuses using USBasp: ", "Set fuses using PonySer"};
    for (int mcu = 0; mcu < 4; ++mcu) {
        for (int clock = 0; clock < 3; ++clock) {
            for (int flasher = 0; flasher < 3; ++flasher) {
                for (int port : {0, 1, 8}) {
                    SCOPED_TRACE(testing::Message()
                                 << mcu << " " << clock << " " << flasher << " " << port);
                    TProgrammerPlan p = MakeFusePlan({mcu, clock, flasher}, port);
                    if (flasher == 2 && port == 0) {
                        EXPECT_TRUE(p.PortIsUSB);
                        continue;
                    }
                    // The blank at the end separates the device from the "-p" that opens the table
                    // entry. For the USB programmers the string is empty and leaves no double
                    // blank.
                    const std::string dev =
                        flasher == 2 ? "-P /dev/ttyS" + std::to_string(port - 1) + " " : "";
                    const std::string line =
                        "avrdude -c " + Programmer[flasher] + " " + dev + Table[mcu][clock];
                    EXPECT_EQ(p.Command.Text(), line);
                    EXPECT_EQ(p.Header, (Strings{Header[flasher], line}));
                }
            }
        }
    }
}

TEST(ProgrammerPlan, RefusesSettingsOutsideTheirLists) {
    // The advice depends on the plan as well as on the setting: a bad controller leads to
    // "Microcontroller & Programmer" from a flash or reset, but to "Fuses" from a fuse plan.
    const std::string mcuDialog =
        "\r\x03Please choose again in\r\x03\"Microcontroller & Programmer\".";
    const std::string portDialog = "\r\x03Please choose again in\r\x03\"Programmer-Port\".";
    const std::string fuseDialog = "\r\x03Please choose again in\r\x03\"Fuses\".";
    EXPECT_EQ(MakeFlashPlan("b.hex", {4, 0}, 1, false).Problem,
              "\x03Unknown controller setting (4)." + mcuDialog);
    // Setting 5 is the one the fuse test calls the Simulator. It has no avrdude command, so a
    // flash plan treats it like an unknown programmer.
    EXPECT_EQ(MakeFlashPlan("b.hex", {0, 5}, 1, false).Problem,
              "\x03Unknown programmer setting (5)." + mcuDialog);
    EXPECT_EQ(MakeFlashPlan("b.hex", {0, 2}, 9, false).Problem,
              "\x03Unknown port setting (9)." + portDialog);
    EXPECT_EQ(MakeResetPlan({-2, 0}, 1).Problem,
              "\x03Unknown controller setting (-2)." + mcuDialog);
    // The port is checked here because programmer 2 uses it; 0 to 8 are the settings accepted
    // without a discovered device.
    EXPECT_EQ(MakeResetPlan({0, 2}, -1).Problem, "\x03Unknown port setting (-1)." + portDialog);
    EXPECT_EQ(MakeFlashPlan("b.hex", {3, 3}, 9, false).Problem,
              "\x03Unknown port setting (9)." + portDialog);
    EXPECT_EQ(MakeResetPlan({3, 4}, -3).Problem, "\x03Unknown port setting (-3)." + portDialog);
    EXPECT_EQ(MakeFusePlan({2, 3, 0}, 1).Problem, "\x03Unknown clock setting (3)." + fuseDialog);
    EXPECT_EQ(MakeFusePlan({5, 0, 0}, 1).Problem,
              "\x03Unknown controller setting (5)." + fuseDialog);
    // Programmer 10 is the highest one used in these tests, so 11 is the first value past the
    // list.
    EXPECT_EQ(MakeFusePlan({0, 0, 11}, 1).Problem,
              "\x03Unknown programmer setting (11)." + fuseDialog);
    EXPECT_EQ(MakeFlashPlan("b.hex", {0, 11}, 1, false).Problem,
              "\x03Unknown programmer setting (11)." + mcuDialog);
    // A port out of range does not matter to the USB programmers.
    EXPECT_EQ(MakeFlashPlan("b.hex", {0, 1}, 42, false).Problem, "");
    // Outside its table FusePreset gives an empty result that tests as false, so a caller has to
    // check it before using the preset.
    EXPECT_FALSE(FusePreset(4, 0));
    EXPECT_FALSE(FusePreset(0, 3));
}

}  // namespace
