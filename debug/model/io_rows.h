// The I/O registers window's rows: every register of the chosen controller
// from the controller table, grouped by peripheral, each with its bits by
// name ("UCSR0A = 0x20  RXC0=0 TXC0=0 UDRE0=1 ..."), filtered by what the
// user types. The values are one read of data space from 0x20 up to the
// first byte of SRAM, made after every stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debug/debugger.h"
#include "debug/model/chip_rows.h"
#include "project/chips/chips.h"

enum class TIoGroup : uint8_t {
    Ports,
    Timers,
    Uart,
    Spi,
    Twi,
    Adc,
    Eeprom,
    Watchdog,
    Interrupts,
    Other,
};

// "Ports", "Timers", "UART", ...
std::string_view IoGroupName(TIoGroup group);
// By the register's name: PORTB, DDRB, PINB are ports, TCCR0A a timer, ...
TIoGroup IoGroupOf(std::string_view name);
// A bit that the controller sets and a write of 1 clears (TOV0, TXC0,
// ADIF, TWINT, ...): a write of the whole register must leave it 0.
bool IsWriteOneToClear(std::string_view bit);

// One write of an edit, in gdb's numbering (data at 0x800000).
struct TMemoryWrite {
    uint32_t Address = 0;
    std::string Bytes;
    friend bool operator==(const TMemoryWrite&, const TMemoryWrite&) = default;
};

class TIoModel {
public:
    explicit TIoModel(const TChip& chip);
    const TChip& Chip() const { return *ChipP; }

    // The read the rows need: data space 0x20 .. RamStart-1, in one piece.
    TDebugMemoryRequest Request() const;
    // The values of a read; at a new stop the ones before become those that
    // changes are marked against.
    void SetValues(const TDebugMemory& read, bool newStop);
    // Case-insensitive part of a register's or a bit's name; empty: all.
    void SetFilter(std::string filter) { Filter = std::move(filter); }
    const std::string& GetFilter() const { return Filter; }

    // The rows for a window width columns wide (bits that do not fit go on
    // to a row of their own).
    std::vector<TChipRow> Rows(int width) const;

    // A cell's register ("PORTB") or bit ("PB5"); empty for no cell.
    std::string NameOf(int id) const;
    // The value an edit of the register starts from ("0x20").
    std::string EditText(int id) const;
    // The register set to what the user typed (a 16-bit one high byte
    // first, as the controller wants it).
    bool Edit(int id, const std::string& text, std::vector<TMemoryWrite>& writes,
              std::string& error) const;
    // One bit switched: the register written with that bit changed and
    // every flag that a 1 would clear written 0; a set flag is cleared by
    // writing it 1, and one that is clear cannot be set from here.
    bool FlipBit(int id, std::vector<TMemoryWrite>& writes, std::string& error) const;

private:
    struct TShown {
        const TChipRegister* Reg;
        int Index;  // in the chip's table: cell ids are Index * 16 + 8 (all), + bit
        TIoGroup Group;
        std::vector<std::string> Bits;  // bit 7 first, "-" for a nameless bit
    };
    const TShown* Find(int id) const;
    bool Value(const std::vector<uint8_t>& from, const std::vector<bool>& known,
               const TChipRegister& r, uint32_t& v) const;
    const TChip* ChipP;
    std::vector<TShown> Shown;  // in group order, by address within a group
    std::vector<uint8_t> Now, Before;
    std::vector<bool> Known, KnownBefore;
    std::string Filter;
    size_t NameWidth = 0;
};
