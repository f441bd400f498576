/*
 * Answers the debugger's packets by reading and changing the simulated controller. Handle picks
 * the command by its first letter or by name, and returns the replies together with an action for
 * the caller, such as to continue or detach. Registers, memory and break or watch points all go
 * through Engine, with gdb's single address range split into flash, data and EEPROM. Stops are
 * described by StopPackets, and the last one is kept in LastStop for a later '?' query.
 */
#include "sim/engine/gdb_stub.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "sim/engine/gdb_packet.h"
#include "sim/engine/source_line.h"

namespace {

// Registers in avr-gdb's numbering.
constexpr unsigned RegSreg = 32, RegSp = 33, RegPc = 34;
// The data address of the low byte of the stack pointer; the high byte follows it, so two bytes
// from here are in the order gdb expects.
constexpr uint16_t Spl = 0x5D;
// The most one m packet reads: its reply, in hex, fits the packet size.
constexpr std::size_t MaxRead = 4096;

std::optional<uint32_t> Hex32(std::string_view s) {
    // Eight hex digits are the most that fit 32 bits.
    if (s.empty() || s.size() > 8) return std::nullopt;
    uint32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    // from_chars stops quietly at the first character that is not a digit, so the end pointer is
    // checked too: "10" gives 16, but "10;" is refused.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// "ADDR,LEN" (and whatever follows the first of stop) as two numbers.
bool AddrLen(std::string_view s, uint32_t& addr, uint32_t& len) {
    const auto comma = s.find(',');
    if (comma == std::string_view::npos) return false;
    const auto a = Hex32(s.substr(0, comma));
    const auto l = Hex32(s.substr(comma + 1));
    if (!a || !l) return false;
    addr = *a;
    len = *l;
    return true;
}

// Lowest byte first: 0x1234 in 4 bytes becomes 34 12 00 00.
std::string Le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return out;
}

// Undoes Le: 34 12 00 00 gives 0x1234. Bytes after the fourth are ignored, as they have no place
// in the result.
uint32_t FromLe(std::string_view b) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < b.size() && i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[i])) << (8 * i);
    return v;
}

// The signal gdb shows for a reason the program stopped by itself.
int SignalFor(const std::string& reason) {
    if (reason.starts_with("bad opcode")) return 4;     // SIGILL
    if (reason.starts_with("watchdog")) return 6;       // SIGABRT
    if (reason.starts_with("sleep with")) return 0x11;  // SIGSTOP: nothing more will run
    return 11;                                          // SIGSEGV: outside memory, a crash
}

}  // namespace

// The layout is fixed at 39 bytes: r0 to r31 at 0, SREG at 32, the stack pointer at 33 and 34, and
// the program counter at 35 to 38. Register and SetRegisters cut by these offsets, so a change
// here must be made there too.
std::string TGdbStub::Registers() const {
    std::string regs;
    Engine.ReadMemory(TSimEngine::TSpace::Data, 0, 32, regs);
    regs.push_back(static_cast<char>(Engine.Sreg()));
    std::string sp;
    Engine.ReadMemory(TSimEngine::TSpace::Data, Spl, 2, sp);
    regs += sp;
    regs += Le(Engine.Pc(), 4);
    return regs;
}

// Takes a shorter block as well and sets what is wholly there: 32 bytes set the general registers,
// 33 also SREG, 35 also the stack pointer, 39 also the program counter. Only in the last case can
// the engine's refusal of the address make the result false.
bool TGdbStub::SetRegisters(std::string_view b) {
    if (b.size() < 32) return false;
    Engine.WriteMemory(TSimEngine::TSpace::Data, 0, b.substr(0, 32));
    if (b.size() > 32) Engine.SetSreg(static_cast<uint8_t>(b[32]));
    if (b.size() >= 35) Engine.WriteMemory(TSimEngine::TSpace::Data, Spl, b.substr(33, 2));
    return b.size() < 39 || Engine.SetPc(FromLe(b.substr(35, 4)));
}

// An unknown number gives an empty string, which Handle answers with an error.
std::string TGdbStub::Register(unsigned n) const {
    const std::string all = Registers();
    if (n < 32) return all.substr(n, 1);
    if (n == RegSreg) return all.substr(32, 1);
    if (n == RegSp) return all.substr(33, 2);
    if (n == RegPc) return all.substr(35, 4);
    return {};
}

// The value must have the exact width of its register, so a two-byte value for r5 is refused
// rather than spilling into r6.
bool TGdbStub::SetRegister(unsigned n, std::string_view b) {
    if (n < 32 && b.size() == 1) return Engine.WriteMemory(TSimEngine::TSpace::Data, n, b);
    if (n == RegSreg && b.size() == 1) {
        Engine.SetSreg(static_cast<uint8_t>(b[0]));
        return true;
    }
    if (n == RegSp && b.size() == 2) return Engine.WriteMemory(TSimEngine::TSpace::Data, Spl, b);
    if (n == RegPc && b.size() == 4) return Engine.SetPc(FromLe(b));
    return false;
}

namespace {

// A gdb address as a space and an address in it.
TSimEngine::TSpace SpaceOf(uint32_t& addr) {
    // The EEPROM range lies above the data range, so it is tested first; otherwise its addresses
    // would count as data. addr is rewritten in place, so any check against the gdb address has to
    // come before the call.
    if (addr >= TGdbStub::EepromBase) {
        addr -= TGdbStub::EepromBase;
        return TSimEngine::TSpace::Eeprom;
    }
    if (addr >= TGdbStub::DataBase) {
        addr -= TGdbStub::DataBase;
        return TSimEngine::TSpace::Data;
    }
    return TSimEngine::TSpace::Flash;
}

}  // namespace

std::string TGdbStub::ReadMemory(std::string_view args) const {
    uint32_t addr = 0, len = 0;
    if (!AddrLen(args, addr, len)) return "E01";
    if (addr >= EepromBase + 0x10000) return "E01";
    const auto space = SpaceOf(addr);
    std::size_t n = std::min<std::size_t>(len, MaxRead);
    std::string bytes;
    // What lies in the space: gdb takes a short read for a partial one.
    while (n > 0 && !Engine.ReadMemory(space, addr, n, bytes)) --n;
    // Not one byte could be read at this address, which is an error and not a partial read.
    if (n == 0 && len > 0) return "E01";
    return GdbHex(bytes);
}

std::string TGdbStub::WriteMemory(std::string_view args, bool binary) {
    const auto colon = args.find(':');
    if (colon == std::string_view::npos) return "E01";
    uint32_t addr = 0, len = 0;
    if (!AddrLen(args.substr(0, colon), addr, len)) return "E01";
    std::string bytes;
    if (binary) {
        // The packet reader has already removed the escapes, so the rest is the data itself and
        // may hold any byte, even another ':'.
        bytes = std::string(args.substr(colon + 1));
    } else {
        const auto b = GdbUnhex(args.substr(colon + 1));
        if (!b) return "E01";
        bytes = *b;
    }
    // The announced length must match the decoded bytes, or nothing is written.
    if (bytes.size() != len) return "E01";
    // gdb sends an empty X packet to find out whether binary writes are supported, so this
    // succeeds without looking at the address.
    if (len == 0) return "OK";
    if (addr >= EepromBase + 0x10000) return "E01";
    const auto space = SpaceOf(addr);
    return Engine.WriteMemory(space, addr, bytes) ? "OK" : "E01";
}

std::string TGdbStub::Point(std::string_view args, bool on) {
    // "TYPE,ADDR,KIND"
    if (args.size() < 2 || args[1] != ',') return "E01";
    const char type = args[0];
    uint32_t addr = 0, kind = 0;
    std::string_view rest = args.substr(2);
    // Whatever follows the ';' is cut off, because Hex32 refuses a number with text after it.
    if (const auto semi = rest.find(';'); semi != std::string_view::npos)
        rest = rest.substr(0, semi);
    if (!AddrLen(rest, addr, kind)) return "E01";
    if (type == '0' || type == '1') {
        // Types 0 and 1, software and hardware breakpoints, are treated alike and must lie in the
        // flash range, where no base has to be subtracted.
        if (addr >= DataBase) return "E01";
        return Engine.SetBreakpoint(addr, on) ? "OK" : "E01";
    }
    if (type == '2' || type == '3' || type == '4') {
        // For a watch the third field is the number of bytes watched. It must be at least 1 and
        // fit the 16-bit Len.
        if (addr < DataBase || addr >= EepromBase || kind == 0 || kind > 0xFFFF) return "E01";
        TSimEngine::TWatch w;
        w.Addr = static_cast<uint16_t>(addr - DataBase);
        w.Len = static_cast<uint16_t>(kind);
        // Type 2 watches writes, type 3 reads, and type 4 passes both tests and so watches both.
        w.Write = type != '3';
        w.Read = type != '2';
        return Engine.SetWatch(w, on) ? "OK" : "E01";
    }
    // An empty reply tells gdb that this type of point is not supported, unlike an error, which
    // says that the request failed.
    return "";
}

// The command comes as hex, and so does the text sent back: an 'O' packet prints on the debugger's
// console, then "OK" ends the command. Any unknown command gets the help text.
std::vector<std::string> TGdbStub::Monitor(std::string_view hex) {
    const auto text = GdbUnhex(hex);
    if (!text) return {"E01"};
    std::string command = *text;
    while (!command.empty() && (command.back() == ' ' || command.back() == '\n'))
        command.pop_back();
    if (command == "reset") {
        Engine.Reset();
        // A '?' after the reset must not report the stop from before it.
        LastStop = "S05";
        return {"O" + GdbHex("The program was reset.\n"), "OK"};
    }
    if (command == "cycles") {
        // For the debugger's register view: one line it reads back.
        char buf[80];
        std::snprintf(buf, sizeof buf, "cycles %llu lowest-sp 0x%04X\n",
                      static_cast<unsigned long long>(Engine.CyclesSinceReset()),
                      Engine.LowestSp());
        return {"O" + GdbHex(buf), "OK"};
    }
    return {"O" + GdbHex("monitor commands of tolve-sim: reset (the program starts again), "
                         "cycles (the cycle count and the lowest stack pointer since the "
                         "reset)\n"),
            "OK"};
}

std::string TGdbStub::Reason() const {
    std::string reason = Engine.Stopped();
    // Empty means that the program did not stop by itself; StopPackets relies on this to choose
    // its message.
    if (reason.empty()) return reason;
    if (const auto pc = Engine.StopAt()) {
        const std::string line = SourceLine(Engine.File(), *pc);
        if (!line.empty()) reason += " in " + line;
    }
    return reason;
}

// A stop of the program's own comes before a watch hit, and a watch hit before the plain case,
// which is signal 2 when the user interrupted and 5 otherwise. A crash with signal 11 gives "T0b",
// since the number is sent in hex.
std::string TGdbStub::StopReply(bool interrupted) {
    char buf[64];
    const auto& hit = Engine.Hit();
    if (!Engine.Stopped().empty()) {
        std::snprintf(buf, sizeof buf, "T%02x", SignalFor(Engine.Stopped()));
    } else if (hit.Kind == TSimEngine::THit::TKind::Watch) {
        const char* kind = hit.Watch.Read && hit.Watch.Write ? "awatch"
                           : hit.Watch.Read                  ? "rwatch"
                                                             : "watch";
        // The base is added back because gdb knows data addresses only in its own range; this is
        // the reverse of SpaceOf.
        std::snprintf(buf, sizeof buf, "T05%s:%x;", kind, DataBase + hit.Addr);
    } else {
        std::snprintf(buf, sizeof buf, "T%02x", interrupted ? 2 : 5);
    }
    LastStop = buf;
    return LastStop;
}

// Gives '?' an answer for a debugger that has just come, before any stop was reported to it: 5 for
// a program that can go on, otherwise the signal of its stop.
void TGdbStub::Attached() {
    char buf[8];
    std::snprintf(buf, sizeof buf, "S%02x",
                  Engine.Stopped().empty() ? 5 : SignalFor(Engine.Stopped()));
    LastStop = buf;
}

// The console text goes first and the stop reply last, since gdb takes the stop reply as the end
// of the run and then stops listening for output.
std::vector<std::string> TGdbStub::StopPackets(bool interrupted) {
    std::vector<std::string> out;
    const std::string reason = Reason();
    if (!reason.empty())
        out.push_back("O" + GdbHex("tolve-sim: the program stopped: " + reason + "\n"));
    const auto& hit = Engine.Hit();
    if (reason.empty() && hit.Kind == TSimEngine::THit::TKind::Watch) {
        // gdb shows the stop after the instruction, often on the next
        // line: which one made the access is said first.
        char buf[96];
        std::snprintf(buf, sizeof buf,
                      "tolve-sim: watched data at 0x%04X accessed by the instruction at 0x%04X",
                      hit.Addr, hit.Pc);
        std::string text = buf;
        const std::string line = SourceLine(Engine.File(), hit.Pc);
        if (!line.empty()) text += " (" + line + ")";
        out.push_back("O" + GdbHex(text + "\n"));
    }
    out.push_back(StopReply(interrupted));
    return out;
}

TGdbStub::TResult TGdbStub::Handle(std::string_view p) {
    TResult r;
    // Returns a copy of r as it is at that moment, so Action has to be set before reply is called,
    // as the 'D' case does.
    auto reply = [&](std::string s) {
        r.Replies.push_back(std::move(s));
        return r;
    };
    if (p.empty()) return reply("");
    const std::string_view args = p.substr(1);
    switch (p[0]) {
        case '?':
            return reply(LastStop);
        case 'g':
            return reply(GdbHex(Registers()));
        case 'G': {
            const auto b = GdbUnhex(args);
            return reply(b && SetRegisters(*b) ? "OK" : "E01");
        }
        case 'p': {
            // The register number is in hex: "p22" asks for register 34, the program counter, and
            // gets 4 bytes as 8 digits.
            const auto n = Hex32(args);
            const std::string v = n ? Register(*n) : std::string();
            return reply(v.empty() ? "E01" : GdbHex(v));
        }
        case 'P': {
            const auto eq = args.find('=');
            if (eq == std::string_view::npos) return reply("E01");
            const auto n = Hex32(args.substr(0, eq));
            const auto b = GdbUnhex(args.substr(eq + 1));
            return reply(n && b && SetRegister(*n, *b) ? "OK" : "E01");
        }
        case 'm':
            return reply(ReadMemory(args));
        case 'M':
            return reply(WriteMemory(args, false));
        case 'X':
            return reply(WriteMemory(args, true));
        case 'c':
        case 'C':
            // "c ADDR" goes on from ADDR; "C SIG" passes a signal, which a
            // controller has no use for.
            if (p[0] == 'c' && !args.empty()) {
                const auto a = Hex32(args);
                if (!a || !Engine.SetPc(*a)) return reply("E01");
            }
            Engine.Resume();
            // No reply goes out now: gdb waits, and the next stop reply it gets will mean that the
            // program has stopped.
            r.Action = TAction::Continue;
            return r;
        case 's':
        case 'S':
            if (p[0] == 's' && !args.empty()) {
                const auto a = Hex32(args);
                if (!a || !Engine.SetPc(*a)) return reply("E01");
            }
            Engine.Step();
            // A step is answered at once, so Action is left as it was and the caller gets the stop
            // packets directly.
            r.Replies = StopPackets();
            return r;
        case 'Z':
            return reply(Point(args, true));
        case 'z':
            return reply(Point(args, false));
        case 'k':
            // gdb expects no answer to 'k', while vKill below must be answered with "OK".
            Engine.ClearDebug();
            r.Action = TAction::Kill;
            return r;
        case 'D':
            Engine.ClearDebug();
            r.Action = TAction::Detach;
            return reply("OK");
        case 'H':
        case 'T':
            // There is only one thread, so choosing it or asking whether it is alive succeeds
            // whatever the arguments.
            return reply("OK");
        default:
            break;
    }
    // 0x3e80 is 16000: below the reader's limit of 16384, and above the 8192 digits that a full
    // read of MaxRead bytes takes.
    if (p.starts_with("qSupported")) return reply("PacketSize=3e80");
    // "1" says that the program was already there, so gdb detaches from it on quitting instead of
    // killing it.
    if (p == "qAttached") return reply("1");
    if (p == "qC") return reply("QC1");
    // The thread list is the single thread 1, matching the qC answer; the "l" that follows ends
    // the list.
    if (p == "qfThreadInfo") return reply("m1");
    if (p == "qsThreadInfo") return reply("l");
    if (p.starts_with("qRcmd,")) {
        r.Replies = Monitor(p.substr(6));
        return r;
    }
    if (p.starts_with("vKill")) {
        Engine.ClearDebug();
        r.Action = TAction::Kill;
        return reply("OK");
    }
    // Anything else is not supported: the empty reply says so.
    return reply("");
}
