// The user's choices: five global settings variables that every tool and
// dialog reads directly, and the 56-byte record they are stored as.
// Every value is an index into a list of choices; nothing here checks ranges,
// readers that index a table must do that themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Controller and programmer for compiling, flashing and reset.
struct McuDataVal {
    int32_t McuTyp;   // 0 ATtiny2313, 1 ATmega8, 2 ATmega168, 3 ATmega328P
    int32_t Flasher;  // 0 USBtiny, 1 USBasp, 2 serial cable ("PonySer"),
                      // 3 boot loader at 115200 baud, 4 at 57600,
                      // 5 the simulator, 6 Arduino as ISP, 7 the Mega
                      // 2560's boot loader, 8 the Leonardo's / Pro
                      // Micro's, 9 boot loader at 19200 baud, 10 urclock

    friend bool operator==(const McuDataVal&, const McuDataVal&) = default;
};

// Controller, clock preset and programmer for fuse programming.
struct FuseDatVal {
    int32_t McuTyp;   // as McuDataVal::McuTyp
    int32_t Clock;    // 0 internal 1 MHz, 1 internal 8 MHz, 2 crystal above 8 MHz
    int32_t Flasher;  // as McuDataVal::Flasher

    friend bool operator==(const FuseDatVal&, const FuseDatVal&) = default;
};

// Serial monitor parameters.
struct TermSetPara {
    int32_t Port;    // 0..11: COM1..COM12
    int32_t Baud;    // 0..16: 150 .. 2000000 baud; 17 the rate typed in (extension block)
    int32_t DataB;   // 0: 7 bits, 1: 8 bits
    int32_t StopB;   // 0: 1 stop bit, 1: 2 stop bits
    int32_t Parity;  // 0 none, 1 even, 2 odd
    int32_t Misc;    // bit 0 local echo, bit 1 feedback
    int32_t RKey;    // 0: Return sends CR LF, 1: Return sends CR

    friend bool operator==(const TermSetPara&, const TermSetPara&) = default;
};

// The file record: the five variables in this order.
struct SumSettings {
    McuDataVal Set1;
    FuseDatVal Set2;
    TermSetPara Set3;
    int32_t Set4;  // programmer port: 0 USB, 1..8 /dev/ttyS0../dev/ttyS7
    int32_t Set5;  // linker libraries: 0 nothing, 1 floating point, 2 printf & floating point

    friend bool operator==(const SumSettings&, const SumSettings&) = default;
};

// Fourteen little-endian 32-bit integers, no header.
inline constexpr std::size_t SettingsRecordSize = 56;
using SettingsBytes = std::array<uint8_t, SettingsRecordSize>;

// ATmega168 with USBtiny; fuses for ATmega168, crystal, USBtiny; COM1 at
// 9600 8N1, no options, Return sends CR; programmer port 1; no extra libraries.
inline constexpr SumSettings DefaultSettings{{2, 0}, {2, 2, 0}, {0, 6, 1, 0, 0, 0, 1}, 1, 0};

extern McuDataVal McuSettings;
extern FuseDatVal FuseSettings;
extern TermSetPara TermParams;
extern int32_t ProgPortSetting;
extern int32_t LinkerSettings;
// Staging copy for file input and output only.
extern SumSettings AllSettings;

// AllSettings := the five variables.
void PackSettings();
// The five variables := AllSettings.
void UnpackSettings();
// The five variables := DefaultSettings (AllSettings is left alone).
void SetDefaultSettings();

SettingsBytes EncodeSettings(const SumSettings& s);
// Reads the record from the first 56 bytes; bytes after them are ignored.
// False, and out untouched, when fewer than 56 bytes are given.
bool DecodeSettings(std::span<const uint8_t> bytes, SumSettings& out);
