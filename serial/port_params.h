// How the serial monitor's settings turn into the port it opens.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "serial/rs232_buffer.h"
#include "settings/core/settings.h"

// The baud rates the settings offer, indexed by TermSetPara::Baud; the
// fast ones came later and follow, so stored indices keep their meaning.
// 250000, 500000, 1000000 and 2000000 are exact on a 16 MHz AVR.
inline constexpr std::array<int, 17> BRates{150,    300,    600,    1200,    2400,   4800,
                                            9600,   19200,  28800,  38400,   57600,  115200,
                                            230400, 250000, 500000, 1000000, 2000000};
// After them: the rate typed in ("other", SettingsExt.MonitorBaud).
inline constexpr int BaudOther = static_cast<int>(BRates.size());

struct TPortParams {
    // As the user knows it: "/dev/ttyS0" .. "/dev/ttyS11", or the device
    // chosen from the found ones ("/dev/ttyUSB0"); empty when the settings
    // say "a device" but name none (or no absolute path).
    std::string Device;
    std::string Path;  // what is opened: Device under $TOLVE_ROOT; empty with Device
    int Baud;          // 0 when the setting lies outside the table
    int DataBits;      // 7 or 8; 0 when the setting is neither
    char Parity;       // 'N', 'E', 'O'; '?' when the setting is none of them
    int StopBits;      // 1 or 2; 0 when the setting is neither
    bool LocalEcho;
    bool Feedback;
    bool CRLF;  // Return sends CR LF
    // How received line ends are taken (the extension block's setting).
    TLineEnds LineEnds = TLineEnds::Any;
    // The simulated board's pseudo-terminal: it lives as long as one
    // simulation, so the port is never looked for again by its path.
    bool Simulated = false;
};

// Values outside their lists (a settings file is read as it stands) give
// parameters the port refuses, never an index outside a table. The port
// value MonitorPortDevice takes the device from SettingsExt,
// MonitorPortSimulator the simulated board's pseudo terminal: simulatorUart,
// the one of its UART 0 while a simulation runs, else empty.
TPortParams MonitorPortParams(const TermSetPara& p, std::string_view simulatorUart = {});
// What the monitor shows for that port.
inline constexpr const char* SimulatorPortName = "Simulator";
