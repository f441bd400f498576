// Settings that the 56-byte record has no room for. They are stored after
// the record in an extension block, so a reader that knows only the record
// still finds it first and an older file loads with the defaults below.
//
// Block layout (all integers little-endian):
//   4 bytes  magic "TLVX"
//   u16      block version (1)
//   u16      reserved, 0
//   u32      length N of the field area
//   N bytes  fields, each: u16 id, u16 length L, L bytes of value
//   u32      CRC-32 (IEEE, as zlib) of the field area
// A field with an id this program does not know is kept as it was read and
// written back unchanged, so settings of a newer program survive a run of
// this one. A field of a known id with a value of the wrong size is ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Values of the record's port settings that name a device held in the
// extension block instead of a fixed port; appended after the fixed lists,
// so every earlier value keeps its meaning.
inline constexpr int32_t MonitorPortDevice = 12;  // TermSetPara::Port: after COM1..COM12
inline constexpr int32_t ProgPortDevice = 9;      // ProgPortSetting: after USB, COM1..COM8
// TermSetPara::Port: the simulated board's UART 0 (no device of its own).
inline constexpr int32_t MonitorPortSimulator = 13;

// Field ids. Never reuse an id for another meaning.
enum class TExtField : uint16_t {
    MonitorDevice = 1,      // string: the monitor's device, e.g. "/dev/ttyUSB0"
    ProgrammerDevice = 2,   // string: the programmer's serial device
    SyntaxColours = 3,      // one byte: 0 off, 1 on
    MonitorTimestamps = 4,  // one byte: 1 on; absent is off
    MonitorHexView = 5,     // one byte: 1 on; absent is off
    VerifyFlash = 6,        // one byte: 0 off; absent is on
    ShowCommandLines = 7,   // one byte: 1 on; absent is off
    ParallelJobs = 8,       // one byte: 1..MaxJobsSetting; absent is 0 (one per core)
    MonitorLineEnds = 9,    // one byte: 1..MaxLineEndsSetting; absent is 0 (any line end)
    MonitorBaud = 11,       // four bytes, little-endian: MinTypedBaud..MaxTypedBaud; absent is 0
    MonitorCodePage = 12,   // one byte: 1 the monitor speaks code page 437; absent is UTF-8
    Controller = 10,        // string: the controller's -mmcu name, when not one of the old four
    // Where a debugged program runs (TDebugTargetSetting); each absent is its default.
    DebugTarget = 13,       // one byte: 1 a gdb server on a serial port, 2 at host:port; absent 0
    DebugPort = 14,         // string: the server's serial port, "/dev/ttyACM0"
    DebugBaud = 15,         // four bytes, little-endian: MinTypedBaud..MaxTypedBaud; absent 115200
    DebugServer = 16,       // string: the server's "host:port"
    DebugServerStart = 17,  // string: the command line started before the server is reached
    DebugDownload = 18,     // one byte: 0 the program is not written into flash; absent is on
    AutoComplete = 19,      // one byte: 0 no completion list opens by itself; absent is on
};

// TSettingsExt::DebugTarget.
enum TDebugTargetSetting : uint8_t {
    DebugOnSimulator = 0,
    DebugOnSerialServer = 1,
    DebugOnNetworkServer = 2,
};
inline constexpr uint32_t DefaultDebugBaud = 115200;

struct TRawExtField {
    uint16_t Id;
    std::vector<uint8_t> Value;

    friend bool operator==(const TRawExtField&, const TRawExtField&) = default;
};

struct TSettingsExt {
    // Device paths as the user knows them (not under $TOLVE_ROOT); used when
    // the record's port value is MonitorPortDevice / ProgPortDevice.
    std::string MonitorDevice;
    std::string ProgrammerDevice;
    bool SyntaxColours = true;
    // The monitor puts the time in front of each line; shows bytes in hex.
    bool MonitorTimestamps = false;
    bool MonitorHexView = false;
    // avrdude reads the flash back after writing it ("Verify after
    // flashing" in "Microcontroller & Programmer").
    bool VerifyFlash = true;
    // Each tool's command line goes into the Output window before it runs
    // ("Show command lines" in "Linker").
    bool ShowCommandLines = false;
    // How many compiles Build all runs at once ("Parallel jobs" in the
    // "Linker" dialog); 0 is as many as the machine has cores.
    uint8_t ParallelJobs = 0;
    // What the monitor takes for a new line in what it receives (see
    // TLineEnds in serial/rs232_buffer.h); 0 is CR LF, CR or LF alike.
    uint8_t MonitorLineEnds = 0;
    // The monitor's rate typed in the settings ("other" in Baudrate); 0
    // when none was typed.
    uint32_t MonitorBaud = 0;
    // The monitor reads and sends single bytes of code page 437 (old
    // devices) instead of UTF-8.
    bool MonitorCodePage = false;
    // The controller's -mmcu name ("atmega2560") when it is none of the
    // record's four (McuDataVal::McuTyp); empty: the record's number holds.
    std::string Controller;
    // The debug target ("Debug" > "Debug target..."): the simulator, or a
    // gdb server on a serial port (DebugPort at DebugBaud) or at
    // DebugServer ("localhost:4242"), with the command line started first
    // (empty: none; split into words as a shell does, never run by one);
    // whether the program is written into the target's flash first.
    uint8_t DebugTarget = DebugOnSimulator;
    std::string DebugPort;
    uint32_t DebugBaud = DefaultDebugBaud;
    std::string DebugServer;
    std::string DebugServerStart;
    bool DebugDownload = true;
    // The completion list opens by itself after ".", "->" and three letters
    // of a name (Ctrl+Space opens it always).
    bool AutoComplete = true;
    // Fields of a newer program, kept in the order read.
    std::vector<TRawExtField> Unknown;

    friend bool operator==(const TSettingsExt&, const TSettingsExt&) = default;
};

inline constexpr uint16_t SettingsExtVersion = 1;
inline constexpr uint8_t MaxJobsSetting = 64;
inline constexpr uint8_t MaxLineEndsSetting = 4;
inline constexpr uint32_t MinTypedBaud = 50;
inline constexpr uint32_t MaxTypedBaud = 4000000;
// Nothing sensible comes near this; a larger length is damage.
inline constexpr std::size_t SettingsExtMaxFields = 64 * 1024;

extern TSettingsExt SettingsExt;

std::vector<uint8_t> EncodeSettingsExt(const TSettingsExt& ext);
// Reads the block from the bytes after the record. True and out filled
// when there is a whole, undamaged block of a version this program reads;
// false and out untouched otherwise (no block, damage, a later version).
// Bytes after the block are ignored.
bool DecodeSettingsExt(std::span<const uint8_t> bytes, TSettingsExt& out);

uint32_t Crc32(std::span<const uint8_t> bytes);
