/*
 * Gathers the simulator's messages into one picture of the board and words parts of such data for
 * display. Apply stores what a message carries and returns false for what it passes over, but also
 * for a pin report that brings nothing beyond a new time. Analog messages go on to ApplyAnalog,
 * which needs the input count before the single channels. The text functions work from their
 * arguments alone and leave that state untouched.
 */
#include "sim/board_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "project/chips/chips.h"

bool TBoardState::Apply(const TSimMessage& m) {
    using K = TSimMessage::TKind;
    switch (m.Kind) {
        case K::Mcu:
            Mcu = m.Text;
            ClockHz = m.Number;
            ClockFromElf = m.Detail == "elf";
            return true;
        case K::Uart:
            NoUart = m.Text == "none";
            UartPath = NoUart ? std::string() : m.Text;
            return true;
        case K::State:
            if (m.Text == "running") {
                Run = TRun::Running;
                // Running again clears what the last stop left; a pause keeps Reason as it is.
                Reason.clear();
            } else if (m.Text == "paused") {
                Run = TRun::Paused;
            } else if (m.Text == "stopped") {
                Run = TRun::Stopped;
                Reason = m.Detail;
            } else {
                return false;
            }
            return true;
        case K::Pins:
            TimeUs = m.Number;
            // TimeUs is already stored here, so the time moves on even when the result is false.
            if (Ports == m.Ports) return false;
            Ports = m.Ports;
            return true;
        case K::Time:
            TimeUs = m.Number;
            // While paused or stopped, the last factor reported during a run is kept.
            if (Run == TRun::Running) Factor = m.Factor;
            return true;
        case K::Baud:
            ProgramBaud = static_cast<uint32_t>(m.Number);
            return true;
        case K::Error:
            LastError = m.Text;
            return true;
        case K::Analog:
            return ApplyAnalog(m);
        case K::Trace:
            Recording = m.Text == "on";
            TraceKnown = true;
            TraceCount = m.Number;
            TraceDropped = m.Dropped;
            return true;
        case K::TraceSaved:
            TraceSavedPath = m.Text;
            // The count rises even when a second save goes to the same path, which the path alone
            // would not show.
            ++TraceSaves;
            return true;
        case K::Hello:
        case K::Gdb:  // the debugger's business
        case K::Unknown:
            return false;
    }
    return false;
}

bool TBoardState::ApplyAnalog(const TSimMessage& m) {
    if (m.Text == "count") {
        // A count beyond any real chip is no reason to make a window that tall.
        AnalogInputs = static_cast<int>(std::min<uint64_t>(m.Number, 32));
        // A new count sets each channel back to 0 mV, so it has to come before the channels'
        // voltages.
        AdcMv.assign(static_cast<std::size_t>(AnalogInputs), 0);
    } else if (m.Text == "adc") {
        // Channels count from 0: with 8 inputs, 7 is the last one taken.
        if (m.Number >= AdcMv.size()) return false;
        AdcMv[m.Number] = m.Millivolts;
    } else if (m.Text == "aref") {
        ArefMv = m.Millivolts;
    } else if (m.Text == "avcc") {
        AvccMv = m.Millivolts;
    } else {
        return false;
    }
    return true;
}

std::string ControllerTitle(const std::string& mcu) {
    if (const TChip* chip = FindChip(mcu)) return chip->Label;
    // The chip table's label wins; for a name it lacks, the part after "atmega" is put in
    // capitals, so "328pb" becomes "328PB".
    if (mcu.rfind("atmega", 0) == 0) {
        std::string rest = mcu.substr(6);
        for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return "ATmega" + rest;
    }
    if (mcu.rfind("attiny", 0) == 0) return "ATtiny" + mcu.substr(6);
    return mcu;
}

std::string ClockText(uint64_t hz) {
    char buf[32];
    if (hz >= 1'000'000) {
        // 16000000 gives "16 MHz" and 7372800 gives "7.3728 MHz"; %g drops trailing zeros and
        // keeps six significant digits.
        if (hz % 1'000'000 == 0)
            std::snprintf(buf, sizeof buf, "%llu MHz",
                          static_cast<unsigned long long>(hz / 1'000'000));
        else
            std::snprintf(buf, sizeof buf, "%g MHz", static_cast<double>(hz) / 1e6);
    } else {
        std::snprintf(buf, sizeof buf, "%llu Hz", static_cast<unsigned long long>(hz));
    }
    return buf;
}

std::string SimTimeText(uint64_t us) {
    // The divisions cut off and don't round: 59999999 gives "59.999 s", and 60000000 is the first
    // to give "0:01:00.000".
    const uint64_t ms = us / 1000;
    const uint64_t s = ms / 1000;
    char buf[48];
    if (s < 60)
        std::snprintf(buf, sizeof buf, "%llu.%03llu s", static_cast<unsigned long long>(s),
                      static_cast<unsigned long long>(ms % 1000));
    else
        std::snprintf(
            buf, sizeof buf, "%llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(s / 3600),
            static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60),
            static_cast<unsigned long long>(ms % 1000));
    return buf;
}

std::string BaudMismatch(uint32_t programBaud, uint32_t monitorBaud) {
    // A zero on either side gives no warning, which also keeps the division below defined.
    if (programBaud == 0 || monitorBaud == 0) return {};
    const double ratio = static_cast<double>(programBaud) / monitorBaud;
    if (ratio > 0.97 && ratio < 1.03) return {};
    // The program's speed as a person set it: the nearest standard rate
    // when the divider's rounding put it within 3 % of one.
    static constexpr uint32_t Standard[] = {300,   600,   1200,  2400,  4800,  9600,   14400,
                                            19200, 28800, 38400, 57600, 76800, 115200, 230400};
    uint32_t shown = programBaud;
    // Neighbouring rates lie at least a third apart, so at most one matches: 117647 is shown as
    // 115200. Without a match the given figure stays.
    for (uint32_t s : Standard)
        if (std::abs(static_cast<double>(programBaud) / s - 1.0) < 0.03) shown = s;
    return "The program's UART runs at " + std::to_string(shown) + " baud, the monitor at " +
           std::to_string(monitorBaud) + ": on a real board you would see garbage.";
}
