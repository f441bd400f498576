// The record of a good build: its text form, and whether a HEX or ELF file
// is still what the program's sources and today's settings give.
#include "toolchain/build_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "toolchain/build_folder.h"
#include "toolchain/build_plan.h"

namespace {

TEST(BuildRecord, TextRoundTripAndDamage) {
    // The folder's name has a blank in it, and one output has a negative time; both have to come
    // through the text unchanged.
    const TBuildRecord record{"atmega8",
                              2,
                              TBuildKind::All,
                              {{"/a b/main.hex", 12}, {"/a b/main.elf", -1}},
                              {{"/a b/main.c", 10}, {"/a b/uart.h", 11}}};
    const std::string text = EncodeBuildRecord(record);
    // The time stands before the path, so the path can run to the end of the line with its blanks
    // and needs no quoting.
    EXPECT_EQ(text,
              "tolve-build 1\nmcu atmega8\nlinker 2\nkind all\noutput 12 /a b/main.hex\n"
              "output -1 /a b/main.elf\ninput 10 /a b/main.c\ninput 11 /a b/uart.h\n");
    EXPECT_EQ(DecodeBuildRecord(text), record);
    // Each text is wrong in one way: empty, another version, cut short, an unknown word, a time
    // that is no number, a missing path, no controller, a linker option past 2, an unknown kind.
    // Taking off one character removes just the last newline, and that alone is enough to refuse
    // the record.
    for (const std::string& bad :
         {std::string(), std::string("tolve-build 2\nmcu atmega8\n"),
          text.substr(0, text.size() - 1), text + "colour red\n", text + "input x /a.c\n",
          text + "input 5\n", std::string("tolve-build 1\nlinker 0\nkind single\n"),
          std::string("tolve-build 1\nmcu m\nlinker 3\nkind single\n"),
          std::string("tolve-build 1\nmcu m\nlinker 0\nkind other\n")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeBuildRecord(bad));
    }
}

TEST(BuildRecord, NamesBesideTheObjects) {
    // The record is named after the source and lies in the object folder beside it, so two
    // programs in one folder have separate records. A name without a folder stays relative.
    EXPECT_EQ(BuildRecordPath("/w/blink.c"), "/w/.tolve-objects/blink.build");
    EXPECT_EQ(BuildRecordPath("blink.c"), ".tolve-objects/blink.build");
    EXPECT_EQ(HexOf("/w/blink.c"), "/w/blink.hex");
    EXPECT_EQ(ElfOf("/w/blink.c"), "/w/blink.elf");
}

TEST(ObjectFolder, IsMadeOnceAndReplacesOnlyTheOldRecordFile) {
    TBuildFolder f;
    std::string problem;
    // Before objects had a folder, a file of this name held the controller.
    f.Write(".tolve-objects", "atmega8\n");
    EXPECT_TRUE(MakeObjectFolder(f.Path(".tolve-objects"), problem)) << problem;
    EXPECT_TRUE(std::filesystem::is_directory(f.Path(".tolve-objects")));
    // A second call finds the folder and succeeds without changing it, so a build can make the
    // call whether or not the folder exists.
    EXPECT_TRUE(MakeObjectFolder(f.Path(".tolve-objects"), problem)) << "already there";
    // A file of the user's that happens to have the name is not ours.
    f.Write("other/.tolve-objects", std::string(100, 'x'));
    // A hundred letters x are not the short controller line of an old record, so the file is kept
    // and the call fails, with the reason in problem.
    EXPECT_FALSE(MakeObjectFolder(f.Path("other/.tolve-objects"), problem));
    EXPECT_EQ(problem, "Cannot make the folder " + f.Path("other/.tolve-objects") +
                           " for the objects: File exists");
    EXPECT_EQ(f.Read("other/.tolve-objects"), std::string(100, 'x'));
}

// blink.c including led.h, built for atmega8 with linker option 0.
struct TBlink {
    // The sources are at 100 and the HEX at 200, so the HEX is newer. The record comes last
    // because it keeps the files' times as they are when it is written; a SetAge after it would
    // already count as a change.
    TBlink() {
        F.Write("blink.c", "#include \"led.h\"\nint main(void) {}\n");
        F.Write("led.h", "");
        F.Write("blink.hex", ":00000001FF\n");
        for (const char* name : {"blink.c", "led.h"}) F.SetAge(name, 100);
        F.SetAge("blink.hex", 200);
        WriteBuildRecord(Program, "atmega8");
    }
    TBuildFolder F;
    // Hex and Program are built from F's path, so they have to be declared after F: members are
    // initialised in the order of their declaration.
    const std::string Hex = F.Path("blink.hex");
    // Only blink.c is listed as a source; led.h becomes an input because blink.c includes it.
    TProgramBuild Program{F.Path("blink.c"), TBuildKind::Single, "atmega8", 0, {F.Path("blink.c")}};
};

TEST(BuildRecordCurrent, SaysWhyAHexIsNotWhatTheSourcesGiveToday) {
    TBlink blink;
    const TBuildFolder& F = blink.F;
    const TProgramBuild& Program = blink.Program;
    const std::string& Hex = blink.Hex;
    EXPECT_TRUE(F.Exists(".tolve-objects/blink.build"));
    EXPECT_EQ(WhyNotCurrent(Program, Hex), "");
    EXPECT_EQ(RecordedKind(F.Path("blink.c")), TBuildKind::Single);
    // A time is compared with the HEX and also with the recorded one. led.h at 300 is later than
    // the HEX at 200, so the HEX is older. At 50 it is earlier than the HEX but no longer the
    // recorded 100, so it has changed.
    const struct {
        std::string What;
        std::function<void(TBlink&)> Change;
        std::string Why;
    } Cases[] = {
        {"the source is newer", [](auto& t) { t.F.SetAge("blink.c", 300); },
         "blink.hex is older than blink.c"},
        {"a header is newer", [](auto& t) { t.F.SetAge("led.h", 300); },
         "blink.hex is older than led.h"},
        {"a header was put back older", [](auto& t) { t.F.SetAge("led.h", 50); },
         "led.h has changed since blink.hex was built"},
        {"a new header",
         [](auto& t) {
             // Writing blink.c gives it the present time, so it is set back to the recorded 100
             // below. With pins.h also older than the HEX, only its absence from the recorded
             // inputs gives it away.
             t.F.Write("blink.c", "#include \"led.h\"\n#include \"pins.h\"\n");
             t.F.Write("pins.h", "");
             t.F.SetAge("blink.c", 100);
             t.F.SetAge("pins.h", 100);
         },
         "pins.h is new since blink.hex was built"},
        {"a header gone", [](auto& t) { std::filesystem::remove(t.F.Path("led.h")); },
         "led.h is gone since blink.hex was built"},
        {"another controller", [](auto& t) { t.Program.Mcu = "atmega328p"; },
         "blink.hex was built for atmega8, not for atmega328p"},
        {"another linker option", [](auto& t) { t.Program.Linker = 1; },
         "blink.hex was built with other linker options"},
        {"another way of building", [](auto& t) { t.Program.Kind = TBuildKind::Make; },
         "blink.hex was built by Compile-Build, not by make"},
        {"the HEX written since", [](auto& t) { t.F.SetAge("blink.hex", 250); },
         "blink.hex was written since its build"},
        {"no HEX", [](auto& t) { std::filesystem::remove(t.F.Path("blink.hex")); },
         "there is no blink.hex yet"},
        {"no record",
         [](auto& t) { std::filesystem::remove(t.F.Path(".tolve-objects/blink.build")); },
         "blink.hex has no record of how it was built"},
        {"a damaged record", [](auto& t) { t.F.Write(".tolve-objects/blink.build", "x\n"); },
         "blink.hex has no record of how it was built"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        // A new program for each case, shown to be current before the change, so that the reason
        // found can only come from that change.
        TBlink t;
        ASSERT_EQ(WhyNotCurrent(t.Program, t.Hex), "");
        c.Change(t);
        EXPECT_EQ(WhyNotCurrent(t.Program, t.Hex), c.Why);
    }
}

TEST(BuildRecordCurrent, AFolderProgramAnswersForEveryFile) {
    TBlink blink;
    const TBuildFolder& F = blink.F;
    const std::string& Hex = blink.Hex;
    F.Write("uart.c", "");
    F.SetAge("uart.c", 100);
    // A copy with the same front file, so its record goes to the same path and replaces the one
    // TBlink wrote.
    TProgramBuild all = blink.Program;
    all.Kind = TBuildKind::All;
    all.Sources = {F.Path("blink.c"), F.Path("uart.c")};
    // Written after uart.c got its time of 100, so that time is the recorded one.
    WriteBuildRecord(all, "atmega8");
    EXPECT_EQ(WhyNotCurrent(all, Hex), "");
    EXPECT_EQ(RecordedKind(F.Path("blink.c")), TBuildKind::All);
    // blink.c does not include uart.c; its time counts only because the file is listed in Sources.
    F.SetAge("uart.c", 300);
    EXPECT_EQ(WhyNotCurrent(all, Hex), "blink.hex is older than uart.c");
    // The ELF is judged as the HEX is: the build made none here.
    EXPECT_EQ(WhyNotCurrent(all, F.Path("blink.elf")), "there is no blink.elf yet");
}

}  // namespace
