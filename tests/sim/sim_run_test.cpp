// tolve-sim with real programs built by the installed avr-gcc.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim/controllers.h"
#include "sim/sim_protocol.h"
#include "sim_process.h"
#include "toolchain/real_tools.h"

namespace {

using namespace std::chrono_literals;

// Builds source for a controller (the ATmega328P) at 16 MHz; the ELF's path.
std::string Build(const TScratchDir& dir, const std::string& name, const std::string& source,
                  const std::string& flags = "", const std::string& mcu = "atmega328p") {
    // The file name comes from name, so programs built in the same directory need different names
    // or they overwrite each other. Paths are quoted for the shell, while flags go in as they are
    // and may hold several options.
    const auto c = dir.Path / (name + ".c");
    const auto elf = dir.Path / (name + ".elf");
    std::ofstream(c) << source;
    const std::string cmd = "avr-gcc -mmcu=" + mcu + " -DF_CPU=16000000UL -Os " + flags + " -o '" +
                            elf.string() + "' '" + c.string() + "' 2>&1";
    // A failed build is recorded but does not stop the caller, which still gets the path and then
    // fails at the simulator too.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return elf.string();
}

// The clock is given here as an option, which is why the simulator's mcu line ends in "option" for
// programs that name no clock of their own.
std::vector<std::string> Args(const std::string& elf, const std::string& mcu = "atmega328p") {
    return {"--mcu", mcu, "--clock", "16000000", elf};
}

// The fixture is made anew for each test, and so is its scratch directory: programs of the same
// name in two tests do not meet.
class SimRun : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_REAL_TOOL("avr-gcc"); }
    TScratchDir Dir;
};

// Greets first and then echoes each byte received. UBRR 103 at 16 MHz gives 16000000 / (16 * 104),
// the 9615 baud that the test expects.
constexpr const char* EchoProgram = R"(
#include <avr/io.h>
static void put(char c) { while (!(UCSR0A & (1 << UDRE0))); UDR0 = c; }
int main(void) {
    UBRR0H = 0; UBRR0L = 103;
    UCSR0B = (1 << TXEN0) | (1 << RXEN0);
    UCSR0C = 3 << UCSZ00;
    for (const char* s = "Hello\r\n"; *s; ++s) put(*s);
    for (;;) if (UCSR0A & (1 << RXC0)) put(UDR0);
}
)";

TEST_F(SimRun, UartTalksThroughThePseudoTerminal) {
    TSimProcess sim(Args(Build(Dir, "echo", EchoProgram)));
    // The greeting and the controller are read as the first two lines, so their order is part of
    // what is checked; the later lines are found by prefix.
    ASSERT_EQ(sim.Line(), "hello tolve-sim 1");
    ASSERT_EQ(sim.Line(), "mcu atmega328p 16000000 option");
    const auto uart = sim.WaitForPrefix("uart ");
    ASSERT_TRUE(uart);
    const std::string path = ParseSimMessage(*uart).Text;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << path;
    // In the terminal's usual mode a carriage return would arrive as a newline, the simulator's
    // output would be echoed back to it, and "typed", which has no newline, would not be handed
    // over. Raw mode turns all of this off before the first read.
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);

    // Collects bytes until want has arrived or 5 s have passed. The short poll keeps the deadline
    // in force when nothing comes, and the text so far is returned either way, so a failed
    // comparison shows what did arrive.
    auto readUntil = [fd](const std::string& want) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    };
    EXPECT_EQ(readUntil("Hello\r\n"), "Hello\r\n");
    EXPECT_TRUE(sim.WaitForPrefix("baud ")) << "the program's UART speed is reported";
    // The line that the wait above ended on is the last one recorded.
    EXPECT_EQ(sim.Lines.back(), "baud 9615");
    ASSERT_EQ(write(fd, "typed", 5), 5);
    EXPECT_EQ(readUntil("typed"), "typed");
    close(fd);
    sim.Send("quit");
    EXPECT_EQ(sim.Wait(), 0);
}

TEST_F(SimRun, BlinkTogglesAtTheRateItsDelayImplies) {
    TSimProcess sim(Args(Build(Dir, "blink", R"(
#include <avr/io.h>
#include <util/delay.h>
int main(void) { DDRB = 1; for (;;) { PORTB ^= 1; _delay_ms(50); } }
)")));
    // Edge times in simulated microseconds, from the port's change stamp.
    std::vector<uint64_t> edges;
    // -1 means that no level is known yet, so the first line sets the level without counting as an
    // edge.
    int last = -1;
    while (edges.size() < 9) {
        const auto line = sim.WaitForPrefix("pins ", 5s);
        ASSERT_TRUE(line) << "pins stopped coming after " << edges.size() << " edges";
        const TSimMessage m = ParseSimMessage(*line);
        ASSERT_EQ(m.Ports.at(0).Name, 'B');
        const int level = m.Ports[0].Port & 1;
        if (last != -1 && level != last) edges.push_back(m.Ports[0].ChangedUs);
        last = level;
    }
    // Nine edges enclose eight intervals. The mean over them evens out the few cycles that the
    // loop adds around each delay.
    const double period = static_cast<double>(edges.back() - edges.front()) / (edges.size() - 1);
    EXPECT_NEAR(period, 50'000.0, 2'500.0) << "50 ms between edges, within 5 %";
}

TEST_F(SimRun, InputPinsAreDrivenByCommands) {
    // PB1 is the output and copies PB0. The program changes bit 1 of PORTB alone, so the pull-up
    // in bit 0 stays on throughout.
    TSimProcess sim(Args(Build(Dir, "copy", R"(
#include <avr/io.h>
int main(void) {
    DDRB = 2;
    PORTB = 1;  /* PB0's pull-up: a switch to ground must still pull it low */
    for (;;) { if (PINB & 1) PORTB |= 2; else PORTB &= ~2; }
}
)")));
    // The ATmega328P's ports are listed as B, C, D, so index 0 is port B.
    auto portB = [](const std::string& l) { return ParseSimMessage(l).Ports.at(0).Port; };
    ASSERT_TRUE(sim.WaitForPrefix("pins "));
    // The pull-up holds PB0 high to begin with; each round pulls it down
    // and lets it go up again.
    for (int round = 0; round < 3; ++round) {
        sim.Send("pin B0 low");
        // Lines that still show the old level may come first; the wait passes over them until bit
        // 1 has followed.
        EXPECT_TRUE(sim.WaitFor([&](const std::string& l) {
            return l.rfind("pins ", 0) == 0 && (portB(l) & 2) == 0;
        })) << "PB1 follows PB0 down";
        sim.Send("pin B0 high");
        EXPECT_TRUE(sim.WaitFor([&](const std::string& l) {
            return l.rfind("pins ", 0) == 0 && (portB(l) & 2) != 0;
        })) << "PB1 follows PB0 up";
    }
    // The two refusals differ: port A does not exist on this controller, while port C exists but
    // ends at PC6. The first one does not keep the second command from being answered.
    sim.Send("pin A0 high");
    EXPECT_EQ(sim.WaitForPrefix("error "), "error the atmega328p has no port A");
    sim.Send("pin C7 high");
    EXPECT_EQ(sim.WaitForPrefix("error "), "error the atmega328p has no pin PC7");
}

TEST_F(SimRun, AStoppedProgramIsReportedInOneLine) {
    struct TCase {
        const char* Name;
        const char* Source;
        const char* Reason;  // the start of the stop line
    };
    // Function pointers on the AVR count words, while the stop line gives bytes: 0x7fff becomes
    // 0xFFFE, past the 32 KB of flash, and 0x3000 becomes 0x6000, inside flash but past the
    // program. RAM ends at 0x08FF, so the load at 0x0900 is one byte too far. The return case sets
    // SP to just that last byte, which leaves nothing above it to pop.
    const std::vector<TCase> cases{
        {"flash", "int main(void) { ((void (*)(void))0x7fff)(); return 0; }",
         "state stopped jump outside flash to 0xFFFE (from PC 0x"},
        {"empty", "int main(void) { ((void (*)(void))0x3000)(); return 0; }",
         "state stopped jump outside the program to 0x6000 (from PC 0x"},
        {"sleep",
         "#include <avr/sleep.h>\n#include <avr/interrupt.h>\n"
         "int main(void) { cli(); sleep_enable(); sleep_cpu(); for (;;); }",
         "state stopped sleep with interrupts off at PC 0x"},
        {"opcode", "int main(void) { __asm__ volatile(\".word 0x0001\"); for (;;); }",
         "state stopped bad opcode 0x0001 at PC 0x"},
        {"store", "int main(void) { *(volatile char*)0x2000 = 1; for (;;); }",
         "state stopped write outside RAM at 0x2000 at PC 0x"},
        {"load", "volatile char x;\nint main(void) { x = *(volatile char*)0x0900; for (;;); }",
         "state stopped read outside RAM at 0x0900 at PC 0x"},
        {"return",
         "int main(void) { __asm__ volatile(\"ldi r24, 0xff\\n out 0x3d, r24\\n"
         " ldi r24, 0x08\\n out 0x3e, r24\\n ret\"); for (;;); }",
         "state stopped read outside RAM at 0x0901 (the stack is empty) at PC 0x"},
        // The interrupt is taken right after the instruction that moved SP
        // out of RAM: its return address goes where SP points, unchecked.
        {"interrupt",
         "#include <avr/interrupt.h>\nISR(TIMER0_OVF_vect) {}\n"
         "int main(void) { TIMSK0 = 1 << TOIE0; TCCR0B = 1 << CS00;\n"
         " while (!(TIFR0 & (1 << TOV0)));\n"
         " __asm__ volatile(\"ldi r24, 0xff\\n sei\\n out 0x3e, r24\\n 1: rjmp 1b\"); }",
         "state stopped write outside RAM at 0xFF"},
        {"watchdog", "#include <avr/wdt.h>\nint main(void) { wdt_enable(WDTO_15MS); for (;;); }",
         "state stopped watchdog reset loop: the watchdog reset the controller 5 times, 16 ms "
         "apart"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimProcess sim(Args(Build(Dir, c.Name, c.Source)));
        const auto stopped = sim.WaitForPrefix("state stopped");
        ASSERT_TRUE(stopped);
        // The comparison covers the start of the line, because the program counter after it
        // depends on the code that the compiler makes.
        EXPECT_EQ(stopped->rfind(c.Reason, 0), 0u) << *stopped;
        // Stopped, it still answers, and a reset runs the program again.
        sim.Send("reset");
        // The next state line has to be the running one: the reset is answered before the program
        // can fail again. The second stop must equal the first in full, program counter included.
        EXPECT_EQ(sim.WaitForPrefix("state "), "state running");
        EXPECT_EQ(sim.WaitForPrefix("state stopped"), stopped) << "the same fault again";
        // Here the simulator ends through the end of its input rather than by quit, and with the
        // same exit status 0.
        sim.CloseInput();
        EXPECT_EQ(sim.Wait(), 0) << "the end of input ends it cleanly";
    }
}

// Recursion without end, on every controller: the library would write
// past its memory (a crash, or a heap corrupted); it stops with the line.
TEST_F(SimRun, AStackOverflowStopsWithItsSourceLine) {
    // These controllers have from 128 bytes to 2 KB of RAM, starting at 0x60 or 0x100, so the
    // first address below it fits the 0x00 and two digits of the pattern.
    for (const char* mcu : {"attiny2313", "atmega8", "atmega168", "atmega328p"}) {
        SCOPED_TRACE(mcu);
        // The addition after the inner call needs this call's frame, so the compiler cannot turn
        // the recursion into a loop that uses no stack.
        const std::string elf = Build(Dir, std::string("deep_") + mcu, R"(
volatile int sink;
int deep(int n) { volatile char frame[8]; frame[0] = n;
    return deep(n + 1) + frame[0]; }
int main(void) { sink = deep(0); for (;;); }
)",
                                      "-g", mcu);
        TSimProcess sim(Args(elf, mcu));
        const auto stopped = sim.WaitForPrefix("state stopped");
        ASSERT_TRUE(stopped);
        EXPECT_THAT(*stopped,
                    ::testing::MatchesRegex("state stopped stack overflow at 0x00[0-9A-F]{2} \\(SP "
                                            "below RAM\\) at PC 0x[0-9A-F]{4} in deep_" +
                                            std::string(mcu) + "\\.c:[34]"));
        sim.Send("quit");
        EXPECT_EQ(sim.Wait(), 0);
    }
}

// The controller the file was built for, from its device note, or from
// the architecture in its header when the note is gone.
TEST_F(SimRun, AProgramForAnotherControllerIsRefused) {
    // Built for the ATmega8, an avr4 part, so that both the controller's name and the architecture
    // differ from the ATmega328P, which is avr5.
    const std::string elf = Build(Dir, "blink", "int main(void) { for (;;); }", "", "atmega8");
    TSimProcess sim(Args(elf, "atmega328p"));
    EXPECT_EQ(sim.Line(),
              "error blink.elf was built for atmega8 (its .note.gnu.avr.deviceinfo), not for "
              "atmega328p");
    // A refused program ends the simulator with status 2, unlike the 0 after quit.
    EXPECT_EQ(sim.Wait(), 2);

    // Without the note the header is left, which names an architecture and not a single
    // controller; the message can say no more than avr4 against avr5.
    const std::string bare = (Dir.Path / "bare.elf").string();
    const std::string strip =
        "avr-objcopy --remove-section=.note.gnu.avr.deviceinfo '" + elf + "' '" + bare + "'";
    ASSERT_EQ(std::system(strip.c_str()), 0);
    TSimProcess noNote(Args(bare, "atmega328p"));
    EXPECT_EQ(noNote.Line(),
              "error bare.elf was built for an avr4 controller (its e_flags), not for atmega328p "
              "(avr5)");
    EXPECT_EQ(noNote.Wait(), 2);

    // Without --mcu, the note names the controller.
    TSimProcess named({"--clock", "16000000", elf});
    EXPECT_EQ(named.WaitForPrefix("mcu "), "mcu atmega8 16000000 option");
}

// The ATmega8 shares UBRRH's address with UCSRC: UBRRH first, then UCSRC
// with URSEL, as its data sheet does it, must leave the speed as set.
TEST_F(SimRun, TheAtmega8KeepsUbrrhApartFromUcsrc) {
    // 416 is 0x1A0: 1 goes to UBRRH and 0xA0 to UBRRL, and 16000000 / (16 * 417) is 2398. The
    // later write is 0x86; if its low bits landed in UBRRH, the divisor would become 0x6A0 and the
    // speed about 589 baud.
    const std::string elf = Build(Dir, "slow", R"(
#include <avr/io.h>
int main(void) {
    UBRRH = 416 >> 8; UBRRL = 416 & 0xff;
    UCSRC = (1 << URSEL) | (3 << UCSZ0);
    UCSRB = (1 << TXEN);
    for (;;);
}
)",
                                  "", "atmega8");
    TSimProcess sim(Args(elf, "atmega8"));
    EXPECT_EQ(sim.WaitForPrefix("baud "), "baud 2398") << "2400 baud at 16 MHz";
}

TEST_F(SimRun, WhatCannotRunIsRefusedWithOneErrorLine) {
    const std::string elf = Build(Dir, "ok", "int main(void) { for (;;); }");
    std::ofstream(Dir.Path / "text.elf") << "not a program\n";
    struct TCase {
        std::vector<std::string> Args;
        std::string Line;
    };
    // Each row breaks one thing: a text file, an ELF file of the host, an unknown controller, one
    // without a core, one that the file was not built for, a missing clock, a clock out of range
    // and no program at all. The two unusable controller names are answered with the list of those
    // that can run.
    const std::vector<TCase> cases{
        {{"--mcu", "atmega328p", "--clock", "1000000", (Dir.Path / "text.elf").string()},
         "error " + (Dir.Path / "text.elf").string() +
             " is not an ELF file (build the program first: F9)"},
        {{"--mcu", "atmega328p", "--clock", "1000000", "/bin/sh"},
         "error /bin/sh is an ELF file, but not for the AVR"},
        {{"--mcu", "atmega9999", "--clock", "1000000", elf},
         "error unknown controller 'atmega9999' (known: " + SimControllerNames() + ")"},
        {{"--mcu", "attiny1634", "--clock", "1000000", elf},
         "error the simulator library has no ATtiny1634 (known: " + SimControllerNames() + ")"},
        {{"--mcu", "atmega2560", "--clock", "1000000", elf},
         "error ok.elf was built for atmega328p (its .note.gnu.avr.deviceinfo), not for "
         "atmega2560"},
        {{"--mcu", "atmega328p", elf},
         "error no clock given (--clock HZ, for example --clock 16000000)"},
        {{"--clock", "0", elf}, "error --clock needs a clock in Hz, 1 to 32000000"},
        {{}, "error no program given (see --help)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TSimProcess sim(c.Args);
        // The refusal has to be the very first line, ahead of any greeting.
        EXPECT_EQ(sim.Line(), c.Line);
        EXPECT_EQ(sim.Wait(), 2);
    }
}

TEST_F(SimRun, TheProgramNamesItsOwnClock) {
    // AVR_MCU stores the clock and controller in the ELF's .mmcu section. The file's 8 MHz wins
    // over the 16 MHz of the option, and "elf" at the end of the mcu line tells where the clock
    // came from.
    const std::string elf = Build(Dir, "named", R"(
#include <avr/avr_mcu_section.h>
AVR_MCU(8000000, "atmega328p");
int main(void) { for (;;); }
)",
                                  "-I/usr/include/simavr");
    TSimProcess sim({"--clock", "16000000", elf});
    EXPECT_EQ(sim.WaitForPrefix("mcu "), "mcu atmega328p 8000000 elf");
    // A clock from the file has to keep the same limits as one from the option: 64 MHz is twice
    // the highest allowed, and the file is refused rather than run at the option's speed.
    const std::string fast = Build(Dir, "fast", R"(
#include <avr/avr_mcu_section.h>
AVR_MCU(64000000, "atmega328p");
int main(void) { for (;;); }
)",
                                   "-I/usr/include/simavr");
    TSimProcess tooFast({"--clock", "16000000", fast});
    EXPECT_EQ(tooFast.Line(),
              "error fast.elf names a clock of 64000000 Hz in its .mmcu section; 1 to 32000000 Hz "
              "can run");
    EXPECT_EQ(tooFast.Wait(), 2);
    // No --clock is needed here because the file names one, so the error is about the controller.
    TSimProcess wrong({"--mcu", "atmega168", elf});
    EXPECT_EQ(wrong.Line(),
              "error named.elf was built for atmega328p (its .note.gnu.avr.deviceinfo), not for "
              "atmega168");
}

TEST_F(SimRun, ABurstOfCommandsIsTakenWhole) {
    TSimProcess sim(Args(Build(Dir, "idle", "int main(void) { for (;;); }")));
    ASSERT_TRUE(sim.WaitForPrefix("state running"));
    // Port C: a pin held low on INT0/INT1 (PD2, PD3) makes the simulator test
    // the level on every cycle, which is slow and not what this measures.
    std::string burst;
    // Every fifth of the 500 rounds sends a bad line and the others two good ones: 100 bad lines
    // and 800 pin commands, handed over in a single write of text.
    for (int i = 0; i < 500; ++i) burst += i % 5 == 0 ? "nonsense\n" : "pin C3 high\npin C3 low\n";
    burst += "pause\n";
    // The last newline is cut off because Send is given its commands without one, as everywhere
    // else here.
    sim.Send(burst.substr(0, burst.size() - 1));
    int errors = 0;
    // Good pin commands get no error line, so the errors counted before the pause takes effect
    // must be exactly the bad lines. The pause comes last in the burst, which makes its answer the
    // mark that everything before it was read.
    while (const auto line = sim.Line(5s)) {
        if (line->rfind("error ", 0) == 0) ++errors;
        if (*line == "state paused") break;
    }
    EXPECT_EQ(errors, 100) << "every bad line answered, every good one taken";
    EXPECT_EQ(sim.Lines.back(), "state paused");
    // Paused, the simulated time stands still.
    const auto time = sim.WaitForPrefix("time ");
    ASSERT_TRUE(time);
    // Longer than the 600 ms allowed below: if the pause counted, the two times would lie at least
    // 800 ms apart. The allowance covers what runs between the resume and the next time line.
    usleep(800'000);
    sim.Send("resume");
    ASSERT_EQ(sim.WaitForPrefix("state "), "state running");
    const auto after = sim.WaitForPrefix("time ");
    ASSERT_TRUE(after);
    const uint64_t paused = ParseSimMessage(*time).Number;
    const uint64_t resumed = ParseSimMessage(*after).Number;
    EXPECT_GT(resumed, paused);
    EXPECT_LT(resumed - paused, 600'000u) << "the 800 ms of pause did not count";
    sim.Send("quit");
    EXPECT_EQ(sim.Wait(), 0);
}

// The boards after the Uno: an ATtiny85, a Leonardo (ATmega32U4, its LED
// on PC7) and a Mega (ATmega2560, its LED on PB7) run a blink on the port
// that the program drives, and the pins line carries exactly the chip's
// ports.
TEST_F(SimRun, BlinksOnTheBoardsAfterTheUno) {
    struct TCase {
        const char* Mcu;
        const char* Port;  // the port macros: "B", "C"
        int Bit;
        std::string Ports;  // the ports of the pins line, in order
        const char* Uart;   // the uart line
    };
    // The Uno's port B alone would not show a wrong port order, so these have one port, five and
    // eleven. The uart text is a prefix, since the terminal's path differs from run to run.
    const std::vector<TCase> cases{
        {"attiny85", "B", 3, "B", "uart none"},
        {"atmega32u4", "C", 7, "BCDEF", "uart /dev/"},
        {"atmega2560", "B", 7, "ABCDEFGHJKL", "uart /dev/"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mcu);
        const std::string bit = std::to_string(c.Bit);
        const std::string elf = Build(Dir, std::string("blink_") + c.Mcu,
                                      std::string("#include <avr/io.h>\n#include <util/delay.h>\n"
                                                  "int main(void) { DDR") +
                                          c.Port + " = 1 << " + bit + "; for (;;) { PORT" + c.Port +
                                          " ^= 1 << " + bit + "; _delay_ms(20); } }\n",
                                      "", c.Mcu);
        TSimProcess sim(Args(elf, c.Mcu));
        EXPECT_EQ(sim.WaitForPrefix("mcu "), std::string("mcu ") + c.Mcu + " 16000000 option");
        const auto uart = sim.WaitForPrefix("uart ");
        ASSERT_TRUE(uart);
        EXPECT_EQ(uart->rfind(c.Uart, 0), 0u) << *uart;
        // Four changes of level at 20 ms each take about 80 ms of simulated time; the first line
        // just sets the level.
        int edges = 0, last = -1;
        while (edges < 4) {
            const auto line = sim.WaitForPrefix("pins ", 5s);
            ASSERT_TRUE(line) << "pins stopped coming after " << edges << " edges";
            const TSimMessage m = ParseSimMessage(*line);
            // The port letters joined in the order of the line, so that a missing, extra or
            // misplaced port fails the comparison.
            std::string ports;
            for (const TSimPort& p : m.Ports) ports += p.Name;
            ASSERT_EQ(ports, c.Ports);
            // The position of the letter in the expected text is also the index into the ports,
            // which holds because the two orders were just found equal: C in "BCDEF" is index 1.
            const TSimPort& p = m.Ports.at(c.Ports.find(c.Port[0]));
            EXPECT_EQ(p.Ddr, 1 << c.Bit) << "only that pin is an output";
            const int level = p.Port >> c.Bit & 1;
            if (last != -1 && level != last) ++edges;
            last = level;
            // No other port may show output, which would happen if the driven port were mixed up
            // with a neighbour.
            for (const TSimPort& other : m.Ports) {
                if (other.Name == c.Port[0]) continue;
                EXPECT_EQ(other.Port, 0) << other.Name;
            }
        }
        sim.Send("quit");
        EXPECT_EQ(sim.Wait(), 0);
    }
}

// The ATtiny85 has PB0..PB5 and no UART: a pin beyond them is refused, and
// there is no terminal to talk to.
TEST_F(SimRun, TheAttiny85HasSixPinsAndNoUart) {
    TSimProcess sim(
        Args(Build(Dir, "t85", "int main(void) { for (;;); }", "", "attiny85"), "attiny85"));
    // The uart line is sent even without a UART, so a reader can rely on it to learn that there is
    // no terminal.
    EXPECT_EQ(sim.WaitForPrefix("uart "), "uart none");
    ASSERT_TRUE(sim.WaitForPrefix("pins "));
    // PB6 is the first pin past the end, as the port's mask 0x3F stops at PB5. Port C is missing
    // altogether and gets the other message.
    sim.Send("pin B6 high");
    EXPECT_EQ(sim.WaitForPrefix("error "), "error the attiny85 has no pin PB6");
    sim.Send("pin C0 high");
    EXPECT_EQ(sim.WaitForPrefix("error "), "error the attiny85 has no port C");
    sim.Send("quit");
    EXPECT_EQ(sim.Wait(), 0);
}

// The ATmega32U4 has no UART 0 (USB takes its place): the terminal is
// linked to UART 1, and its speed is the one reported.
TEST_F(SimRun, TheAtmega32u4TalksThroughUart1) {
    // The same greeting and echo as on the ATmega328P, but on the registers of UART 1; UBRR 103
    // again gives 9615 baud.
    TSimProcess sim(Args(Build(Dir, "u1", R"(
#include <avr/io.h>
static void put(char c) { while (!(UCSR1A & (1 << UDRE1))); UDR1 = c; }
int main(void) {
    UBRR1H = 0; UBRR1L = 103;
    UCSR1B = (1 << TXEN1) | (1 << RXEN1);
    for (const char* s = "one\r\n"; *s; ++s) put(*s);
    for (;;) if (UCSR1A & (1 << RXC1)) put(UDR1);
}
)",
                               "", "atmega32u4"),
                         "atmega32u4"));
    const auto uart = sim.WaitForPrefix("uart ");
    ASSERT_TRUE(uart);
    const int fd = open(ParseSimMessage(*uart).Text.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Raw mode keeps the carriage return of the greeting from being turned into a newline.
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    std::string got;
    // Gives up after 5 s; the comparison below then shows what had arrived by that time.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (got.find("one\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    EXPECT_EQ(got, "one\r\n");
    EXPECT_EQ(sim.WaitForPrefix("baud "), "baud 9615");
}

// On the ATmega2560 a call pushes three bytes: with SP two bytes above the
// start of SRAM the third one would land below it, and endless recursion
// stops at the bottom of its 8 KB with the function's line.
TEST_F(SimRun, TheAtmega2560PushesThreeBytes) {
    // SP is set to 0x0201, and RAM starts at 0x0200. The call pushes to 0x0201, 0x0200 and then
    // 0x01FF, the address expected in the stop line; with a return address of two bytes it would
    // just fit. The function is kept from being inlined, since without a real call nothing would
    // be pushed.
    const std::string elf = Build(Dir, "edge", R"(
#include <avr/io.h>
__attribute__((noinline)) void leaf(void) { PORTB = 1; }
int main(void) {
    __asm__ volatile("ldi r24, 0x01\n out 0x3d, r24\n ldi r24, 0x02\n out 0x3e, r24");
    leaf();
    for (;;);
}
)",
                                  "", "atmega2560");
    TSimProcess sim(Args(elf, "atmega2560"));
    const auto stopped = sim.WaitForPrefix("state stopped");
    ASSERT_TRUE(stopped);
    EXPECT_THAT(*stopped, ::testing::StartsWith(
                              "state stopped stack overflow at 0x01FF (SP below RAM) at PC 0x"));

    // The same recursion as on the smaller controllers. RAM starts at 0x0200 here, so the first
    // address below it begins with 0x01.
    const std::string deep = Build(Dir, "deep_m2560", R"(
volatile int sink;
int deep(int n) { volatile char frame[8]; frame[0] = n;
    return deep(n + 1) + frame[0]; }
int main(void) { sink = deep(0); for (;;); }
)",
                                   "-g", "atmega2560");
    TSimProcess recursion(Args(deep, "atmega2560"));
    const auto overflow = recursion.WaitForPrefix("state stopped");
    ASSERT_TRUE(overflow);
    // The program counter may take five digits, because 256 KB of flash reach beyond 0xFFFF.
    EXPECT_THAT(*overflow,
                ::testing::MatchesRegex("state stopped stack overflow at 0x01[0-9A-F]{2} "
                                        "\\(SP below RAM\\) at PC 0x[0-9A-F]{4,5} in "
                                        "deep_m2560\\.c:[34]"));
}

}  // namespace

// The simulator library's USB module ends its process on endpoint accesses
// it does not model: a program that touches the USB registers stops first,
// with the register and its line, and tolve-sim goes on answering.
TEST_F(SimRun, UsbRegistersStopTheProgramWithTheirName) {
    // UENUM is written first and has to be the register named; the write to UEDATX after it is not
    // reached.
    const std::string elf = Build(Dir, "usb", R"(
#include <avr/io.h>
int main(void) { UENUM = 0; UEDATX = 0x55; for (;;); }
)",
                                  "", "atmega32u4");
    TSimProcess sim(Args(elf, "atmega32u4"));
    const auto stopped = sim.WaitForPrefix("state stopped");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(
        stopped->rfind("state stopped USB is not simulated: the program writes UENUM at PC 0x", 0),
        0u)
        << *stopped;
    // The orderly end with status 0 shows that the simulator's own process outlived the stopped
    // program.
    sim.Send("quit");
    EXPECT_EQ(sim.Wait(), 0);
}
