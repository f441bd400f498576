#include "sim/engine/engine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "project/chips/chip_extras.h"
#include "project/chips/chips.h"
#include "sim/engine/data_access.h"
#include "sim/engine/elf_image.h"
#include "sim/engine/step_guard.h"
#include "sim/pacer.h"

extern "C" {
#include <avr_adc.h>
#include <avr_eeprom.h>
#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_interrupts.h>
#include <sim_io.h>
#include <sim_irq.h>
}

namespace {

// What the library says while running. Its messages are not ours to show,
// but one of them tells why the program stopped.
std::string* LastFault = nullptr;
bool Verbose = false;

void Logger(avr_t*, const int level, const char* format, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, ap);
    if (Verbose) std::fprintf(stderr, "simulator: %s", text);
    // Lower levels are more severe. Only the first fault is kept, since a later one may just
    // follow from it; before Load sets LastFault nothing is recorded.
    if (level <= LOG_WARNING && LastFault && LastFault->empty() &&
        std::strstr(text, "Invalid Opcode"))
        *LastFault = text;
}

// The library would sleep the process while the controller sleeps; the
// pacing here does that job.
void NoSleep(avr_t*, avr_cycle_count_t) {}

// The fastest clock the controllers we run are made for, and then some.
constexpr uint64_t MaxClockHz = 32'000'000;

// Larger than any program an AVR can hold, with all its debug sections.
constexpr std::streamsize ElfLimit = 64 << 20;

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The image in file; false with a one-line reason.
bool ReadImage(const std::string& file, TSimImage& image, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file + ": " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamsize size = in.tellg();
    in.seekg(0);
    if (size > ElfLimit) {
        error = file + " is too large for a program";
        return false;
    }
    std::vector<uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (size < 0 || in.gcount() != size) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    switch (ReadSimElf(bytes.data(), bytes.size(), image)) {
        case TSimElfError::None:
            return true;
        case TSimElfError::NotElf:
            error = file + " is not an ELF file (build the program first: F9)";
            return false;
        case TSimElfError::NotAvr:
            error = file + " is an ELF file, but not for the AVR";
            return false;
        case TSimElfError::Damaged:
            break;
    }
    error = "cannot read the program in " + file + " (the ELF file is damaged)";
    return false;
}

// Why mcu cannot run, with the ones that can.
std::string NotSimulated(const std::string& mcu) {
    return WhyNotSimulated(mcu) + " (known: " + SimControllerNames() + ")";
}

// The controller to run: the one asked for, when the file was built for it,
// else the one the file names. Null with a reason when it cannot be run.
std::optional<TSimController> ChooseController(const std::string& file, const TSimImage& image,
                                               const std::string& wanted, std::string& error) {
    const TSimElfDevice device = ElfDevice(image);
    std::string mcu = wanted;
    if (!mcu.empty() && !FindSimController(mcu)) {
        error = NotSimulated(mcu);
        return std::nullopt;
    }
    if (!mcu.empty()) mcu = FindSimController(mcu)->Name;  // as the table writes it
    if (!device.Name.empty()) {
        if (!mcu.empty() && mcu != device.Name) {
            error = BaseName(file) + " was built for " + device.Name + " (" + device.Source +
                    "), not for " + mcu;
            return std::nullopt;
        }
        mcu = device.Name;
    }
    if (mcu.empty()) {
        error = "no controller given (--mcu " + SimControllerNames() + ")";
        return std::nullopt;
    }
    const auto controller = FindSimController(mcu);
    if (!controller) {
        error = NotSimulated(mcu);
        return std::nullopt;
    }
    // A file without the device note still names its architecture.
    if (device.Name.empty() && image.Arch > 0 && image.Arch != controller->Arch) {
        error = BaseName(file) + " was built for an avr" + std::to_string(image.Arch) +
                " controller (its e_flags), not for " + mcu + " (avr" +
                std::to_string(controller->Arch) + ")";
        return std::nullopt;
    }
    return controller;
}

// "CORE: *** 0080: Invalid Opcode SP=08fd O=0001" -> "bad opcode 0x0001 at 0x0080".
std::string OpcodeReason(const std::string& text) {
    unsigned pc = 0, op = 0;
    const char* at = std::strstr(text.c_str(), "*** ");
    const char* o = std::strstr(text.c_str(), "O=");
    if (at && o && std::sscanf(at + 4, "%x", &pc) == 1 && std::sscanf(o + 2, "%x", &op) == 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "bad opcode 0x%04x at PC 0x%04X", op, pc);
        return buf;
    }
    return "bad opcode";
}

}  // namespace

TSimEngine::~TSimEngine() {
    if (Avr) {
        avr_terminate(Avr);
        // The library ends the controller but leaves the block it made it
        // in (with malloc) to the one who asked for it.
        std::free(Avr);
    }
    if (Master >= 0) close(Master);
    if (SlaveKeep >= 0) close(SlaveKeep);
    LastFault = nullptr;
}

bool TSimEngine::Load(const TLoadOptions& o, std::string& error) {
    TSimImage image;
    if (!ReadImage(o.File, image, error)) return false;
    const auto controller = ChooseController(o.File, image, o.Mcu, error);
    if (!controller) return false;
    const bool clockFromFile = image.MmcuFrequency != 0;
    const uint64_t clock = clockFromFile ? image.MmcuFrequency : o.ClockHz.value_or(0);
    if (clock == 0) {
        error = "no clock given (--clock HZ, for example --clock 16000000)";
        return false;
    }
    if (clock > MaxClockHz) {
        error = BaseName(o.File) + " names a clock of " + std::to_string(clock) +
                " Hz in its .mmcu section; 1 to " + std::to_string(MaxClockHz) + " Hz can run";
        return false;
    }
    if (image.Flash.empty()) {
        error = o.File + " holds no program";
        return false;
    }
    if (!LoadImage(image, *controller, clock, error)) {
        if (error.empty()) error = o.File + " is larger than the flash of the " + controller->Label;
        return false;
    }
    ClockFromFile = clockFromFile;
    ElfFile = o.File;
    // A chip without a UART has nothing to link a terminal to.
    return !Mcu.Uart || OpenPty(error);
}

// The library keeps the data space in a block of RAMEND + 1 bytes and
// writes an interrupt's return address wherever the stack pointer points,
// after the instruction that may have just moved it. The check before each
// step cannot see that push coming, so the block becomes as large as any
// 16-bit address (plus the largest displacement of ldd/std) can reach: a
// wild stack pointer then writes into memory that is ours, never past it.
void TSimEngine::WidenDataSpace() {
    constexpr std::size_t Reach = 0x10000 + 64;
    auto* wide = static_cast<uint8_t*>(std::calloc(Reach, 1));
    if (!wide) return;  // keep the library's own block; the checks still run
    std::memcpy(wide, Avr->data, Avr->ramend + 1u);
    std::free(Avr->data);
    Avr->data = wide;
}

bool TSimEngine::LoadImage(const TSimImage& image, const TSimController& mcu, uint64_t clockHz,
                           std::string& error) {
    Verbose = std::getenv("TOLVE_SIM_VERBOSE") != nullptr;
    avr_global_logger_set(Logger);
    if (Avr) return error = "a program is loaded already", false;
    if (clockHz == 0 || clockHz > MaxClockHz) return error = "no clock to run at", false;
    Avr = avr_make_mcu_by_name(mcu.SimName.c_str());
    if (!Avr) {
        error = "the simulator does not know the " + mcu.Label;
        return false;
    }
    avr_init(Avr);
    WidenDataSpace();
    Avr->sleep = NoSleep;
    Mcu = mcu;
    Clock = clockHz;
    UsbRegisters.clear();
    if (const TChip* chip = FindChip(mcu.Name); chip && chip->Register("USBCON")) {
        static constexpr const char* Usb[] = {
            "UHWCON",  "USBCON",  "USBSTA",  "USBINT", "UDCON",  "UDINT",  "UDIEN",  "UDADDR",
            "UDFNUML", "UDFNUMH", "UDMFN",   "UEINTX", "UENUM",  "UERST",  "UECONX", "UECFG0X",
            "UECFG1X", "UESTA0X", "UESTA1X", "UEIENX", "UEDATX", "UEBCLX", "UEBCHX", "UEINT"};
        for (const char* name : Usb)
            if (const TChipRegister* r = chip->Register(name))
                UsbRegisters.emplace_back(r->Address, r->Name);
    }
    CounterRegisters.clear();
    if (const TChip* chip = FindChip(mcu.Name))
        for (uint16_t i = 0; i < chip->RegisterCount; ++i) {
            const TChipRegister& r = chip->Registers[i];
            if (std::string_view(r.Name).starts_with("TCNT"))
                for (uint16_t b = 0; b < r.Size; ++b)
                    CounterRegisters.push_back(static_cast<uint16_t>(r.Address + b));
        }
    Avr->frequency = static_cast<uint32_t>(Clock);
    // The library's memory must be what the table says, or the checks
    // before each step would guard the wrong bounds.
    if (Avr->ramend != Mcu.RamEnd || Avr->flashend + 1u != Mcu.FlashSize ||
        Avr->address_size != Mcu.PcBytes) {
        error = "the simulator's " + mcu.Label + " has other memory than expected";
        return false;
    }
    if (image.Flash.size() > Avr->flashend + 1u || image.Eeprom.size() > Avr->e2end + 1u) {
        error.clear();  // the caller names the file
        return false;
    }
    PutImage(image);
    NormalRun = Avr->run;
    if (Mcu.Uart) {
        uint32_t flags = 0;
        const char uart = Mcu.UartLetter();
        avr_ioctl(Avr, AVR_IOCTL_UART_GET_FLAGS(uart), &flags);
        // No console copy of the output, and no real sleeping while the
        // program polls the UART: the pacing decides when time passes.
        flags &= ~(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
        avr_ioctl(Avr, AVR_IOCTL_UART_SET_FLAGS(uart), &flags);
        if (Mcu.Uart->UbrrhShared) avr_register_io_write(Avr, Mcu.Uart->Ubrrh, OnUbrrhWrite, this);
    }
    LastFault = &StopReason;
    UartAtReset = UartSetup();
    ChangedCycle.assign(Mcu.Ports.size(), 0);
    HookIrqs();
    FindPortRegisters();
    FindAdc();
    FindUart();
    UartNumber = Mcu.Uart && Mcu.Uart->Number > 0 ? static_cast<uint8_t>(Mcu.Uart->Number) : 0;
    LowestStack = StackPointer();
    ResetAt = Cycle();
    return true;
}

void TSimEngine::PutImage(const TSimImage& image) {
    std::memset(Avr->flash, 0xFF, Avr->flashend + 1u);
    std::vector<uint8_t> flash = image.Flash;
    avr_loadcode(Avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);
    ProgramEnd = static_cast<uint32_t>(flash.size());
    if (!image.Eeprom.empty()) {
        std::vector<uint8_t> ee = image.Eeprom;
        avr_eeprom_desc_t d{ee.data(), 0, static_cast<uint32_t>(ee.size())};
        avr_ioctl(Avr, AVR_IOCTL_EEPROM_SET, &d);
    }
}

bool TSimEngine::Reload(const TSimImage& image) {
    if (!Avr || image.Flash.empty() || image.Flash.size() > Avr->flashend + 1u ||
        image.Eeprom.size() > Avr->e2end + 1u)
        return false;
    PutImage(image);
    Reset();
    return true;
}

bool TSimEngine::OpenPty(std::string& error) {
    // Non-blocking, so a full or empty terminal makes PumpUart return instead of stalling the
    // simulation.
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0 || !ptsname(Master)) {
        error = std::string("cannot make a pseudo terminal: ") + std::strerror(errno);
        return false;
    }
    PtyPath = ptsname(Master);
    SlaveKeep = open(PtyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (SlaveKeep < 0) {
        error = "cannot open " + PtyPath + ": " + std::strerror(errno);
        return false;
    }
    // Raw until the monitor sets its own modes: no echo of what it sends.
    termios t{};
    if (tcgetattr(SlaveKeep, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(SlaveKeep, TCSANOW, &t);
    }
    return true;
}

void TSimEngine::HookIrqs() {
    UartIrqs = Mcu.Uart ? avr_io_getirq(Avr, AVR_IOCTL_UART_GETIRQ(Mcu.UartLetter()), 0) : nullptr;
    if (UartIrqs) {
        avr_irq_register_notify(UartIrqs + UART_IRQ_OUTPUT, OnUartOutput, this);
        avr_irq_register_notify(UartIrqs + UART_IRQ_OUT_XON, OnXon, this);
        avr_irq_register_notify(UartIrqs + UART_IRQ_OUT_XOFF, OnXoff, this);
    }
    PortIrqs.clear();
    External.assign(Mcu.Ports.size(), TExternal{});
    for (const char p : Mcu.Ports) {
        avr_irq_t* port = avr_io_getirq(Avr, AVR_IOCTL_IOPORT_GETIRQ(p), 0);
        PortIrqs.push_back(port);
        if (!port) continue;
        avr_irq_register_notify(port + IOPORT_IRQ_REG_PORT, OnPortChange, this);
        avr_irq_register_notify(port + IOPORT_IRQ_DIRECTION_ALL, OnPortChange, this);
        avr_irq_register_notify(port + IOPORT_IRQ_PIN_ALL, OnPortChange, this);
    }
}

void TSimEngine::OnUartOutput(avr_irq_t*, uint32_t value, void* self) {
    auto* e = static_cast<TSimEngine*>(self);
    e->KeepFrameTime();
    if (e->Tracing) e->RecordUart(TPinEvent::UartOut, static_cast<uint8_t>(value));
    // Nobody reading for a long time: the oldest output goes, as it would
    // on a wire with nobody listening.
    if (e->Outbox.size() >= 64 * 1024) e->Outbox.pop_front();
    e->Outbox.push_back(static_cast<uint8_t>(value));
}

void TSimEngine::OnXon(avr_irq_t*, uint32_t, void* self) {
    static_cast<TSimEngine*>(self)->UartReady = true;
}

void TSimEngine::OnXoff(avr_irq_t*, uint32_t, void* self) {
    static_cast<TSimEngine*>(self)->UartReady = false;
}

void TSimEngine::OnPortChange(avr_irq_t* irq, uint32_t, void* self) {
    auto* e = static_cast<TSimEngine*>(self);
    // Which port: the one whose irq block holds irq (eleven at most).
    for (std::size_t i = 0; i < e->PortIrqs.size(); ++i) {
        avr_irq_t* port = e->PortIrqs[i];
        if (port && irq >= port && irq < port + IOPORT_IRQ_COUNT) {
            e->ChangedCycle[i] = e->Avr->cycle;
            // A write of PORT that moves a pin says so again on the pins;
            // one that moves none changes no level.
            if (e->Tracing && irq != port + IOPORT_IRQ_REG_PORT) e->RecordLevels(i);
            return;
        }
    }
}

uint64_t TSimEngine::Cycle() const {
    return Avr ? Avr->cycle : 0;
}

void TSimEngine::RunUntil(uint64_t target) {
    LastHit = {};
    while (StopReason.empty() && Avr->cycle < target) {
        if (BreakCount && !SkipBreak && Avr->state == cpu_Running &&
            (Avr->pc >> 1) < Breaks.size() && Breaks[Avr->pc >> 1]) {
            LastHit.Kind = THit::TKind::Breakpoint;
            return;
        }
        if (!RunOne()) return;
        if (LastHit.Kind != THit::TKind::None) return;
    }
}

bool TSimEngine::RunOne() {
    // The watchdog resets the controller by taking over the next step.
    const bool watchdogReset = Avr->run != NormalRun;
    if (!watchdogReset && !Guard()) return false;
    const uint32_t pc = Avr->pc;
    const bool running = Avr->state == cpu_Running;
    TDataAccess access[2];
    int accesses = 0;
    if (!Watches.empty() && running && !watchdogReset && pc + 3 < Avr->flashend) {
        const auto w = static_cast<uint16_t>(Avr->flash[pc] | Avr->flash[pc + 1] << 8);
        const auto k = static_cast<uint16_t>(Avr->flash[pc + 2] | Avr->flash[pc + 3] << 8);
        accesses = DataAccesses(w, k, Avr->data, access);
    }
    const int state = avr_run(Avr);
    SkipBreak = false;
    if (!StopReason.empty()) {
        StopReason = OpcodeReason(StopReason);
        StopPc = pc;
    } else if (watchdogReset) {
        OnWatchdogReset();
    } else if (state == cpu_Done) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "sleep with interrupts off at PC 0x%04X", pc);
        StopReason = buf;
        StopPc = pc;
    } else if (state == cpu_Crashed) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "crashed at PC 0x%04X", pc);
        StopReason = buf;
        StopPc = pc;
    }
    LastPc = pc;
    // One load and a compare for each instruction: the deepest the stack
    // went, interrupts included (the library pushes inside avr_run).
    if (const uint16_t sp = StackPointer(); sp < LowestStack) LowestStack = sp;
    for (int i = 0; i < accesses; ++i) {
        const TDataAccess& a = access[i];
        for (const TWatch& w : Watches) {
            if (!((a.Read && w.Read) || (a.Write && w.Write))) continue;
            if (a.Addr + a.Len <= w.Addr || w.Addr + w.Len <= a.Addr) continue;
            LastHit.Kind = THit::TKind::Watch;
            LastHit.Watch = w;
            LastHit.Addr = std::max(a.Addr, w.Addr);
            LastHit.Pc = pc;
            break;
        }
        if (LastHit.Kind != THit::TKind::None) break;
    }
    return StopReason.empty();
}

uint16_t TSimEngine::StackPointer() const {
    return static_cast<uint16_t>(Avr->data[R_SPL] | Avr->data[R_SPH] << 8);
}

void TSimEngine::WriteIo(uint16_t addr, uint8_t v) {
    // The library's USB code would end the process: the byte is only stored.
    for (const auto& [usb, name] : UsbRegisters)
        if (usb == addr) {
            Avr->data[addr] = v;
            return;
        }
    const avr_io_addr_t io = AVR_DATA_TO_IO(addr);
    if (Avr->io[io].w.c)
        Avr->io[io].w.c(Avr, addr, v, Avr->io[io].w.param);
    else
        Avr->data[addr] = v;
    if (avr_irq_t* irq = Avr->io[io].irq) {
        // As the library's own store: the whole byte on the last irq, each
        // bit on its own.
        avr_raise_irq(irq + AVR_IOMEM_IRQ_ALL, v);
        for (int bit = 0; bit < 8; ++bit) avr_raise_irq(irq + bit, v >> bit & 1);
    }
}

uint32_t TSimEngine::Pc() const {
    return Avr ? Avr->pc : 0;
}

bool TSimEngine::SetPc(uint32_t pc) {
    if (!Avr || (pc & 1) || pc + 1 > Avr->flashend) return false;
    Avr->pc = pc;
    return true;
}

uint8_t TSimEngine::Sreg() const {
    if (!Avr) return 0;
    // The library keeps the status flags one to a byte.
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i)
        if (Avr->sreg[i]) v = static_cast<uint8_t>(v | 1u << i);
    return v;
}

void TSimEngine::SetSreg(uint8_t v) {
    if (!Avr) return;
    for (int i = 0; i < 8; ++i) Avr->sreg[i] = v >> i & 1;
    Avr->data[R_SREG] = v;
}

bool TSimEngine::ReadMemory(TSpace s, uint32_t addr, std::size_t len, std::string& out) const {
    out.clear();
    if (!Avr) return false;
    switch (s) {
        case TSpace::Flash:
            if (addr > Avr->flashend || len > Avr->flashend + 1u - addr) return false;
            out.assign(reinterpret_cast<const char*>(Avr->flash) + addr, len);
            return true;
        case TSpace::Data:
            if (addr > Avr->ramend || len > Avr->ramend + 1u - addr) return false;
            // A counter as the program would read it now, both its bytes.
            // Only these go through the library's read: others (UDR) change
            // as they are read.
            for (const uint16_t c : CounterRegisters) {
                if (c < addr || c >= addr + len || c < 32 || c >= 32 + MAX_IOs) continue;
                const auto& io = Avr->io[AVR_DATA_TO_IO(c)];
                if (io.r.c) Avr->data[c] = io.r.c(Avr, c, io.r.param);
            }
            out.assign(reinterpret_cast<const char*>(Avr->data) + addr, len);
            // The status register lives in the library's flags.
            if (addr <= R_SREG && R_SREG < addr + len)
                out[R_SREG - addr] = static_cast<char>(Sreg());
            return true;
        case TSpace::Eeprom: {
            if (addr > Avr->e2end || len > Avr->e2end + 1u - addr) return false;
            if (len == 0) return true;
            std::string buf(len, '\0');
            avr_eeprom_desc_t d{reinterpret_cast<uint8_t*>(buf.data()), static_cast<uint16_t>(addr),
                                static_cast<uint32_t>(len)};
            // The library copies into the buffer (or points into its own);
            // what it returns says nothing of that, the range is checked.
            avr_ioctl(Avr, AVR_IOCTL_EEPROM_GET, &d);
            if (!d.ee) return false;
            out.assign(reinterpret_cast<const char*>(d.ee), len);
            return true;
        }
    }
    return false;
}

bool TSimEngine::WriteMemory(TSpace s, uint32_t addr, std::string_view bytes) {
    if (!Avr) return false;
    const std::size_t len = bytes.size();
    switch (s) {
        case TSpace::Flash:
            if (addr > Avr->flashend || len > Avr->flashend + 1u - addr) return false;
            std::memcpy(Avr->flash + addr, bytes.data(), len);
            if (addr + len > ProgramEnd) ProgramEnd = static_cast<uint32_t>(addr + len);
            return true;
        case TSpace::Data:
            if (addr > Avr->ramend || len > Avr->ramend + 1u - addr) return false;
            for (std::size_t i = 0; i < len; ++i) {
                const auto at = static_cast<uint16_t>(addr + i);
                const auto v = static_cast<uint8_t>(bytes[i]);
                if (at == R_SREG)
                    SetSreg(v);
                else if (at >= 32 && at < 32 + MAX_IOs)
                    WriteIo(at, v);
                else
                    Avr->data[at] = v;
            }
            if (Tracing) RecordAllLevels();
            if (const uint16_t sp = StackPointer(); sp < LowestStack) LowestStack = sp;
            return true;
        case TSpace::Eeprom: {
            if (addr > Avr->e2end || len > Avr->e2end + 1u - addr) return false;
            if (len == 0) return true;
            std::string copy(bytes);
            avr_eeprom_desc_t d{reinterpret_cast<uint8_t*>(copy.data()),
                                static_cast<uint16_t>(addr), static_cast<uint32_t>(len)};
            avr_ioctl(Avr, AVR_IOCTL_EEPROM_SET, &d);
            return true;
        }
    }
    return false;
}

bool TSimEngine::SetBreakpoint(uint32_t addr, bool on) {
    if (!Avr || addr > Avr->flashend || (addr & 1)) return false;
    if (Breaks.empty()) Breaks.assign((Avr->flashend + 1u) / 2, 0);
    uint8_t& flag = Breaks[addr >> 1];
    if (on && !flag) ++BreakCount;
    if (!on && flag) --BreakCount;
    flag = on;
    return true;
}

bool TSimEngine::SetWatch(const TWatch& w, bool on) {
    if (!Avr || w.Len == 0 || w.Addr > Avr->ramend || w.Len > Avr->ramend + 1u - w.Addr)
        return false;
    const auto it = std::find(Watches.begin(), Watches.end(), w);
    if (on && it == Watches.end()) Watches.push_back(w);
    if (!on && it != Watches.end()) Watches.erase(it);
    return true;
}

void TSimEngine::ClearDebug() {
    Breaks.assign(Breaks.size(), 0);
    BreakCount = 0;
    Watches.clear();
    LastHit = {};
    SkipBreak = false;
}

void TSimEngine::Resume() {
    SkipBreak = true;
    LastHit = {};
}

bool TSimEngine::Step() {
    LastHit = {};
    SkipBreak = false;
    if (!StopReason.empty()) return false;
    // A sleeping controller moves no PC until an interrupt wakes it; a
    // second of its time at most, so a step always comes back.
    const uint64_t limit = Avr->cycle + Clock;
    do {
        if (!RunOne()) return false;
    } while (Avr->state == cpu_Sleeping && Avr->cycle < limit && LastHit.Kind == THit::TKind::None);
    return true;
}

bool TSimEngine::Guard() {
    TStepView v;
    v.Flash = Avr->flash;
    v.FlashEnd = Avr->flashend;
    v.ProgramEnd = ProgramEnd;
    v.Data = Avr->data;
    v.RamStart = Mcu.RamStart;
    v.RamEnd = Avr->ramend;
    v.Pc = Avr->pc;
    v.LastPc = LastPc;
    v.InterruptDue = Avr->sreg[S_I] && avr_has_pending_interrupts(Avr);
    v.Sleeping = Avr->state == cpu_Sleeping;
    // As the library counts them: it pushes and takes pages by these.
    v.PcBytes = Avr->address_size;
    v.Rampz = Avr->rampz;
    v.Eind = Avr->eind;
    std::string why = CheckStep(v);
    if (why.empty() && !UsbRegisters.empty() && UsbAccess()) return false;
    if (why.empty()) return true;
    StopReason = std::move(why);
    StopPc = Avr->pc < ProgramEnd ? Avr->pc : LastPc;
    return false;
}

bool TSimEngine::UsbAccess() {
    const uint32_t pc = Avr->pc;
    if (pc + 1 > Avr->flashend) return false;
    auto word = [this](uint32_t at) {
        return at + 1 <= Avr->flashend
                   ? static_cast<uint16_t>(Avr->flash[at] | Avr->flash[at + 1] << 8)
                   : uint16_t{0};
    };
    TDataAccess access[2];
    const int n = DataAccesses(word(pc), word(pc + 2), Avr->data, access);
    for (int i = 0; i < n; ++i)
        for (const auto& [addr, name] : UsbRegisters)
            if (addr >= access[i].Addr && addr < access[i].Addr + access[i].Len) {
                char buf[128];
                std::snprintf(buf, sizeof buf,
                              "USB is not simulated: the program %s %s at PC 0x%04X",
                              access[i].Write ? "writes" : "reads", name, pc);
                StopReason = buf;
                StopPc = pc;
                return true;
            }
    return false;
}

void TSimEngine::OnWatchdogReset() {
    UbrrhValue = 0;
    ResetAt = Cycle();
    LowestStack = StackPointer();
    // Resets close together, over and over: the program never gets far
    // enough to feed or stop the watchdog.
    const uint64_t close = Clock / 10;  // 100 ms
    WatchdogStreak =
        WatchdogStreak > 0 && Avr->cycle - LastWatchdog < close ? WatchdogStreak + 1 : 1;
    const uint64_t apart = Avr->cycle - LastWatchdog;
    LastWatchdog = Avr->cycle;
    if (WatchdogStreak < WatchdogLoop) return;
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "watchdog reset loop: the watchdog reset the controller %d times, %llu ms "
                  "apart (the program neither feeds nor stops it)",
                  WatchdogStreak, static_cast<unsigned long long>(apart * 1000 / Clock));
    StopReason = buf;
    StopPc.reset();  // the reset vector says nothing of where it went wrong
}

void TSimEngine::Reset() {
    avr_reset(Avr);
    ResetAt = Cycle();
    LowestStack = StackPointer();
    UbrrhValue = 0;
    UartAtReset = UartSetup();
    StopReason.clear();
    StopPc.reset();
    LastPc = Avr->pc;
    WatchdogStreak = 0;
    UartReady = true;
    Inbox.clear();
    if (Tracing) RecordAllLevels();
}

void TSimEngine::OnUbrrhWrite(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* self) {
    // The library leaves the store to whoever hooks the address.
    avr->data[addr] = v;
    if (!(v & 0x80)) static_cast<TSimEngine*>(self)->UbrrhValue = v;
}

void TSimEngine::SetPin(char port, int bit, bool high) {
    const std::size_t index = Mcu.Ports.find(port);
    if (index == std::string::npos || bit < 0 || bit > 7) return;
    avr_irq_t* irqs = PortIrqs[index];
    if (!irqs) return;
    // The level stays the pin's from now on, as a switch holds it: a pull-up
    // the program sets again does not pull a pin held low back up.
    TExternal& ext = External[index];
    ext.Mask |= static_cast<uint8_t>(1u << bit);
    ext.Value = static_cast<uint8_t>(high ? ext.Value | (1u << bit) : ext.Value & ~(1u << bit));
    avr_ioport_external_t e{};
    e.name = static_cast<unsigned char>(port);
    e.mask = ext.Mask;
    e.value = ext.Value;
    avr_ioctl(Avr, AVR_IOCTL_IOPORT_SET_EXTERNAL(port), &e);
    avr_raise_irq(irqs + IOPORT_IRQ_PIN0 + bit, high ? 1 : 0);
    if (Tracing) RecordLevels(index);
}

uint8_t TSimEngine::Ubrrh() const {
    if (!Mcu.Uart || Mcu.Uart->Ubrrh == 0) return 0;
    return Mcu.Uart->UbrrhShared ? UbrrhValue : Avr->data[Mcu.Uart->Ubrrh];
}

std::vector<TSimPort> TSimEngine::Ports() const {
    std::vector<TSimPort> ports;
    for (std::size_t i = 0; i < Mcu.Ports.size(); ++i) {
        avr_ioport_state_t s{};
        if (avr_ioctl(Avr, AVR_IOCTL_IOPORT_GETSTATE(Mcu.Ports[i]), &s) != 0) continue;
        ports.push_back({Mcu.Ports[i], static_cast<uint8_t>(s.ddr), static_cast<uint8_t>(s.port),
                         static_cast<uint8_t>(s.pin), CyclesToUs(ChangedCycle[i], Clock)});
    }
    return ports;
}

std::array<uint8_t, 3> TSimEngine::UartSetup() const {
    if (!Mcu.Uart) return {};
    const uint8_t* d = Avr->data;
    return {d[Mcu.Uart->Ucsrb], d[Mcu.Uart->Ubrrl], Ubrrh()};
}

uint32_t TSimEngine::UartBaud() const {
    // The library shows the sender on from reset, so a speed counts only
    // once the program has set the UART up itself.
    if (!Mcu.Uart || UartSetup() == UartAtReset) return 0;
    const uint8_t* d = Avr->data;
    const TChipUart& u = *Mcu.Uart;
    return ::UartBaud(Mcu, d[u.Ucsra], d[u.Ucsrb], d[u.Ubrrl], Ubrrh(), Clock);
}

void TSimEngine::PumpUart() {
    if (Master < 0) return;
    KeepFrameTime();
    while (!Outbox.empty()) {
        std::array<uint8_t, 512> buf{};
        std::size_t n = 0;
        for (auto it = Outbox.begin(); it != Outbox.end() && n < buf.size(); ++it) buf[n++] = *it;
        const ssize_t w = write(Master, buf.data(), n);
        if (w <= 0) break;  // the terminal is full: later
        Outbox.erase(Outbox.begin(), Outbox.begin() + w);
    }
    if (Inbox.empty()) {
        std::array<uint8_t, 256> buf{};
        const ssize_t r = read(Master, buf.data(), buf.size());
        if (r > 0) Inbox.insert(Inbox.end(), buf.begin(), buf.begin() + r);
    }
    while (UartIrqs && UartReady && !Inbox.empty()) {
        const uint8_t b = Inbox.front();
        Inbox.pop_front();
        if (Tracing) RecordUart(TPinEvent::UartIn, b);
        avr_raise_irq(UartIrqs + UART_IRQ_INPUT, b);
    }
}

void TSimEngine::FindPortRegisters() {
    PortRegisters.assign(Mcu.Ports.size(), TPortRegisters{});
    const TChip* chip = FindChip(Mcu.Name);
    if (!chip) return;
    for (std::size_t i = 0; i < Mcu.Ports.size(); ++i)
        if (const auto p = ChipPort(*chip, Mcu.Ports[i]))
            PortRegisters[i] = {p->Port, p->Ddr, p->Pin};
}

void TSimEngine::FindAdc() {
    AdcInputs = 0;
    AdcIrqs = avr_io_getirq(Avr, AVR_IOCTL_ADC_GETIRQ, 0);
    for (avr_io_t* io = Avr->io_port; io && AdcIrqs; io = io->next) {
        if (!io->kind || std::strcmp(io->kind, "adc") != 0) continue;
        // The inputs are the channels the multiplexer can pick one at a
        // time; the library keeps a voltage for eight of them.
        const auto* adc = reinterpret_cast<const avr_adc_t*>(io);
        for (const avr_adc_mux_t& m : adc->muxmode)
            if (m.kind == ADC_MUX_SINGLE && m.src < 8)
                AdcInputs = std::max(AdcInputs, static_cast<int>(m.src) + 1);
    }
    if (AdcInputs == 0) AdcIrqs = nullptr;
    // A board's usual supply until told otherwise: the library divides by
    // the reference, so it is never 0.
    if (Avr->vcc == 0) Avr->vcc = 5000;
    if (Avr->avcc == 0) Avr->avcc = 5000;
    if (Avr->aref == 0) Avr->aref = 5000;
}

bool TSimEngine::SetAnalog(int input, uint32_t millivolts) {
    if (!AdcIrqs || input < 0 || input >= AdcInputs) return false;
    avr_raise_irq(AdcIrqs + ADC_IRQ_ADC0 + input, millivolts);
    return true;
}

void TSimEngine::SetAref(uint32_t millivolts) {
    if (Avr && millivolts > 0) Avr->aref = millivolts;
}

void TSimEngine::SetAvcc(uint32_t millivolts) {
    if (Avr && millivolts > 0) Avr->avcc = Avr->vcc = millivolts;
}

uint8_t TSimEngine::LevelsOf(std::size_t port, uint8_t& ddr) const {
    const TPortRegisters& r = PortRegisters[port];
    uint8_t out = 0, in = 0;
    if (r.Port != 0) {
        // Straight from data space: this runs on every change of a pin.
        out = Avr->data[r.Port];
        ddr = Avr->data[r.Ddr];
        in = Avr->data[r.Pin];
    } else {
        avr_ioport_state_t s{};
        avr_ioctl(Avr, AVR_IOCTL_IOPORT_GETSTATE(Mcu.Ports[port]), &s);
        out = static_cast<uint8_t>(s.port);
        ddr = static_cast<uint8_t>(s.ddr);
        in = static_cast<uint8_t>(s.pin);
    }
    return static_cast<uint8_t>((out & ddr) | (in & ~ddr));
}

void TSimEngine::RecordLevels(std::size_t port) {
    uint8_t ddr = 0;
    const uint8_t levels = LevelsOf(port, ddr);
    const auto both = static_cast<uint16_t>(levels | ddr << 8);
    if (Recorded[port] == both) return;
    Recorded[port] = both;
    PinTrace->Add({Avr->cycle, TPinEvent::Levels, static_cast<uint8_t>(port), levels, ddr});
}

void TSimEngine::RecordAllLevels() {
    for (std::size_t i = 0; i < Mcu.Ports.size(); ++i) RecordLevels(i);
}

void TSimEngine::RecordUart(uint8_t kind, uint8_t byte) {
    PinTrace->Add({Avr->cycle, kind, UartNumber, byte, 0});
}

void TSimEngine::SetRecording(bool on) {
    if (!Avr || on == Tracing) return;
    if (on && !PinTrace) {
        PinTrace = std::make_unique<TPinTrace>();
        ClearTrace();
    }
    Tracing = on;
    // What changed while it was off is where the record goes on from.
    if (on) RecordAllLevels();
}

void TSimEngine::ClearTrace() {
    if (!Avr || !PinTrace) return;
    TPinTrace& t = *PinTrace;
    t.Clear();
    t.Ports = Mcu.Ports;
    t.ClockHz = Clock;
    t.StartCycle = Avr->cycle;
    t.StartLevels.assign(Mcu.Ports.size(), 0);
    t.StartDdr.assign(Mcu.Ports.size(), 0);
    Recorded.assign(Mcu.Ports.size(), 0);
    for (std::size_t i = 0; i < Mcu.Ports.size(); ++i) {
        t.StartLevels[i] = LevelsOf(i, t.StartDdr[i]);
        Recorded[i] = static_cast<uint16_t>(t.StartLevels[i] | t.StartDdr[i] << 8);
    }
}

void TSimEngine::FindUart() {
    UartModule = nullptr;
    ParityMask = 0;
    // Where UBRRH and UCSRC share an address the frame's format is not in
    // data space to read: the library's time stays.
    if (!Mcu.Uart || Mcu.Uart->UbrrhShared) return;
    for (avr_io_t* io = Avr->io_port; io && !UartModule; io = io->next) {
        if (!io->kind || std::strncmp(io->kind, "uart", 4) != 0) continue;
        auto* uart = reinterpret_cast<avr_uart_t*>(io);
        if (uart->r_udr == Mcu.Uart->Udr && uart->r_ucsrc == Mcu.Uart->Ucsrc) UartModule = uart;
    }
    const TChip* chip = FindChip(Mcu.Name);
    const TChipRegister* ucsrc = nullptr;
    for (uint16_t i = 0; chip && i < chip->RegisterCount; ++i)
        if (chip->Registers[i].Address == Mcu.Uart->Ucsrc) ucsrc = &chip->Registers[i];
    if (!ucsrc || !ucsrc->Bits) return;
    // Bit names from bit 7 down.
    int bit = 7;
    for (const char* at = ucsrc->Bits; *at && bit >= 0; --bit) {
        if (std::strncmp(at, "UPM", 3) == 0)
            ParityMask = static_cast<uint8_t>(ParityMask | 1u << bit);
        at = std::strchr(at, ' ');
        if (!at) break;
        ++at;
    }
}

void TSimEngine::KeepFrameTime() {
    if (!UartModule) return;
    const uint32_t baud = UartBaud();
    if (baud == 0) return;
    const uint8_t c = Avr->data[Mcu.Uart->Ucsrc];
    const int data =
        avr_regbit_get(Avr, UartModule->ucsz2) ? 9 : 5 + avr_regbit_get(Avr, UartModule->ucsz);
    const int bits =
        1 + data + ((c & ParityMask) ? 1 : 0) + 1 + avr_regbit_get(Avr, UartModule->usbs);
    UartModule->cycles_per_byte = (bits * Clock + baud / 2) / baud;
}
