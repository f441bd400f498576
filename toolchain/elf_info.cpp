/*
 * Reads from an ELF file which AVR controller it was built for and that device's memory sizes, and
 * compares this with a controller's name. ReadElfInfoFile loads the bytes for ReadElfInfo, which
 * checks the header, finds sections by name through the name table and passes the device note to
 * ReadDeviceNote. Offsets taken from the file are checked against its size through TBytes before
 * they are followed. A file without the note is still accepted; its Device is then left unset, and
 * ElfFitsController falls back on the architecture.
 */
#include "toolchain/elf_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <vector>

#include "project/chips/chips.h"

namespace {

constexpr uint16_t MachineAvr = 83;
constexpr uint32_t SectionNote = 7;
constexpr size_t HeaderSize = 52;
constexpr size_t SectionHeaderSize = 40;
constexpr size_t MaxFileSize = 16 * 1024 * 1024;
constexpr std::string_view DeviceNoteSection = ".note.gnu.avr.deviceinfo";

// Reads little-endian values within bounds; every read past the end fails.
class TBytes {
public:
    explicit TBytes(std::span<const uint8_t> b) : B(b) {}
    // Written as a subtraction because at + n could wrap. With 100 bytes, at 98 and n 4, the test
    // is 4 <= 2 and fails.
    bool Has(uint64_t at, uint64_t n) const { return at <= B.size() && n <= B.size() - at; }
    std::optional<uint32_t> U32(uint64_t at) const {
        if (!Has(at, 4)) return std::nullopt;
        const auto i = static_cast<size_t>(at);
        // Each byte is widened first; shifted by 24 as a plain int, a byte of 0x80 or more would
        // reach the sign bit.
        return uint32_t{B[i]} | uint32_t{B[i + 1]} << 8 | uint32_t{B[i + 2]} << 16 |
               uint32_t{B[i + 3]} << 24;
    }
    std::optional<uint16_t> U16(uint64_t at) const {
        if (!Has(at, 2)) return std::nullopt;
        const auto i = static_cast<size_t>(at);
        return static_cast<uint16_t>(B[i] | B[i + 1] << 8);
    }
    // The zero-ended text at at, within [at, end); none without its zero.
    std::optional<std::string_view> Text(uint64_t at, uint64_t end) const {
        if (end > B.size() || at >= end) return std::nullopt;
        const auto* begin = reinterpret_cast<const char*>(B.data()) + at;
        const std::string_view rest(begin, static_cast<size_t>(end - at));
        const size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) return std::nullopt;
        return rest.substr(0, zero);
    }

private:
    std::span<const uint8_t> B;
};

struct TSection {
    uint32_t Name = 0, Type = 0, Offset = 0, Size = 0;
};

std::optional<TSection> SectionAt(const TBytes& b, uint64_t at) {
    const auto name = b.U32(at), type = b.U32(at + 4), offset = b.U32(at + 16),
               size = b.U32(at + 20);
    if (!name || !type || !offset || !size) return std::nullopt;
    // A section of type 8 may claim more bytes than the file has, so its range goes unchecked.
    // Callers must not read its contents: the name table refuses this type, and the note search
    // takes only SectionNote.
    if (*type != 8 /* no bits in the file */ && !b.Has(*offset, *size)) return std::nullopt;
    return TSection{*name, *type, *offset, *size};
}

// Rounds up to a multiple of four, 4 to 4 and 5 to 8, in 64 bits so that a size near the 32-bit
// limit does not wrap.
uint64_t Align4(uint64_t n) {
    return (n + 3) & ~uint64_t{3};
}

// The device note's fields into info; false when the note is damaged.
bool ReadDeviceNote(const TBytes& b, const TSection& s, TElfInfo& info) {
    const uint64_t end = uint64_t{s.Offset} + s.Size;
    const auto nameSize = b.U32(s.Offset), descSize = b.U32(s.Offset + 4);
    if (!nameSize || !descSize) return false;
    // Three words, 12 bytes, come before the name, which is padded to four bytes. With the
    // four-byte name "AVR" and its zero, the description starts 16 bytes into the section.
    const uint64_t desc = s.Offset + 12 + Align4(*nameSize);
    // The first test keeps end - desc from wrapping in the second.
    if (desc > end || *descSize > end - desc) return false;
    if (*nameSize != 4 || b.Text(s.Offset + 12, s.Offset + 16) != std::string_view("AVR"))
        return false;
    const uint64_t descEnd = desc + *descSize;
    // Flash start and size, RAM start and size, EEPROM start and size, then
    // the length of the offset table (its own word included), the table
    // (the name's offset first) and the strings it points into.
    std::array<uint32_t, 7> words{};
    for (size_t i = 0; i < words.size(); ++i) {
        // Bounded by the description's end, not just the file's, so a short note cannot take its
        // words from whatever follows it.
        const auto w = desc + 4 * i + 4 <= descEnd ? b.U32(desc + 4 * i) : std::nullopt;
        if (!w) return false;
        words[i] = *w;
    }
    // Six words of four bytes come first, so the table starts at words[6], its own length.
    const uint64_t table = desc + 24;
    const uint32_t tableLength = words[6];
    // Eight bytes hold the length word and the name's offset, the least that is needed here. The
    // seven words already fit, so descEnd - table cannot wrap.
    if (tableLength < 8 || tableLength > descEnd - table) return false;
    const auto nameOffset = b.U32(table + 4);
    const uint64_t strings = table + tableLength;
    // The offset counts from the start of the strings: with a table of 8 bytes and an offset of 1,
    // the name begins at desc + 33.
    if (!nameOffset || *nameOffset >= descEnd - strings) return false;
    const auto device = b.Text(strings + *nameOffset, descEnd);
    if (!device || device->empty()) return false;
    // The fields are filled only after every check has passed, so a damaged note leaves info as it
    // was.
    info.FlashSize = words[1];
    info.RamStart = words[2];
    info.RamSize = words[3];
    info.EepromSize = words[5];
    info.Device = std::string(*device);
    return true;
}

std::optional<TElfInfo> Fail(std::string* problem, const char* why) {
    if (problem) *problem = why;
    return std::nullopt;
}

}  // namespace

std::optional<TElfInfo> ReadElfInfo(std::span<const uint8_t> bytes, std::string* problem) {
    const TBytes b(bytes);
    if (bytes.size() < HeaderSize || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' ||
        bytes[3] != 'F')
        return Fail(problem, "not an ELF file");
    if (bytes[4] != 1 || bytes[5] != 1) return Fail(problem, "not a 32-bit little-endian ELF file");
    if (b.U16(18) != MachineAvr) return Fail(problem, "not a program for AVR controllers");
    TElfInfo info;
    // The size check above guarantees 52 bytes, and the last header read ends exactly there, so
    // these values can be dereferenced without a test.
    info.Flags = *b.U32(36);
    const uint32_t sectionTable = *b.U32(32);
    const uint16_t entrySize = *b.U16(46), count = *b.U16(48), names = *b.U16(50);
    if (sectionTable == 0 || count == 0) return info;  // no sections: the header alone
    // Entries may be longer than 40 bytes, since the walk steps by entrySize. The product is taken
    // in 64 bits because 65535 * 65535 overflows an int.
    if (entrySize < SectionHeaderSize || names >= count ||
        !b.Has(sectionTable, uint64_t{entrySize} * count))
        return Fail(problem, "damaged section table");
    const auto nameTable = SectionAt(b, sectionTable + uint64_t{entrySize} * names);
    if (!nameTable || nameTable->Type == 8) return Fail(problem, "damaged section names");
    const uint64_t namesEnd = uint64_t{nameTable->Offset} + nameTable->Size;
    for (uint16_t i = 0; i < count; ++i) {
        const auto s = SectionAt(b, sectionTable + uint64_t{entrySize} * i);
        if (!s) return Fail(problem, "damaged section table");
        if (s->Type != SectionNote || s->Name >= nameTable->Size) continue;
        if (b.Text(nameTable->Offset + uint64_t{s->Name}, namesEnd) != DeviceNoteSection) continue;
        if (!ReadDeviceNote(b, *s, info)) return Fail(problem, "damaged device note");
        break;
    }
    return info;
}

std::optional<TElfInfo> ReadElfInfoFile(const std::string& path, std::string* problem) {
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the regular-file
    // test below then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(problem, "cannot be read");
    struct stat st;
    std::vector<uint8_t> bytes;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= MaxFileSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // One read may return less than was asked for, so it repeats until the buffer is full, the
        // file ends or a read fails.
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // After an early end only the bytes really read are passed on, and the parser's own checks
        // decide about them.
        bytes.resize(got);
    }
    close(fd);
    if (!ok) return Fail(problem, "cannot be read");
    return ReadElfInfo(bytes, problem);
}

std::string ElfArchName(uint32_t arch) {
    switch (arch) {
        case 1:
        case 2:
        case 25:
        case 3:
        case 31:
        case 35:
        case 4:
        case 5:
        case 51:
        case 6:
            return "avr" + std::to_string(arch);
        default:
            return "avr?";
    }
}

bool ElfFitsController(const TElfInfo& info, const std::string& mcu) {
    // A device name settles it alone: another controller is refused even when its architecture is
    // the same.
    if (!info.Device.empty()) return info.Device == mcu;
    // The ELF header's architecture numbers are avr-gcc's own.
    if (const TChip* chip = FindChip(mcu)) return info.Arch() == chip->Arch;
    // With neither a device name nor a known chip there is nothing to compare, so the file is not
    // refused.
    return true;
}
