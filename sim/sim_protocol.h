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
//   analog <count>                         at the start: the ADC inputs the chip has (0: no ADC)
//   analog <n> <mV>                        ADC input n now gets that voltage
//   analog aref | avcc <mV>                the reference pin or the analog supply now has it
//   trace on | off <count> <dropped>       recording switched (or cleared), with the events
//                                          kept and those the full ring let go; also with
//                                          the time line while the count grows
//   trace saved <path> <count>             the trace is in that new file
// and reads on standard input:
//   pause | resume | reset | quit
//   pin <port><bit> high | low             feed a level into an input pin, e.g. "pin B0 low"
//   adc <n> <mV>                           the voltage on ADC input n, 0 to 65535 mV
//   aref <mV> | avcc <mV>                  the voltage on AREF or AVCC, 1 to 65535 mV
//   trace on | off | clear                 record every pin change and UART byte, or not;
//                                          clear forgets what was recorded
//   trace save <path>                      the trace into a new file (the rest of the line);
//                                          a file that is there is refused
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

enum class TSimCommandKind {
    Pause,
    Resume,
    Reset,
    Quit,
    SetPin,
    TraceOn,
    TraceOff,
    TraceClear,
    TraceSave,
    SetAdc,
    SetAref,
    SetAvcc
};

struct TSimCommand {
    TSimCommandKind Kind;
    char Port = 0;  // SetPin: 'B'..
    int Bit = 0;    // SetPin: 0..7; SetAdc: the input
    bool High = false;
    uint32_t Millivolts = 0;  // SetAdc, SetAref, SetAvcc
    std::string Path{};       // TraceSave

    friend bool operator==(const TSimCommand&, const TSimCommand&) = default;
};

// A command line, or nothing when it is not one ("error" text in why).
std::optional<TSimCommand> ParseSimCommand(std::string_view line, std::string& why);
std::string FormatSimCommand(const TSimCommand& c);

std::string FormatPins(uint64_t timeUs, const std::vector<TSimPort>& ports);
// The time line's factor with two decimals, so a reader sees "0.73".
std::string FormatTime(uint64_t timeUs, double factor);
// "trace on 120 0".
std::string FormatTraceState(bool on, uint64_t count, uint64_t dropped);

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
        Unknown,
        Analog,
        Trace,
        TraceSaved
    } Kind = TKind::Unknown;
    // Mcu: name; Uart, Gdb, TraceSaved: path; State: running/paused/stopped;
    // Error: text; Analog: count|adc|aref|avcc; Trace: on|off
    std::string Text;
    std::string Detail;  // Mcu: elf|option; State stopped: the reason
    // Mcu: clock; Pins/Time: time; Baud: rate; Hello: version; Analog count:
    // the inputs, adc: the input; Trace, TraceSaved: events kept
    uint64_t Number = 0;
    double Factor = 0;            // Time
    std::vector<TSimPort> Ports;  // Pins
    uint32_t Millivolts = 0;      // Analog adc, aref, avcc
    uint64_t Dropped = 0;         // Trace
};

TSimMessage ParseSimMessage(std::string_view line);
