// Writes the controller table (chip_table.cpp) from the installed tool
// chain: avr-gcc's device list and architectures, avr-libc's headers as the
// compiler's preprocessor reads them for each device, avrdude's
// configuration and the simulator library's cores.
//
//   chips_gen AVR_GCC AVRDUDE_CONF OUTPUT
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "avrdude_conf.h"
#include "libc_macros.h"

extern "C" {
#include <simavr/sim_avr.h>
extern avr_kind_t* avr_kind[];
}

extern char** environ;

namespace {

// The four controllers of the settings' old list, in its order.
const char* const OldChips[] = {"attiny2313", "atmega8", "atmega168", "atmega328p"};

struct TRun {
    int Status = -1;
    std::string Output;  // standard output and error together
};

// Runs a program with an argument vector (no shell) and reads what it says.
TRun Run(const std::vector<std::string>& args) {
    TRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        run.Output = std::string("cannot start ") + argv[0];
        return run;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) run.Output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// avr-gcc's number for an architecture, as the ELF header's flags write it:
// avr5 is 5, avrtiny 100, avrxmega2 102.
int ArchNumber(const std::string& arch) {
    if (arch == "avrtiny") return 100;
    if (arch.rfind("avrxmega", 0) == 0) return 100 + std::atoi(arch.c_str() + 8);
    if (arch.rfind("avr", 0) == 0 && arch.size() > 3 &&
        std::isdigit(static_cast<unsigned char>(arch[3])))
        return std::atoi(arch.c_str() + 3);
    return 0;
}

struct TDevice {
    std::string Mmcu;
    int Arch = 0;
    TLibcDevice Libc;
};

// The devices that avr-gcc has a specs file for, the generic cores left out.
std::vector<TDevice> GccDevices(const std::string& gcc, std::string& error) {
    const TRun where = Run({gcc, "-print-file-name=device-specs"});
    std::string dir = where.Output;
    while (!dir.empty() && std::isspace(static_cast<unsigned char>(dir.back()))) dir.pop_back();
    std::error_code ec;
    if (where.Status != 0 || !std::filesystem::is_directory(dir, ec)) {
        error = where.Status < 0 ? where.Output + " (is gcc-avr installed?)"
                                 : "avr-gcc has no device-specs folder (is gcc-avr installed?)";
        return {};
    }
    std::vector<TDevice> devices;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind("specs-", 0) != 0) continue;
        TDevice d;
        d.Mmcu = file.substr(6);
        const std::string specs = ReadFile(it->path());
        const size_t at = specs.find("-mmcu=avr");
        if (at == std::string::npos) continue;
        size_t stop = at + 6;
        while (stop < specs.size() && std::isalnum(static_cast<unsigned char>(specs[stop]))) ++stop;
        const std::string arch = specs.substr(at + 6, stop - at - 6);
        if (d.Mmcu == arch || ArchNumber(d.Mmcu) != 0) continue;  // a generic core
        d.Arch = ArchNumber(arch);
        devices.push_back(std::move(d));
    }
    if (ec) error = "cannot list " + dir + ": " + ec.message();
    std::sort(devices.begin(), devices.end(),
              [](const TDevice& a, const TDevice& b) { return a.Mmcu < b.Mmcu; });
    return devices;
}

// Every device's <avr/io.h>, a few compilers at a time.
bool ReadHeaders(const std::string& gcc, std::vector<TDevice>& devices, std::string& error) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::string firstError;
    std::mutex errorLock;
    const unsigned workers = std::max(2u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < devices.size() && !failed;) {
                TDevice& d = devices[i];
                const TRun run = Run({gcc, "-mmcu=" + d.Mmcu, "-E", "-dD", "-x", "c", "-include",
                                      "avr/io.h", "/dev/null"});
                if (run.Status != 0) {
                    std::lock_guard<std::mutex> hold(errorLock);
                    if (!failed.exchange(true))
                        firstError = "reading avr-libc's <avr/io.h> for " + d.Mmcu +
                                     " failed (is avr-libc installed?):\n" +
                                     run.Output.substr(0, 2000);
                    return;
                }
                d.Libc = ReadLibcMacros(run.Output);
            }
        });
    }
    for (std::thread& t : pool) t.join();
    if (failed) error = firstError;
    return !failed;
}

std::set<std::string> SimCores() {
    std::set<std::string> names;
    for (avr_kind_t** k = avr_kind; *k; ++k)
        for (const char* name : (*k)->names)
            if (name) names.insert(name);
    return names;
}

// "atmega328p" as the data sheets write it, for devices avrdude lacks.
std::string LabelOf(const std::string& mmcu) {
    static const char* const Families[][2] = {
        {"atxmega", "ATxmega"}, {"atmega", "ATmega"}, {"attiny", "ATtiny"}, {"at", "AT"}};
    for (const auto& f : Families) {
        const std::string prefix(f[0]);
        if (mmcu.rfind(prefix, 0) != 0) continue;
        std::string rest = mmcu.substr(prefix.size());
        for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return f[1] + rest;
    }
    std::string up = mmcu;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// Labels in the order a person looks for them: letters without case, runs
// of digits by their value (ATmega8 before ATmega16).
bool LabelLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i]));
        const bool db = std::isdigit(static_cast<unsigned char>(b[j]));
        if (da && db) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            const unsigned long na = std::stoul(a.substr(i, ei - i));
            const unsigned long nb = std::stoul(b.substr(j, ej - j));
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;
}

struct TEntry {
    std::string Mmcu, Label, Part, SimCore;
    int Arch = 0;
    uint32_t FlashSize = 0, RamStart = 0, RamEnd = 0, EepromSize = 0, Signature = 0;
    std::vector<TLibcFuse> Fuses;
    std::vector<uint8_t> Masks;
    std::vector<TLibcRegister> Registers;
    std::string Unavailable;
    unsigned Modes = 0;
};

unsigned ModesOf(const TConfPart& p) {
    static const struct {
        const char* Name;
        unsigned Bit;
    } Modes[] = {{"PM_ISP", 1},       {"PM_TPI", 2},         {"PM_PDI", 4},        {"PM_UPDI", 8},
                 {"PM_HVSP", 16},     {"PM_HVPP", 32},       {"PM_debugWIRE", 64}, {"PM_JTAG", 128},
                 {"PM_JTAGmkI", 128}, {"PM_XMEGAJTAG", 128}, {"PM_SPM", 256}};
    unsigned m = 0;
    for (const auto& mode : Modes)
        if (p.HasMode(mode.Name)) m |= mode.Bit;
    return m;
}

// Sizes from avrdude, where avr-libc has nothing to say.
void SizesOfPart(TEntry& e, const TConfPart& part) {
    if (const auto f = part.Memories.find("flash"); f != part.Memories.end())
        e.FlashSize = f->second.Size;
    if (const auto f = part.Memories.find("eeprom"); f != part.Memories.end())
        e.EepromSize = f->second.Size;
}

// The fuse bytes of avr-libc's header, with the bits that avrdude writes.
void FusesOf(TEntry& e, const TLibcDevice& libc, const TConfPart* part) {
    e.Fuses = libc.Fuses;
    if (e.Fuses.empty() && part && libc.FuseMemorySize >= 1 && libc.FuseMemorySize <= 3) {
        // Fuses without named bits or factory values in the header.
        static const char* const Three[] = {"lfuse", "hfuse", "efuse"};
        for (int i = 0; i < libc.FuseMemorySize; ++i) {
            TLibcFuse f;
            f.Memory = libc.FuseMemorySize == 1 ? "fuse" : Three[i];
            if (part->Memories.count(f.Memory)) e.Fuses.push_back(f);
        }
    }
    if (e.Fuses.size() > 3) e.Fuses.resize(3);
    for (const TLibcFuse& f : e.Fuses) e.Masks.push_back(part ? part->WriteMask(f.Memory) : 0xFF);
}

// A device avr-gcc knows, with avrdude's part of the same name, if any.
TEntry GccEntry(const TDevice& d, const TConfPart* part, const std::set<std::string>& cores) {
    TEntry e;
    e.Mmcu = d.Mmcu;
    e.Arch = d.Arch;
    e.Label = part ? part->Desc : LabelOf(d.Mmcu);
    if (part) {
        e.Part = part->Id;
        e.Modes = ModesOf(*part);
        e.Signature = part->Signature;
    }
    if (cores.count(d.Mmcu)) e.SimCore = d.Mmcu;
    const TLibcDevice& libc = d.Libc;
    if (!libc.Known) {
        e.Unavailable = part && part->HasMode("PM_UPDI")
                            ? "avr-gcc 5.4 cannot build for it (UPDI family)"
                            : "avr-libc has no header for it";
        if (part) SizesOfPart(e, *part);
        return e;
    }
    e.FlashSize = libc.FlashEnd + 1;
    e.RamStart = libc.RamStart;
    e.RamEnd = libc.RamEnd;
    e.EepromSize = libc.E2End ? *libc.E2End + 1 : 0;
    // A few of avr-libc's headers give a wrong signature (the ATmega164A
    // and 164P swapped, the ATtiny4 and 5); avrdude's is the one the chip
    // answers with, as avrdude checks it on every run.
    if (!part) e.Signature = libc.Signature;
    e.Registers = libc.Registers;
    std::stable_sort(
        e.Registers.begin(), e.Registers.end(),
        [](const TLibcRegister& a, const TLibcRegister& b) { return a.Address < b.Address; });
    // The avr1 cores have no data stack; avr-gcc refuses C for them.
    if (d.Arch == 1)
        e.Unavailable = "avr-gcc builds only assembler for it (avr1 core)";
    else if (!part)
        e.Unavailable = "avrdude has no part for it";
    FusesOf(e, libc, part);
    return e;
}

// A part avrdude knows and avr-gcc 5.4 does not.
TEntry AvrdudeEntry(const TConfPart& p) {
    TEntry e;
    e.Mmcu = Lower(p.Desc);
    e.Label = p.Desc;
    e.Part = p.Id;
    e.Signature = p.Signature;
    e.Modes = ModesOf(p);
    SizesOfPart(e, p);
    e.Unavailable = p.HasMode("PM_UPDI") ? "avr-gcc 5.4 cannot build for it (UPDI family)"
                                         : "avr-gcc 5.4 does not know it";
    return e;
}

// Every device of either list, by name; a part and a device of the same
// name are one controller.
std::vector<TEntry> Merge(const std::vector<TDevice>& devices, const std::vector<TConfPart>& parts,
                          const std::set<std::string>& cores) {
    std::map<std::string, const TConfPart*> byDesc;
    for (const TConfPart& p : parts) byDesc.emplace(Lower(p.Desc), &p);
    std::set<std::string> taken;
    std::vector<TEntry> entries;
    for (const TDevice& d : devices) {
        const auto found = byDesc.find(d.Mmcu);
        entries.push_back(GccEntry(d, found == byDesc.end() ? nullptr : found->second, cores));
        taken.insert(d.Mmcu);
    }
    // The 32-bit AVRs are another family altogether.
    for (const TConfPart& p : parts) {
        if (p.HasMode("PM_AVR32JTAG") || p.HasMode("PM_aWire")) continue;
        if (taken.insert(Lower(p.Desc)).second) entries.push_back(AvrdudeEntry(p));
    }
    return entries;
}

std::string Quote(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) q += c;
    }
    return q + "\"";
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

std::string Identifier(const std::string& mmcu) {
    std::string id = "R_";
    for (char c : mmcu) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

std::string Write(const std::vector<TEntry>& table) {
    std::ostringstream out;
    out << "// Made by chips_gen from the installed tool chain; do not edit.\n"
           "#include \"project/chips/chip_table.h\"\n\n"
           "namespace {\n\n";
    for (const TEntry& e : table) {
        if (e.Registers.empty()) continue;
        out << "constexpr TChipRegister " << Identifier(e.Mmcu) << "[] = {\n";
        for (const TLibcRegister& r : e.Registers) {
            std::string bits;
            bool named = false;
            for (int b = 7; b >= 0; --b) {
                const std::string& n = r.Bits[static_cast<size_t>(b)];
                named = named || !n.empty();
                bits += (bits.empty() ? "" : " ") + (n.empty() ? std::string("-") : n);
            }
            out << "    {" << Quote(r.Name) << ", " << Hex(r.Address) << ", " << int{r.Size} << ", "
                << Quote(named ? bits : "") << "},\n";
        }
        out << "};\n";
    }
    out << "\n}  // namespace\n\nextern const TChip ChipTable[] = {\n";
    for (const TEntry& e : table) {
        out << "    {" << Quote(e.Mmcu) << ", " << Quote(e.Label) << ", " << Quote(e.Part) << ", "
            << Quote(e.SimCore) << ", " << e.Arch << ", " << e.FlashSize << ", " << Hex(e.RamStart)
            << ", " << Hex(e.RamEnd) << ", " << e.EepromSize << ", " << Hex(e.Signature) << ", "
            << e.Fuses.size() << ",\n     {{";
        for (size_t f = 0; f < 3; ++f) {
            if (f) out << ", ";
            if (f >= e.Fuses.size()) {
                out << "{}";
                continue;
            }
            out << "{" << Quote(e.Fuses[f].Memory) << ", " << Hex(e.Fuses[f].Default) << ", "
                << Hex(e.Masks[f]) << ", {{";
            for (size_t i = 0; i < e.Fuses[f].Fields.size() && i < 8; ++i) {
                const TLibcField& fl = e.Fuses[f].Fields[i];
                out << (i ? ", " : "") << "{" << Quote(fl.Name) << ", " << int{fl.Shift} << ", "
                    << int{fl.Width} << "}";
            }
            out << "}}}";
        }
        out << "}},\n     " << (e.Registers.empty() ? "nullptr" : Identifier(e.Mmcu)) << ", "
            << e.Registers.size() << ", "
            << (e.Unavailable.empty() ? "nullptr" : Quote(e.Unavailable)) << ", " << Hex(e.Modes)
            << "},\n";
    }
    out << "};\n\nextern const size_t ChipTableSize = " << table.size() << ";\n\n";
    // The entries by -mmcu name, for a binary search.
    std::vector<size_t> order(table.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return table[a].Mmcu < table[b].Mmcu; });
    out << "extern const uint16_t ChipMmcuOrder[] = {";
    for (size_t i = 0; i < order.size(); ++i) out << (i % 16 ? " " : "\n    ") << order[i] << ",";
    out << "\n};\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: chips_gen AVR_GCC AVRDUDE_CONF OUTPUT\n");
        return 2;
    }
    const std::string gcc = argv[1];
    std::string error;
    std::vector<TDevice> devices = GccDevices(gcc, error);
    if (devices.empty() && error.empty()) error = "avr-gcc lists no devices";
    if (!error.empty() || !ReadHeaders(gcc, devices, error)) {
        std::fprintf(stderr, "chips_gen: %s\n", error.c_str());
        return 1;
    }
    if (!std::ifstream(argv[2])) {
        std::fprintf(stderr, "chips_gen: cannot open avrdude's configuration %s\n", argv[2]);
        return 1;
    }
    const std::string conf = ReadFile(argv[2]);
    const std::vector<TConfPart> parts = ParseAvrdudeConf(conf, error);
    if (parts.empty()) {
        std::fprintf(stderr, "chips_gen: cannot read avrdude's configuration %s: %s\n", argv[2],
                     error.empty() ? "it lists no parts" : error.c_str());
        return 1;
    }
    std::vector<TEntry> entries = Merge(devices, parts, SimCores());

    // The old four first, in their order; then the rest by label.
    std::vector<TEntry> table;
    for (const char* old : OldChips) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const TEntry& e) { return e.Mmcu == old; });
        if (it == entries.end() || !it->Unavailable.empty()) {
            std::fprintf(
                stderr, "chips_gen: the tool chain cannot serve the %s (%s)\n", old,
                it == entries.end() ? "avr-gcc does not know it" : it->Unavailable.c_str());
            return 1;
        }
        table.push_back(std::move(*it));
        entries.erase(it);
    }
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return LabelLess(a.Label, b.Label) || (!LabelLess(b.Label, a.Label) && a.Mmcu < b.Mmcu);
    });
    for (TEntry& e : entries) table.push_back(std::move(e));
    if (table.size() > 65535) {
        std::fprintf(stderr, "chips_gen: too many controllers\n");
        return 1;
    }

    const std::string text = Write(table);
    const std::string tmp = std::string(argv[3]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "chips_gen: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, argv[3], ec);
    if (ec) {
        std::fprintf(stderr, "chips_gen: cannot write %s: %s\n", argv[3], ec.message().c_str());
        return 1;
    }
    return 0;
}
