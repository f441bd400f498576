// The command runner against the fake tools: argument vectors reach the
// tool untouched, the chosen stream is collected and the other dropped,
// exit statuses, floods, programs that cannot start and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "toolchain/command_runner.h"
#include "toolchain/fake_tools.h"
#include "toolchain/line_splitter.h"

namespace {

using Strings = std::vector<std::string>;

// A whole text through the splitter the runner feeds its pipes into.
Strings SplitToolLines(std::string_view text) {
    Strings lines;
    const TLineSplitter::TSink sink = [&](std::string_view line) { lines.emplace_back(line); };
    TLineSplitter splitter;
    splitter.Feed(text, sink);
    splitter.Finish(sink);
    return lines;
}

TEST(SplitToolLines, SplitsAtEveryKindOfLineBreak) {
    const struct {
        std::string Text;
        Strings Lines;
    } Cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo\rthree\n", {"one", "two", "three"}},
        {"\n\n", {"", ""}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SplitToolLines(c.Text), c.Lines);
    }
}

TEST(RunToolStep, ArgumentsReachTheToolAsTheyAre) {
    TFakeTools fake;
    // Blanks, quotes and shell characters stay inside one argument each.
    const Strings argv{
        "avr-gcc", "/tmp/my dir/blink.c", "-c", "it's \"quoted\"", "$(touch x); `y` | z", "",
        "*.c"};
    TStepResult r = RunToolStep(TToolCommand{argv}, TToolStream::StdErr);
    EXPECT_EQ(r.Status, 0);
    ASSERT_EQ(fake.Calls().size(), 1u);
    EXPECT_EQ(fake.Calls()[0], Strings({"avr-gcc", "/tmp/my dir/blink.c", "-c", "it's \"quoted\"",
                                        "$(touch x); `y` | z", "", "*.c"}));
    EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(RunToolStep, CollectsTheChosenStreamAndDropsTheOther) {
    TFakeTools fake;
    fake.Play("avrdude", "out", "on stdout 1\non stdout 2\n");
    fake.Play("avrdude", "err", "on stderr\r\n");
    EXPECT_EQ(RunToolStep({{"avrdude"}}, TToolStream::StdErr).Lines, Strings({"on stderr"}));
    EXPECT_EQ(RunToolStep({{"avrdude"}}, TToolStream::StdOut).Lines,
              Strings({"on stdout 1", "on stdout 2"}));
}

TEST(RunToolStep, KeepsBothStreamsApartWhenBothAreAskedFor) {
    TFakeTools fake;
    // The last line of each stream has no line break: each stream is cut
    // into lines of its own, so nothing of one runs into the other.
    fake.Play("avrdude", "out", "0x62\n0xdf");
    fake.Play("avrdude", "err", "avrdude: reading lfuse\nprogress without end");
    Strings out, err;
    const TStepStatus r = RunToolStep(
        {{"avrdude"}}, [&](std::string_view l) { out.emplace_back(l); },
        [&](std::string_view l) { err.emplace_back(l); }, nullptr);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(out, Strings({"0x62", "0xdf"}));
    EXPECT_EQ(err, Strings({"avrdude: reading lfuse", "progress without end"}));

    // Why a tool did not run goes with the messages, not with the answer.
    out.clear();
    err.clear();
    const TStepStatus missing = RunToolStep(
        {{"no-such-tool-here"}}, [&](std::string_view l) { out.emplace_back(l); },
        [&](std::string_view l) { err.emplace_back(l); }, nullptr);
    EXPECT_EQ(missing.Status, 127);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(err.size(), 1u);
    EXPECT_NE(err[0].find("Cannot start no-such-tool-here"), std::string::npos) << err[0];
}

TEST(RunToolStep, GivesTheExitStatusWithTheOutput) {
    TFakeTools fake;
    fake.Play("avr-size", "err", "avr-size: 'x.elf': No such file\n");
    for (int status : {0, 1, 2, 255}) {
        SCOPED_TRACE(status);
        fake.Play("avr-size", "exit", std::to_string(status));
        TStepResult r = RunToolStep({{"avr-size", "x.elf"}}, TToolStream::StdErr);
        EXPECT_EQ(r.Status, status);
        EXPECT_EQ(r.Lines, Strings({"avr-size: 'x.elf': No such file"}));
    }
}

TEST(RunToolStep, AFloodOnEitherStreamNeverStallsTheTool) {
    TFakeTools fake;
    constexpr int Mb = 1 << 20;
    const std::string line = "a line of a noisy tool";  // 23 bytes with its line feed
    fake.Play("avr-gcc", "flood-err", std::to_string(Mb));
    fake.Play("avr-gcc", "out", "the last word\n");
    fake.Play("avr-gcc", "exit", "3");

    TStepResult kept = RunToolStep({{"avr-gcc"}}, TToolStream::StdErr);
    EXPECT_EQ(kept.Status, 3);
    ASSERT_EQ(kept.Lines.size(), static_cast<size_t>(Mb / 23 + 1));
    EXPECT_EQ(kept.Lines.front(), line);
    EXPECT_EQ(kept.Lines.back(), line.substr(0, Mb % 23));

    TStepResult dropped = RunToolStep({{"avr-gcc"}}, TToolStream::StdOut);
    EXPECT_EQ(dropped.Status, 3);
    EXPECT_EQ(dropped.Lines, Strings({"the last word"}));
}

TEST(RunToolStep, ToolThatReadsItsInputGetsEndOfFile) {
    // cat waits for input: it must see the end at once, not hang.
    TStepResult r = RunToolStep({{"cat"}}, TToolStream::StdOut);
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Lines.empty());
}

TEST(RunToolStep, TheToolGetsOnlyItsThreeStreams) {
    // A descriptor we hold without close-on-exec (a serial port, say).
    const int held = open("/dev/null", O_RDONLY);
    ASSERT_GE(held, 3);
    TStepResult r = RunToolStep({{"ls", "/proc/self/fd"}}, TToolStream::StdOut);
    close(held);
    EXPECT_EQ(r.Status, 0);
    // ls itself holds one more while it reads the directory.
    EXPECT_EQ(r.Lines, Strings({"0", "1", "2", "3"}));
}

TEST(RunToolStep, AProgramThatCannotStartIsOneClearLine) {
    TFakeTools fake;
    const struct {
        std::string Program;
        std::string Line;
    } Cases[] = {
        {"avr-gcc-that-is-not-there",
         "Cannot start avr-gcc-that-is-not-there: No such file or directory"},
        {"not-executable", "Cannot start not-executable: Permission denied"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Program);
        TStepResult r = RunToolStep({{c.Program, "x.c"}}, TToolStream::StdErr);
        EXPECT_NE(r.Status, 0);
        EXPECT_EQ(r.Lines, Strings{c.Line});
    }
}

TEST(RunToolStep, ASignalIsAFailureThatSaysWhichSignal) {
    TFakeTools fake;
    fake.Play("avrdude", "err", "avrdude: starting\n");
    fake.Play("avrdude", "signal", "TERM");
    TStepResult r = RunToolStep({{"avrdude", "-c", "usbtiny"}}, TToolStream::StdErr);
    EXPECT_EQ(r.Status, 128 + 15);
    EXPECT_EQ(r.Lines,
              Strings({"avrdude: starting", "avrdude was ended by signal 15 (Terminated)"}));
}

}  // namespace
