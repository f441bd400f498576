/*
 * Checks the pin trace, a ring of levels and UART events, against independently kept answers.
 * RandomTrace builds seeded traces and can note what each port holds after each event; the level
 * test compares that with LevelsAfter, also where the ring has let old events go. The file tests
 * then send traces through SaveTrace, LoadTrace and ParseTrace and compare them field by field,
 * demanding that a refused input leaves the target as it was. The VCD test writes a trace out and
 * reads it back with a separate reader, so expected changes are stated in nanoseconds.
 */
#include "sim/pin_trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "toolchain/real_tools.h"
#include "vcd_reader.h"

namespace {

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string and no error, so callers notice it only by comparing the contents.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A trace of three ports and a UART with random changes, cycles rising.
TPinTrace RandomTrace(std::size_t capacity, std::size_t events, unsigned seed,
                      std::vector<std::pair<uint8_t, uint8_t>>* after = nullptr) {
    TPinTrace t(capacity);
    t.Ports = "BCD";
    t.ClockHz = 16'000'000;
    t.StartLevels = {0x20, 0x00, 0xff};
    t.StartDdr = {0x20, 0x00, 0x0f};
    // No event comes before this cycle, since the count below starts from it; ParseTrace refuses a
    // trace whose events precede their start.
    t.StartCycle = 100;
    // The standard fixes the sequence of mt19937, so one seed gives the same trace on each
    // platform and a failure can be repeated.
    std::mt19937 rng(seed);
    uint64_t cycle = 100;
    // What every port holds after each event, for the caller to check with.
    std::vector<uint8_t> levels = t.StartLevels, ddr = t.StartDdr;
    for (std::size_t i = 0; i < events; ++i) {
        cycle += rng() % 3;  // some events share a cycle
        TPinEvent e;
        e.Cycle = cycle;
        // About one event in ten is a UART byte. It leaves levels and ddr alone, so a lookup at
        // its index must reach back to an earlier event of the port, or to the start.
        if (rng() % 10 == 0) {
            e.Kind = rng() % 2 ? TPinEvent::UartOut : TPinEvent::UartIn;
            e.Value = static_cast<uint8_t>(rng());
        } else {
            e.Port = static_cast<uint8_t>(rng() % 3);
            e.Value = static_cast<uint8_t>(rng());
            // Three times in four the direction repeats the port's last one, so levels often
            // change alone.
            e.Ddr = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : ddr[e.Port]);
            levels[e.Port] = e.Value;
            ddr[e.Port] = e.Ddr;
        }
        t.Add(e);
        // Three pairs for each event, UART bytes included, so port p after event n stands at n * 3
        // + p. Events the ring later drops stay in this list.
        if (after)
            for (std::size_t p = 0; p < 3; ++p) after->push_back({levels[p], ddr[p]});
    }
    return t;
}

TEST(PinTrace, LevelsAfterIsWhatEveryPortHeldAtThatEvent) {
    // Rings that never turn, that turn once, and many times, with blocks of
    // snapshots cut across by the oldest event kept.
    const struct {
        std::size_t Capacity, Events;
    } cases[] = {{50'000, 9'000}, {10'000, 10'000}, {10'000, 23'457}, {4'096, 40'000}, {7, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Capacity) + " " + std::to_string(c.Events));
        std::vector<std::pair<uint8_t, uint8_t>> after;
        const TPinTrace t = RandomTrace(c.Capacity, c.Events, 7, &after);
        ASSERT_EQ(t.Size(), std::min(c.Capacity, c.Events));
        ASSERT_EQ(t.Dropped(), c.Events - t.Size());
        // With 23,457 events in a ring of 10,000 this is 13,457: index 0 of the trace is event
        // 13,457 of the run, and its pairs begin at 40,371 in after.
        const std::size_t first = c.Events - t.Size();  // the number of the oldest kept
        for (std::size_t i = 0; i < t.Size(); ++i)
            for (uint8_t p = 0; p < 3; ++p) {
                uint8_t ddr = 0;
                const uint8_t levels = t.LevelsAfter(i, p, &ddr);
                const auto& want = after[(first + i) * 3 + p];
                ASSERT_EQ(levels, want.first) << "event " << i << " port " << int(p);
                ASSERT_EQ(ddr, want.second) << "event " << i << " port " << int(p);
            }
        // Before the oldest kept: what the last one let go left behind.
        for (uint8_t p = 0; p < 3; ++p) {
            uint8_t ddr = 0;
            // npos asks for the state before index 0. With nothing dropped that is the start
            // levels; otherwise it is what event first - 1 left, so dropping an event must carry
            // its levels and directions forward.
            const uint8_t levels = t.LevelsAfter(TPinTrace::npos, p, &ddr);
            if (first == 0) {
                EXPECT_EQ(levels, t.StartLevels[p]);
            } else {
                EXPECT_EQ(levels, after[(first - 1) * 3 + p].first);
                EXPECT_EQ(ddr, after[(first - 1) * 3 + p].second);
            }
        }
    }
}

// The first trace has dropped 7,000 of its 12,000 events, so levels carried forward from them
// would show up here if Clear kept them.
TEST(PinTrace, ClearStartsAfreshFromTheStartLevels) {
    TPinTrace t = RandomTrace(5'000, 12'000, 3);
    t.Clear();
    t.StartLevels = {0x01, 0x02, 0x03};
    t.StartDdr = {0, 0, 0};
    EXPECT_EQ(t.Size(), 0u);
    EXPECT_EQ(t.Dropped(), 0u);
    // Exactly as many events as the ring holds: index 4,999 is the last one and nothing is
    // dropped. All are on port D, so port B can only answer from its start level.
    for (uint64_t c = 0; c < 5'000; ++c) t.Add({c, TPinEvent::Levels, 2, 0x40, 0});
    EXPECT_EQ(t.LevelsAfter(4'999, 0), 0x01) << "no event of port B: the new start";
    EXPECT_EQ(t.LevelsAfter(4'999, 2), 0x40);
}

// GoogleTest builds a new fixture object for each test, so each one gets its own Dir and file
// names may repeat between tests.
class TraceFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (Dir.Path / name).string(); }
    TScratchDir Dir;
};

// The size is an ASSERT because the loop indexes both traces. A failed ASSERT returns from this
// helper only; the calling test goes on.
void ExpectSameTrace(const TPinTrace& a, const TPinTrace& b) {
    EXPECT_EQ(a.Ports, b.Ports);
    EXPECT_EQ(a.ClockHz, b.ClockHz);
    EXPECT_EQ(a.StartCycle, b.StartCycle);
    EXPECT_EQ(a.StartLevels, b.StartLevels);
    EXPECT_EQ(a.StartDdr, b.StartDdr);
    EXPECT_EQ(a.Dropped(), b.Dropped());
    ASSERT_EQ(a.Size(), b.Size());
    for (std::size_t i = 0; i < a.Size(); ++i) ASSERT_EQ(a[i], b[i]) << "event " << i;
}

TEST_F(TraceFile, RoundTripKeepsEveryEventTheStartAndWhatWasDropped) {
    // 4,500 of the 7,500 events are gone, so the file has to carry the dropped count as well as
    // the 3,000 events kept.
    const TPinTrace saved = RandomTrace(3'000, 7'500, 11);  // the ring has turned
    std::string error;
    ASSERT_TRUE(SaveTrace(saved, Path("t.trace"), error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(Path("t.trace").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the trace is the user's alone";
    TPinTrace loaded(3'000);
    ASSERT_TRUE(LoadTrace(Path("t.trace"), loaded, error)) << error;
    ExpectSameTrace(saved, loaded);
    EXPECT_EQ(loaded.LevelsAfter(2'000, 1), saved.LevelsAfter(2'000, 1));

    // A trace of nothing (a chip without ports, nothing recorded) too.
    TPinTrace empty(10);
    // Needed even with no events, as the parser refuses a clock of 0.
    empty.ClockHz = 1'000'000;
    ASSERT_TRUE(SaveTrace(empty, Path("empty.trace"), error)) << error;
    TPinTrace back(10);
    ASSERT_TRUE(LoadTrace(Path("empty.trace"), back, error)) << error;
    ExpectSameTrace(empty, back);
}

TEST_F(TraceFile, SavingNeverReplacesOrFollowsWhatIsThere) {
    const TPinTrace t = RandomTrace(100, 50, 1);
    std::ofstream(Path("there")) << "keep me";
    // The target is never created, so the link dangles: a save that followed it would make a new
    // file there.
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    for (const char* name : {"there", "link", "no/such/folder"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(SaveTrace(t, Path(name), error));
        EXPECT_NE(error.find(Path(name)), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFile(Path("there")), "keep me");
    EXPECT_FALSE(std::filesystem::exists(Path("target"))) << "nothing made through the link";
}

TEST_F(TraceFile, DamagedFilesAreRefusedAndLeaveTheTraceAsItWas) {
    TPinTrace small(4);
    small.Ports = "BD";
    small.ClockHz = 8'000'000;
    small.StartLevels = {1, 2};
    small.StartDdr = {3, 4};
    small.StartCycle = 10;
    small.Add({10, TPinEvent::Levels, 1, 0x80, 0x80});
    small.Add({12, TPinEvent::UartOut, 0, 'h', 0});
    const std::string good = FormatTrace(small);
    // Offset of the first event byte, just past the five characters of the line that ends the
    // header.
    const std::size_t data = good.find("data\n") + 5;
    // A text that is not in the header makes find return npos and replace throw, so a case cannot
    // silently pass the good bytes on unchanged.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // An event takes 12 bytes. The cases below change offset 0 for the cycle, 8 for the kind and 9
    // for the port or UART number.
    auto eventByte = [&](std::size_t event, std::size_t at, char v) {
        std::string s = good;
        s[data + event * 12 + at] = v;
        return s;
    };
    // Most cases change one thing in a good trace and sit just past a limit: port 2 where only 0
    // and 1 exist, or cycle 9 where the start is 10. The largest count is 2^64 - 1, which would
    // wrap in 64 bits if multiplied by the 12 bytes of an event.
    const struct {
        const char* Why;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"another magic", replaced("tolve-trace 1", "tolve-trace 2")},
        {"no clock", replaced("clock 8000000", "clock 0")},
        {"a port twice", replaced("ports BD", "ports BB")},
        {"a port that is no letter", replaced("ports BD", "ports B!")},
        {"start levels short", replaced("levels 01 02", "levels 01")},
        {"directions not hex", replaced("ddr 03 04", "ddr 03 zz")},
        {"a count that is no number", replaced("events 2", "events two")},
        {"cut short", good.substr(0, good.size() - 1)},
        {"more than its events", good + "x"},
        {"counts more than the body", replaced("events 2", "events 3")},
        {"more events than the trace holds", replaced("events 2", "events 5")},
        {"a count beyond any size", replaced("events 2", "events 18446744073709551615")},
        {"header only", good.substr(0, data)},
        {"a cycle before the start", eventByte(0, 0, 9)},
        {"a cycle going back", eventByte(1, 0, 9)},
        {"a port outside the ports", eventByte(0, 9, 2)},
        {"a UART beyond any chip's", eventByte(1, 9, 8)},
        {"a kind of no event", eventByte(0, 8, 3)},
        {"a blank too many", replaced("ports BD", "ports  BD")},
    };
    TPinTrace loaded(4);
    std::string error;
    // Loading the good bytes first gives the target contents to lose, so a parser that wrote into
    // it before finishing its checks would fail the comparison after a refusal.
    ASSERT_TRUE(ParseTrace(good, loaded, error)) << error;
    ExpectSameTrace(small, loaded);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        // Emptied for each case, or the message of the one before would satisfy the check below.
        error.clear();
        EXPECT_FALSE(ParseTrace(c.Bytes, loaded, error));
        EXPECT_FALSE(error.empty());
        ExpectSameTrace(small, loaded);
    }
    // From files: one that is not there, a folder, one too large to read.
    std::filesystem::create_directory(Path("folder"));
    std::ofstream(Path("large")) << std::string(100'000, 'x');
    for (const char* name : {"missing", "folder", "large"}) {
        SCOPED_TRACE(name);
        error.clear();
        EXPECT_FALSE(LoadTrace(Path(name), loaded, error));
        EXPECT_NE(error.find(Path(name)), std::string::npos) << error;
        ExpectSameTrace(small, loaded);
    }
}

TEST_F(TraceFile, VcdReadsBackAsRecorded) {
    TPinTrace t(100);
    t.Ports = "BD";
    t.ClockHz = 16'000'000;  // 16 cycles: 1000 ns
    // VCD times count from here, not from cycle 0: the event 16 cycles on stands at 1,000 ns.
    t.StartCycle = 1'600;
    t.StartLevels = {0x20, 0x00};
    t.StartDdr = {0x20, 0x00};
    t.Add({1'600 + 16, TPinEvent::Levels, 0, 0x00, 0x20});
    t.Add({1'600 + 32, TPinEvent::UartOut, 0, 'h', 0});
    // 0x81 sets bits 7 and 0, so one event must give a change on both PD7 and PD0.
    t.Add({1'600 + 32, TPinEvent::Levels, 1, 0x81, 0x00});
    t.Add({1'600 + 48, TPinEvent::UartOut, 0, 'i', 0});
    t.Add({1'600 + 64, TPinEvent::UartOut, 0, 'l', 0});
    t.Add({1'600 + 80, TPinEvent::UartOut, 0, 'l', 0});
    t.Add({1'600 + 96, TPinEvent::UartIn, 0, 'a', 0});
    t.Add({1'600 + 96, TPinEvent::UartIn, 0, 'b', 0});
    // 10,000,000,000 ns no longer fits in 32 bits, so the times must be kept wider.
    t.Add({1'600 + 160'000'000, TPinEvent::Levels, 0, 0x20, 0x20});  // 10 s on
    std::string error;
    // One mask for each port, in the order of Ports: 0x3F leaves port B six pins and 0xFF leaves
    // port D all eight. The two directions of UART 0 make up the rest of the 16 variables.
    ASSERT_TRUE(WriteVcd(t, {0x3F, 0xFF}, Path("t.vcd"), error)) << error;
    const TVcd vcd = TVcd::Read(ReadFile(Path("t.vcd")));
    ASSERT_EQ(vcd.Error, "");
    EXPECT_EQ(vcd.Timescale, "1 ns");
    EXPECT_EQ(vcd.Scope, "module board");
    EXPECT_EQ(vcd.Named("PB6"), nullptr) << "PB6 is not a pin of this chip";
    EXPECT_EQ(vcd.Vars.size(), 6u + 8u + 2u);
    using C = std::vector<TVcd::TChange>;
    ASSERT_NE(vcd.Named("PB5"), nullptr);
    EXPECT_EQ(vcd.Named("PB5")->Type, "wire");
    EXPECT_EQ(vcd.Named("PB5")->Changes, (C{{0, "1"}, {1'000, "0"}, {10'000'000'000, "1"}}));
    EXPECT_EQ(vcd.Named("PB0")->Changes, (C{{0, "0"}})) << "no change, no line";
    EXPECT_EQ(vcd.Named("PD7")->Changes, (C{{0, "0"}, {2'000, "1"}}));
    EXPECT_EQ(vcd.Named("PD0")->Changes, (C{{0, "0"}, {2'000, "1"}}));
    const TVcd::TVar* tx = vcd.Named("UART0_TX");
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->Type, "reg");
    EXPECT_EQ(tx->Width, 8);
    // "l" twice is two changes: parted by an unknown a nanosecond before.
    EXPECT_EQ(tx->Changes, (C{{0, "xxxxxxxx"},
                              {2'000, "01101000"},
                              {3'000, "01101001"},
                              {4'000, "01101100"},
                              {4'999, "xxxxxxxx"},
                              {5'000, "01101100"}}));
    // Two bytes taken in one cycle follow each other a nanosecond apart.
    EXPECT_EQ(vcd.Named("UART0_RX")->Changes,
              (C{{0, "xxxxxxxx"}, {6'000, "01100001"}, {6'001, "01100010"}}));

    // The eleven ports of the ATmega2560: identifiers of two characters too.
    TPinTrace big(10);
    big.Ports = "ABCDEFGHJKL";
    big.ClockHz = 16'000'000;
    big.StartLevels.assign(11, 0);
    big.StartDdr.assign(11, 0);
    big.Add({5, TPinEvent::Levels, 10, 0x80, 0x80});
    // With no masks all eight pins of each port are written, 88 in all, and without UART events
    // there are no UART variables.
    ASSERT_TRUE(WriteVcd(big, {}, Path("big.vcd"), error)) << error;
    const TVcd wide = TVcd::Read(ReadFile(Path("big.vcd")));
    ASSERT_EQ(wide.Error, "");
    EXPECT_EQ(wide.Vars.size(), 88u);
    ASSERT_NE(wide.Named("PL7"), nullptr);
    EXPECT_EQ(wide.Named("PL7")->Changes, (C{{0, "0"}, {312, "1"}})) << "5 cycles: 312.5 ns";

    // Written again over the old one; a folder in the way is no file to
    // replace and stays as it was, with nothing left beside it.
    ASSERT_TRUE(WriteVcd(big, {}, Path("t.vcd"), error)) << error;
    // The old file had 16 variables, so 88 shows that it was replaced. SaveTrace, in contrast,
    // refuses a path that is taken.
    EXPECT_EQ(TVcd::Read(ReadFile(Path("t.vcd"))).Vars.size(), 88u);
    std::filesystem::create_directory(Path("folder.vcd"));
    // A file inside lets the test see that the folder was neither removed nor emptied by the
    // failed write.
    std::ofstream(Path("folder.vcd") + "/inside") << "x";
    EXPECT_FALSE(WriteVcd(t, {}, Path("folder.vcd"), error));
    EXPECT_NE(error.find("folder.vcd"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(Path("folder.vcd") + "/inside"));
    std::size_t files = 0;
    // The iterator does not descend into folder.vcd and the folder itself is not counted, so a
    // leftover partial file would raise the count above two.
    for (const auto& e : std::filesystem::directory_iterator(Dir.Path)) files += !e.is_directory();
    EXPECT_EQ(files, 2u) << "t.vcd, big.vcd and nothing else";
}

}  // namespace
