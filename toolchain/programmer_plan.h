// The avrdude commands: flashing a HEX file, reset (reading the signature)
// and writing fuses from the preset table, with their header lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/core/settings.h"
#include "toolchain/command_runner.h"
#include "toolchain/fuse_bits.h"
#include "toolchain/tool_command.h"

class TRunWatch;
class TToolReport;

// The two centred lines shown when the serial cable is set to "USB"
// (the first line is centred by MyMessage).
inline constexpr const char* PortIsUSBMessage =
    "Error in Programmerport!\r\x03PonySer can not use USB !!";
// The same for a boot loader: it talks over the board's serial device.
inline constexpr const char* BootLoaderPortIsUSBMessage =
    "Error in Programmerport!\r\x03The Bootloader needs the board's\r\x03"
    "serial port, not USB !!";
// The same for an Arduino board that works as the ISP programmer.
inline constexpr const char* ArduinoISPPortIsUSBMessage =
    "Error in Programmerport!\r\x03"
    "Arduino as ISP needs the board's\r\x03serial port, not USB !!";
// A simulated controller has no fuses to write.
inline constexpr const char* SimulatorFuseMessage =
    "\x03The Simulator has no fuses.\r\x03Please choose USBtinyisp, USBasp,\r\x03"
    "serial cable or Arduino as ISP\r\x03in \"Fuses\".";
// A boot loader runs on the controller and cannot reach the fuses.
inline constexpr const char* BootLoaderFuseMessage =
    "\x03"
    "A Bootloader can not write fuses.\r\x03Please choose USBtinyisp, USBasp,\r\x03"
    "serial cable or Arduino as ISP\r\x03in \"Fuses\".";

struct TProgrammerPlan {
    // Empty when the settings are usable; else the message-box text.
    std::string Problem;
    // A programmer on a serial device with port "USB": nothing can run;
    // UsbMessage is the text to show then.
    bool PortIsUSB = false;
    const char* UsbMessage = PortIsUSBMessage;
    std::vector<std::string> Header;
    TToolCommand Command;
    // The port after "-P" is touched at 1200 baud first, and the command
    // then runs on the port the boot loader comes up on (TouchedCommand).
    bool Touch1200 = false;
};

// The command with the device after "-P" replaced by device.
TToolCommand TouchedCommand(const TToolCommand& command, const std::string& device);

// The avrdude arguments after the programmer for a controller and clock
// preset ("-p", part, then "-U" and a fuse write per fuse byte).
std::optional<std::vector<std::string>> FusePreset(int32_t mcuTyp, int32_t clock);

// verify: avrdude reads the flash back after writing (else "-V").
TProgrammerPlan MakeFlashPlan(const std::string& hexFile, const McuDataVal& mcu, int32_t port,
                              bool verify);
// A project's flash: mcu is the compiler's controller name; programmer,
// port and baud are the project's, each empty (0) for the global setting's
// (the programmer of mcuSettings, the port of port). A project's port is
// used as it stands, "usb" included.
struct TProjectTarget {
    std::string Mcu, Programmer, Port;
    uint32_t Baud = 0;
};
TProgrammerPlan MakeProjectFlashPlan(const std::string& hexFile, const TProjectTarget& target,
                                     const McuDataVal& mcuSettings, int32_t port, bool verify);
TProgrammerPlan MakeResetPlan(const McuDataVal& mcu, int32_t port);
// The header is two lines: "Set fuses using ..." and the command line.
// The preset's whole bytes; what is written on a chip comes from
// MakeFuseWritePlan.
TProgrammerPlan MakeFusePlan(const FuseDatVal& fuse, int32_t port);
// Writes the bytes values holds, with the programmer and port of the fuse
// settings (its clock preset does not matter here). Only the application's
// fuse write, which reads the chip and checks the values first, runs it.
TProgrammerPlan MakeFuseWritePlan(const FuseDatVal& fuse, int32_t port, const TFuseValues& values);

// Adds the header to report and runs avrdude, adding what it writes to its
// standard error. Failed when avrdude ends with a non-zero status, whatever
// it printed.
TRunEnd RunProgrammer(const TProgrammerPlan& plan, TToolReport& report, TRunWatch* watch = nullptr);

// The first header line of a fuse write through that programmer
// ("Set fuses using USBasp: ").
std::string FuseWriteHeader(int32_t flasher);
