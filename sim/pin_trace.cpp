/*
 * Keeps a ring of pin and UART events, answers what a port read at a given event, and turns the
 * ring into a trace file, back again, or into a waveform dump. Recording moves the start levels,
 * the start cycle and the event numbering on together, and the level search relies on all three.
 * Saving formats the whole trace in memory before writing it. Loading bounds the file's size, then
 * parses into a second trace that replaces the caller's only once every check has passed. The dump
 * is built as text in time order from the start levels on, then put in place by a rename.
 */
#include "sim/pin_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

// A capacity of 0 becomes 1, since positions are taken modulo the ring's size. A full ring can
// touch two blocks more than its whole ones, hence the + 2: 4098 events numbered 4095 to 8192 lie
// in blocks 0, 1 and 2, and 4098 / 4096 + 2 gives 3 snapshots.
TPinTrace::TPinTrace(std::size_t capacity)
    : Ring(std::max<std::size_t>(capacity, 1)),
      Snapshots(std::max<std::size_t>(capacity, 1) / SnapshotEvery + 2) {}

// Add calls this for event number 0 only, just before it stores the first snapshot, so the caller
// must have set StartLevels and StartDdr by then. Ports missing from either list count as 0.
void TPinTrace::StartLevelsNow() {
    // The first event since a Clear: the levels start where the caller
    // said they were.
    Current.fill(0);
    for (std::size_t p = 0; p < MaxPorts; ++p) {
        if (p < StartLevels.size()) Current[p] = StartLevels[p];
        if (p < StartDdr.size()) Current[MaxPorts + p] = StartDdr[p];
    }
}

// Called by Add on a full ring, after the new event has gone into Current. Count stays as it is
// while Base grows, so Base + Count still gives the next event's number.
void TPinTrace::DropOldest(const TPinEvent& e) {
    // The oldest goes; what it set becomes the start.
    const TPinEvent& old = Ring[Head];
    // UART events leave the start levels alone, and so does a port beyond the list, which is not
    // grown here.
    if (old.Kind == TPinEvent::Levels && old.Port < StartLevels.size()) {
        StartLevels[old.Port] = old.Value;
        if (old.Port < StartDdr.size()) StartDdr[old.Port] = old.Ddr;
    }
    // old refers to the slot that e overwrites next, so everything needed from it has to be read
    // before that.
    StartCycle = old.Cycle;
    Ring[Head] = e;
    // The slot just filled was the oldest; moving Head past it makes it the newest without
    // shifting anything.
    if (++Head == Ring.size()) Head = 0;
    ++DroppedCount;
    ++Base;
}

// StartLevels, StartDdr and StartCycle stay as they were, for the caller to set. With Base and
// Count both 0 the next Add is event 0 again, which reloads Current; old snapshots need no wiping,
// as each block's is rewritten when its first event arrives.
void TPinTrace::Clear() {
    Head = Count = 0;
    DroppedCount = 0;
    Base = 0;
}

std::size_t TPinTrace::Size() const {
    return Count;
}

std::size_t TPinTrace::Capacity() const {
    return Ring.size();
}

uint64_t TPinTrace::Dropped() const {
    return DroppedCount;
}

// i must be below Size(); this is not checked, and a larger i would wrap round to some other slot.
const TPinEvent& TPinTrace::operator[](std::size_t i) const {
    return Ring[(Head + i) % Ring.size()];
}

// Depends on cycles never going down from one event to the next. Of several events at the same
// cycle it finds the first, because an equal cycle moves hi and not lo.
std::size_t TPinTrace::LowerBound(uint64_t cycle) const {
    std::size_t lo = 0, hi = Count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if ((*this)[mid].Cycle < cycle)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// With Base 5000, i = 4000 is event 9000, whose block starts at 8192: the walk runs from 4000 down
// to 3192, then takes snapshot 2. With i = 1000, event 6000, the block starts at 4096, before
// Base, so the walk goes down to 0 and ends at the start levels. An i at or past Count gets the
// start levels too.
uint8_t TPinTrace::LevelsAfter(std::size_t i, uint8_t port, uint8_t* ddr) const {
    if (i != npos && i < Count) {
        // Back to the first event of i's block at most: the snapshot before
        // it holds every port, unless that block began before the oldest
        // event kept, where the start levels do.
        const uint64_t number = Base + i;
        const uint64_t blockStart = number - number % SnapshotEvery;
        const bool snapshot = port < MaxPorts && blockStart >= Base;
        const std::size_t stop = snapshot ? static_cast<std::size_t>(blockStart - Base) : 0;
        // The test comes before the decrement, so k runs from i down to stop inclusive and ends
        // properly at stop 0, though k is unsigned.
        for (std::size_t k = i + 1; k-- > stop;) {
            const TPinEvent& e = (*this)[k];
            if (e.Kind == TPinEvent::Levels && e.Port == port) {
                if (ddr) *ddr = e.Ddr;
                return e.Value;
            }
        }
        if (snapshot) {
            const TLevels& s = Snapshots[(blockStart / SnapshotEvery) % Snapshots.size()];
            if (ddr) *ddr = s[MaxPorts + port];
            return s[port];
        }
    }
    if (ddr) *ddr = port < StartDdr.size() ? StartDdr[port] : 0;
    return port < StartLevels.size() ? StartLevels[port] : 0;
}

// The file: text lines up to "data", then 12 bytes an event (the cycle,
// kind, port, value, directions), little-endian.
namespace {

constexpr std::string_view Magic = "tolve-trace 1";
constexpr std::size_t EventBytes = 12;
constexpr std::size_t HeaderLimit = 1024;  // far more than the header of 16 ports takes
constexpr uint64_t MaxClockHz = 1'000'000'000;
constexpr uint8_t MaxUarts = 8;

// Puts a blank before each byte and none after the last, as THeaderReader::Line demands. Ports
// without an entry are written as 00: one byte 5 with n = 2 gives " 05 00".
std::string Hex2List(const std::vector<uint8_t>& bytes, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, " %02x", i < bytes.size() ? bytes[i] : 0);
        s += buf;
    }
    return s;
}

// Reads the header one line at a time, each "KEY VALUE...".
class THeaderReader {
public:
    explicit THeaderReader(std::string_view bytes) : Bytes(bytes) {}

    // The next line's words after key; false when the line is not key's.
    bool Line(std::string_view key, std::vector<std::string_view>& words) {
        words.clear();
        const std::size_t nl = Bytes.find('\n', At);
        // nl counts from the start of the file, so the limit holds for the header as a whole and
        // not for each line.
        if (nl == std::string_view::npos || nl > HeaderLimit) return false;
        std::string_view line = Bytes.substr(At, nl - At);
        At = nl + 1;
        std::size_t p = 0;
        while (p < line.size()) {
            const std::size_t blank = std::min(line.find(' ', p), line.size());
            if (blank == p) return false;  // one blank between words, no more
            words.push_back(line.substr(p, blank - p));
            p = blank + 1;
            if (blank + 1 == line.size()) return false;  // nor one at the end
        }
        if (words.empty() || words[0] != key) return false;
        // A line of the key alone leaves no words and still succeeds; "ports" without letters and
        // "data" depend on that.
        words.erase(words.begin());
        return true;
    }
    std::size_t Offset() const { return At; }

private:
    std::string_view Bytes;
    std::size_t At = 0;
};

// The whole word must be used up, so "12x" fails, as do a sign and a number too large for 64 bits.
bool Number(std::string_view w, uint64_t& out) {
    const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// Takes exactly n words of exactly two hex digits each; "5" and "0x5" both fail. With n = 0 an
// empty list is right.
bool ByteList(const std::vector<std::string_view>& words, std::size_t n,
              std::vector<uint8_t>& out) {
    if (words.size() != n) return false;
    out.clear();
    for (std::string_view w : words) {
        uint8_t v = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v, 16);
        if (w.size() != 2 || r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
        out.push_back(v);
    }
    return true;
}

bool OneNumber(const std::vector<std::string_view>& words, uint64_t& out) {
    return words.size() == 1 && Number(words[0], out);
}

bool Fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// write may take fewer bytes than offered, so it goes on from where the last call stopped, and
// repeats a call that a signal broke off. A result of 0 counts as failure, or the loop might never
// end.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The order of the header lines is part of the format: ParseTrace asks for them in this same
// order. With no ports the blank after "ports" is left out, since the reader refuses a blank at
// the end of a line.
std::string FormatTrace(const TPinTrace& trace) {
    const std::size_t ports = trace.Ports.size();
    std::string s(Magic);
    s += "\nclock " + std::to_string(trace.ClockHz) + "\nports" +
         (trace.Ports.empty() ? "" : " " + trace.Ports) + "\nstart " +
         std::to_string(trace.StartCycle) + "\nlevels" + Hex2List(trace.StartLevels, ports) +
         "\nddr" + Hex2List(trace.StartDdr, ports) + "\nevents " + std::to_string(trace.Size()) +
         "\ndropped " + std::to_string(trace.Dropped()) + "\ndata\n";
    const std::size_t header = s.size();
    s.resize(header + trace.Size() * EventBytes);
    char* out = s.data() + header;
    for (std::size_t i = 0; i < trace.Size(); ++i, out += EventBytes) {
        const TPinEvent& e = trace[i];
        // Lowest byte first, whatever the host's byte order: cycle 258 is written as 2, 1 and six
        // zeros.
        for (int b = 0; b < 8; ++b) out[b] = static_cast<char>(e.Cycle >> (8 * b) & 0xFF);
        out[8] = static_cast<char>(e.Kind);
        out[9] = static_cast<char>(e.Port);
        out[10] = static_cast<char>(e.Value);
        out[11] = static_cast<char>(e.Ddr);
    }
    return s;
}

bool ParseTrace(std::string_view bytes, TPinTrace& trace, std::string& error) {
    THeaderReader r(bytes);
    std::vector<std::string_view> w;
    if (!r.Line("tolve-trace", w) || w.size() != 1 || w[0] != "1")
        return Fail(error, "not a pin trace of this version (the first line is not \"" +
                               std::string(Magic) + "\")");
    // Everything is read into t, with the same capacity as trace, so a failure further down leaves
    // the caller's trace untouched.
    TPinTrace t(trace.Capacity());
    uint64_t clock = 0, start = 0, count = 0, dropped = 0;
    if (!r.Line("clock", w) || !OneNumber(w, clock) || clock == 0 || clock > MaxClockHz)
        return Fail(error, "the trace names no clock from 1 Hz to 1 GHz");
    if (!r.Line("ports", w) || w.size() > 1) return Fail(error, "the trace's port line is damaged");
    const std::string_view ports = w.empty() ? std::string_view() : w[0];
    // find gives a letter's first place, so a repeat shows as a different index: in "BCB" the last
    // B is found at 0, not 2. The twelve letters allowed stay below MaxPorts, so the snapshots
    // cover every port of a loaded trace.
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i] < 'A' || ports[i] > 'L' || ports.find(ports[i]) != i)
            return Fail(error, "the trace names ports other than A to L, each once");
    if (!r.Line("start", w) || !OneNumber(w, start))
        return Fail(error, "the trace's start line is damaged");
    if (!r.Line("levels", w) || !ByteList(w, ports.size(), t.StartLevels) || !r.Line("ddr", w) ||
        !ByteList(w, ports.size(), t.StartDdr))
        return Fail(error, "the trace's start levels are not one byte a port");
    if (!r.Line("events", w) || !OneNumber(w, count) || !r.Line("dropped", w) ||
        !OneNumber(w, dropped) || !r.Line("data", w) || !w.empty())
        return Fail(error, "the trace's counts are damaged");
    // With no more events than the ring holds, Add drops none below, and the start levels and
    // start cycle stay as the header gave them.
    if (count > trace.Capacity())
        return Fail(error, "the trace holds " + std::to_string(count) + " events, more than " +
                               std::to_string(trace.Capacity()));
    const std::size_t body = bytes.size() - r.Offset();
    if (body < count * EventBytes)
        return Fail(error, "the trace is cut short: " + std::to_string(body / EventBytes) + " of " +
                               std::to_string(count) + " events");
    if (body > count * EventBytes)
        return Fail(error, "the trace is longer than its " + std::to_string(count) + " events");
    t.Ports = std::string(ports);
    t.ClockHz = clock;
    t.StartCycle = start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data() + r.Offset());
    // Starting from start also refuses a first event before the recording began. Equal cycles
    // pass, as several events may share one.
    uint64_t last = start;
    for (uint64_t i = 0; i < count; ++i, in += EventBytes) {
        TPinEvent e;
        for (int b = 0; b < 8; ++b) e.Cycle |= static_cast<uint64_t>(in[b]) << (8 * b);
        e.Kind = in[8];
        e.Port = in[9];
        e.Value = in[10];
        e.Ddr = in[11];
        const char* wrong = nullptr;
        if (e.Cycle < last)
            wrong = " goes back in time";
        else if (e.Kind > TPinEvent::UartIn)
            wrong = " is of no known kind";
        else if (e.Kind == TPinEvent::Levels ? e.Port >= ports.size() : e.Port >= MaxUarts)
            wrong = " names a port the trace does not have";
        if (wrong) return Fail(error, "event " + std::to_string(i + 1) + wrong);
        last = e.Cycle;
        t.Add(e);
    }
    t.NoteDropped(dropped);
    trace = std::move(t);
    return true;
}

bool SaveTrace(const TPinTrace& trace, const std::string& path, std::string& error) {
    // O_EXCL makes the call fail when the name is taken, even by a link, so the unlink further
    // down can only remove the file made here.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(error, "cannot make " + path + ": " + std::strerror(errno));
    const bool written = WriteAll(fd, FormatTrace(trace));
    // Kept at once, because close may set errno itself.
    const int why = errno;
    if (close(fd) != 0 || !written) {
        // Ours since a moment ago: a half file goes again.
        unlink(path.c_str());
        return Fail(error, "cannot write " + path + ": " + std::strerror(written ? errno : why));
    }
    return true;
}

bool LoadTrace(const std::string& path, TPinTrace& trace, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    // Bounds the memory taken for the file before it is allocated. At the default capacity this is
    // 16,384 + 12,582,912 = 12,599,296 bytes; the exact length is checked later against the event
    // count.
    const uint64_t limit = HeaderLimit * 16 + uint64_t{trace.Capacity()} * EventBytes;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(error, path + " is not a file");
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        close(fd);
        return Fail(error, path + " is too large for a pin trace");
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    close(fd);
    // A read that ended early leaves fewer bytes than fstat promised; ParseTrace then measures
    // what really arrived against the header's count.
    bytes.resize(at);
    if (!ParseTrace(bytes, trace, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {

// Nanoseconds from the trace's start, without overflow for any cycle.
uint64_t Ns(uint64_t cycles, uint64_t hz) {
    return cycles / hz * 1'000'000'000u + cycles % hz * 1'000'000'000u / hz;
}

// Identifiers of printable characters, one or more: none that could be
// taken for a time ("#"), a keyword ("$"), a value (digits, x, z) or a
// vector's or real's mark (b, r), whatever a reader makes of the rules.
std::string VcdId(std::size_t n) {
    static const std::string Chars = [] {
        std::string c;
        for (char ch = '!'; ch <= '~'; ++ch)
            if (std::string_view("#$0123456789bBrRxXzZ").find(ch) == std::string_view::npos)
                c += ch;
        return c;
    }();
    std::string id;
    do {
        id += Chars[n % Chars.size()];
        n /= Chars.size();
    } while (n > 0);
    return id;
}

// Bit 7 comes first: 0x41 gives "b01000001". The caller adds the blank and the id.
std::string Bits8(uint8_t v) {
    std::string s = "b";
    for (int b = 7; b >= 0; --b) s += (v >> b & 1) ? '1' : '0';
    return s;
}

// Writes time groups in order: a "#T" line before the first change at T.
class TVcdOut {
public:
    std::string Text;
    // Does not sort: callers must not pass a t below Time(), or the dump would run backwards.
    // Started makes the first change write its "#0" line, although Now is 0 already.
    void Change(uint64_t t, const std::string& change) {
        if (!Started || t != Now) {
            Text += "#" + std::to_string(t) + "\n";
            Now = t;
            Started = true;
        }
        Text += change;
        Text += '\n';
    }
    uint64_t Time() const { return Started ? Now : 0; }

private:
    uint64_t Now = 0;
    bool Started = false;
};

}  // namespace

bool WriteVcd(const TPinTrace& trace, const std::vector<uint8_t>& pins, const std::string& path,
              std::string& error) {
    if (trace.ClockHz == 0) return Fail(error, "the trace names no clock");
    const std::size_t ports = trace.Ports.size();
    // With pins {0x3F} port 0 gets wires for bits 0 to 5 only, and port 1, having no entry, gets
    // all eight.
    auto pinsOf = [&](std::size_t p) -> uint8_t { return p < pins.size() ? pins[p] : 0xFF; };
    // The wires: a pin's id by port and bit (empty for no pin), then the
    // UARTs' byte registers by number and direction.
    std::vector<std::array<std::string, 8>> wire(ports);
    std::size_t ids = 0;
    std::string defs;
    for (std::size_t p = 0; p < ports; ++p)
        for (int b = 0; b < 8; ++b)
            if (pinsOf(p) >> b & 1) {
                wire[p][b] = VcdId(ids++);
                defs += "$var wire 1 " + wire[p][b] + " P" + trace.Ports[p] +
                        static_cast<char>('0' + b) + " $end\n";
            }
    // A first pass over the events, because the definitions must come before any change. A UART
    // seen in one direction gets registers for both; the others keep empty ids, which later code
    // takes as not there.
    bool uartUsed[MaxUarts] = {};
    for (std::size_t i = 0; i < trace.Size(); ++i)
        if (trace[i].Kind != TPinEvent::Levels && trace[i].Port < MaxUarts)
            uartUsed[trace[i].Port] = true;
    std::string uartId[MaxUarts][2];  // [number][0 sent, 1 taken]
    for (uint8_t u = 0; u < MaxUarts; ++u)
        for (int d = 0; d < 2 && uartUsed[u]; ++d) {
            uartId[u][d] = VcdId(ids++);
            defs += "$var reg 8 " + uartId[u][d] + " UART" + std::to_string(u) +
                    (d == 0 ? "_TX" : "_RX") + " $end\n";
        }
    TVcdOut out;
    out.Text = "$comment pin trace of tolve-sim: " + std::to_string(trace.Size()) +
               " events from cycle " + std::to_string(trace.StartCycle) + " at " +
               std::to_string(trace.ClockHz) +
               " Hz $end\n$version tolve-sim $end\n$timescale 1 ns $end\n" +
               "$scope module board $end\n" + defs + "$upscope $end\n$enddefinitions $end\n";
    out.Change(0, "$dumpvars");
    // The level last written for each port, against which the loop below finds the bits that
    // changed.
    std::vector<uint8_t> level(ports);
    for (std::size_t p = 0; p < ports; ++p) {
        level[p] = p < trace.StartLevels.size() ? trace.StartLevels[p] : 0;
        for (int b = 0; b < 8; ++b)
            if (!wire[p][b].empty()) out.Change(0, (level[p] >> b & 1 ? "1" : "0") + wire[p][b]);
    }
    for (uint8_t u = 0; u < MaxUarts; ++u)
        for (int d = 0; d < 2; ++d)
            if (!uartId[u][d].empty()) out.Change(0, "bxxxxxxxx " + uartId[u][d]);
    out.Change(0, "$end");
    // A byte goes at its time, or just after the byte before it on the same
    // line (bytes taken together share a cycle); the same byte again is
    // parted from the last one by an unknown value a nanosecond before, so
    // each byte is a change of its own. Those that fall after the event
    // at hand wait here, in time order.
    std::multimap<uint64_t, std::string> later;
    struct TLine {
        // Tells a first byte of 0 from a repeat, as Value starts at 0 too.
        bool Any = false;
        uint64_t Time = 0;
        uint8_t Value = 0;
    };
    TLine line[MaxUarts][2];
    auto flush = [&](uint64_t upTo) {
        while (!later.empty() && later.begin()->first <= upTo) {
            out.Change(later.begin()->first, later.begin()->second);
            later.erase(later.begin());
        }
    };
    for (std::size_t i = 0; i < trace.Size(); ++i) {
        const TPinEvent& e = trace[i];
        // Times count from StartCycle; the min turns an event before it into time 0 instead of a
        // huge unsigned difference.
        const uint64_t t = Ns(e.Cycle - std::min(e.Cycle, trace.StartCycle), trace.ClockHz);
        // Waiting bytes due by now have to go out before this event's own change, so that times in
        // the text never step back.
        flush(t);
        if (e.Kind == TPinEvent::Levels) {
            if (e.Port >= ports) continue;
            // An event that changes only directions has no bit set here and writes nothing.
            const uint8_t changed = static_cast<uint8_t>(level[e.Port] ^ e.Value);
            level[e.Port] = e.Value;
            for (int b = 0; b < 8; ++b)
                if ((changed >> b & 1) && !wire[e.Port][b].empty())
                    out.Change(std::max(t, out.Time()),
                               (e.Value >> b & 1 ? "1" : "0") + wire[e.Port][b]);
            continue;
        }
        if (e.Port >= MaxUarts) continue;
        const int d = e.Kind == TPinEvent::UartOut ? 0 : 1;
        TLine& l = line[e.Port][d];
        uint64_t at = std::max(t, out.Time());
        const bool again = l.Any && l.Value == e.Value;
        // If 0x41 was put at 1000 ns and another 0x41 comes at the same time, it moves to 1002
        // with the unknown value at 1001; a different byte would go to 1001. Without the gap of 2
        // the unknown value would fall on the first byte's own time.
        if (l.Any) at = std::max(at, l.Time + (again ? 2 : 1));
        if (again) {
            // The unknown value goes one nanosecond before at, so at must lie past the last time
            // written, or that value would come too late for the text.
            at = std::max(at, out.Time() + 1);
            later.emplace(at - 1, "bxxxxxxxx " + uartId[e.Port][d]);
        }
        later.emplace(at, Bits8(e.Value) + " " + uartId[e.Port][d]);
        l = {true, at, e.Value};
    }
    // Bytes still waiting after the last event have no later one to push them out.
    flush(UINT64_MAX);
    // Written beside it and put in its place whole: a file of that name
    // is never left half overwritten.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot make " + path + ": " + std::strerror(errno));
    // mkostemp makes the file readable by its owner alone; this opens it for reading by others.
    fchmod(fd, 0644);
    bool written = WriteAll(fd, out.Text);
    int why = errno;
    // A failed close counts as a failed write, but only if nothing failed before, so that why
    // keeps the first reason.
    if (close(fd) != 0 && written) {
        written = false;
        why = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        why = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return Fail(error, "cannot write " + path + ": " + std::strerror(why));
    }
    return true;
}
