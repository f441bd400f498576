// What avr-libc's <avr/io.h> says of one controller, read from the macros
// that the AVR compiler's preprocessor lists (-E -dD), in source order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct TLibcField {
    std::string Name;  // "CKSEL3..0", "SPIEN"
    uint8_t Shift = 0;
    uint8_t Width = 0;
};

struct TLibcFuse {
    std::string Memory;  // "lfuse", "hfuse", "efuse", "fuse"
    uint8_t Default = 0xFF;
    std::vector<TLibcField> Fields;  // highest bit first
};

struct TLibcRegister {
    std::string Name;
    uint16_t Address = 0;  // data space
    uint8_t Size = 1;
    std::array<std::string, 8> Bits;  // by bit number; "" where unnamed
};

struct TLibcDevice {
    bool Known = false;  // FLASHEND and the signature are defined
    uint32_t FlashEnd = 0;
    uint32_t RamStart = 0, RamEnd = 0;
    std::optional<uint32_t> E2End;
    uint32_t Signature = 0;
    int FuseMemorySize = 0;
    std::vector<TLibcFuse> Fuses;          // low, high, extended (or the one "fuse")
    std::vector<TLibcRegister> Registers;  // in source order
};

TLibcDevice ReadLibcMacros(const std::string& preprocessed);

// Object-like macros by name: their replacement text.
using TMacroTable = std::unordered_map<std::string, std::string>;

// The value of a small C constant expression over the given macros:
// numbers, ~ & | << >> + -, parentheses, (unsigned char) casts and _BV().
// Nothing when it is none of that.
std::optional<int64_t> EvalMacroExpr(const std::string& expr, const TMacroTable& macros);
