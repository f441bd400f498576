// The installed avrdude reads the command lines of the boards' programmers
// as meant: with -n added and no board at the port, each one gets as far as
// opening the port, so its programmer, options and part are all known.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "settings/core/settings_ext.h"
#include "toolchain/command_runner.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/real_tools.h"
#include "toolchain/run_watch.h"
#include "toolchain/settings_check.h"

namespace {

// Stops avrdude once it has said it cannot open the port: some programmers
// (wiring) go on trying for a long time after that.
class TUntilPortFailed : public TRunWatch {
public:
    explicit TUntilPortFailed(const std::vector<std::string>& lines) : Lines(lines) {}
    void Started(const std::string&) override {}
    bool Pump() override {
        for (const std::string& line : Lines)
            if (line.find("cannot open port") != std::string::npos) return true;
        return false;
    }

private:
    const std::vector<std::string>& Lines;
};

TEST(RealAvrdude, KnowsEveryBoardProgrammersArguments) {
    REQUIRE_REAL_TOOL("avrdude");
    TScratchDir scratch;
    const std::string hex = (scratch.Path / "blink.hex").string();
    std::ofstream(hex) << ":020000000C94DE\n:00000001FF\n";
    // A device path with nothing behind it.
    SettingsExt.ProgrammerDevice = (scratch.Path / "ttyACM0").string();
    for (int flasher : {FlasherArduinoISP, FlasherMega2560, FlasherLeonardo, FlasherBootLoader19200,
                        FlasherUrclock}) {
        for (const TProgrammerPlan& plan : {MakeFlashPlan(hex, {3, flasher}, ProgPortDevice, true),
                                            MakeResetPlan({3, flasher}, ProgPortDevice)}) {
            SCOPED_TRACE(plan.Command.Text());
            ASSERT_EQ(plan.Problem, "");
            ASSERT_FALSE(plan.PortIsUSB);
            TToolCommand command = plan.Command;
            command.Argv.push_back("-n");
            std::vector<std::string> lines;
            TUntilPortFailed watch(lines);
            RunToolStep(
                command, TToolStream::StdErr,
                [&lines](std::string_view line) { lines.emplace_back(line); }, &watch);
            std::string all;
            for (const std::string& line : lines) all += line + "\n";
            EXPECT_NE(all.find("cannot open port " + SettingsExt.ProgrammerDevice),
                      std::string::npos)
                << all;
            for (const char* refusal : {"cannot find programmer", "invalid option",
                                        "Usage:", "not found", "unknown", "Valid programmers"})
                EXPECT_EQ(all.find(refusal), std::string::npos) << refusal << "\n" << all;
        }
    }
    SettingsExt.ProgrammerDevice.clear();
}

}  // namespace
