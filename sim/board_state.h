// What the IDE knows of a running simulation, built from tolve-sim's lines.
// Kept apart from the process and the window, so both are thin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_protocol.h"

struct TBoardState {
    enum class TRun { Starting, Running, Paused, Stopped, Ended };

    std::string Mcu;  // "atmega328p"
    uint64_t ClockHz = 0;
    bool ClockFromElf = false;
    std::string UartPath;  // empty while unknown, and on a chip without a UART
    bool NoUart = false;   // the chip has none: nothing to link a monitor to
    TRun Run = TRun::Starting;
    std::string Reason;  // why it stopped or ended
    uint64_t TimeUs = 0;
    double Factor = 0;
    std::vector<TSimPort> Ports;
    uint32_t ProgramBaud = 0;  // the UART speed the program set; 0 not yet
    std::string LastError;     // the last "error" line
    // Recording the pins: whether it is on and what the trace holds (kept
    // and let go by the full ring); TraceKnown once tolve-sim said.
    bool Recording = false;
    bool TraceKnown = false;
    uint64_t TraceCount = 0;
    uint64_t TraceDropped = 0;
    // The newest file of a "trace save", and how many came: a new one
    // shows as a new number.
    std::string TraceSavedPath;
    uint64_t TraceSaves = 0;
    // The ADC inputs the chip has (-1 until tolve-sim says) and the
    // voltages on them, AREF and AVCC, in millivolts.
    int AnalogInputs = -1;
    std::vector<uint32_t> AdcMv;
    uint32_t ArefMv = 5000;
    uint32_t AvccMv = 5000;

    // Applies one line; true when something shown changed.
    bool Apply(const TSimMessage& m);
    bool ApplyAnalog(const TSimMessage& m);
    // Whether tolve-sim has said where its UART is, or that there is none.
    bool UartKnown() const { return NoUart || !UartPath.empty(); }
};

// "ATmega328P", "ATtiny2313": the controller as its data sheet names it
// (as the controller table writes it; else made from the name).
std::string ControllerTitle(const std::string& mcu);
// "16 MHz", "8 MHz", "1.8432 MHz", "32768 Hz".
std::string ClockText(uint64_t hz);
// "12.345 s", "1:02:03.456": simulated time for people.
std::string SimTimeText(uint64_t us);

// The warning when the monitor and the program's UART disagree by more
// than 3 %; empty when they agree or either speed is unknown.
std::string BaudMismatch(uint32_t programBaud, uint32_t monitorBaud);
