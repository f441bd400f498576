// The formatter run as a filter: the real clang-format-14 on a file, a
// block, under a project's .clang-format; a missing formatter; a stop.
#include "toolchain/clang_format.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "toolchain/real_tools.h"
#include "toolchain/run_watch.h"
#include "toolchain/text_filter.h"

namespace {

const std::string Messy = "int  main( ){return 0;}\nint   x=1;\nint   y=2;\n";

TEST(ClangFormat, CommandKeepsTheFileOneArgumentAndAddsTheBlock) {
    EXPECT_EQ(
        ClangFormatCommand("clang-format-14", "/home/u/my blink; rm.c").Argv,
        (std::vector<std::string>{"clang-format-14", "--assume-filename=/home/u/my blink; rm.c",
                                  "--style=file", "--fallback-style=LLVM"}));
    // These checks rely on the block option being the last argument.
    EXPECT_EQ(ClangFormatCommand("clang-format", "/a.c", 3, 7).Argv.back(), "--lines=3:7");
    // A block given backwards is still one line at least.
    EXPECT_EQ(ClangFormatCommand("clang-format", "/a.c", 5, 2).Argv.back(), "--lines=5:5");
}

TEST(ClangFormat, FoundInPathWithTheVersionedNameFirst) {
    TScratchDir Dir;
    const std::string Path = Dir.Path.string();
    EXPECT_EQ(FindClangFormat(Path), "");
    for (const char* Name : {"clang-format", "clang-format-14"}) {
        const std::string File = Path + "/" + Name;
        std::ofstream(File) << "#!/bin/sh\n";
        // A file made by ofstream has no execute permission, so it is set here before the search.
        ASSERT_EQ(chmod(File.c_str(), 0755), 0);
        EXPECT_EQ(FindClangFormat("/nonexistent:" + Path), Name);
    }
}

TEST(ClangFormat, RealToolFormatsAFileABlockAndHonoursTheProjectStyle) {
    REQUIRE_REAL_TOOL("clang-format-14");
    TScratchDir Dir;
    const std::string File = (Dir.Path / "main.c").string();
    // main.c is never created: the text comes from Messy, and the path serves to tell the language
    // and where to look for a style file.
    TFilterResult Whole = RunTextFilter(ClangFormatCommand("clang-format-14", File), Messy);
    ASSERT_TRUE(Whole.Ok()) << Whole.Err;
    EXPECT_EQ(Whole.Out, "int main() { return 0; }\nint x = 1;\nint y = 2;\n");

    TFilterResult Block = RunTextFilter(ClangFormatCommand("clang-format-14", File, 2, 2), Messy);
    ASSERT_TRUE(Block.Ok()) << Block.Err;
    EXPECT_EQ(Block.Out, "int  main( ){return 0;}\nint x = 1;\nint   y=2;\n");

    // The temporary stream closes at the end of the statement, so the style file is complete
    // before the formatter starts.
    std::ofstream(Dir.Path / ".clang-format") << "IndentWidth: 8\nBreakBeforeBraces: Linux\n";
    TFilterResult Styled = RunTextFilter(ClangFormatCommand("clang-format-14", File),
                                         "int f(int a){if(a){return 1;}return 0;}\n");
    ASSERT_TRUE(Styled.Ok()) << Styled.Err;
    EXPECT_EQ(Styled.Out,
              "int f(int a)\n{\n        if (a) {\n                return 1;\n        }\n"
              "        return 0;\n}\n");
}

TEST(TextFilter, PassesLargeTextBothWaysAndReportsFailures) {
    // More than a pipe holds in both directions at once: neither side stalls.
    std::string Big;
    // This gives 208890 bytes, well above the usual 64 KiB of a Linux pipe.
    for (int I = 0; I < 20000; ++I) Big += "line " + std::to_string(I) + "\n";
    TFilterResult Cat = RunTextFilter({{"cat"}}, Big);
    ASSERT_TRUE(Cat.Ok()) << Cat.Err;
    EXPECT_EQ(Cat.Out, Big);

    TFilterResult Missing = RunTextFilter({{"no-such-formatter-here"}}, "x");
    EXPECT_FALSE(Missing.Ok());
    // 127 is the shell's customary status for a command that was not found.
    EXPECT_EQ(Missing.Status, 127);
    EXPECT_NE(Missing.Err.find("no-such-formatter-here"), std::string::npos);

    // A tool that fails without reading its input: an error, not a hang or SIGPIPE.
    TFilterResult Failed = RunTextFilter({{"sh", "-c", "echo bad style >&2; exit 1"}}, Big);
    EXPECT_EQ(Failed.Status, 1);
    EXPECT_EQ(Failed.Err, "bad style\n");
}

TEST(TextFilter, StopsWhenTheWatchAsks) {
    struct TStopAtOnce : TRunWatch {
        void Started(const std::string&) override {}
        // The first call lets the run go on and the second asks for the stop, so the child is
        // cancelled while it is already being watched.
        bool Pump() override { return ++Pumps >= 2; }
        int Pumps = 0;
    } Watch;
    TFilterResult Stopped = RunTextFilter({{"sleep", "30"}}, "", &Watch);
    EXPECT_TRUE(Stopped.Cancelled);
    EXPECT_FALSE(Stopped.Ok());
    EXPECT_EQ(Stopped.Err, "sleep was cancelled");
}

}  // namespace
