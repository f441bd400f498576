// The 1200-baud touch: the port is set to 1200 baud and let go, and the
// boot loader's port is the one that appears afterwards, under a new name
// or the old one, while the devices that were there all along are left
// alone; no port in time, a port that cannot be opened and a cancel each
// end the wait with what happened.
#include "serial/boot_touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "serial/boot_ports.h"

namespace {

using Strings = std::vector<std::string>;

class BootTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Ports.Plug("ttyACM0"));
        // A converter cable that stays plugged in all along.
        ASSERT_TRUE(Ports.Plug("ttyUSB0"));
        ASSERT_TRUE(Ports.Watch("ttyACM0"));
    }

    // Touches ttyACM0; board(ports, look) plays the board at each look
    // at the ports, after the test has seen what the touch did.
    using TBoard = std::function<void(TBootPorts&, int)>;
    TTouchResult Touch(const TBoard& board, TTouchTiming timing = {}) {
        int looks = 0;
        return TouchForBootLoader(
            Ports.Path("ttyACM0"), [this](const std::string& line) { Said.push_back(line); },
            [&] {
                if (++looks == 1) {
                    SpeedAtTouch = Ports.WatchedSpeed();
                    FreeAfterTouch = Ports.WatchedFree();
                    Ports.StopWatching();
                }
                board(Ports, looks);
                return false;
            },
            timing);
    }

    TBootPorts Ports;
    Strings Said;
    speed_t SpeedAtTouch = B0;
    bool FreeAfterTouch = false;
};

TEST_F(BootTouchTest, TheBootLoadersPortIsTheOneThatAppearsAfterTheTouch) {
    const struct {
        const char* What;
        TBoard Board;
        std::string Found;
    } Cases[] = {
        {"under another name",
         [](TBootPorts& p, int look) {
             if (look != 3) return;
             p.Unplug("ttyACM0");
             EXPECT_TRUE(p.Plug("ttyACM1"));
         },
         "ttyACM1"},
        {"under the same name after a gap",
         [](TBootPorts& p, int look) {
             if (look == 3) p.Unplug("ttyACM0");
             if (look == 5) {
                 EXPECT_TRUE(p.Plug("ttyACM0"));
             }
         },
         "ttyACM0"},
        {"as another device under the same name, with no gap",
         [](TBootPorts& p, int look) {
             if (look == 3) {
                 EXPECT_TRUE(p.Plug("ttyACM0"));
             }
         },
         "ttyACM0"},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.What);
        Said.clear();
        const TTouchResult r = Touch(c.Board);
        EXPECT_TRUE(r.Found) << r.Problem;
        EXPECT_FALSE(r.Cancelled);
        EXPECT_EQ(r.Device, Ports.Path(c.Found));
        EXPECT_EQ(r.Problem, "");
        EXPECT_EQ(SpeedAtTouch, B1200) << "opened at 1200 baud";
        EXPECT_TRUE(FreeAfterTouch) << "and closed again before the wait";
        EXPECT_EQ(Said, (Strings{"Touching " + Ports.Path("ttyACM0") + " at 1200 baud...",
                                 "Boot loader found at " + Ports.Path(c.Found)}));
        // The next case starts from a board running its program on ttyACM0.
        Ports.Unplug("ttyACM1");
        ASSERT_TRUE(Ports.Plug("ttyACM0"));
        ASSERT_TRUE(Ports.Watch("ttyACM0"));
    }
}

TEST_F(BootTouchTest, APortThatNeverAppearsEndsTheWaitWithAMessage) {
    const TTouchResult r = Touch([](TBootPorts&, int) {}, {150, 10});
    EXPECT_FALSE(r.Found);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(r.Device, "");
    EXPECT_EQ(r.Problem, "No boot loader port appeared within 1 s after the touch of " +
                             Ports.Path("ttyACM0") +
                             ": is that the port of a Leonardo or Pro Micro with its boot loader?");
    EXPECT_EQ(SpeedAtTouch, B1200);
    EXPECT_EQ(Said, Strings{"Touching " + Ports.Path("ttyACM0") + " at 1200 baud..."});
}

TEST_F(BootTouchTest, APortThatGoesAwayAndStaysAwayIsNoBootLoader) {
    // The board restarted but its boot loader never showed up.
    const TTouchResult r = Touch(
        [](TBootPorts& p, int look) {
            if (look == 2) p.Unplug("ttyACM0");
        },
        {150, 10});
    EXPECT_FALSE(r.Found);
    EXPECT_NE(r.Problem.find("No boot loader port appeared"), std::string::npos) << r.Problem;
}

TEST_F(BootTouchTest, ACancelEndsTheWait) {
    int looks = 0;
    const TTouchResult r = TouchForBootLoader(Ports.Path("ttyACM0"), nullptr,
                                              [&] { return ++looks == 3; }, {5000, 10});
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(r.Problem, "The wait for the boot loader was cancelled");
}

TEST_F(BootTouchTest, APortThatCannotBeOpenedIsSaidAtOnce) {
    int looks = 0;
    const TTouchResult r = TouchForBootLoader(
        Ports.Path("ttyACM7"), [this](const std::string& line) { Said.push_back(line); },
        [&] { return ++looks > 0; });
    EXPECT_FALSE(r.Found);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(looks, 0) << "no wait";
    EXPECT_EQ(r.Problem, "Cannot open " + Ports.Path("ttyACM7") +
                             " for the 1200-baud touch: No such file or directory");
}

}  // namespace
