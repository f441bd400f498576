/*
 * Reads the text of avrdude's configuration into a list of parts, and answers questions about a
 * part's programming modes and writable fuse bits. The parser goes line by line through a small
 * state machine: programmer blocks are skipped, and a part block can hold memory blocks. A part
 * may start as a copy of its parent, so parents must come earlier in the text. Templates are kept
 * until the end for that reason and then dropped.
 */
#include "avrdude_conf.h"

#include <cstdlib>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The text between the first pair of double quotes.
std::string Quoted(const std::string& s) {
    const size_t b = s.find('"');
    if (b == std::string::npos) return "";
    const size_t e = s.find('"', b + 1);
    if (e == std::string::npos) return "";
    return s.substr(b + 1, e - b - 1);
}

// Base 0 accepts hex, octal and decimal. Parsing stops at the first character that does not fit,
// so a trailing ';' does no harm, and text without a number gives 0.
uint32_t Number(const std::string& s) {
    return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0));
}

// Joins blank-separated bytes, first byte highest: "0x1e 0x95 0x0f" becomes 0x1E950F.
uint32_t Signature(const std::string& value) {
    std::istringstream in(value);
    uint32_t sig = 0;
    std::string byte;
    while (in >> byte) sig = sig << 8 | (Number(byte) & 0xFFu);
    return sig & 0xFFFFFFu;
}

enum class TState { Top, Programmer, Part, Memory };

}  // namespace

// A hit counts only when the name ends there, so PM_JTAG is not found in PM_JTAGmkI; the search
// then goes on behind the rejected hit.
bool TConfPart::HasMode(const std::string& mode) const {
    size_t at = 0;
    while ((at = ProgModes.find(mode, at)) != std::string::npos) {
        const size_t end = at + mode.size();
        if (end == ProgModes.size() || ProgModes[end] == ' ' || ProgModes[end] == '|') return true;
        at = end;
    }
    return false;
}

// An explicit bitmask wins over the write pattern; with neither, all eight bits count as writable.
uint8_t TConfPart::WriteMask(const std::string& memory) const {
    const auto m = Memories.find(memory);
    if (m != Memories.end() && m->second.BitMask >= 0)
        return static_cast<uint8_t>(m->second.BitMask & 0xFF);
    if (m == Memories.end() || m->second.Write.empty()) return 0xFF;
    // The last eight bit places (the pattern writes them in groups of four
    // with a '.' between) are the data byte, highest bit first.
    uint8_t mask = 0;
    // Counts bit places from the right, without the separators: a pattern ending in "xxxx.xiii"
    // gives 0x07.
    int bit = 0;
    const std::string& w = m->second.Write;
    for (size_t i = w.size(); i-- > 0 && bit < 8;) {
        const char c = w[i];
        if (c == '.' || c == '-') continue;
        if (c == 'i') mask = static_cast<uint8_t>(mask | (1u << bit));
        ++bit;
    }
    return mask;
}

// On failure the list is empty and error says why; on success error is left as it was, so the
// caller should pass it in empty.
std::vector<TConfPart> ParseAvrdudeConf(const std::string& text, std::string& error) {
    std::vector<TConfPart> parts;
    // Holds indices rather than pointers, because parts may move its elements as it grows.
    std::map<std::string, size_t> byId;
    std::istringstream in(text);
    std::string raw;
    TState state = TState::Top;
    TConfPart part;
    std::string memory;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const size_t hash = raw.find('#');
        const std::string line = Trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.empty()) continue;
        if (state == TState::Top) {
            if (line.rfind("programmer", 0) == 0 && line.find('=') == std::string::npos) {
                state = TState::Programmer;
            } else if (line == "part" || line.rfind("part ", 0) == 0) {
                part = TConfPart{};
                if (line.find("parent") != std::string::npos) {
                    const auto p = byId.find(Quoted(line));
                    if (p == byId.end()) {
                        error = "line " + std::to_string(lineNo) + ": unknown parent part \"" +
                                Quoted(line) + "\"";
                        return {};
                    }
                    // Copies everything the parent has, its own inherited values included. Id and
                    // Desc are cleared, so a child that gives no id is not stored under its
                    // parent's.
                    part = parts[p->second];
                    part.Id.clear();
                    part.Desc.clear();
                }
                state = TState::Part;
            }
            continue;
        }
        if (state == TState::Programmer) {
            if (line == ";") state = TState::Top;
            continue;
        }
        if (state == TState::Memory) {
            if (line == ";") {
                state = TState::Part;
            } else if (line.rfind("write", 0) == 0 && line.size() > 5 &&
                       (line[5] == ' ' || line[5] == '=')) {
                part.Memories[memory].Write = Quoted(line);
            } else if (line.rfind("bitmask", 0) == 0 && line.find('=') != std::string::npos) {
                part.Memories[memory].BitMask =
                    static_cast<int>(Number(Trim(line.substr(line.find('=') + 1))));
            } else if (line.rfind("size", 0) == 0 && line.find('=') != std::string::npos) {
                part.Memories[memory].Size = Number(Trim(line.substr(line.find('=') + 1)));
            }
            continue;
        }
        // In a part.
        if (line == ";") {
            // Templates (ids starting with a dot) stay here as parents only.
            if (!part.Id.empty()) {
                byId[part.Id] = parts.size();
                parts.push_back(part);
            }
            state = TState::Top;
            continue;
        }
        if (line.rfind("memory", 0) == 0) {
            memory = Quoted(line);
            if (line.find("NULL") != std::string::npos) {
                // NULL removes a memory inherited from the parent, and no block follows, so the
                // state stays in the part.
                part.Memories.erase(memory);
            } else {
                // Creates the entry even if the block sets nothing, and keeps an inherited one, so
                // the block overrides only the values it names.
                part.Memories[memory];
                state = TState::Memory;
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;  // a continued list of values
        const std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (!value.empty() && value.back() == ';') value = Trim(value.substr(0, value.size() - 1));
        if (key == "id")
            part.Id = Quoted(value);
        else if (key == "desc")
            part.Desc = Quoted(value);
        else if (key == "signature")
            part.Signature = Signature(value);
        else if (key == "prog_modes")
            part.ProgModes = value;
    }
    // A part is stored only at its closing ';', so an unclosed block would otherwise lose it
    // silently.
    if (state != TState::Top) {
        error = "the configuration ends inside a block";
        return {};
    }
    std::vector<TConfPart> real;
    for (TConfPart& p : parts)
        if (p.Id[0] != '.') real.push_back(std::move(p));
    return real;
}
