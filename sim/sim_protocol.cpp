#include "sim/sim_protocol.h"

#include <charconv>
#include <cstdio>

namespace {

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

template <typename T>
bool Number(std::string_view word, T& out, int base = 10) {
    const auto r = std::from_chars(word.data(), word.data() + word.size(), out, base);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// The rest of the line after the first n words, as it was written.
std::string Rest(std::string_view line, const std::vector<std::string_view>& words, std::size_t n) {
    if (words.size() <= n) return {};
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
    if (w.size() == 1) {
        if (w[0] == "pause") return TSimCommand{TSimCommandKind::Pause};
        if (w[0] == "resume") return TSimCommand{TSimCommandKind::Resume};
        if (w[0] == "reset") return TSimCommand{TSimCommandKind::Reset};
        if (w[0] == "quit") return TSimCommand{TSimCommandKind::Quit};
    }
    if (w[0] == "pin") {
        if (w.size() == 3 && w[1].size() == 2 && w[1][0] >= 'A' && w[1][0] <= 'L' &&
            w[1][1] >= '0' && w[1][1] <= '7' && (w[2] == "high" || w[2] == "low"))
            return TSimCommand{TSimCommandKind::SetPin, w[1][0], w[1][1] - '0', w[2] == "high"};
        why = "usage: pin <port><bit> high|low, for example: pin B0 low";
        return std::nullopt;
    }
    why = "unknown command '" + std::string(w[0]) +
          "' (pause, resume, reset, quit, pin <port><bit> high|low)";
    return std::nullopt;
}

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
            return std::string("pin ") + c.Port + static_cast<char>('0' + c.Bit) +
                   (c.High ? " high" : " low");
    }
    return {};
}

std::string FormatPins(uint64_t timeUs, const std::vector<TSimPort>& ports) {
    std::string s = "pins " + std::to_string(timeUs);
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
        m.Detail = Rest(line, w, 2);
    } else if (kind == "time" && w.size() == 3 && Number(w[1], m.Number)) {
        m.Factor = std::strtod(std::string(w[2]).c_str(), nullptr);
        m.Kind = K::Time;
    } else if (kind == "baud" && w.size() == 2 && Number(w[1], m.Number)) {
        m.Kind = K::Baud;
    } else if (kind == "error") {
        m.Kind = K::Error;
        m.Text = Rest(line, w, 1);
    } else if (kind == "pins" && w.size() >= 2 && (w.size() - 2) % 5 == 0 &&
               Number(w[1], m.Number)) {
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
