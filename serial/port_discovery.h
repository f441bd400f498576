// The USB serial devices present now: /dev/ttyUSB* (converter chips) and
// /dev/ttyACM* (boards with their own USB chip), under $TOLVE_ROOT like
// every fixed path. Each may carry a readable name taken from the links
// that the system keeps in /dev/serial/by-id/. No shell and no external
// program is asked; a missing /dev or by-id directory just gives fewer
// entries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TSerialDevice {
    std::string Device;  // as the user knows it: "/dev/ttyUSB0"
    std::string Name;    // readable name, e.g. "FTDI FT232R USB UART"; may be empty
    bool Present = true;

    // What the port lists show: "ttyUSB0  FTDI FT232R USB UART", "ttyACM0",
    // "ttyUSB1  (not connected)".
    std::string Label() const;

    friend bool operator==(const TSerialDevice&, const TSerialDevice&) = default;
};

// The devices present, in natural order (ttyACM0, ttyACM1, ttyUSB0, ttyUSB2,
// ttyUSB10). A `chosen` device (stored in the settings; an absolute path,
// anything else names none) is always in the list: marked absent, in its
// place of the order, when it is not there now, so a stored choice never
// vanishes silently.
std::vector<TSerialDevice> DiscoverSerialDevices(std::string_view chosen = {});

// The readable form of a /dev/serial/by-id/ name:
//   1. a leading "usb-" goes;
//   2. the interface and port suffixes ("-if00", "-port0") go;
//   3. the rest is vendor, product and serial number joined by "_" (the
//      system writes blanks and other odd characters as "_"); the last
//      part goes when it looks like a serial number: four or more letters
//      and digits with at least one digit, and something before it;
//   4. runs of "_" become one blank; characters a list cannot show
//      (control bytes, non-ASCII, the hot-letter mark "~") become "?".
// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI FT232R USB UART",
// "usb-1a86_USB2.0-Serial-if00-port0" -> "1a86 USB2.0-Serial".
std::string ReadableById(std::string_view byIdName);

// Natural order of names: runs of digits compare by their number, so
// "ttyUSB2" comes before "ttyUSB10".
bool NaturalLess(std::string_view a, std::string_view b);

// A port list has room for `room` devices. When there are more, keeps the
// first ones in order, but always the one named `chosen` (it takes the last
// place shown); returns how many were left out.
size_t CapDevices(std::vector<TSerialDevice>& devices, std::string_view chosen, size_t room);
