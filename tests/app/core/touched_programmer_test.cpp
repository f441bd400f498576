// A programmer run as its plan asks: the Leonardo's boot loader is woken by
// the touch and avrdude (the fake one) runs on the port it came up on, with
// the touch's progress between the header and avrdude's lines; no port in
// time runs no avrdude; every other programmer runs avrdude at once.
#include "app/core/touched_programmer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "serial/boot_ports.h"
#include "settings/core/settings_ext.h"
#include "toolchain/fake_tools.h"
#include "toolchain/programmer_plan.h"
#include "toolchain/run_watch.h"
#include "toolchain/settings_check.h"
#include "toolchain/tool_report.h"

namespace {

using Strings = std::vector<std::string>;

// Plays the board at each Pump and notes what the run said it started.
class TBoardWatch : public TRunWatch {
public:
    explicit TBoardWatch(std::function<void(int)> board) : Board(std::move(board)) {}
    void Started(const std::string& program) override { Programs.push_back(program); }
    bool Pump() override {
        Board(++Pumps);
        return false;
    }

    Strings Programs;

private:
    std::function<void(int)> Board;
    int Pumps = 0;
};

class TouchedProgrammerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Ports.Plug("ttyACM0"));
        SettingsExt.ProgrammerDevice = "/dev/ttyACM0";
        Tools.Play("avrdude", "err", "avrdude: 1234 bytes of flash written\n");
    }
    void TearDown() override { SettingsExt.ProgrammerDevice.clear(); }

    TBootPorts Ports;
    TFakeTools Tools;
    TToolReport Report{1000};
    Strings Ready;  // the commands ready was told of
    std::function<void(const TToolCommand&)> OnReady = [this](const TToolCommand& c) {
        Ready.push_back(c.Text());
    };
};

TEST_F(TouchedProgrammerTest, AvrdudeRunsOnThePortTheBootLoaderCameUpOn) {
    const TProgrammerPlan plan =
        MakeFlashPlan("/p/blink.hex", {3, FlasherLeonardo}, ProgPortDevice, false);
    ASSERT_TRUE(plan.Touch1200);
    TBoardWatch watch([this](int pump) {
        if (pump != 2) return;
        Ports.Unplug("ttyACM0");
        EXPECT_TRUE(Ports.Plug("ttyACM1"));
    });
    const TProgrammerRun run = RunPlannedProgrammer(plan, Report, &watch, OnReady);
    EXPECT_EQ(run.End, TRunEnd::Done);
    EXPECT_EQ(run.Reason, "");
    const std::string boot = Ports.Path("ttyACM1");
    const Strings argv{"avrdude", "-c", "avr109", "-p", "m328p",
                       "-P",      boot, "-V",     "-U", "flash:w:/p/blink.hex:i"};
    EXPECT_EQ(Tools.Calls(), std::vector<Strings>{argv});
    EXPECT_EQ(Report.Texts(),
              (Strings{"Flashes Controller using Leonardo: /p/blink.hex",
                       "Touching " + Ports.Path("ttyACM0") + " at 1200 baud...",
                       "Boot loader found at " + boot, "avrdude: 1234 bytes of flash written"}));
    ASSERT_EQ(Ready.size(), 1u);
    EXPECT_NE(Ready[0].find("-P " + boot), std::string::npos) << Ready[0];
    EXPECT_EQ(watch.Programs, (Strings{"1200-baud touch", "avrdude"}));
}

TEST_F(TouchedProgrammerTest, NoBootLoaderPortRunsNoAvrdude) {
    TProgrammerPlan plan = MakeResetPlan({3, FlasherLeonardo}, ProgPortDevice);
    ASSERT_TRUE(plan.Touch1200);
    TBoardWatch watch([](int) {});
    // The board is not plugged in: said at once, before any wait (the
    // wait that runs out is the touch's own test).
    Ports.Unplug("ttyACM0");
    const TProgrammerRun run = RunPlannedProgrammer(plan, Report, &watch, OnReady);
    EXPECT_EQ(run.End, TRunEnd::Failed);
    EXPECT_EQ(run.Reason, "no boot loader port");
    EXPECT_TRUE(Tools.Calls().empty());
    EXPECT_TRUE(Ready.empty());
    const Strings texts = Report.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "Cannot open " + Ports.Path("ttyACM0") +
                            " for the 1200-baud touch: No such file or directory");
}

TEST_F(TouchedProgrammerTest, OtherProgrammersRunAvrdudeAtOnce) {
    const TProgrammerPlan plan =
        MakeFlashPlan("/p/blink.hex", {3, FlasherArduinoISP}, ProgPortDevice, true);
    ASSERT_FALSE(plan.Touch1200);
    TBoardWatch watch([](int) {});
    const TProgrammerRun run = RunPlannedProgrammer(plan, Report, &watch, OnReady);
    EXPECT_EQ(run.End, TRunEnd::Done);
    EXPECT_EQ(Tools.Calls(), std::vector<Strings>{plan.Command.Argv});
    EXPECT_EQ(Ready, Strings{plan.Command.Text()});
    EXPECT_EQ(Report.Texts(), (Strings{"Flashes Controller using Arduino as ISP: /p/blink.hex",
                                       "avrdude: 1234 bytes of flash written"}));
}

}  // namespace
