/*
 * Takes the flash and EEPROM contents and the controller's name out of an ELF file held in memory.
 * ReadSimElf checks the header, lets ReadSegments fill the two memories, then goes through the
 * list from ReadSections and hands the device note to NoteDevice and the .mmcu section to
 * ReadMmcu. A bad segment rejects the file, while a bad section table only leaves the names empty.
 * U16 and U32 of TBytes check no bounds, so each caller must first have tested Has or a size.
 */
#include "sim/engine/elf_image.h"

#include <cstring>

namespace {

constexpr uint16_t EmAvr = 83;
constexpr uint32_t PtLoad = 1;
constexpr uint32_t ShtNote = 7;
// Where the linker puts each memory in its one address space.
constexpr uint32_t DataBase = 0x800000;
constexpr uint32_t EepromBase = 0x810000;
constexpr uint32_t EepromTop = 0x820000;
// More than any AVR has: a segment asking for more is damage.
constexpr uint32_t FlashLimit = 4u << 20;

// Little-endian reads inside [0, size); false when they would leave it.
struct TBytes {
    const uint8_t* Data;
    std::size_t Size;

    // Subtracts instead of adding at + n, which could wrap; at <= Size is tested first so that
    // Size - at cannot. With n of 0 the position just past the end passes.
    bool Has(uint64_t at, uint64_t n) const { return at <= Size && n <= Size - at; }
    uint16_t U16(std::size_t at) const {
        return static_cast<uint16_t>(Data[at] | Data[at + 1] << 8);
    }
    uint32_t U32(std::size_t at) const {
        // Each byte is widened before its shift: as an int, a top byte of 0x80 or more would be
        // shifted into the sign bit.
        return static_cast<uint32_t>(Data[at]) | static_cast<uint32_t>(Data[at + 1]) << 8 |
               static_cast<uint32_t>(Data[at + 2]) << 16 |
               static_cast<uint32_t>(Data[at + 3]) << 24;
    }
};

struct TSection {
    uint32_t Type = 0, Offset = 0, Size = 0;
    std::string Name;
};

void Place(std::vector<uint8_t>& memory, uint32_t at, const uint8_t* bytes, uint32_t n) {
    // Gaps are filled with 0xFF, the value of erased memory: two bytes placed at 4 in an empty
    // memory follow four bytes of 0xFF. Segments can come in any order, and a later one overwrites
    // where they overlap. The callers bound at + n, so the 32-bit sum does not wrap.
    if (memory.size() < static_cast<std::size_t>(at) + n) memory.resize(at + n, 0xFF);
    std::memcpy(memory.data() + at, bytes, n);
}

bool ReadSegments(const TBytes& b, TSimImage& image) {
    const uint32_t phoff = b.U32(28);
    const uint16_t phentsize = b.U16(42);
    const uint16_t phnum = b.U16(44);
    // No segments is not damage: the flash stays empty, and the engine reports that the file holds
    // no program.
    if (phnum == 0) return true;
    if (phentsize < 32 || !b.Has(phoff, static_cast<uint64_t>(phentsize) * phnum)) return false;
    for (uint16_t i = 0; i < phnum; ++i) {
        const std::size_t ph = phoff + static_cast<std::size_t>(i) * phentsize;
        // The physical address counts, not the virtual one: initialised variables have their start
        // values in flash, from where the startup code copies them to SRAM.
        const uint32_t offset = b.U32(ph + 4), paddr = b.U32(ph + 12), filesz = b.U32(ph + 16);
        if (b.U32(ph) != PtLoad || filesz == 0) continue;
        if (!b.Has(offset, filesz)) return false;
        const uint8_t* bytes = b.Data + offset;
        if (paddr < DataBase) {
            // Bounds the end of the segment without adding, so a huge address cannot wrap, and
            // limits how far Place can grow the memory.
            if (filesz > FlashLimit || paddr > FlashLimit - filesz) return false;
            Place(image.Flash, paddr, bytes, filesz);
        } else if (paddr >= EepromBase && paddr < EepromTop) {
            if (filesz > EepromTop - paddr) return false;
            Place(image.Eeprom, paddr - EepromBase, bytes, filesz);
        }
        // Fuses, lock bits, signature: not the simulator's business.
    }
    return true;
}

std::vector<TSection> ReadSections(const TBytes& b) {
    std::vector<TSection> sections;
    const uint32_t shoff = b.U32(32);
    const uint16_t shentsize = b.U16(46);
    const uint16_t shnum = b.U16(48);
    const uint16_t shstrndx = b.U16(50);
    if (shnum == 0 || shentsize < 40 || !b.Has(shoff, static_cast<uint64_t>(shentsize) * shnum))
        return sections;
    for (uint16_t i = 0; i < shnum; ++i) {
        const std::size_t sh = shoff + static_cast<std::size_t>(i) * shentsize;
        TSection s;
        s.Type = b.U32(sh + 4);
        s.Offset = b.U32(sh + 16);
        s.Size = b.U32(sh + 20);
        if (!b.Has(s.Offset, s.Size)) s.Size = 0;  // a section pointing out of the file is empty
        sections.push_back(s);
    }
    // Names, from the section names' string table.
    if (shstrndx < sections.size()) {
        // This refers into the vector being changed, so the loop may set names but must not add
        // sections.
        const TSection& names = sections[shstrndx];
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const std::size_t at = b.U32(shoff + i * shentsize);
            if (at >= names.Size) continue;
            const char* start = reinterpret_cast<const char*>(b.Data + names.Offset + at);
            // The table may lack its last terminator, so the search stops at its end.
            sections[i].Name.assign(start, strnlen(start, names.Size - at));
        }
    }
    return sections;
}

// The note: owner "AVR", then flash start and size, SRAM start and size,
// EEPROM start and size, the length in bytes of the offset table (with this
// word), the offsets into the string table that follows, the strings.
std::string NoteDevice(const TBytes& b, const TSection& s) {
    // The twelve bytes of note header and the four of the owner are read before any other check.
    if (s.Size < 16) return {};
    const TBytes note{b.Data + s.Offset, s.Size};
    const uint32_t namesz = note.U32(0), descsz = note.U32(4);
    const uint64_t desc = 12 + ((static_cast<uint64_t>(namesz) + 3) & ~3ull);
    if (namesz != 4 || std::memcmp(note.Data + 12, "AVR", 4) != 0 || !note.Has(desc, descsz) ||
        descsz < 32)
        return {};
    const TBytes d{note.Data + desc, descsz};
    const uint32_t tableLen = d.U32(24);
    // The table length counts its own word, which sits at 24. With a length of 8 and a first
    // offset of 1, the strings start at 32 and the name at 33.
    const uint64_t strings = 24 + static_cast<uint64_t>(tableLen);
    if (tableLen < 8 || !d.Has(strings, 0)) return {};
    const uint64_t at = strings + d.U32(28);
    if (!d.Has(at, 1)) return {};
    const char* start = reinterpret_cast<const char*>(d.Data + at);
    return std::string(start, strnlen(start, d.Size - at));
}

// The simulator's section: tag, length, value, one after another.
void ReadMmcu(const TBytes& b, const TSection& s, TSimImage& image) {
    constexpr uint8_t TagName = 1, TagFrequency = 2;
    const TBytes m{b.Data + s.Offset, s.Size};
    std::size_t at = 0;
    while (m.Has(at, 2)) {
        const uint8_t tag = m.Data[at], len = m.Data[at + 1];
        at += 2;
        // A value that is cut short ends the reading, and what was found before it stays.
        if (!m.Has(at, len)) break;
        if (tag == TagName && len > 0) {
            const char* start = reinterpret_cast<const char*>(m.Data + at);
            image.MmcuName.assign(start, strnlen(start, len));
        } else if (tag == TagFrequency && len >= 4) {
            image.MmcuFrequency = m.U32(at);
        }
        at += len;
    }
}

}  // namespace

TSimElfError ReadSimElf(const uint8_t* bytes, std::size_t size, TSimImage& image) {
    // Clears what an earlier read left. After Damaged the image can be partly filled, so it counts
    // only when the result is None.
    image = TSimImage{};
    const TBytes b{bytes, size};
    // 52 bytes is the whole 32-bit ELF header, which covers the fixed offsets that ReadSegments
    // and ReadSections read without a check.
    if (size < 52 || std::memcmp(bytes,
                                 "\x7f"
                                 "ELF",
                                 4) != 0)
        return TSimElfError::NotElf;
    // The AVR's files are 32-bit little-endian; a big-endian one names its
    // machine the other way round.
    const bool big = bytes[5] == 2;
    const uint16_t machine = big ? static_cast<uint16_t>(bytes[18] << 8 | bytes[19]) : b.U16(18);
    // Tested before the class and byte order, so a program for another machine is reported as not
    // for the AVR rather than as damaged.
    if (machine != EmAvr) return TSimElfError::NotAvr;
    if (bytes[4] != 1 || big) return TSimElfError::Damaged;
    // Only the low seven bits hold the architecture: flags of 0x85 give 5.
    image.Arch = static_cast<int>(b.U32(36) & 0x7F);
    if (image.Arch == 0) image.Arch = -1;
    if (!ReadSegments(b, image)) return TSimElfError::Damaged;
    for (const TSection& s : ReadSections(b)) {
        if (s.Type == ShtNote && s.Name == ".note.gnu.avr.deviceinfo")
            image.NoteDevice = NoteDevice(b, s);
        else if (s.Name == ".mmcu")
            ReadMmcu(b, s, image);
    }
    return TSimElfError::None;
}

TSimElfDevice ElfDevice(const TSimImage& image) {
    // The note wins when both sources name a controller.
    if (!image.NoteDevice.empty()) return {image.NoteDevice, "its .note.gnu.avr.deviceinfo"};
    if (!image.MmcuName.empty()) return {image.MmcuName, "its .mmcu section"};
    return {};
}
