/*
 * Builds the avrdude command that reads the fuses, runs it and turns the printed text into fuse
 * values or a reason for their absence. The order of the -U arguments ties the two halves
 * together: the output does not name its bytes, so the parser assigns them by position and accepts
 * them only when the count matches the layout. A signature from another controller overrules
 * whatever else was printed. The last functions go the other way and take values out of write
 * arguments, which is how a preset becomes an edit of the clock fields.
 */
#include "toolchain/fuse_read.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "toolchain/settings_check.h"

namespace {

constexpr const char* FuseDialog = "Fuses";

// The ISP programmers' names in the header; the others cannot read fuses.
const char* IspTitle(int32_t flasher) {
    switch (flasher) {
        case 0:
            return "USBtiny";
        case 1:
            return "USBasp";
        case FlasherSerialCable:
            return "PonySer";
        case FlasherArduinoISP:
            return "Arduino as ISP";
        default:
            return nullptr;
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "0x62", "0X62" or "98": the byte; anything else, or more than a byte, none.
std::optional<uint8_t> ParseByte(std::string_view text) {
    text = Trim(text);
    int base = 10;
    // A bare "0x" stays in base 10, where parsing stops at the x and the text is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFF) return std::nullopt;
    return static_cast<uint8_t>(value);
}

std::optional<TFuseByte> ByteOfMemory(std::string_view memory) {
    if (memory == "lfuse") return FuseLow;
    if (memory == "hfuse") return FuseHigh;
    if (memory == "efuse") return FuseExtended;
    return std::nullopt;
}

// The six hex digits after "0x" at the start of text.
std::optional<uint32_t> SignatureDigits(std::string_view text) {
    // Exactly six digits count: fewer leave from_chars short of position 8, and a seventh right
    // behind them is refused below.
    if (text.size() < 8 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + 8, value, 16);
    if (ec != std::errc() || end != text.data() + 8) return std::nullopt;
    if (text.size() > 8 && std::isxdigit(static_cast<unsigned char>(text[8]))) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint32_t> ParseSignatureLine(const std::string& line) {
    uint32_t signature = 0;
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = line.find(',', start);
        // The first two bytes must be followed by a comma and the third must not, so two or four
        // values on a line give none.
        if ((i < 2) != (comma != std::string::npos)) return std::nullopt;
        const auto byte = ParseByte(std::string_view(line).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!byte) return std::nullopt;
        // The first byte ends up highest: 0x1e, then 0x1e95, then 0x1e950f.
        signature = signature << 8 | *byte;
        start = comma + 1;
    }
    return signature;
}

std::optional<uint32_t> SignatureInMessages(const std::vector<std::string>& messages) {
    static constexpr std::string_view Key = "device signature = ";
    for (const std::string& message : messages) {
        // The search runs on a lowercase copy because the key is lowercase; the copy has the same
        // length, so the position found also fits the original message.
        std::string lower(message);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find(Key);
        if (at == std::string::npos) continue;
        // A message with the key but no readable digits does not end the search; a later one may
        // still have them.
        if (const auto value = SignatureDigits(std::string_view(message).substr(at + Key.size())))
            return value;
    }
    return std::nullopt;
}

std::string ForeignChipText(const TFuseLayout& layout, uint32_t signature) {
    const std::string expected =
        std::string(layout.Controller) + "'s " + SignatureHex(layout.Signature);
    // All zeros or all ones is what a data line stuck at one level reads as, hence the advice on
    // wiring instead of a chip name.
    if (signature == 0 || signature == 0xFFFFFF)
        return "No chip answered (signature " + SignatureHex(signature) + ", not " + expected +
               "): check the wiring, the power and the programmer";
    const char* name = ChipOfSignature(signature);
    return "The chip answered with signature " + SignatureHex(signature) + " (" +
           (name ? name : "a controller not known here") + "), not " + expected;
}

TProgrammerPlan FuseCommandStart(int32_t flasher, int32_t port, const std::string& part,
                                 std::string& title) {
    TProgrammerPlan plan;
    const auto programmer = ProgrammerName(flasher);
    // The simulator is let through here although it may have no programmer name, so that it gets
    // the ISP message below rather than a complaint about the setting.
    if (!programmer && flasher != FlasherSimulator) {
        plan.Problem = SettingProblem("programmer", flasher, FuseDialog);
        return plan;
    }
    const char* isp = IspTitle(flasher);
    if (!isp) {
        // A boot loader cannot touch the fuses, and a simulated board has
        // none: only an ISP programmer can.
        plan.Problem =
            "\x03The fuses can only be reached\r\x03with an ISP programmer: USBtiny,\r\x03"
            "USBasp, the serial cable\r\x03or Arduino as ISP.";
        return plan;
    }
    title = isp;
    std::vector<std::string> argv{"avrdude", "-c", *programmer};
    if (ProgrammerNeedsPort(flasher)) {
        // Port 0 returns with PortIsUSB set and neither a problem nor a command, so a caller must
        // test both before using Argv.
        if (port == 0) {
            plan.PortIsUSB = true;
            if (flasher == FlasherArduinoISP) plan.UsbMessage = ArduinoISPPortIsUSBMessage;
            return plan;
        }
        const auto device = SerialDevice(port);
        if (!device) {
            plan.Problem = SettingProblem("port", port, "Programmer-Port");
            return plan;
        }
        argv.insert(argv.end(), {"-P", *device});
        // The baud rate is added only for programmers that have one, and only together with a
        // port.
        if (const auto baud = ProgrammerBaud(flasher)) argv.insert(argv.end(), {"-b", *baud});
    }
    argv.insert(argv.end(), {"-p", part});
    plan.Command.Argv = std::move(argv);
    return plan;
}

TProgrammerPlan MakeFuseReadPlan(const FuseDatVal& fuse, int32_t port) {
    TProgrammerPlan plan;
    const TFuseLayout* layout = FuseLayout(fuse.McuTyp);
    if (!layout) {
        plan.Problem = SettingProblem("controller", fuse.McuTyp, FuseDialog);
        return plan;
    }
    std::string title;
    plan = FuseCommandStart(fuse.Flasher, port, *PartName(fuse.McuTyp), title);
    // Without this return the read arguments would be appended to an empty command that does not
    // even name avrdude.
    if (!plan.Problem.empty() || plan.PortIsUSB) return plan;
    std::vector<std::string> argv = std::move(plan.Command.Argv);
    // One read per byte the layout has, in layout order, which ParseFuseRead counts on; "-" sends
    // the value to standard output and "h" prints it in hexadecimal.
    for (const TFuseByteLayout& byte : layout->Bytes)
        if (byte.Memory) argv.insert(argv.end(), {"-U", std::string(byte.Memory) + ":r:-:h"});
    plan.Command.Argv = std::move(argv);
    plan.Header = {std::string("Read fuses of ") + layout->Controller + " using " + title + ":",
                   plan.Command.Text()};
    return plan;
}

std::optional<TFuseValues> ParseFuseRead(const std::vector<std::string>& out,
                                         const TFuseLayout& layout) {
    std::vector<uint8_t> bytes;
    // Lines that are no byte drop out first, so blank lines do not shift the positions.
    for (const std::string& line : out)
        if (const auto b = ParseByte(line)) bytes.push_back(*b);
    TFuseValues values;
    size_t next = 0;
    for (size_t b = 0; b < FuseByteCount; ++b) {
        if (!layout.Bytes[b].Memory) continue;
        // Too few bytes fail here and too many after the loop. With three bytes in the layout, two
        // or four values give none rather than a guess at which is which.
        if (next >= bytes.size()) return std::nullopt;
        values.Byte[b] = bytes[next++];
    }
    if (next != bytes.size()) return std::nullopt;
    return values;
}

namespace {

// Matches a whole argument, so the spelling here must equal the one the plan was built with.
bool Asks(const TProgrammerPlan& plan, std::string_view what) {
    const auto& argv = plan.Command.Argv;
    return std::find(argv.begin(), argv.end(), what) != argv.end();
}

// Takes the signature's line and, when it was asked for, the lock byte
// (the last byte after the fuses) out of what avrdude printed.
void TakeIdentity(std::vector<std::string>& out, bool lock, TFuseRead& read) {
    for (auto it = out.begin(); it != out.end();) {
        if (const auto signature = ParseSignatureLine(*it)) {
            read.Signature = signature;
            it = out.erase(it);
        } else {
            ++it;
        }
    }
    if (!lock) return;
    // Searches from the end because the lock byte is asked for after the fuses. It has to leave
    // the output, or ParseFuseRead would count one byte too many.
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (const auto byte = ParseByte(*it)) {
            read.Lock = *byte;
            // A reverse iterator's base is one element further on, so the step by one makes erase
            // hit the line just parsed.
            out.erase(std::next(it).base());
            return;
        }
    }
}

}  // namespace

// Checks run from the most telling cause to the least: cancelled, wrong chip, exit status,
// unreadable output. Only when the first three are ruled out are the values parsed, so Values and
// Failure are never both set.
TFuseRead RunFuseRead(const TProgrammerPlan& plan, const TFuseLayout& layout, TRunWatch* watch,
                      const TToolLineSink& onMessage) {
    TFuseRead read;
    std::vector<std::string> out;
    read.Status = RunToolStep(
        plan.Command, [&out](std::string_view line) { out.emplace_back(line); },
        [&read, &onMessage](std::string_view line) {
            read.Messages.emplace_back(line);
            if (onMessage) onMessage(line);
        },
        watch);
    // The signature argument marks an identity read; its lines are taken out before the fuse bytes
    // are counted.
    if (Asks(plan, "signature:r:-:h")) TakeIdentity(out, Asks(plan, "lock:r:-:h"), read);
    if (read.Status.Cancelled) {
        read.Failure = "Reading the fuses was cancelled.";
    } else if (const auto signature =
                   read.Signature ? read.Signature : SignatureInMessages(read.Messages);
               signature && *signature != layout.Signature) {
        // avrdude stops at a signature it does not expect; say who answered.
        read.Foreign = *signature;
        read.Failure = ForeignChipText(layout, *signature) + ".";
    } else if (read.Status.Status != 0) {
        read.Failure = "Reading the fuses failed (avrdude ended with status " +
                       std::to_string(read.Status.Status) + ").";
    } else if (!(read.Values = ParseFuseRead(out, layout))) {
        read.Failure = "Reading the fuses failed: avrdude did not print one value per fuse byte.";
    }
    if (read.Foreign) read.Values.reset();
    return read;
}

// Read operations are skipped, but one write to another memory, or with another format than ":m",
// makes the whole answer none. If a fuse is written twice, the later value stands.
std::optional<TFuseValues> FuseValuesFromArgs(const std::vector<std::string>& argv) {
    TFuseValues values;
    bool any = false;
    for (size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] != "-U") continue;
        // memory:w:value:m
        const std::string_view op = argv[i + 1];
        // In "lfuse:w:0xcf:m" a is 5 and b is 12, so the value is the four characters from
        // position 8.
        const size_t a = op.find(':');
        if (a == std::string_view::npos || op.substr(a, 3) != ":w:") continue;
        const size_t b = op.find(':', a + 3);
        const auto byte = ByteOfMemory(op.substr(0, a));
        if (!byte || b == std::string_view::npos || op.substr(b) != ":m") return std::nullopt;
        const auto value = ParseByte(op.substr(a + 3, b - a - 3));
        if (!value) return std::nullopt;
        values.Byte[*byte] = *value;
        any = true;
    }
    if (!any) return std::nullopt;
    return values;
}

std::optional<TFuseValues> PresetFuseValues(int32_t mcuTyp, int32_t clock) {
    const auto args = FusePreset(mcuTyp, clock);
    if (!args) return std::nullopt;
    return FuseValuesFromArgs(*args);
}

std::optional<TFuseEdit> PresetFuseEdit(int32_t mcuTyp, int32_t clock) {
    const TFuseLayout* layout = FuseLayout(mcuTyp);
    const auto values = PresetFuseValues(mcuTyp, clock);
    if (!layout || !values) return std::nullopt;
    TFuseEdit edit;
    edit.Mask = ClockFieldMasks(*layout);
    for (size_t b = 0; b < FuseByteCount; ++b) {
        // A byte the preset does not write must lose its mask, or its clock bits would be written
        // as zeros.
        if (!values->Byte[b]) edit.Mask[b] = 0;
        // Bits outside the mask are cleared: 0xCF under a mask of 0xBF gives 0x8F.
        edit.Bits[b] = values->Byte[b].value_or(0) & edit.Mask[b];
    }
    return edit;
}
