/*
 * Turns the extension settings into a block of bytes and back. Encoding gathers the fields in one
 * buffer, then wraps it in a header that holds its length and a checksum that follows it. Decoding
 * checks size, magic, version, length and checksum before it looks at a field, then hands each one
 * to TakeField, which stores or refuses it. Many values are left out when they equal their
 * default, so decoding has to start from a fresh TSettingsExt. Both directions must agree on
 * widths and ranges, since one refused field rejects the whole block.
 */
#include "settings/core/settings_ext.h"

#include <array>
#include <cstring>

// The encoder and decoder below work on their arguments only; callers pass this object in.
TSettingsExt SettingsExt;

namespace {

constexpr std::array<uint8_t, 4> Magic{'T', 'L', 'V', 'X'};
// 4 + 2 + 2 + 4 bytes; the decoder reads the version at offset 4 and the length at offset 8.
constexpr std::size_t HeaderSize = 12;  // magic, version, reserved, length
constexpr std::size_t CrcSize = 4;

// Shifting makes the byte order independent of the machine: 115200 (0x1C200) in four bytes becomes
// 00 C2 01 00. Bits above the requested width are dropped without notice.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Does no bounds check, so the caller must know that at + bytes lies within in. Each byte is
// widened to 32 unsigned bits first, so that shifting by 24 cannot reach the sign bit of an int.
uint32_t GetLE(std::span<const uint8_t> in, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
    return v;
}

void PutField(std::vector<uint8_t>& out, uint16_t id, std::span<const uint8_t> value) {
    PutLE(out, id, 2);
    // The length has 16 bits, so a value may hold at most 65535 bytes; a longer one would get a
    // wrong length and misplace every field after it.
    PutLE(out, static_cast<uint32_t>(value.size()), 2);
    out.insert(out.end(), value.begin(), value.end());
}

// No path comes near this; a longer one is damage.
constexpr std::size_t MaxPath = 4096;

void PutString(std::vector<uint8_t>& out, TExtField id, const std::string& s) {
    if (s.empty() || s.size() > MaxPath) return;  // empty is the default: not stored
    PutField(out, static_cast<uint16_t>(id),
             std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

// A compiler's -mmcu name: letters, digits and '_', as avr-gcc spells them.
bool IsMcuName(const std::string& s) {
    // An empty name is refused here, which fits the encoder: it leaves the field out instead of
    // writing it empty.
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Applies one field to ext; false when a known field has a value of the
// wrong form (the block is then taken as damaged).
bool TakeField(uint16_t id, std::span<const uint8_t> value, TSettingsExt& ext) {
    auto asString = [&] { return std::string(value.begin(), value.end()); };
    auto isPath = [](const std::string& s) {
        // A zero byte inside would cut the path short wherever it is used as a C string.
        return s.size() <= MaxPath && s.find('\0') == std::string::npos;
    };
    // The enum has a fixed 16-bit type, so casting an unknown id is well defined; it matches no
    // case and reaches the end of the function.
    switch (static_cast<TExtField>(id)) {
        case TExtField::MonitorDevice:
            // Stored before it is checked: on false, ext may already be changed, so the caller has
            // to discard it.
            ext.MonitorDevice = asString();
            return isPath(ext.MonitorDevice);
        case TExtField::ProgrammerDevice:
            ext.ProgrammerDevice = asString();
            return isPath(ext.ProgrammerDevice);
        case TExtField::SyntaxColours:
            if (value.size() != 1 || value[0] > 1) return false;
            ext.SyntaxColours = value[0] == 1;
            return true;
        case TExtField::ShowCommandLines:
            if (value.size() != 1 || value[0] > 1) return false;
            ext.ShowCommandLines = value[0] == 1;
            return true;
        case TExtField::MonitorTimestamps:
        case TExtField::MonitorHexView:
            if (value.size() != 1 || value[0] > 1) return false;
            (static_cast<TExtField>(id) == TExtField::MonitorTimestamps ? ext.MonitorTimestamps
                                                                        : ext.MonitorHexView) =
                value[0] == 1;
            return true;
        case TExtField::VerifyFlash:
            if (value.size() != 1 || value[0] > 1) return false;
            ext.VerifyFlash = value[0] == 1;
            return true;
        case TExtField::ParallelJobs:
            if (value.size() != 1 || value[0] > MaxJobsSetting) return false;
            ext.ParallelJobs = value[0];
            return true;
        case TExtField::MonitorLineEnds:
            if (value.size() != 1 || value[0] > MaxLineEndsSetting) return false;
            ext.MonitorLineEnds = value[0];
            return true;
        case TExtField::MonitorBaud: {
            // The size test must come first, because GetLE would read past a shorter value.
            if (value.size() != 4) return false;
            const uint32_t baud = GetLE(value, 0, 4);
            if (baud < MinTypedBaud || baud > MaxTypedBaud) return false;
            ext.MonitorBaud = baud;
            return true;
        }
        case TExtField::MonitorCodePage:
            if (value.size() != 1 || value[0] > 1) return false;
            ext.MonitorCodePage = value[0] == 1;
            return true;
        case TExtField::Controller:
            ext.Controller = asString();
            return IsMcuName(ext.Controller);
        case TExtField::DebugTarget:
            if (value.size() != 1 || value[0] > DebugOnNetworkServer) return false;
            ext.DebugTarget = value[0];
            return true;
        case TExtField::DebugPort:
            ext.DebugPort = asString();
            return isPath(ext.DebugPort);
        case TExtField::DebugBaud: {
            if (value.size() != 4) return false;
            const uint32_t baud = GetLE(value, 0, 4);
            if (baud < MinTypedBaud || baud > MaxTypedBaud) return false;
            ext.DebugBaud = baud;
            return true;
        }
        case TExtField::DebugServer:
            ext.DebugServer = asString();
            return isPath(ext.DebugServer);
        case TExtField::DebugServerStart:
            ext.DebugServerStart = asString();
            return isPath(ext.DebugServerStart);
        case TExtField::DebugDownload:
            if (value.size() != 1 || value[0] > 1) return false;
            ext.DebugDownload = value[0] == 1;
            return true;
        case TExtField::AutoComplete:
            if (value.size() != 1 || value[0] > 1) return false;
            ext.AutoComplete = value[0] == 1;
            return true;
    }
    // Copies the bytes, as value only points into the caller's buffer. A repeated unknown id is
    // kept each time, while a repeated known id overwrites the earlier value.
    ext.Unknown.push_back({id, std::vector<uint8_t>(value.begin(), value.end())});
    return true;
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
    // Built once, on the first call: entry i is the effect of shifting byte i through the CRC,
    // lowest bit first.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    // With no bytes the two inversions cancel out, so an empty field area has the checksum 0.
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> EncodeSettingsExt(const TSettingsExt& ext) {
    std::vector<uint8_t> fields;
    PutString(fields, TExtField::MonitorDevice, ext.MonitorDevice);
    PutString(fields, TExtField::ProgrammerDevice, ext.ProgrammerDevice);
    const uint8_t syntax = ext.SyntaxColours ? 1 : 0;
    // Written whether on or off, so the field area is never empty.
    PutField(fields, static_cast<uint16_t>(TExtField::SyntaxColours), std::span(&syntax, 1));
    // Off is the default: only on is stored.
    const uint8_t on = 1;
    if (ext.MonitorTimestamps)
        PutField(fields, static_cast<uint16_t>(TExtField::MonitorTimestamps), std::span(&on, 1));
    if (ext.MonitorHexView)
        PutField(fields, static_cast<uint16_t>(TExtField::MonitorHexView), std::span(&on, 1));
    if (ext.ShowCommandLines)
        PutField(fields, static_cast<uint16_t>(TExtField::ShowCommandLines), std::span(&on, 1));
    // On is the default: only off is stored.
    const uint8_t off = 0;
    if (!ext.VerifyFlash)
        PutField(fields, static_cast<uint16_t>(TExtField::VerifyFlash), std::span(&off, 1));
    // One per core is the default: only a chosen number is stored.
    if (ext.ParallelJobs != 0)
        PutField(fields, static_cast<uint16_t>(TExtField::ParallelJobs),
                 std::span(&ext.ParallelJobs, 1));
    if (ext.MonitorLineEnds != 0)
        PutField(fields, static_cast<uint16_t>(TExtField::MonitorLineEnds),
                 std::span(&ext.MonitorLineEnds, 1));
    // 0 stands for no typed rate and must stay out: it is below MinTypedBaud, and TakeField would
    // refuse it.
    if (ext.MonitorBaud != 0) {
        std::vector<uint8_t> baud;
        PutLE(baud, ext.MonitorBaud, 4);
        PutField(fields, static_cast<uint16_t>(TExtField::MonitorBaud), baud);
    }
    PutString(fields, TExtField::Controller, ext.Controller);
    if (ext.MonitorCodePage)
        PutField(fields, static_cast<uint16_t>(TExtField::MonitorCodePage), std::span(&on, 1));
    if (ext.DebugTarget != DebugOnSimulator)
        PutField(fields, static_cast<uint16_t>(TExtField::DebugTarget),
                 std::span(&ext.DebugTarget, 1));
    PutString(fields, TExtField::DebugPort, ext.DebugPort);
    if (ext.DebugBaud != DefaultDebugBaud) {
        std::vector<uint8_t> baud;
        PutLE(baud, ext.DebugBaud, 4);
        PutField(fields, static_cast<uint16_t>(TExtField::DebugBaud), baud);
    }
    PutString(fields, TExtField::DebugServer, ext.DebugServer);
    PutString(fields, TExtField::DebugServerStart, ext.DebugServerStart);
    if (!ext.DebugDownload)
        PutField(fields, static_cast<uint16_t>(TExtField::DebugDownload), std::span(&off, 1));
    if (!ext.AutoComplete)
        PutField(fields, static_cast<uint16_t>(TExtField::AutoComplete), std::span(&off, 1));
    // Kept fields go in as long as the block stays one this program reads.
    for (const TRawExtField& f : ext.Unknown)
        if (f.Value.size() <= 0xFFFF && fields.size() + 4 + f.Value.size() <= SettingsExtMaxFields)
            PutField(fields, f.Id, f.Value);

    // With all defaults the field area is just 03 00 01 00 01, and the block is 12 + 5 + 4 = 21
    // bytes.
    std::vector<uint8_t> out(Magic.begin(), Magic.end());
    PutLE(out, SettingsExtVersion, 2);
    PutLE(out, 0, 2);
    PutLE(out, static_cast<uint32_t>(fields.size()), 4);
    out.insert(out.end(), fields.begin(), fields.end());
    PutLE(out, Crc32(fields), 4);
    return out;
}

bool DecodeSettingsExt(std::span<const uint8_t> bytes, TSettingsExt& out) {
    // Guards the header reads below and keeps the subtraction in the length test from wrapping
    // around.
    if (bytes.size() < HeaderSize + CrcSize) return false;
    if (std::memcmp(bytes.data(), Magic.data(), Magic.size()) != 0) return false;
    // A later version may mean anything: its block is left for it alone.
    if (GetLE(bytes, 4, 2) != SettingsExtVersion) return false;
    const std::size_t length = GetLE(bytes, 8, 4);
    // Compares by subtracting, so a huge length cannot overflow a sum. Bytes left over after the
    // block are accepted.
    if (length > SettingsExtMaxFields || bytes.size() - HeaderSize - CrcSize < length) return false;
    const auto fields = bytes.subspan(HeaderSize, length);
    if (GetLE(bytes, HeaderSize + length, 4) != Crc32(fields)) return false;

    // Filled separately so that out stays untouched if a later field is refused; fields that are
    // absent keep their defaults.
    TSettingsExt ext;
    std::size_t at = 0;
    while (at < fields.size()) {
        // One to three leftover bytes cannot hold an id and a length. Since at never passes the
        // end, the subtraction cannot wrap.
        if (fields.size() - at < 4) return false;
        const auto id = static_cast<uint16_t>(GetLE(fields, at, 2));
        const std::size_t size = GetLE(fields, at + 2, 2);
        at += 4;
        // A size of 0 is allowed; the loop still ends, because each round moves on by at least the
        // four header bytes.
        if (fields.size() - at < size) return false;
        if (!TakeField(id, fields.subspan(at, size), ext)) return false;
        at += size;
    }
    // Replaces everything in out, including its earlier Unknown fields.
    out = std::move(ext);
    return true;
}
