/*
 * Runs an AVR program on the simavr library and bridges its UART to a pseudo terminal. Load must
 * succeed before the program is run, reset or given pin levels; it checks the file, builds the
 * controller, hooks the callbacks and opens the terminal. After that the caller alternates
 * RunUntil and PumpUart: callbacks raised while the program runs fill Outbox and switch UartReady,
 * and PumpUart empties the one and obeys the other. StopReason links the parts: Logger writes into
 * it through the file-wide LastFault, a non-empty value halts RunUntil, and Reset clears it. As
 * LastFault is a single pointer, the code serves one engine at a time.
 */
#include "sim/engine/engine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "sim/pacer.h"

extern "C" {
#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_irq.h>
}

namespace {

// What the library says while running. Its messages are not ours to show,
// but two of them tell why the program stopped.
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

constexpr uint16_t EmAvr = 83;

// True for an ELF file made for the AVR; a one-line reason otherwise.
bool IsAvrElf(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file + ": " + std::strerror(errno);
        return false;
    }
    // Twenty bytes reach just past the machine field at offset 18. Byte 5 gives the byte order, 2
    // meaning big-endian, so a little-endian file with 0x53 0x00 there yields 0x0053, which is 83.
    std::array<unsigned char, 20> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.gcount() < static_cast<std::streamsize>(head.size()) || head[0] != 0x7f ||
        head[1] != 'E' || head[2] != 'L' || head[3] != 'F') {
        error = file + " is not an ELF file (build the program first: F9)";
        return false;
    }
    const uint16_t machine =
        static_cast<uint16_t>(head[5] == 2 ? head[18] << 8 | head[19] : head[19] << 8 | head[18]);
    if (machine != EmAvr) {
        error = file + " is an ELF file, but not for the AVR";
        return false;
    }
    return true;
}

// "CORE: *** 0080: Invalid Opcode SP=08fd O=0001" -> "bad opcode 0x0001 at 0x0080".
std::string OpcodeReason(const std::string& text) {
    unsigned pc = 0, op = 0;
    const char* at = std::strstr(text.c_str(), "*** ");
    const char* o = std::strstr(text.c_str(), "O=");
    if (at && o && std::sscanf(at + 4, "%x", &pc) == 1 && std::sscanf(o + 2, "%x", &op) == 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "bad opcode 0x%04x at 0x%04x", op, pc);
        return buf;
    }
    // Reached when the library words its message differently; the stop is still reported, without
    // the numbers.
    return "bad opcode";
}

}  // namespace

TSimEngine::~TSimEngine() {
    // Load can fail at any step, so each resource is released only if it was obtained. LastFault
    // points into this object and must not outlive it.
    if (Avr) avr_terminate(Avr);
    if (Master >= 0) close(Master);
    if (SlaveKeep >= 0) close(SlaveKeep);
    LastFault = nullptr;
}

bool TSimEngine::Load(const TLoadOptions& o, std::string& error) {
    Verbose = std::getenv("TOLVE_SIM_VERBOSE") != nullptr;
    // Installed before the ELF file is read, so messages from loading pass through Logger too.
    avr_global_logger_set(Logger);
    if (!IsAvrElf(o.File, error)) return false;
    elf_firmware_t firmware{};
    if (elf_read_firmware(o.File.c_str(), &firmware) != 0) {
        error = "cannot read the program in " + o.File;
        return false;
    }
    std::string mcu = o.Mcu;
    // The name in the file wins. A name given by the caller may only confirm it, because code
    // built for one controller can use registers that another has elsewhere.
    if (firmware.mmcu[0] != '\0') {
        if (!mcu.empty() && mcu != firmware.mmcu) {
            error = o.File + " is made for " + firmware.mmcu + ", not for " + mcu;
            return false;
        }
        mcu = firmware.mmcu;
    }
    if (mcu.empty()) {
        error = "no controller given (--mcu " + SimControllerNames() + ")";
        return false;
    }
    const auto controller = FindSimController(mcu);
    if (!controller) {
        error = "unknown controller '" + mcu + "' (known: " + SimControllerNames() + ")";
        return false;
    }
    Mcu = *controller;
    ClockFromFile = firmware.frequency != 0;
    // Zero stands for "no clock" in both sources, so a file without a frequency falls back to the
    // option, and neither one ends in the error below.
    Clock = ClockFromFile ? firmware.frequency : o.ClockHz.value_or(0);
    if (Clock == 0) {
        error = "no clock given (--clock HZ, for example --clock 16000000)";
        return false;
    }
    if (firmware.flashsize == 0) {
        error = o.File + " holds no program";
        return false;
    }
    Avr = avr_make_mcu_by_name(Mcu.SimName);
    if (!Avr) {
        error = "the simulator does not know " + mcu;
        return false;
    }
    avr_init(Avr);
    // avr_init installs the library's own sleep callback and a default frequency, so both are
    // replaced after it, not before.
    Avr->sleep = NoSleep;
    Avr->frequency = static_cast<uint32_t>(Clock);
    // flashend is the last valid address, hence the + 1: 0x7FFF means 32768 bytes.
    if (firmware.flashsize > Avr->flashend + 1) {
        error = o.File + " is larger than the flash of the " + mcu;
        return false;
    }
    avr_load_firmware(Avr, &firmware);
    // Loading the firmware can set the frequency from the file, so the chosen clock is written
    // once more.
    Avr->frequency = static_cast<uint32_t>(Clock);
    uint32_t flags = 0;
    avr_ioctl(Avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    // No console copy of the output, and no real sleeping while the program
    // polls the UART: the pacing decides when time passes.
    flags &= ~(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(Avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    // From here on a logged bad opcode lands in StopReason. The UART registers are captured before
    // the first instruction, because UartBaud compares against them.
    LastFault = &StopReason;
    UartAtReset = UartSetup();
    // OnPortChange indexes this without a bounds check, so it needs one entry per port letter
    // before the hooks go in.
    ChangedCycle.assign(std::strlen(Mcu.Ports), 0);
    HookIrqs();
    return OpenPty(error);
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
    UartIrqs = avr_io_getirq(Avr, AVR_IOCTL_UART_GETIRQ('0'), 0);
    if (UartIrqs) {
        avr_irq_register_notify(UartIrqs + UART_IRQ_OUTPUT, OnUartOutput, this);
        avr_irq_register_notify(UartIrqs + UART_IRQ_OUT_XON, OnXon, this);
        avr_irq_register_notify(UartIrqs + UART_IRQ_OUT_XOFF, OnXoff, this);
    }
    PortIrqs.clear();
    External.assign(std::strlen(Mcu.Ports), TExternal{});
    for (const char* p = Mcu.Ports; *p; ++p) {
        avr_irq_t* port = avr_io_getirq(Avr, AVR_IOCTL_IOPORT_GETIRQ(*p), 0);
        // A missing port is stored as null, not skipped, so that index i means the same port in
        // PortIrqs, External, ChangedCycle and Mcu.Ports.
        PortIrqs.push_back(port);
        if (!port) continue;
        avr_irq_register_notify(port + IOPORT_IRQ_REG_PORT, OnPortChange, this);
        avr_irq_register_notify(port + IOPORT_IRQ_DIRECTION_ALL, OnPortChange, this);
        avr_irq_register_notify(port + IOPORT_IRQ_PIN_ALL, OnPortChange, this);
    }
}

void TSimEngine::OnUartOutput(avr_irq_t*, uint32_t value, void* self) {
    auto* e = static_cast<TSimEngine*>(self);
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
    // Which port: the one whose irq block holds irq (there are at most three).
    for (std::size_t i = 0; i < e->PortIrqs.size(); ++i) {
        avr_irq_t* port = e->PortIrqs[i];
        if (port && irq >= port && irq < port + IOPORT_IRQ_COUNT) {
            // Kept in cycles because this runs on each change; Ports converts to microseconds when
            // somebody asks.
            e->ChangedCycle[i] = e->Avr->cycle;
            return;
        }
    }
}

uint64_t TSimEngine::Cycle() const {
    return Avr ? Avr->cycle : 0;
}

// Steps the library until the cycle count reaches target. The last step can take several cycles,
// so the count may end a little past it. Once stopped, further calls do nothing until Reset.
void TSimEngine::RunUntil(uint64_t target) {
    while (StopReason.empty() && Avr->cycle < target) {
        // Taken before the step, since after a wild jump the counter no longer tells where the
        // jump came from.
        const uint32_t pc = Avr->pc;
        const int state = avr_run(Avr);
        // Logger's text is checked before the state, so a bad opcode keeps its more exact reason
        // even if the step also reports a crash.
        if (!StopReason.empty()) {
            StopReason = OpcodeReason(StopReason);
        } else if (state == cpu_Done) {
            StopReason = "sleep with interrupts off";
        } else if (state == cpu_Crashed) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "jump outside flash (after 0x%04x)", pc);
            StopReason = buf;
        }
    }
}

void TSimEngine::Reset() {
    avr_reset(Avr);
    // Taken again after the reset, so UartBaud returns 0 until the program has set up the UART
    // anew. Unread input is dropped, but Outbox stays: those bytes were already sent.
    UartAtReset = UartSetup();
    StopReason.clear();
    UartReady = true;
    Inbox.clear();
}

void TSimEngine::SetPin(char port, int bit, bool high) {
    const char* at = std::strchr(Mcu.Ports, port);
    // strchr also finds the terminating zero, which would give an index one past the last port.
    if (!at || port == '\0') return;
    const auto index = static_cast<std::size_t>(at - Mcu.Ports);
    avr_irq_t* irqs = PortIrqs[index];
    if (!irqs) return;
    // The level stays the pin's from now on, as a switch holds it: a pull-up
    // the program sets again does not pull a pin held low back up.
    TExternal& ext = External[index];
    // Levels add up per port: bit 2 high and then bit 0 low leave Mask 0x05 and Value 0x04. bit
    // must be 0 to 7.
    ext.Mask |= static_cast<uint8_t>(1u << bit);
    ext.Value = static_cast<uint8_t>(high ? ext.Value | (1u << bit) : ext.Value & ~(1u << bit));
    avr_ioport_external_t e{};
    e.name = static_cast<unsigned char>(port);
    e.mask = ext.Mask;
    e.value = ext.Value;
    // The ioctl makes the level last; raising the pin's irq makes the program see the change now.
    avr_ioctl(Avr, AVR_IOCTL_IOPORT_SET_EXTERNAL(port), &e);
    avr_raise_irq(irqs + IOPORT_IRQ_PIN0 + bit, high ? 1 : 0);
}

std::vector<TSimPort> TSimEngine::Ports() const {
    std::vector<TSimPort> ports;
    for (std::size_t i = 0; Mcu.Ports[i]; ++i) {
        avr_ioport_state_t s{};
        // A port the library gives no state for is left out, so go by the letter in each entry,
        // not by its position.
        if (avr_ioctl(Avr, AVR_IOCTL_IOPORT_GETSTATE(Mcu.Ports[i]), &s) != 0) continue;
        ports.push_back({Mcu.Ports[i], static_cast<uint8_t>(s.ddr), static_cast<uint8_t>(s.port),
                         static_cast<uint8_t>(s.pin), CyclesToUs(ChangedCycle[i], Clock)});
    }
    return ports;
}

std::array<uint8_t, 3> TSimEngine::UartSetup() const {
    const uint8_t* d = Avr->data;
    return {d[Mcu.Ucsrb], d[Mcu.Ubrrl], d[Mcu.Ubrrh]};
}

uint32_t TSimEngine::UartBaud() const {
    // The library shows the sender on from reset, so a speed counts only
    // once the program has set the UART up itself.
    if (UartSetup() == UartAtReset) return 0;
    const uint8_t* d = Avr->data;
    // At 16 MHz with UBRR 103 and U2X clear, the divider is 16 * 104 = 1664 and the result 9615.
    return ::UartBaud(Mcu, d[Mcu.Ucsra], d[Mcu.Ucsrb], d[Mcu.Ubrrl], d[Mcu.Ubrrh], Clock);
}

void TSimEngine::PumpUart() {
    while (!Outbox.empty()) {
        std::array<uint8_t, 512> buf{};
        std::size_t n = 0;
        for (auto it = Outbox.begin(); it != Outbox.end() && n < buf.size(); ++it) buf[n++] = *it;
        const ssize_t w = write(Master, buf.data(), n);
        if (w <= 0) break;  // the terminal is full: later
        // A short write removes only the bytes the terminal took; the rest keep their order for
        // the next try.
        Outbox.erase(Outbox.begin(), Outbox.begin() + w);
    }
    // More is read only once the last batch is used up, so at most 256 bytes wait here and the
    // rest stay in the terminal. A read with nothing to give returns a negative count and adds
    // nothing.
    if (Inbox.empty()) {
        std::array<uint8_t, 256> buf{};
        const ssize_t r = read(Master, buf.data(), buf.size());
        if (r > 0) Inbox.insert(Inbox.end(), buf.begin(), buf.begin() + r);
    }
    // UartReady is tested before each byte because feeding one can make the library call OnXoff at
    // once.
    while (UartIrqs && UartReady && !Inbox.empty()) {
        const uint8_t b = Inbox.front();
        Inbox.pop_front();
        avr_raise_irq(UartIrqs + UART_IRQ_INPUT, b);
    }
}
