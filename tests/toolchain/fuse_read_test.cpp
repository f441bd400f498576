// Reading the fuses with avrdude: the command for each programmer, the
// settings it refuses, the parser of what avrdude prints, and a read
// against the fake avrdude playing a chip.
#include "toolchain/fuse_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/fake_tools.h"
#include "toolchain/settings_check.h"

namespace {

using Strings = std::vector<std::string>;

// In each setting the first number picks the controller and the third the programmer. The middle
// one varies between cases and must leave no trace in a read command.
TEST(MakeFuseReadPlan, ReadsEachFuseByteTheControllerHas) {
    const struct {
        FuseDatVal Fuse;
        // The USB programmers get a non-zero port on purpose: it must not turn into a "-P" option.
        // Only PonySer and Arduino as ISP use it, the latter with a speed of 19200 as well.
        int32_t Port;
        Strings Argv;
        std::string Header;
    } Cases[] = {
        {{2, 2, 0},
         0,
         {"avrdude", "-c", "usbtiny", "-p", "m168", "-U", "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U",
          "efuse:r:-:h"},
         "Read fuses of ATmega168 using USBtiny:"},
        // No "-B" for the USBasp, as for writing; no extended byte on the ATmega8.
        {{1, 0, 1},
         5,
         {"avrdude", "-c", "usbasp", "-p", "m8", "-U", "lfuse:r:-:h", "-U", "hfuse:r:-:h"},
         "Read fuses of ATmega8 using USBasp:"},
        {{0, 1, 2},
         3,
         {"avrdude", "-c", "ponyser", "-P", *SerialDevice(3), "-p", "t2313", "-U", "lfuse:r:-:h",
          "-U", "hfuse:r:-:h", "-U", "efuse:r:-:h"},
         "Read fuses of ATtiny2313 using PonySer:"},
        {{3, 2, 6},
         2,
         {"avrdude", "-c", "stk500v1", "-P", *SerialDevice(2), "-b", "19200", "-p", "m328p", "-U",
          "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U", "efuse:r:-:h"},
         "Read fuses of ATmega328P using Arduino as ISP:"},
        {{3, 0, 0},
         1,
         {"avrdude", "-c", "usbtiny", "-p", "m328p", "-U", "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U",
          "efuse:r:-:h"},
         "Read fuses of ATmega328P using USBtiny:"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Header);
        const TProgrammerPlan plan = MakeFuseReadPlan(c.Fuse, c.Port);
        EXPECT_TRUE(plan.Problem.empty()) << plan.Problem;
        EXPECT_EQ(plan.Command.Argv, c.Argv);
        // The header has two lines, the title and then the very command that will run, so the
        // report cannot show something other than what is executed.
        EXPECT_EQ(plan.Header, (Strings{c.Header, plan.Command.Text()}));
    }
}

// There are two ways to refuse: a text in Problem, or PortIsUSB with Problem left empty. Neither
// may leave a command behind.
TEST(MakeFuseReadPlan, RefusesWhatCannotReachTheFuses) {
    const struct {
        FuseDatVal Fuse;
        int32_t Port;
        std::string Problem;  // part of it; empty: the port is "USB"
    } Cases[] = {
        {{7, 0, 0}, 1, "Unknown controller setting (7)."},
        {{2, 0, -1}, 1, "Unknown programmer setting (-1)."},
        {{2, 0, 2}, 12, "Unknown port setting (12)."},
        {{2, 0, 2}, 0, ""},
        // The boot loaders and the simulator are no ISP programmers:
        // refused whether or not they have a name.
        {{2, 0, 3}, 1, "setting (3)"},
        {{2, 0, 4}, 1, "setting (4)"},
        {{2, 0, 5}, 1, "setting (5)"},
        {{2, 0, 7}, 1, "setting (7)"},
        {{2, 0, 8}, 1, "setting (8)"},
        {{2, 0, 9}, 1, "setting (9)"},
        {{2, 0, 10}, 1, "setting (10)"},
        {{2, 0, 11}, 1, "Unknown programmer setting (11)."},
        // Arduino as ISP talks over the board's serial port.
        {{2, 0, 6}, 0, ""},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Problem);
        const TProgrammerPlan plan = MakeFuseReadPlan(c.Fuse, c.Port);
        // This holds for both kinds of refusal, so a caller that overlooked the reason would still
        // have nothing to run.
        EXPECT_TRUE(plan.Command.Argv.empty());
        if (c.Problem.empty()) {
            // Port 0 with PonySer or Arduino as ISP is a known setting that does not suit the
            // programmer, so it is flagged and not called unknown.
            EXPECT_TRUE(plan.PortIsUSB);
            EXPECT_TRUE(plan.Problem.empty());
            continue;
        }
        // Programmers 3 to 10 are checked for the common wording, and the text in their case only
        // labels the trace. Number 6 is in this range too, but its case has an empty text and has
        // already left the loop turn above. -1 and 11 lie outside and must be called unknown.
        if (c.Fuse.Flasher > 2 && c.Fuse.Flasher < 11) {
            EXPECT_NE(plan.Problem.find("with an ISP programmer"), std::string::npos)
                << plan.Problem;
        } else {
            EXPECT_NE(plan.Problem.find(c.Problem), std::string::npos) << plan.Problem;
        }
    }
}

// The lines carry no names, so their order alone tells which byte is which, and the layout tells
// how many there must be. Blank lines, avrdude's own messages, spaces and a trailing carriage
// return do no harm, and decimal 223 counts as 0xdf.
TEST(ParseFuseRead, TakesOneByteALineInTheOrderAsked) {
    const TFuseLayout& m168 = *FuseLayout(2);
    const TFuseLayout& m8 = *FuseLayout(1);
    const struct {
        const TFuseLayout* Layout;
        Strings Out;
        // Two kinds of absence differ here. No value at all means the read failed, while a set
        // whose third byte is absent is a good read of an ATmega8. One line too few or too many,
        // or a number outside 0 to 0xff such as 0x1df, fails the whole read and gives no partial
        // set.
        std::optional<TFuseValues> Values;
    } Cases[] = {
        {&m168, {"0x62", "0xdf", "0xf9"}, TFuseValues{{0x62, 0xdf, 0xf9}}},
        {&m168, {" 0X62\r", "", "223", "0xF9 "}, TFuseValues{{0x62, 0xdf, 0xf9}}},
        {&m168,
         {"avrdude: safemode: Fuses OK", "0x62", "0xdf", "0x1"},
         TFuseValues{{0x62, 0xdf, 1}}},
        {&m8, {"0xe1", "0xd9"}, TFuseValues{{0xe1, 0xd9, std::nullopt}}},
        {&m168, {"0x62", "0xdf"}, std::nullopt},
        {&m8, {"0xe1", "0xd9", "0xff"}, std::nullopt},
        {&m168, {"0x62", "0x1df", "0xf9"}, std::nullopt},
        {&m168, {"0x62", "-1", "0xf9"}, std::nullopt},
        {&m168, {}, std::nullopt},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(testing::PrintToString(c.Out));
        EXPECT_EQ(ParseFuseRead(c.Out, *c.Layout), c.Values);
    }
}

TEST(RunFuseRead, GivesTheChipsValuesOrSaysWhyNot) {
    TFakeTools fake;
    const TFuseLayout& m168 = *FuseLayout(2);
    // One plan serves all three runs below, so whatever differs between them comes from the fake
    // tool and not from the command.
    const TProgrammerPlan plan = MakeFuseReadPlan({2, 0, 0}, 1);

    // The fake keeps each byte as a file under its chip directory, which is how the next step can
    // take a single one away.
    fake.PlayChip({{"lfuse", "0x62"}, {"hfuse", "0xdf"}, {"efuse", "0xf9"}});
    TFuseRead read = RunFuseRead(plan, m168, nullptr);
    EXPECT_EQ(read.Values, (TFuseValues{{0x62, 0xdf, 0xf9}}));
    EXPECT_TRUE(read.Failure.empty());

    // A byte that cannot be read: avrdude fails and says why.
    std::filesystem::remove(fake.Dir / "chip" / "efuse");
    read = RunFuseRead(plan, m168, nullptr);
    // Although the low and high bytes are still there, the result holds no values at all.
    EXPECT_FALSE(read.Values);
    EXPECT_EQ(read.Messages, Strings{"avrdude: error: unable to read efuse"});
    EXPECT_EQ(read.Failure, "Reading the fuses failed (avrdude ended with status 1).");

    // A clean exit without the values is no read either.
    unsetenv("FAKE_AVRDUDE_FUSES");
    // Now the fake prints one line where the ATmega168 needs three, so the failure has to come
    // from parsing the output and not from the exit status.
    fake.Play("avrdude", "out", "0x62\n");
    read = RunFuseRead(plan, m168, nullptr);
    EXPECT_FALSE(read.Values);
    EXPECT_NE(read.Failure.find("did not print one value per fuse byte"), std::string::npos);
    // Three reads make three calls: a failed read is not tried again behind the caller's back. The
    // assertion also guards the index in the next line.
    ASSERT_EQ(fake.Calls().size(), 3u);
    EXPECT_EQ(fake.Calls()[0], plan.Command.Argv);
}

}  // namespace
