// The example programs: every one, for every controller, is built by the
// real avr-gcc with warnings as errors (a register or vector name that the
// controller does not have stops it), and says what to wire.
#include "app/core/examples.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "toolchain/settings_check.h"

// POSIX leaves the declaration of this variable to the program. Passing it on gives the compiler
// the same environment as the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Looks in two fixed folders only, whereas RunTool finds the program through PATH. A compiler
// installed elsewhere counts as absent here.
bool HaveAvrGcc() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"})
        if (access((std::string(dir) + "/avr-gcc").c_str(), X_OK) == 0) return true;
    return false;
}

// Runs argv with its output into log; the exit status, or -1.
int RunTool(const std::vector<std::string>& argv, const fs::path& log) {
    // The pointers borrow the strings of argv, which outlive the child's start. The cast is there
    // because the spawn call takes char* without const, and the null pointer marks the end of the
    // list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: descriptor 1 is first opened on the log, then 2 is made a copy of it. The
    // other way round, the error output, where the compiler's messages go, would still lead to the
    // old standard output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // The spawn call returns an error number instead of setting errno, so anything but 0 means
    // that no child was started and there is nothing to wait for.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    // A child ended by a signal has no exit status and gives -1, which cannot be mistaken for a
    // real status of 0 to 255.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A file that cannot be opened reads as an empty string, so a missing log only shortens the
// failure message.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Example and controller (McuTyp); the clock preset goes round with both,
// so that each example meets each of the three clocks.
class ExampleBuild : public ::testing::TestWithParam<std::tuple<TExample, int>> {};

TEST_P(ExampleBuild, BuildsWithNoWarningAndNamesItsWiring) {
    // On a developer's machine a missing compiler skips the test; where CI is set it fails, so
    // that the builds cannot drop out unnoticed.
    if (!HaveAvrGcc()) {
        if (std::getenv("CI")) FAIL() << "avr-gcc is not installed";
        GTEST_SKIP() << "avr-gcc is not installed";
    }
    const auto [example, mcuTyp] = GetParam();
    const std::string mcu = McuName(mcuTyp).value();
    // Four controllers in a row cover all remainders of 3. An example with the value 1 gets the
    // presets 1, 2, 0 and 1 for the controllers 0 to 3.
    const int preset = (static_cast<int>(example) + mcuTyp) % 3;
    const uint32_t clock = PresetClockHz(preset);
    const std::optional<std::string> text = ExampleText(example, mcu, clock);
    ASSERT_TRUE(text);

    EXPECT_NE(text->find("#ifndef F_CPU\n"), std::string::npos);
    EXPECT_NE(text->find("#define F_CPU " + std::to_string(clock) + "UL\n"), std::string::npos);
    EXPECT_NE(text->find(" * Wiring: "), std::string::npos);
    EXPECT_EQ(text->find('@'), std::string::npos) << "a word left out:\n" << *text;

    std::string pattern = (fs::temp_directory_path() / "tolve-example-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the path may be taken
    // from pattern only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path source = dir / ExampleFileName(example);
    // The unnamed stream is closed at the end of this statement, so the whole text is on disk
    // before the compiler reads it.
    std::ofstream(source, std::ios::binary) << *text;
    const int status = RunTool({"avr-gcc", "-mmcu=" + mcu, "-std=c99", "-Os", "-Wall", "-Wextra",
                                "-Werror", source.string(), "-o", (dir / "example.elf").string()},
                               dir / "log");
    EXPECT_EQ(status, 0) << ReadFile(dir / "log") << "\n" << *text;
    EXPECT_TRUE(fs::exists(dir / "example.elf"));
    // The checks above let the test go on after a failure, so this clean-up is still reached. With
    // an error code the removal does not throw.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// The end of the range is exclusive, so the controllers are 0 to 3. A fifth one needs a larger end
// here to be tested.
INSTANTIATE_TEST_SUITE_P(EveryExampleAndController, ExampleBuild,
                         ::testing::Combine(::testing::ValuesIn(AllExamples),
                                            ::testing::Range(0, 4)),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // last two characters, the ".c", are cut off before the controller's
                             // name is added.
                             std::string name(ExampleFileName(std::get<0>(info.param)));
                             name = name.substr(0, name.size() - 2);
                             return name + "_" + McuName(std::get<1>(info.param)).value();
                         });

TEST(Examples, PinsAndNamesFollowTheController) {
    // Name, the LED pin, and a word of the UART registers' naming.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"attiny2313", "ATtiny2313", "LED from PB0", "UCSRA"},
        {"atmega8", "ATmega8", "LED from PB0", "UCSRA"},
        {"atmega168", "ATmega168", "LED from PB5", "UCSR0A"},
        {"atmega328p", "ATmega328P", "LED from PB5", "UCSR0A"},
    };
    for (const auto& [mcu, title, led, uart] : cases) {
        SCOPED_TRACE(mcu);
        const std::string blink = ExampleText(TExample::Blink, mcu, 8'000'000).value();
        EXPECT_NE(blink.find(std::string("Controller: ") + title), std::string::npos) << blink;
        EXPECT_NE(blink.find(led), std::string::npos) << blink;
        const std::string echo = ExampleText(TExample::UartEcho, mcu, 8'000'000).value();
        EXPECT_NE(echo.find(uart), std::string::npos) << echo;
        EXPECT_NE(echo.find("TXD (PD1)"), std::string::npos) << echo;
    }
    // An unknown controller gives no text at all instead of one for some default controller.
    EXPECT_FALSE(ExampleText(TExample::Blink, "atmega16", 8'000'000));
    EXPECT_FALSE(ExampleText(TExample::Blink, "", 8'000'000));
}

}  // namespace
