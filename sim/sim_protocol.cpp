/*
 * Turns the command and message lines of the simulator protocol into structs and back. Both
 * parsers work alike: Words splits a line into views, Number accepts a word if the whole of it is
 * a number, and Rest recovers free text such as a path with its inner blanks. A bad command comes
 * back as nothing plus a usage text, whereas a bad message comes back with kind Unknown. The
 * formatters return a line without its newline, which TSimClient::Send adds for commands.
 */
#include "sim/sim_protocol.h"

#include <charconv>
#include <cstdio>

namespace {

// The words are views into line, so line must outlive them; Rest depends on that too, as it finds
// its place by subtracting pointers. Counting a carriage return as a blank lets lines ending in CR
// LF parse the same.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// The type of out sets the range: 70000 fails for a uint16_t and 1ff in base 16 for a uint8_t. A
// blank or a plus sign in front is refused. After false, out may still have changed: "12x" leaves
// 12 in it.
template <typename T>
bool Number(std::string_view word, T& out, int base = 10) {
    const auto r = std::from_chars(word.data(), word.data() + word.size(), out, base);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// The rest of the line after the first n words, as it was written.
std::string Rest(std::string_view line, const std::vector<std::string_view>& words, std::size_t n) {
    if (words.size() <= n) return {};
    // In "trace save my run.vcd" with n = 2, the third word starts at offset 11, so the result is
    // "my run.vcd".
    const std::size_t start = static_cast<std::size_t>(words[n].data() - line.data());
    std::string_view rest = line.substr(start);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
    return std::string(rest);
}

std::string Hex2(uint8_t v) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", v);
    return buf;
}

}  // namespace

std::optional<TSimCommand> ParseSimCommand(std::string_view line, std::string& why) {
    const auto w = Words(line);
    if (w.empty()) {
        why = "empty command";
        return std::nullopt;
    }
    // These commands take no arguments: "pause now" has two words, skips this block and ends as an
    // unknown command.
    if (w.size() == 1) {
        if (w[0] == "pause") return TSimCommand{TSimCommandKind::Pause};
        if (w[0] == "resume") return TSimCommand{TSimCommandKind::Resume};
        if (w[0] == "reset") return TSimCommand{TSimCommandKind::Reset};
        if (w[0] == "quit") return TSimCommand{TSimCommandKind::Quit};
    }
    if (w[0] == "pin") {
        // The size of w[1] is tested before its two characters are read. "pin B0 low" gives Port
        // 'B', Bit 0 and High false.
        if (w.size() == 3 && w[1].size() == 2 && w[1][0] >= 'A' && w[1][0] <= 'L' &&
            w[1][1] >= '0' && w[1][1] <= '7' && (w[2] == "high" || w[2] == "low"))
            return TSimCommand{TSimCommandKind::SetPin, w[1][0], w[1][1] - '0', w[2] == "high"};
        why = "usage: pin <port><bit> high|low, for example: pin B0 low";
        return std::nullopt;
    }
    if (w[0] == "trace") {
        if (w.size() == 2 && w[1] == "on") return TSimCommand{TSimCommandKind::TraceOn};
        if (w.size() == 2 && w[1] == "off") return TSimCommand{TSimCommandKind::TraceOff};
        if (w.size() == 2 && w[1] == "clear") return TSimCommand{TSimCommandKind::TraceClear};
        if (w.size() >= 3 && w[1] == "save") {
            TSimCommand c{TSimCommandKind::TraceSave};
            // Taken from the line rather than joined from the words, so a path with several blanks
            // in a row stays intact.
            c.Path = Rest(line, w, 2);
            return c;
        }
        why = "usage: trace on|off|clear, trace save <path>";
        return std::nullopt;
    }
    if (w[0] == "adc") {
        TSimCommand c{TSimCommandKind::SetAdc};
        uint16_t mv = 0;
        // Bit is a signed int, so "-1" parses and needs the range test; the voltage needs none,
        // because 65536 already fails as a uint16_t.
        if (w.size() == 3 && Number(w[1], c.Bit) && c.Bit >= 0 && c.Bit <= 15 && Number(w[2], mv)) {
            c.Millivolts = mv;
            return c;
        }
        why = "usage: adc <input 0..15> <millivolts 0..65535>, for example: adc 0 2500";
        return std::nullopt;
    }
    if (w[0] == "aref" || w[0] == "avcc") {
        TSimCommand c{w[0] == "aref" ? TSimCommandKind::SetAref : TSimCommandKind::SetAvcc};
        uint16_t mv = 0;
        if (w.size() == 2 && Number(w[1], mv) && mv > 0) {
            c.Millivolts = mv;
            return c;
        }
        why = "usage: " + std::string(w[0]) +
              " <millivolts 1..65535>, for example: " + std::string(w[0]) + " 5000";
        return std::nullopt;
    }
    why = "unknown command '" + std::string(w[0]) +
          "' (pause, resume, reset, quit, pin <port><bit> high|low, adc <input> <mV>, aref <mV>, "
          "avcc <mV>, trace on|off|clear, trace save <path>)";
    return std::nullopt;
}

// Writes the form ParseSimCommand reads, so a new command kind needs a case in both.
std::string FormatSimCommand(const TSimCommand& c) {
    switch (c.Kind) {
        case TSimCommandKind::Pause:
            return "pause";
        case TSimCommandKind::Resume:
            return "resume";
        case TSimCommandKind::Reset:
            return "reset";
        case TSimCommandKind::Quit:
            return "quit";
        case TSimCommandKind::SetPin:
            // The leading std::string makes the two characters append instead of adding up as
            // numbers. The bit must be a single digit.
            return std::string("pin ") + c.Port + static_cast<char>('0' + c.Bit) +
                   (c.High ? " high" : " low");
        case TSimCommandKind::TraceOn:
            return "trace on";
        case TSimCommandKind::TraceOff:
            return "trace off";
        case TSimCommandKind::TraceClear:
            return "trace clear";
        case TSimCommandKind::TraceSave:
            return "trace save " + c.Path;
        case TSimCommandKind::SetAdc:
            return "adc " + std::to_string(c.Bit) + " " + std::to_string(c.Millivolts);
        case TSimCommandKind::SetAref:
            return "aref " + std::to_string(c.Millivolts);
        case TSimCommandKind::SetAvcc:
            return "avcc " + std::to_string(c.Millivolts);
    }
    return {};
}

std::string FormatTraceState(bool on, uint64_t count, uint64_t dropped) {
    return std::string("trace ") + (on ? "on " : "off ") + std::to_string(count) + " " +
           std::to_string(dropped);
}

std::string FormatPins(uint64_t timeUs, const std::vector<TSimPort>& ports) {
    std::string s = "pins " + std::to_string(timeUs);
    // A port B with 20 in its three registers, last changed at 900, adds " B 20 20 20 900": five
    // words, the group size that ParseSimMessage counts on.
    for (const TSimPort& p : ports)
        s += std::string(" ") + p.Name + " " + Hex2(p.Ddr) + " " + Hex2(p.Port) + " " +
             Hex2(p.Pin) + " " + std::to_string(p.ChangedUs);
    return s;
}

std::string FormatTime(uint64_t timeUs, double factor) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "time %llu %.2f", static_cast<unsigned long long>(timeUs),
                  factor);
    return buf;
}

// A branch is taken when the keyword, the word count and the numbers fit; otherwise the line falls
// through and Kind stays Unknown. Test Kind before using other fields, as a failed number may have
// left a value in one of them.
TSimMessage ParseSimMessage(std::string_view line) {
    using K = TSimMessage::TKind;
    TSimMessage m;
    const auto w = Words(line);
    if (w.empty()) return m;
    const std::string_view kind = w[0];
    if (kind == "hello" && w.size() == 3 && Number(w[2], m.Number)) {
        m.Kind = K::Hello;
        m.Text = std::string(w[1]);
    } else if (kind == "mcu" && w.size() == 4 && Number(w[2], m.Number)) {
        m.Kind = K::Mcu;
        m.Text = std::string(w[1]);
        m.Detail = std::string(w[3]);
    } else if (kind == "uart" && w.size() >= 2) {
        m.Kind = K::Uart;
        m.Text = Rest(line, w, 1);
    } else if (kind == "gdb" && w.size() >= 2) {
        m.Kind = K::Gdb;
        m.Text = Rest(line, w, 1);
    } else if (kind == "state" && w.size() >= 2) {
        m.Kind = K::State;
        m.Text = std::string(w[1]);
        // Rest gives an empty Detail for "state running", which has no third word.
        m.Detail = Rest(line, w, 2);
    } else if (kind == "time" && w.size() == 3 && Number(w[1], m.Number)) {
        m.Factor = std::strtod(std::string(w[2]).c_str(), nullptr);
        m.Kind = K::Time;
    } else if (kind == "baud" && w.size() == 2 && Number(w[1], m.Number)) {
        m.Kind = K::Baud;
    } else if (kind == "error") {
        m.Kind = K::Error;
        m.Text = Rest(line, w, 1);
    } else if (kind == "analog" && w.size() == 2 && Number(w[1], m.Number)) {
        // The word count tells the two forms apart: "analog 8" says there are eight inputs,
        // "analog 0 2500" puts 2500 mV on input 0.
        m.Kind = K::Analog;
        m.Text = "count";
    } else if (kind == "analog" && w.size() == 3 && Number(w[2], m.Millivolts)) {
        if (w[1] == "aref" || w[1] == "avcc")
            m.Text = std::string(w[1]);
        else if (Number(w[1], m.Number))
            m.Text = "adc";
        else
            return TSimMessage{};
        m.Kind = K::Analog;
    } else if (kind == "trace" && w.size() == 4 && (w[1] == "on" || w[1] == "off") &&
               Number(w[2], m.Number) && Number(w[3], m.Dropped)) {
        m.Kind = K::Trace;
        m.Text = std::string(w[1]);
    } else if (kind == "trace" && w.size() >= 4 && w[1] == "saved" && Number(w.back(), m.Number)) {
        // The path is all between, blanks and all.
        const auto from = static_cast<std::size_t>(w[2].data() - line.data());
        // The last word is the count, so the path ends where that word begins. In "trace saved a
        // b.vcd 12" the cut runs from offset 12 to 20, and trimming the blank leaves "a b.vcd".
        const auto to = static_cast<std::size_t>(w.back().data() - line.data());
        std::string_view path = line.substr(from, to - from);
        while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.remove_suffix(1);
        m.Kind = K::TraceSaved;
        m.Text = std::string(path);
    } else if (kind == "pins" && w.size() >= 2 && (w.size() - 2) % 5 == 0 &&
               Number(w[1], m.Number)) {
        // One bad word drops the whole message, including ports already read, so a caller does not
        // get half a port list.
        for (std::size_t i = 2; i < w.size(); i += 5) {
            TSimPort p;
            if (w[i].size() != 1 || !Number(w[i + 1], p.Ddr, 16) || !Number(w[i + 2], p.Port, 16) ||
                !Number(w[i + 3], p.Pin, 16) || !Number(w[i + 4], p.ChangedUs))
                return TSimMessage{};
            p.Name = w[i][0];
            m.Ports.push_back(p);
        }
        m.Kind = K::Pins;
    }
    return m;
}
