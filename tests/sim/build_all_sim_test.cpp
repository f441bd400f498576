// A program of several files, built by Build all with the installed tools,
// runs in tolve-sim: its UART code from uart.c prints through the
// simulated board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "project/project_file.h"
#include "project/project_flags.h"
#include "sim/sim_protocol.h"
#include "sim_process.h"
#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_folder.h"
#include "toolchain/project_build.h"
#include "toolchain/tool_report.h"

namespace {

TEST(BuildAllInTheSimulator, TheLinkedProgramPrintsThroughItsUart) {
    REQUIRE_REAL_TOOL("avr-gcc");
    TBuildFolder f;
    f.Write("uart.h",
            "#ifndef UART_H\n#define UART_H\nvoid uart_init(void);\n"
            "void uart_puts(const char *s);\n#endif\n");
    // At 16 MHz a divider of 103 gives 16000000 / (16 * 104), about 9615 baud. Each byte waits for
    // UDRE0, so none overwrites the one before it.
    f.Write("uart.c",
            "#include <avr/io.h>\n#include \"uart.h\"\n"
            "void uart_init(void) { UBRR0H = 0; UBRR0L = 103; UCSR0B = _BV(TXEN0); }\n"
            "void uart_puts(const char *s) {\n"
            "    while (*s) { while (!(UCSR0A & _BV(UDRE0))); UDR0 = *s++; }\n}\n");
    f.Write("main.c",
            "#include \"uart.h\"\n"
            "int main(void) { uart_init(); uart_puts(\"from uart.c\\r\\n\"); for (;;); }\n");
    // The plan is given main.c alone. The functions it calls are in uart.c, so the program links
    // only if the build takes in that file too.
    const std::vector<std::string> report = RunBuildAll(MakeBuildAllPlan(f.Path("main.c"), 3, 0));
    ASSERT_FALSE(report.empty());

    // Started paused, so that nothing is printed before the test has opened the terminal and set
    // it up.
    TSimProcess sim({"--mcu", "atmega328p", "--clock", "16000000", "--paused", f.Path("main.elf")});
    const auto uart = sim.WaitForPrefix("uart ");
    ASSERT_TRUE(uart) << "tolve-sim did not start on the linked program";
    const int fd = open(ParseSimMessage(*uart).Text.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    // Without raw mode the terminal would by default turn the carriage return into a newline, and
    // the "\r\n" awaited below would not arrive.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    sim.Send("resume");
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // The short wait lets the loop look at the five-second limit again, and read is called
        // only when poll reports something, so it does not block.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        // One read may bring just part of the text, so the pieces are joined until the line end is
        // there.
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    EXPECT_EQ(got, "from uart.c\r\n");
    sim.Send("quit");
    EXPECT_EQ(sim.Wait(), 0);
}

}  // namespace

namespace {

// A project's clock reaches the program as F_CPU and the simulator as its
// clock: _delay_ms(50) then takes 50 ms of simulated time, within 2 %. With
// F_CPU at the default 16 MHz on an 8 MHz board the delay would take twice
// as long.
TEST(ProjectInTheSimulator, TheProjectsClockTimesTheProgramsDelays) {
    REQUIRE_REAL_TOOL("avr-gcc");
    TBuildFolder f;
    f.Write("tolve.project", "controller = atmega328p\nclock = 8000000\nname = lamp\n");
    f.Write("main.c",
            "#include <avr/io.h>\n#include <util/delay.h>\n"
            "int main(void) { DDRB = 1; for (;;) { PORTB ^= 1; _delay_ms(50); } }\n");
    const TProjectLoad load = LoadProject(f.Dir());
    ASSERT_TRUE(load.Project) << load.Message;
    const TProject& project = *load.Project;
    ASSERT_EQ(project.Clock, 8000000u);
    TToolReport report(1000);
    ASSERT_EQ(RunBuildAll(ProjectBuildPlan(project, 3), report), TRunEnd::Done);

    TSimProcess sim(
        {"--mcu", "atmega328p", "--clock", std::to_string(project.Clock), ProjectElf(project)});
    std::vector<uint64_t> edges;
    // No level has been seen yet, so the first one is a starting point and not an edge.
    int last = -1;
    while (edges.size() < 7) {
        const auto line = sim.WaitForPrefix("pins ", std::chrono::seconds(5));
        ASSERT_TRUE(line) << "pins stopped coming after " << edges.size() << " edges";
        const TSimMessage m = ParseSimMessage(*line);
        ASSERT_EQ(m.Ports.at(0).Name, 'B');
        const int level = m.Ports[0].Port & 1;
        // ChangedUs is in simulated time, so a slow or busy host does not stretch the measured
        // delay. A pins line with an unchanged level adds no edge.
        if (last != -1 && level != last) edges.push_back(m.Ports[0].ChangedUs);
        last = level;
    }
    // Seven edges enclose six delays; averaging over them evens out small differences between
    // single edges.
    const double period = static_cast<double>(edges.back() - edges.front()) / (edges.size() - 1);
    EXPECT_NEAR(period, 50'000.0, 1'000.0) << "50 ms between edges, within 2 %";
}

}  // namespace
