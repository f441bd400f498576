// The line protocol between tolve-sim and whoever drives it (the IDE, a
// test, a person at a shell). One line per message, words separated by a
// blank, numbers in decimal except register bytes, which are two hex digits.
//
// tolve-sim writes on standard output:
//   hello tolve-sim 1
//   mcu <name> <clock Hz> <elf|option>     the controller and where its clock came from
//   uart <path> | none                     the pseudo terminal of the chip's UART (UART 0,
//                                          or UART 1 where it lacks UART 0); none without one
//   gdb <path>                             the debug link's socket (with --gdb)
//   state running | paused
//   state stopped <reason in words>        the simulated program has stopped
//   pins <time us> <port> <ddr> <port> <pin> <changed us> ...   one group per port
//   time <time us> <factor>                simulated time and the real-time factor
//   baud <rate>                            the speed the program set for that UART
//   error <text>                           something the driver did wrong, or a fault
// and reads on standard input:
//   pause | resume | reset | quit
//   pin <port><bit> high | low             feed a level into an input pin, e.g. "pin B0 low"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int SimProtocolVersion = 1;

// One port's registers as the program sees them, and when (simulated
// microseconds) its output or direction last changed.
struct TSimPort {
    char Name = 'B';
    uint8_t Ddr = 0;
    uint8_t Port = 0;
    uint8_t Pin = 0;
    uint64_t ChangedUs = 0;

    friend bool operator==(const TSimPort&, const TSimPort&) = default;
};

enum class TSimCommandKind { Pause, Resume, Reset, Quit, SetPin };

struct TSimCommand {
    TSimCommandKind Kind;
    char Port = 0;  // SetPin: 'B'..
    int Bit = 0;    // SetPin: 0..7
    bool High = false;

    friend bool operator==(const TSimCommand&, const TSimCommand&) = default;
};

// A command line, or nothing when it is not one ("error" text in why).
std::optional<TSimCommand> ParseSimCommand(std::string_view line, std::string& why);
std::string FormatSimCommand(const TSimCommand& c);

std::string FormatPins(uint64_t timeUs, const std::vector<TSimPort>& ports);
// The time line's factor with two decimals, so a reader sees "0.73".
std::string FormatTime(uint64_t timeUs, double factor);

// What a driver reads back, one message per line.
struct TSimMessage {
    enum class TKind {
        Hello,
        Mcu,
        Uart,
        Gdb,
        State,
        Pins,
        Time,
        Baud,
        Error,
        Unknown
    } Kind = TKind::Unknown;
    std::string Text;     // Mcu: name; Uart, Gdb: path; State: running/paused/stopped; Error: text
    std::string Detail;   // Mcu: elf|option; State stopped: the reason
    uint64_t Number = 0;  // Mcu: clock; Pins/Time: time; Baud: rate; Hello: version
    double Factor = 0;    // Time
    std::vector<TSimPort> Ports;  // Pins
};

TSimMessage ParseSimMessage(std::string_view line);
