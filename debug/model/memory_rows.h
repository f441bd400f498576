// The Memory window's rows: SRAM, flash or EEPROM as hex and characters,
// from an address or an expression (or the stack pointer), the address
// column in the space's own numbering; bytes edited by typing hex digits
// over them; and the line on the stack's depth against the RAM above .bss.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debug/debugger.h"
#include "debug/model/chip_rows.h"
#include "debug/model/io_rows.h"

enum class TMemorySpace : uint8_t { Data, Flash, Eeprom };

// Where gdb puts the space: data at 0x800000, EEPROM at 0x810000, flash at 0.
uint32_t SpaceBase(TMemorySpace space);
// "SRAM", "flash", "EEPROM"
const char* SpaceName(TMemorySpace space);

// "stack 37 bytes (deepest 52), 1,811 bytes free above .bss", marked Warn
// when the deepest point came within 64 bytes of .bss or into it. Without
// the lowest stack pointer (hardware) the current one counts; without the
// end of static data there is no free figure.
TChipRow StackRow(const TDebugRegisters& regs, uint16_t ramEnd, std::optional<uint16_t> staticEnd);

class TMemoryModel {
public:
    static constexpr uint32_t PageBytes = 256;  // read after every stop

    // From a number in the space's numbering ("0x100", "256") or an
    // expression gdb evaluates ("&buffer", "$sp"); false with a message
    // for an empty text.
    bool Show(TMemorySpace space, const std::string& where, std::string& error);
    // From the stack pointer on, at every stop.
    void FollowStack();
    // The next (dir 1) or previous (-1) page from where the last read began.
    void Page(int dir);

    TMemorySpace Space() const { return SpaceNow; }
    bool FollowsStack() const { return Follow; }
    // "SRAM at &buffer", "flash at 0x0100", "SRAM at the stack pointer"
    std::string Title() const;

    TDebugMemoryRequest Request() const;
    // What was read; at a new stop the bytes before become those that
    // changes are marked against.
    void SetData(const TDebugMemory& read, bool newStop);
    const TDebugMemory& Data() const { return Read; }

    // Bytes a row at that width: 16, 8 or 4, as many as fit.
    static int BytesPerRow(int width);
    // Rows of hex and characters; cell ids are offsets into Data().Bytes.
    std::vector<TChipRow> Rows(int width) const;

    // The address of a cell in gdb's numbering, and in the space's.
    uint32_t AddressOf(int id) const { return Read.Address + static_cast<uint32_t>(id); }
    uint32_t ShownAddress(uint32_t gdbAddress) const;

    // A hex digit typed over the byte of cell id: the first is kept (shown
    // with a "_" after it), the second makes the byte: its write is put in
    // writes. False for a key that is no hex digit (the typing is dropped).
    bool TypeDigit(int id, char digit, std::vector<TMemoryWrite>& writes);
    void CancelTyping() { PendingId = -1; }
    bool Typing() const { return PendingId >= 0; }
    int TypingId() const { return PendingId; }
    // The byte set to a typed value (Enter's input box).
    bool Edit(int id, const std::string& text, std::vector<TMemoryWrite>& writes,
              std::string& error) const;

private:
    TMemorySpace SpaceNow = TMemorySpace::Data;
    std::string Where = "0x100";
    bool Follow = false;
    TDebugMemory Read, Before;
    int PendingId = -1;
    uint8_t PendingHigh = 0;
};
