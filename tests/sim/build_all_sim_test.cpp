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

#include "sim/sim_protocol.h"
#include "sim_process.h"
#include "toolchain/build_all_plan.h"
#include "toolchain/build_all_run.h"
#include "toolchain/build_folder.h"

namespace {

TEST(BuildAllInTheSimulator, TheLinkedProgramPrintsThroughItsUart) {
    REQUIRE_REAL_TOOL("avr-gcc");
    TBuildFolder f;
    f.Write("uart.h",
            "#ifndef UART_H\n#define UART_H\nvoid uart_init(void);\n"
            "void uart_puts(const char *s);\n#endif\n");
    // The divider 103 gives 16000000 / (16 * 104), about 9615 baud. uart_puts waits for an empty
    // data register before each byte, so none is overwritten.
    f.Write("uart.c",
            "#include <avr/io.h>\n#include \"uart.h\"\n"
            "void uart_init(void) { UBRR0H = 0; UBRR0L = 103; UCSR0B = _BV(TXEN0); }\n"
            "void uart_puts(const char *s) {\n"
            "    while (*s) { while (!(UCSR0A & _BV(UDRE0))); UDR0 = *s++; }\n}\n");
    f.Write("main.c",
            "#include \"uart.h\"\n"
            "int main(void) { uart_init(); uart_puts(\"from uart.c\\r\\n\"); for (;;); }\n");
    const std::vector<std::string> report = RunBuildAll(MakeBuildAllPlan(f.Path("main.c"), 3, 0));
    ASSERT_FALSE(report.empty());

    // Started paused, so that the program cannot print before the terminal is open and in raw
    // mode.
    TSimProcess sim({"--mcu", "atmega328p", "--clock", "16000000", "--paused", f.Path("main.elf")});
    const auto uart = sim.WaitForPrefix("uart ");
    ASSERT_TRUE(uart) << "tolve-sim did not start on the linked program";
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test.
    const int fd = open(ParseSimMessage(*uart).Text.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    // Without raw mode the terminal would by default turn the carriage return into a newline, and
    // the text waited for below would never match.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    sim.Send("resume");
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The short poll lets the loop look at its five-second deadline even when nothing arrives. The
    // text may come in pieces, so they are gathered until the line end is there.
    while (got.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    EXPECT_EQ(got, "from uart.c\r\n");
    sim.Send("quit");
    EXPECT_EQ(sim.Wait(), 0);
}

}  // namespace
