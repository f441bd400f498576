/*
 * Turns the macro dump that the preprocessor prints for one device into its memory limits,
 * signature, registers and fuses. The dump is split into definitions kept twice: as a table by
 * name, from which expressions are evaluated, and as a list in header order. The order matters
 * because a header ties bits to a register, and fuse bits to a fuse byte, only by where they
 * stand. One pass over the list therefore carries two pieces of state, the register last seen and
 * the fuse bits not yet given to a byte. An expression that cannot be read yields no value instead
 * of a guess.
 */
#include "libc_macros.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unordered_map>

namespace {

bool IdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A recursive-descent reader of the expressions the headers use.
class TExprReader {
public:
    // Text and macros are held by reference, so both must outlive the reader. Depth counts how
    // many macros deep this reader sits, 0 for the outermost.
    TExprReader(const std::string& text, const TMacroTable& macros, int depth)
        : Text(text), Macros(macros), Depth(depth) {}

    // Succeeds only when the expression uses up the whole text. A value such as "3 foo" gives
    // nothing, not 3.
    std::optional<int64_t> Whole() {
        auto v = Or();
        Blank();
        if (!v || At != Text.size()) return std::nullopt;
        return v;
    }

private:
    const std::string& Text;
    const TMacroTable& Macros;
    int Depth;
    size_t At = 0;

    void Blank() {
        while (At < Text.size() && std::isspace(static_cast<unsigned char>(Text[At]))) ++At;
    }
    // Moves past the operator only on a match; otherwise just blanks are skipped, so callers can
    // try one operator after another. At the end of the text compare sees an empty rest and fails.
    bool Take(const char* op) {
        Blank();
        const std::string o(op);
        if (Text.compare(At, o.size(), o) != 0) return false;
        // '&' must not be the start of "&&", '|' of "||".
        if (o.size() == 1 && At + 1 < Text.size() && Text[At + 1] == o[0]) return false;
        At += o.size();
        return true;
    }
    std::string Ident() {
        Blank();
        const size_t start = At;
        while (At < Text.size() && IdentChar(Text[At])) ++At;
        return Text.substr(start, At - start);
    }

    // Each level calls the next tighter one, which gives C's precedence: | binds loosest, then &,
    // shifts, sums and unary operators. Thus "1 | 2 << 1" reads as 1 | 4, which is 5. An operator
    // without a readable right side makes the whole expression fail.
    std::optional<int64_t> Or() {
        auto v = And();
        while (v && Take("|")) {
            auto r = And();
            if (!r) return std::nullopt;
            *v |= *r;
        }
        return v;
    }
    std::optional<int64_t> And() {
        auto v = Shift();
        while (v && Take("&")) {
            auto r = Shift();
            if (!r) return std::nullopt;
            *v &= *r;
        }
        return v;
    }
    std::optional<int64_t> Shift() {
        auto v = Sum();
        while (v) {
            const bool left = Take("<<");
            if (!left && !Take(">>")) break;
            auto r = Sum();
            // Counts outside 0..31 are refused, which keeps the shift defined for the 64-bit
            // operand.
            if (!r || *r < 0 || *r > 31) return std::nullopt;
            *v = left ? *v << *r : *v >> *r;
        }
        return v;
    }
    std::optional<int64_t> Sum() {
        auto v = Unary();
        // Looping rather than recursing groups from the left: "10 - 3 - 2" is 5.
        while (v) {
            const bool plus = Take("+");
            if (!plus && !Take("-")) break;
            auto r = Unary();
            if (!r) return std::nullopt;
            *v = plus ? *v + *r : *v - *r;
        }
        return v;
    }
    std::optional<int64_t> Unary() {
        if (Take("~")) {
            auto v = Unary();
            if (!v) return std::nullopt;
            // The complement is 64 bits wide, so ~0x20 is negative; a cast or a caller's mask has
            // to bring it down to the byte 0xDF.
            return ~*v;
        }
        Blank();
        // A parenthesis may open a cast or a group. The cast is tried first, and the position goes
        // back to this mark when no known type follows, so that Primary reads the parenthesis
        // again.
        const size_t mark = At;
        if (Take("(")) {
            // A cast to an 8-bit type keeps the low byte.
            const std::string first = Ident();
            std::string type = first;
            if (first == "unsigned" || first == "signed") type += " " + Ident();
            if ((type == "unsigned char" || type == "uint8_t") && Take(")")) {
                auto v = Unary();
                if (!v) return std::nullopt;
                return *v & 0xFF;
            }
            // An unsigned int is 16 bits on the AVR, whatever it is on the machine running this,
            // hence the mask.
            if ((type == "unsigned int" || type == "uint16_t") && Take(")")) {
                auto v = Unary();
                if (!v) return std::nullopt;
                return *v & 0xFFFF;
            }
            At = mark;
        }
        return Primary();
    }
    std::optional<int64_t> Primary() {
        Blank();
        if (Take("(")) {
            auto v = Or();
            if (!v || !Take(")")) return std::nullopt;
            return v;
        }
        if (At < Text.size() && std::isdigit(static_cast<unsigned char>(Text[At]))) {
            const char* begin = Text.c_str() + At;
            char* end = nullptr;
            // Base 0 lets the prefix decide between hexadecimal, octal and decimal. A digit is
            // known to stand here, so the position advances.
            const long long v = std::strtoll(begin, &end, 0);
            At += static_cast<size_t>(end - begin);
            while (At < Text.size() && std::strchr("uUlL", Text[At]) && Text[At]) ++At;
            return v;
        }
        const std::string name = Ident();
        if (name.empty()) return std::nullopt;
        if (name == "_BV") {
            if (!Take("(")) return std::nullopt;
            auto bit = Or();
            if (!bit || !Take(")") || *bit < 0 || *bit > 31) return std::nullopt;
            return int64_t{1} << *bit;
        }
        const auto m = Macros.find(name);
        // The depth limit ends macros that refer to themselves, directly or in a circle; they get
        // no value.
        if (m == Macros.end() || Depth > 16) return std::nullopt;
        // The macro's text is evaluated as an expression of its own, as if it stood in
        // parentheses.
        return TExprReader(m->second, Macros, Depth + 1).Whole();
    }
};

struct TDefine {
    std::string Name, Value;
};

// "#define NAME value" lines; function-like macros are left out.
std::vector<TDefine> Defines(const std::string& text) {
    std::vector<TDefine> out;
    std::istringstream in(text);
    std::string line;
    // Definitions come out in the order of the text, repeated names included. Other lines, #undef
    // among them, have no effect.
    while (std::getline(in, line)) {
        if (line.rfind("#define ", 0) != 0) continue;
        size_t i = 8;
        const size_t start = i;
        while (i < line.size() && IdentChar(line[i])) ++i;
        if (i == start || (i < line.size() && line[i] == '(')) continue;
        std::string value = i < line.size() ? line.substr(i + 1) : "";
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
            value.pop_back();
        out.push_back({line.substr(start, i - start), value});
    }
    return out;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// "_SFR_MEM8(0xC0)" and the like: the register's data-space address and size.
bool RegisterOf(const std::string& text, const TMacroTable& macros, uint16_t& address,
                uint8_t& size) {
    // Some headers write "_SFR_IO8 (0x03)".
    std::string value;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) value += c;
    if (value.empty()) return false;
    static const struct {
        const char* Prefix;
        bool Io;
        uint8_t Size;
    } Kinds[] = {{"_SFR_IO8(", true, 1},
                 {"_SFR_MEM8(", false, 1},
                 {"_SFR_IO16(", true, 2},
                 {"_SFR_MEM16(", false, 2}};
    for (const auto& k : Kinds) {
        const std::string prefix(k.Prefix);
        if (value.rfind(prefix, 0) != 0 || value.back() != ')') continue;
        const auto v =
            EvalMacroExpr(value.substr(prefix.size(), value.size() - prefix.size() - 1), macros);
        if (!v) return false;
        // I/O addresses start 0x20 below data-space ones on the classic cores, so _SFR_IO8(0x03)
        // is 0x23. A header that defines __SFR_OFFSET decides the distance itself; 0x20 stands in
        // when it is absent or unreadable.
        int64_t offset = 0x20;
        if (k.Io) {
            if (const auto o = macros.find("__SFR_OFFSET"); o != macros.end())
                offset = EvalMacroExpr(o->second, macros).value_or(0x20);
        }
        const int64_t a = *v + (k.Io ? offset : 0);
        if (a < 0 || a > 0xFFFF) return false;
        address = static_cast<uint16_t>(a);
        size = k.Size;
        return true;
    }
    return false;
}

// A bit number of the register before it: a plain 0..7, perhaps in
// parentheses.
std::optional<int> BitNumber(const std::string& value) {
    std::string v = value;
    if (v.size() >= 3 && v.front() == '(' && v.back() == ')') v = v.substr(1, v.size() - 2);
    if (v.size() != 1 || v[0] < '0' || v[0] > '7') return std::nullopt;
    return v[0] - '0';
}

// Consecutive bits "CKSEL0".."CKSEL3" become one field "CKSEL3..0".
std::vector<TLibcField> Fields(std::vector<std::pair<int, std::string>> bits) {
    // Sorting by bit number puts neighbours side by side, which the merging below relies on.
    std::sort(bits.begin(), bits.end());
    const auto split = [](const std::string& name) {
        size_t d = name.size();
        while (d > 0 && std::isdigit(static_cast<unsigned char>(name[d - 1]))) --d;
        const int number = d < name.size() ? std::atoi(name.c_str() + d) : -1;
        return std::pair<std::string, int>(name.substr(0, d), number);
    };
    std::vector<TLibcField> fields;
    for (size_t i = 0; i < bits.size();) {
        const auto [base, low] = split(bits[i].second);
        size_t j = i + 1;
        if (low >= 0 && !base.empty()) {
            // A field grows while both the bit and the number in the name rise by one. With SUT0
            // at bit 4, SUT1 at 5 and CKOUT at 6 it stops at CKOUT, giving "SUT1..0" with shift 4
            // and width 2. Two names for the same bit stay separate fields.
            while (j < bits.size() && bits[j].first == bits[j - 1].first + 1) {
                const auto [nextBase, number] = split(bits[j].second);
                if (nextBase != base || number != low + static_cast<int>(j - i)) break;
                ++j;
            }
        }
        TLibcField f;
        f.Shift = static_cast<uint8_t>(bits[i].first);
        f.Width = static_cast<uint8_t>(j - i);
        // A field of one bit keeps its full name, so CKDIV8 does not lose its 8.
        f.Name = f.Width == 1 ? bits[i].second
                              : base + std::to_string(low + static_cast<int>(j - i) - 1) + ".." +
                                    std::to_string(low);
        fields.push_back(f);
        i = j;
    }
    // The highest bits go first.
    std::reverse(fields.begin(), fields.end());
    return fields;
}

}  // namespace

std::optional<int64_t> EvalMacroExpr(const std::string& expr, const TMacroTable& macros) {
    return TExprReader(expr, macros, 0).Whole();
}

TLibcDevice ReadLibcMacros(const std::string& preprocessed) {
    const std::vector<TDefine> defines = Defines(preprocessed);
    TMacroTable macros;
    // The table is complete before anything is evaluated, so a value may use macros defined
    // further down. For a repeated name the last definition counts here.
    for (const TDefine& d : defines) macros[d.Name] = d.Value;
    const auto value = [&](const char* name) -> std::optional<int64_t> {
        const auto m = macros.find(name);
        if (m == macros.end()) return std::nullopt;
        return EvalMacroExpr(m->second, macros);
    };

    TLibcDevice dev;
    const auto flashEnd = value("FLASHEND");
    const auto s0 = value("SIGNATURE_0"), s1 = value("SIGNATURE_1"), s2 = value("SIGNATURE_2");
    dev.Known = flashEnd && s0 && s1 && s2;
    // Without flash end and signature the rest stays at its defaults, and GccEntry marks the
    // device unavailable.
    if (!dev.Known) return dev;
    dev.FlashEnd = static_cast<uint32_t>(*flashEnd);
    // Bytes 0x1E, 0x95 and 0x0F make 0x1E950F.
    dev.Signature = static_cast<uint32_t>((*s0 & 0xFF) << 16 | (*s1 & 0xFF) << 8 | (*s2 & 0xFF));
    dev.RamStart = static_cast<uint32_t>(value("RAMSTART").value_or(0));
    dev.RamEnd = static_cast<uint32_t>(value("RAMEND").value_or(0));
    // A zero E2END counts as no EEPROM; kept, it would become a size of one byte, as GccEntry adds
    // 1.
    if (const auto e2 = value("E2END"); e2 && *e2 > 0) dev.E2End = static_cast<uint32_t>(*e2);
    dev.FuseMemorySize = static_cast<int>(value("FUSE_MEMORY_SIZE").value_or(0));

    std::vector<std::pair<int, std::string>> pending;  // fuse bits since the last byte
    static const struct {
        const char* Macro;
        const char* Memory;
    } FuseBytes[] = {{"LFUSE_DEFAULT", "lfuse"},
                     {"HFUSE_DEFAULT", "hfuse"},
                     {"EFUSE_DEFAULT", "efuse"},
                     {"FUSE_DEFAULT", "fuse"}};
    constexpr size_t NoRegister = SIZE_MAX;
    // An index, not a pointer, since adding registers may move them in memory.
    size_t current = NoRegister;  // the register whose bits may follow
    for (const TDefine& d : defines) {
        uint16_t address = 0;
        uint8_t size = 1;
        if (RegisterOf(d.Value, macros, address, size)) {
            dev.Registers.push_back({d.Name, address, size, {}});
            current = dev.Registers.size() - 1;
            continue;
        }
        // Fuse bits are written as a complement with one bit cleared. The test for '~' lets plain
        // numbers such as FUSE_MEMORY_SIZE pass on.
        if (d.Name.rfind("FUSE_", 0) == 0 && d.Value.find('~') != std::string::npos) {
            const auto v = EvalMacroExpr(d.Value, macros);
            if (v) {
                // 0xDF leaves zeros at 0x20, so the name belongs to bit 5. A value clearing
                // several bits, or none, matches no bit and is dropped.
                const unsigned zeros = ~static_cast<unsigned>(*v) & 0xFFu;
                for (int bit = 0; bit < 8; ++bit)
                    if (zeros == (1u << bit)) pending.emplace_back(bit, d.Name.substr(5));
            }
            current = NoRegister;
            continue;
        }
        bool fuseByte = false;
        for (const auto& b : FuseBytes) {
            if (d.Name != b.Macro) continue;
            TLibcFuse fuse;
            fuse.Memory = b.Memory;
            // An unreadable default becomes 0xFF, every fuse bit unprogrammed.
            fuse.Default = static_cast<uint8_t>(EvalMacroExpr(d.Value, macros).value_or(0xFF));
            fuse.Fields = Fields(pending);
            // Emptied so that the next fuse byte gets only the bits defined after this one.
            pending.clear();
            dev.Fuses.push_back(std::move(fuse));
            fuseByte = true;
        }
        if (fuseByte) {
            current = NoRegister;
            continue;
        }
        if (current == NoRegister) continue;
        // The interrupt vectors follow the last register; internal macros
        // and the bit positions of the register structures are no bits.
        if (EndsWith(d.Name, "_vect_num") || EndsWith(d.Name, "_vect")) {
            current = NoRegister;
            continue;
        }
        // These are passed over without ending the register's run, so real bits may still follow
        // them.
        if (d.Name.rfind("_", 0) == 0 || EndsWith(d.Name, "_bp") || EndsWith(d.Name, "_gp"))
            continue;
        const auto bit = BitNumber(d.Value);
        if (!bit) {
            current = NoRegister;
            continue;
        }
        // The status register's bits name it, and on the ATxmega they follow
        // the stack pointer.
        size_t owner = current;
        // Only the owner changes for this one bit; later bits still go to the current register.
        // Without an SREG read so far, the current one takes it.
        if (d.Name.rfind("SREG_", 0) == 0) {
            for (size_t r = 0; r < dev.Registers.size(); ++r)
                if (dev.Registers[r].Name == "SREG") owner = r;
        }
        std::string& slot = dev.Registers[owner].Bits[static_cast<size_t>(*bit)];
        // The first name given to a bit stays; later synonyms are ignored.
        if (slot.empty()) slot = d.Name;
    }
    // Keep avrdude's order: low, high, extended.
    const auto rank = [](const TLibcFuse& f) {
        return f.Memory == "lfuse" ? 0 : f.Memory == "hfuse" ? 1 : f.Memory == "efuse" ? 2 : 3;
    };
    // FusesOf keeps at most three fuses, so this order also decides which ones remain.
    std::stable_sort(dev.Fuses.begin(), dev.Fuses.end(),
                     [&](const TLibcFuse& a, const TLibcFuse& b) { return rank(a) < rank(b); });
    return dev;
}
