// The controller table made from the tool chain: the four old controllers
// as the rest of the program knows them, every other one against what the
// tool chain itself says when asked directly, and the lookups.
#include "project/chips/chips.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/controllers.h"
#include "toolchain/fuse_bits.h"
#include "toolchain/real_tools.h"
#include "toolchain/settings_check.h"

// Handed to posix_spawnp as the child's environment, so avr-gcc and avrdude run with the same
// variables as the test itself.
extern char** environ;

namespace {

// What a program writes to its standard output (and its errors, when asked);
// "" when it cannot start.
std::string Output(std::vector<std::string> args, bool withErrors = false) {
    int fds[2];
    // LibcFacts calls this from four threads at once. Without O_CLOEXEC, a child started by one
    // thread would inherit the write end of another thread's pipe, and that reader would see no
    // end of file until the stranger exits too. The dup2 in the child clears the flag on the copy
    // that becomes its output.
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which is why args is taken by value and must not
    // change until the child is started. The null pointer after them ends the list, as exec
    // expects.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end before reading. While it stays open, read would
    // wait for more instead of returning 0 once the child is done.
    close(fds[1]);
    std::string out;
    if (!failed) {
        char buf[16384];
        ssize_t n;
        // The pipe is emptied before waitpid: a child with more output than the pipe holds blocks
        // in write until someone reads, so waiting first could hang both. A read broken off by a
        // signal is tried again, and appends nothing.
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out.append(buf, static_cast<size_t>(n));
        // The child is reaped but its exit status is not looked at, so a tool that ends with an
        // error still yields what it wrote.
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return out;
}

// A value of -1 means that nothing was read. That differs from 0, which FactsSource supplies where
// the header has no RAMSTART or E2END.
struct TLibcFacts {
    long FlashEnd = -1, RamStart = -1, RamEnd = -1, E2End = -1;
    long Signature = -1;
};

// The numbers a program for the chip sees, as avr-gcc itself works them out
// from avr-libc's macros: the compiler writes them into an array.
constexpr const char* FactsSource =
    "#include <avr/io.h>\n"
    "#ifndef RAMSTART\n#define RAMSTART 0\n#endif\n"
    "#ifndef E2END\n#define E2END 0\n#endif\n"
    "const unsigned long tolve_facts[] = {FLASHEND, RAMSTART, RAMEND, E2END,\n"
    "    SIGNATURE_0, SIGNATURE_1, SIGNATURE_2};\n";

// The array's bytes, as the compiler's assembly lists them (".byte -1",
// ".word", ".long", ".zero n"), read back as little-endian 32-bit numbers.
TLibcFacts ReadFacts(const std::string& assembly) {
    std::vector<uint8_t> bytes;
    // When the label is missing, find gives npos and min turns it into the length, so the stream
    // is empty rather than substr throwing. The compiler's failure thus ends as the -1 defaults.
    std::istringstream in(
        assembly.substr(std::min(assembly.size(), assembly.find("tolve_facts:"))));
    std::string word, value;
    while (in >> word) {
        // Words that are no data directive get size 0 and are passed over, so labels and other
        // directives do no harm. A .zero has size 0 as well: its bytes are added on the next line,
        // and the loop then goes on.
        const int size = word == ".byte" ? 1 : word == ".word" ? 2 : word == ".long" ? 4 : 0;
        if (word == ".zero" && in >> value) bytes.insert(bytes.end(), std::stoul(value), 0);
        if (size == 0 || !(in >> value)) continue;
        // Base 0 takes signed decimal as well as hex. For a FLASHEND of 0x7FFF the listing may
        // read .byte -1, 127, 0, 0: the bytes become FF 7F 00 00, at(0) gives 0x7FFF, and the
        // flash size tested later is 32768.
        const long v = std::strtol(value.c_str(), nullptr, 0);
        for (int b = 0; b < size; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    TLibcFacts f;
    // Seven numbers of four bytes make 28. With fewer, the array is incomplete, and the defaults
    // are returned rather than a half-filled result.
    if (bytes.size() < 28) return f;
    const auto at = [&](size_t i) {
        // The top byte is widened to unsigned before the shift by 24. As a plain int, a byte of
        // 0x80 or more would be shifted into the sign bit.
        return static_cast<long>(bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                                 static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
    };
    f.FlashEnd = at(0);
    f.RamStart = at(1);
    f.RamEnd = at(2);
    f.E2End = at(3);
    // The three signature bytes are packed first byte highest, as the chip table holds them: 0x1E,
    // 0x95, 0x0F become 0x1E950F.
    f.Signature = at(4) << 16 | at(5) << 8 | at(6);
    return f;
}

// avr-libc's own numbers for every available controller, one compiler run
// each, a few at a time.
std::map<std::string, TLibcFacts> LibcFacts() {
    TScratchDir dir;
    const std::string source = (dir.Path / "facts.c").string();
    {
        // The inner block closes the stream, so the source is completely written before the first
        // compiler opens it.
        std::ofstream out(source);
        out << FactsSource;
    }
    std::vector<const TChip*> chips;
    for (const TChip& c : Chips())
        if (c.Available()) chips.push_back(&c);
    // Sized before the threads start and not resized afterwards, so each worker writes to elements
    // of its own and no lock is needed.
    std::vector<TLibcFacts> facts(chips.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < 4; ++w) {
        pool.emplace_back([&] {
            // The atomic increment hands an index to one worker alone, and a worker that finishes
            // early simply takes the next. With 10 chips the indexes 0 to 9 are worked on, and the
            // four workers stop on 10 to 13.
            for (size_t i; (i = next++) < chips.size();)
                facts[i] = ReadFacts(Output(
                    {"avr-gcc", std::string("-mmcu=") + chips[i]->Mmcu, "-S", "-o", "-", source}));
        });
    }
    // The workers hold references to this function's locals, so they must be joined before the
    // results are read and before the function returns.
    for (std::thread& t : pool) t.join();
    std::map<std::string, TLibcFacts> byName;
    for (size_t i = 0; i < chips.size(); ++i) byName[chips[i]->Mmcu] = facts[i];
    return byName;
}

// avrdude's parts, as `avrdude -p '?'` lists them: id -> description.
std::map<std::string, std::string> AvrdudeParts() {
    std::map<std::string, std::string> parts;
    std::istringstream in(Output({"avrdude", "-p", "?"}, true));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string id, eq, desc;
        // A line such as "m328p = ATmega328P" gives parts["m328p"] = "ATmega328P". Headings and
        // messages without "=" as their second word are dropped, and of a longer description just
        // the first word is kept.
        if (words >> id >> eq >> desc && eq == "=") parts[id] = desc;
    }
    return parts;
}

TEST(ChipTableTest, TheOldFourAreTheControllersTheProgramKnowsToday) {
    ASSERT_GE(Chips().size(), 4u);
    for (int32_t typ = 0; typ < 4; ++typ) {
        SCOPED_TRACE(typ);
        const TChip* chip = ChipOfMcuTyp(typ);
        ASSERT_NE(chip, nullptr);
        // Compares addresses, so the lookup must return the table's own element. It also ties the
        // number to the position: the old controllers have to stay at places 0 to 3.
        EXPECT_EQ(chip, &Chips()[static_cast<size_t>(typ)]);
        EXPECT_EQ(McuTypOfChip(*chip), typ);
        EXPECT_TRUE(chip->Available());
        EXPECT_EQ(McuName(typ).value_or(""), chip->Mmcu);
        EXPECT_EQ(PartName(typ).value_or(""), chip->Part);

        // As the simulator had them typed in before the table.
        struct TOldSim {
            uint16_t Arch, RamStart, RamEnd;
        };
        // Rows stand in the order of the controller numbers 0 to 3. RamEnd is the last address,
        // not one past it: 0x60 to 0xDF is 128 bytes.
        constexpr TOldSim OldSim[4] = {
            {25, 0x60, 0xDF}, {4, 0x60, 0x45F}, {5, 0x100, 0x4FF}, {5, 0x100, 0x8FF}};
        const auto sim = FindSimController(chip->Mmcu);
        ASSERT_TRUE(sim.has_value());
        EXPECT_EQ(sim->SimName, chip->Mmcu);
        EXPECT_EQ(chip->Arch, OldSim[typ].Arch);
        EXPECT_EQ(chip->RamStart, OldSim[typ].RamStart);
        EXPECT_EQ(chip->RamEnd, OldSim[typ].RamEnd);

        const TFuseLayout* layout = FuseLayout(typ);
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout->Controller, chip->Label);
        EXPECT_EQ(layout->Signature, chip->Signature);
        EXPECT_STREQ(ChipOfSignature(chip->Signature), chip->Label);
        size_t bytes = 0;
        for (size_t b = 0; b < FuseByteCount; ++b) {
            const TFuseByteLayout& old = layout->Bytes[b];
            if (!old.Memory) continue;
            ++bytes;
            // Stops the test before Fuses is read past its used entries. Together with the count
            // compared after the loop, it shows that the used bytes lie at 0 to FuseCount - 1
            // without a gap.
            ASSERT_LT(b, chip->FuseCount);
            const TChipFuse& fuse = chip->Fuses[b];
            EXPECT_STREQ(old.Memory, fuse.Memory);
            for (size_t f = 0; f < 8; ++f) {
                SCOPED_TRACE(std::string(old.Memory) + " field " + std::to_string(f));
                const TFuseField& o = old.Fields[f];
                const TChipFuseField& n = fuse.Fields[f];
                // Both lists must end at the same place. The check comes before the break, so a
                // field too many on either side is noticed.
                ASSERT_EQ(o.Name == nullptr, n.Name == nullptr);
                if (!o.Name) break;
                EXPECT_STREQ(o.Name, n.Name);
                EXPECT_EQ(o.Shift, n.Shift);
                EXPECT_EQ(o.Width, n.Width);
            }
        }
        EXPECT_EQ(bytes, chip->FuseCount);
    }
    EXPECT_EQ(ChipOfMcuTyp(-1), nullptr);
    EXPECT_EQ(ChipOfMcuTyp(4), nullptr);
    EXPECT_EQ(McuTypOfChip(*FindChip("atmega2560")), -1);
}

TEST(ChipTableTest, FactoryValuesAndWriteMasksOfTheCommonParts) {
    // Default and Mask are indexed by fuse byte, and entries from Count on are fillers that the
    // loop does not reach. A mask of 0x07 means that bits 0 to 2 can be written, one of 0x01 just
    // bit 0.
    struct TCase {
        const char* Mmcu;
        uint8_t Count;
        uint8_t Default[3];
        uint8_t Mask[3];
    };
    // Factory values from the data sheets; masks as avrdude writes them.
    const TCase Cases[] = {
        {"atmega328p", 3, {0x62, 0xD9, 0xFF}, {0xFF, 0xFF, 0x07}},
        {"atmega168", 3, {0x62, 0xDF, 0xF9}, {0xFF, 0xFF, 0x07}},
        {"atmega8", 2, {0xE1, 0xD9, 0}, {0xFF, 0xFF, 0}},
        {"attiny85", 3, {0x62, 0xDF, 0xFF}, {0xFF, 0xFF, 0x01}},
        {"attiny13a", 2, {0x6A, 0xFF, 0}, {0xFF, 0xFF, 0}},
        {"atmega2560", 3, {0x62, 0x99, 0xFF}, {0xFF, 0xFF, 0x07}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Mmcu);
        const TChip* chip = FindChip(c.Mmcu);
        ASSERT_NE(chip, nullptr);
        ASSERT_EQ(chip->FuseCount, c.Count);
        for (size_t b = 0; b < c.Count; ++b) {
            EXPECT_EQ(chip->Fuses[b].Default, c.Default[b]) << b;
            EXPECT_EQ(chip->Fuses[b].Mask, c.Mask[b]) << b;
        }
    }
}

TEST(ChipTableTest, EveryAvailableControllerHasAvrLibcsSizesAndSignature) {
    // Comes before LibcFacts because a compiler that cannot start leaves the facts at -1, and the
    // comparisons below would fail for a reason that has nothing to do with the table.
    REQUIRE_REAL_TOOL("avr-gcc");
    const auto libc = LibcFacts();
    // Where avr-libc 2.0's header names another chip's signature, the table
    // holds the one the chip answers with (from the data sheet, as avrdude
    // checks it).
    const std::map<std::string, uint32_t> HeaderErrors{
        {"at90s4434", 0x1E9202},   {"atmega164a", 0x1E940F},  {"atmega164p", 0x1E940A},
        {"atmega165", 0x1E9410},   {"atmega169a", 0x1E9411},  {"atmega325p", 0x1E950D},
        {"atmega329pa", 0x1E950B}, {"atmega645p", 0x1E960D},  {"atmega3250p", 0x1E950E},
        {"atmega3290p", 0x1E950C}, {"atmega6450p", 0x1E960E}, {"atmega6490p", 0x1E960C},
        {"attiny4", 0x1E8F0A},     {"attiny5", 0x1E8F09}};
    size_t available = 0;
    for (const TChip& c : Chips()) {
        if (!c.Available()) continue;
        ++available;
        SCOPED_TRACE(c.Mmcu);
        // at() throws for an unknown name. It finds one here because LibcFacts fills its map with
        // the same Available() filter as this loop.
        const TLibcFacts& f = libc.at(c.Mmcu);
        EXPECT_EQ(c.FlashSize, static_cast<uint32_t>(f.FlashEnd + 1));
        EXPECT_EQ(c.RamStart, f.RamStart);
        EXPECT_EQ(c.RamEnd, f.RamEnd);
        // E2End is the last address, so 0x3FF means 1024 bytes. The 0 that FactsSource puts in for
        // a chip without EEPROM must stay 0 and not become a size of 1.
        EXPECT_EQ(c.EepromSize, f.E2End > 0 ? f.E2End + 1 : 0);
        const auto error = HeaderErrors.find(c.Mmcu);
        if (error == HeaderErrors.end()) {
            EXPECT_EQ(c.Signature, static_cast<uint32_t>(f.Signature));
        } else {
            // An exception has to be needed: once the installed header agrees with the table, this
            // fails and the entry can go.
            EXPECT_NE(c.Signature, static_cast<uint32_t>(f.Signature));
            EXPECT_EQ(c.Signature, error->second);
        }
    }
    // Keeps the loop from passing by having compared next to nothing.
    EXPECT_GT(available, 100u);
}

TEST(ChipTableTest, EveryPartIdIsOneAvrdudeKnows) {
    REQUIRE_REAL_TOOL("avrdude");
    const auto parts = AvrdudeParts();
    ASSERT_GT(parts.size(), 100u);
    for (const TChip& c : Chips()) {
        SCOPED_TRACE(c.Mmcu);
        if (c.Available()) {
            EXPECT_STRNE(c.Part, "");
        }
        // An unavailable chip may have no avrdude id, as at86rf401 does, and then there is nothing
        // to look up.
        if (!*c.Part) continue;
        const auto p = parts.find(c.Part);
        ASSERT_NE(p, parts.end()) << c.Part;
        EXPECT_EQ(p->second, c.Label);
    }
}

TEST(ChipTableTest, TheUpdiFamiliesAreListedAsUnavailableWithTheReason) {
    for (const char* mmcu :
         {"attiny1614", "attiny212", "attiny3217", "atmega4809", "avr128da28", "avr64dd32"}) {
        SCOPED_TRACE(mmcu);
        const TChip* chip = FindChip(mmcu);
        ASSERT_NE(chip, nullptr);
        EXPECT_FALSE(chip->Available());
        ASSERT_NE(chip->Unavailable, nullptr);
        EXPECT_NE(std::strstr(chip->Unavailable, "UPDI"), nullptr) << chip->Unavailable;
        EXPECT_NE(chip->ProgModes & pmUpdi, 0);
        // A lookup by signature must leave out chips that cannot be chosen, although the table
        // lists them and FindChip finds them.
        const auto same = ChipsOfSignature(chip->Signature);
        EXPECT_EQ(std::find(same.begin(), same.end(), chip), same.end());
    }
    // avr-gcc knows it, avrdude does not.
    const TChip* rf401 = FindChip("at86rf401");
    ASSERT_NE(rf401, nullptr);
    EXPECT_FALSE(rf401->Available());
    EXPECT_STREQ(rf401->Part, "");
    // avr-gcc takes only assembler for the avr1 cores.
    for (const char* mmcu : {"attiny12", "at90s1200"}) {
        ASSERT_NE(FindChip(mmcu), nullptr) << mmcu;
        EXPECT_FALSE(FindChip(mmcu)->Available()) << mmcu;
    }
}

TEST(ChipTableTest, TheOrderIsTheOldFourThenByLabel) {
    const auto chips = Chips();
    std::set<std::string> names;
    for (const TChip& c : chips) {
        EXPECT_TRUE(names.insert(c.Mmcu).second) << c.Mmcu << " twice";
        EXPECT_STRNE(c.Label, "");
    }
    // The difference of two pointers is the position in the table. This works because FindChip
    // returns a pointer into the same array that Chips() spans, and it needs a name the table has.
    const auto pos = [&](const char* mmcu) { return FindChip(mmcu) - chips.data(); };
    // Numbers by value, case aside.
    EXPECT_LT(pos("atmega8a"), pos("atmega16"));
    // Compared as text, "atmega128" would come before "atmega16"; by value 16 comes first.
    EXPECT_LT(pos("atmega16"), pos("atmega128"));
    EXPECT_LT(pos("atmega128"), pos("atmega1280"));
    EXPECT_LT(pos("at90usb1287"), pos("atmega48"));
    EXPECT_LT(pos("atmega48"), pos("attiny13"));
    EXPECT_LT(pos("attiny13"), pos("atxmega16a4"));
    // Starts at 5 so that the first pair is 4 and 5. The old four stand in front in their own
    // order and are not sorted by label.
    for (size_t i = 5; i < chips.size(); ++i) {
        // The letters before the first digit never go back.
        const auto letters = [](std::string label) {
            // "ATmega16" becomes "atmega". Just this prefix is compared, so the order of the
            // numbers rests on the pos() checks above.
            label = label.substr(0, label.find_first_of("0123456789"));
            std::transform(label.begin(), label.end(), label.begin(), ::tolower);
            return label;
        };
        EXPECT_LE(letters(chips[i - 1].Label), letters(chips[i].Label))
            << chips[i - 1].Label << " before " << chips[i].Label;
    }
}

TEST(ChipTableTest, LookupsByNameAndBySignature) {
    for (const TChip& c : Chips()) ASSERT_EQ(FindChip(c.Mmcu), &c) << c.Mmcu;
    EXPECT_EQ(FindChip("ATmega328P"), FindChip("atmega328p"));
    // Near misses: a prefix, a wrong last letter, a letter too many, avrdude's id in place of the
    // name, and an overlong name.
    for (const char* unknown : {"", "atmega", "atmega328q", "atmega328px", "m328p",
                                "atmega328p-with-a-name-far-too-long-for-any-controller"})
        EXPECT_EQ(FindChip(unknown), nullptr) << unknown;

    struct TCase {
        uint32_t Signature;
        std::vector<std::string> Mmcus;
    };
    const TCase Cases[] = {
        {0x1E950F, {"atmega328p"}},
        {0x1E9514, {"atmega328"}},
        {0x1E9406, {"atmega168", "atmega168a"}},
        {0x1E940B, {"atmega168p", "atmega168pa"}},
        {0x1E930B, {"attiny85"}},
        {0x123456, {}},
    };
    for (const TCase& c : Cases) {
        std::vector<std::string> got;
        for (const TChip* chip : ChipsOfSignature(c.Signature)) got.push_back(chip->Mmcu);
        // The order in which chips sharing a signature are returned is left open, so the result is
        // sorted. The expected names must therefore be written in sorted order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.Mmcus) << std::hex << c.Signature;
    }
    EXPECT_STREQ(FindChip("atmega328")->Part, "m328");
    EXPECT_STREQ(FindChip("atmega168p")->Part, "m168p");
}

TEST(ChipTableTest, RegistersWithTheirBits) {
    const TChip* m328p = FindChip("atmega328p");
    ASSERT_NE(m328p, nullptr);
    // Address is the data address, so PORTB is at 0x25 and not at its I/O address 0x05. Bits names
    // bit 7 first and marks an unused bit with "-", which puts OCIE0B of TIMSK0 at bit 2. The
    // two-byte TCNT1 has an empty string.
    struct TCase {
        const char* Name;
        uint16_t Address;
        uint8_t Size;
        const char* Bits;
    };
    const TCase Cases[] = {
        {"PORTB", 0x25, 1, "PORTB7 PORTB6 PORTB5 PORTB4 PORTB3 PORTB2 PORTB1 PORTB0"},
        {"UCSR0A", 0xC0, 1, "RXC0 TXC0 UDRE0 FE0 DOR0 UPE0 U2X0 MPCM0"},
        {"TIMSK0", 0x6E, 1, "- - - - - OCIE0B OCIE0A TOIE0"},
        {"TCNT1", 0x84, 2, ""},
        {"SREG", 0x5F, 1, "SREG_I SREG_T SREG_H SREG_S SREG_V SREG_N SREG_Z SREG_C"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const TChipRegister* r = m328p->Register(c.Name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Address, c.Address);
        EXPECT_EQ(r->Size, c.Size);
        EXPECT_STREQ(r->Bits, c.Bits);
    }
    EXPECT_EQ(m328p->Register("UCSRA"), nullptr);
    EXPECT_EQ(FindChip("attiny85")->Register("UCSR0A"), nullptr);
    // The ATmega8's I/O registers sit 0x20 above their I/O address.
    EXPECT_EQ(FindChip("atmega8")->Register("UCSRA")->Address, 0x2B);
    // The ATxmega's status register keeps its own bits.
    EXPECT_STREQ(FindChip("atxmega128a1")->Register("SREG")->Bits,
                 "SREG_I SREG_T SREG_H SREG_S SREG_V SREG_N SREG_Z SREG_C");
    EXPECT_STREQ(FindChip("atxmega128a1")->Register("SP")->Bits, "");

    for (const TChip& c : Chips()) {
        SCOPED_TRACE(c.Mmcu);
        if (c.Available()) {
            EXPECT_GT(c.RegisterCount, 0u);
        }
        // Equal addresses are allowed, since two names may share one. Starting at 1 also covers a
        // chip without registers.
        for (uint16_t i = 1; i < c.RegisterCount; ++i)
            EXPECT_LE(c.Registers[i - 1].Address, c.Registers[i].Address);
    }
}

TEST(ChipTableTest, FuseFieldsLieInsideTheBitsAvrdudeWrites) {
    // Where avr-libc names fuse bits that avrdude's write leaves out; the
    // table keeps avrdude's mask, as that is what a write can change.
    const std::set<std::string> Disagree{"atmega161", "atmega162", "atmega163", "attiny828"};
    for (const TChip& c : Chips()) {
        SCOPED_TRACE(c.Mmcu);
        if (Disagree.count(c.Mmcu)) continue;
        ASSERT_LE(c.FuseCount, 3u);
        for (uint8_t b = 0; b < c.FuseCount; ++b) {
            const TChipFuse& fuse = c.Fuses[b];
            ASSERT_NE(fuse.Memory, nullptr);
            uint8_t seen = 0;
            for (const TChipFuseField& f : fuse.Fields) {
                if (!f.Name) break;
                ASSERT_GE(f.Width, 1);
                // Checked before the cast below, which would silently drop the bits of a field
                // reaching past bit 7.
                ASSERT_LE(f.Shift + f.Width, 8);
                // A field with Width 2 and Shift 4 gives (4 - 1) << 4 = 0x30. Collecting these in
                // seen reveals a later field that uses one of the same bits.
                const uint8_t bits = static_cast<uint8_t>(((1u << f.Width) - 1) << f.Shift);
                EXPECT_EQ(seen & bits, 0) << f.Name << " overlaps";
                // A field at bit 3 under a mask of 0x07 leaves 0x08 and fails. The 0xFF removes
                // the high bits that ~ sets when the mask is widened to int.
                EXPECT_EQ(bits & ~fuse.Mask & 0xFF, 0) << fuse.Memory << " " << f.Name;
                seen |= bits;
            }
        }
    }
}

TEST(ChipTableTest, SimulatorCoresAndProgrammingInterfaces) {
    for (const char* mmcu : {"attiny85", "atmega32u4", "atmega2560", "atmega1284p", "attiny13a"})
        EXPECT_STREQ(FindChip(mmcu)->SimCore, mmcu);
    EXPECT_STREQ(FindChip("attiny1614")->SimCore, "");
    EXPECT_STREQ(FindChip("atxmega128a1")->SimCore, "");
    // ProgModes is a set of flags, so a mode is tested with & and not by equality; a chip may have
    // several.
    EXPECT_NE(FindChip("atmega328p")->ProgModes & pmIsp, 0);
    EXPECT_NE(FindChip("attiny10")->ProgModes & pmTpi, 0);
    EXPECT_EQ(FindChip("attiny10")->ProgModes & pmIsp, 0);
    EXPECT_NE(FindChip("atxmega128a1")->ProgModes & pmPdi, 0);
    // The program counter counts 16-bit words. The ATmega2560's 256 KB are 128K words and need a
    // third byte, while the 64K words of the ATmega1280 just fit into two.
    EXPECT_EQ(FindChip("atmega2560")->PcBytes(), 3);
    EXPECT_EQ(FindChip("atmega1280")->PcBytes(), 2);
}

}  // namespace
