// One simulated controller over the simulator library: the program loaded
// from an ELF file, its UART on a pseudo terminal, the ports read back and
// input pins driven from outside. Single-threaded: the caller runs it in
// slices and does the pacing.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/controllers.h"
#include "sim/engine/elf_image.h"
#include "sim/pin_trace.h"
#include "sim/sim_protocol.h"

struct avr_t;

class TSimEngine {
public:
    TSimEngine() = default;
    ~TSimEngine();
    TSimEngine(const TSimEngine&) = delete;
    TSimEngine& operator=(const TSimEngine&) = delete;

    struct TLoadOptions {
        std::string File;
        std::string Mcu;                  // empty: the one the ELF names
        std::optional<uint64_t> ClockHz;  // used unless the ELF names one
    };
    // False with a one-line reason in error.
    bool Load(const TLoadOptions& o, std::string& error);
    // The program alone, without a file or a terminal (Load does both);
    // false with a reason, empty when the image is larger than the memory.
    bool LoadImage(const TSimImage& image, const TSimController& mcu, uint64_t clockHz,
                   std::string& error);
    // Another program into the loaded controller, from a reset; false when
    // it does not fit. For running many programs without a new controller
    // each time (the library keeps a little of every one it makes).
    bool Reload(const TSimImage& image);
    const std::string& File() const { return ElfFile; }

    const TSimController& Controller() const { return Mcu; }
    uint64_t ClockHz() const { return Clock; }
    bool ClockFromElf() const { return ClockFromFile; }
    const std::string& UartPath() const { return PtyPath; }
    int UartFd() const { return Master; }

    uint64_t Cycle() const;
    // The lowest the stack pointer has been since the last reset: how deep
    // the stack went.
    uint16_t LowestSp() const { return LowestStack; }
    // Cycles since the last reset (the reset pin or the watchdog's): what a
    // debugger counts.
    uint64_t CyclesSinceReset() const { return Cycle() - ResetAt; }
    // Runs until the cycle count reaches target or the program stops.
    void RunUntil(uint64_t target);
    // Why the program stopped; empty while it can run.
    const std::string& Stopped() const { return StopReason; }
    // Where in the program it stopped, when that is known.
    std::optional<uint32_t> StopAt() const { return StopPc; }
    void Reset();
    void SetPin(char port, int bit, bool high);
    std::vector<TSimPort> Ports() const;
    // The speed the program has set for its UART; 0 while it is off or missing.
    uint32_t UartBaud() const;

    // Moves bytes between the pseudo terminal and the UART: what the
    // program sent goes out, what came in is fed as the UART can take it.
    void PumpUart();
    bool WantsToWrite() const { return !Outbox.empty(); }

    // Recording the pins: every change of a port's levels (as the Board
    // window shows them: outputs as driven, inputs as read) and every byte
    // the UART sends or takes, with its cycle. The ring is made the first
    // time recording starts; while it is off nothing is done per change.
    void SetRecording(bool on);
    bool Recording() const { return Tracing; }
    // Forgets what was recorded; the levels of now are the new start.
    void ClearTrace();
    // Null before recording ever started.
    const TPinTrace* Trace() const { return PinTrace.get(); }

    // The analog side: the ADC inputs the simulator converts (0 without an
    // ADC), the voltage fed to one (false for an input it lacks), and the
    // reference and supply voltages, all in millivolts.
    int AnalogInputs() const { return AdcInputs; }
    bool SetAnalog(int input, uint32_t millivolts);
    void SetAref(uint32_t millivolts);
    void SetAvcc(uint32_t millivolts);

    // For a debugger: the controller's state, breakpoints and watchpoints.
    // Flash and data addresses as the program sees them (flash in bytes).
    uint32_t Pc() const;
    // False for an address outside the flash or not on an instruction.
    bool SetPc(uint32_t pc);
    uint8_t Sreg() const;
    void SetSreg(uint8_t v);
    // The bytes of one space; false when the range is not all in it.
    enum class TSpace { Flash, Data, Eeprom };
    bool ReadMemory(TSpace s, uint32_t addr, std::size_t len, std::string& out) const;
    bool WriteMemory(TSpace s, uint32_t addr, std::string_view bytes);
    // A breakpoint at a flash byte address; false outside the flash.
    bool SetBreakpoint(uint32_t addr, bool on);
    // A watch on len data bytes: on reads, writes or both.
    struct TWatch {
        uint16_t Addr = 0;
        uint16_t Len = 0;
        bool Read = false;
        bool Write = false;
        friend bool operator==(const TWatch&, const TWatch&) = default;
    };
    bool SetWatch(const TWatch& w, bool on);
    void ClearDebug();
    // Why RunUntil or Step last returned early for the debugger.
    struct THit {
        enum class TKind { None, Breakpoint, Watch } Kind = TKind::None;
        TWatch Watch;       // Watch: the one that fired
        uint16_t Addr = 0;  // Watch: the byte accessed
        uint32_t Pc = 0;    // Watch: the instruction that accessed it
    };
    const THit& Hit() const { return LastHit; }
    // The next run goes on from a stop: a breakpoint where the program
    // stands does not stop it again before it moves.
    void Resume();
    // One instruction (or, while the controller sleeps, until it wakes or
    // a while has passed); false when the program stopped by itself.
    bool Step();

private:
    static void OnUartOutput(struct avr_irq_t* irq, uint32_t value, void* self);
    static void OnXon(struct avr_irq_t* irq, uint32_t value, void* self);
    static void OnXoff(struct avr_irq_t* irq, uint32_t value, void* self);
    static void OnPortChange(struct avr_irq_t* irq, uint32_t value, void* self);
    static void OnUbrrhWrite(avr_t* avr, uint16_t addr, uint8_t v, void* self);
    // Checks the next step; false when it would leave the controller's memory.
    bool Guard();
    // The chip's USB registers in data space, for chips with a USB module:
    // the library's USB code ends the whole process on accesses it does not
    // model, so the program stops before one with its reason.
    std::vector<std::pair<uint16_t, const char*>> UsbRegisters;
    // The timers' counters in data space: the library works their value
    // out only when the program reads them, so a debugger's read does too.
    std::vector<uint16_t> CounterRegisters;
    bool UsbAccess();
    void WidenDataSpace();
    void OnWatchdogReset();
    uint8_t Ubrrh() const;
    void PutImage(const TSimImage& image);
    bool OpenPty(std::string& error);
    void HookIrqs();
    std::array<uint8_t, 3> UartSetup() const;

    avr_t* Avr = nullptr;
    TSimController Mcu{};
    uint64_t Clock = 0;
    bool ClockFromFile = false;
    int Master = -1;
    int SlaveKeep = -1;  // held open, so a monitor closing its end is no hang-up
    std::string PtyPath;
    std::deque<uint8_t> Outbox;
    std::deque<uint8_t> Inbox;
    bool UartReady = true;
    std::string StopReason;
    std::optional<uint32_t> StopPc;
    std::string ElfFile;
    uint32_t ProgramEnd = 0;
    uint32_t LastPc = 0;
    void (*NormalRun)(avr_t*) = nullptr;  // the library's step, before the watchdog swaps it
    static constexpr int WatchdogLoop = 5;
    int WatchdogStreak = 0;
    uint64_t LastWatchdog = 0;
    uint8_t UbrrhValue = 0;              // what the program last wrote to a shared UBRRH
    std::vector<uint64_t> ChangedCycle;  // by port index
    // The library's irq blocks, looked up once: the port ones are asked on
    // every pin change.
    std::vector<struct avr_irq_t*> PortIrqs;  // by port index; null for a missing one
    struct avr_irq_t* UartIrqs = nullptr;
    // The levels fed into input pins from outside, by port index.
    struct TExternal {
        uint8_t Mask = 0;
        uint8_t Value = 0;
    };
    std::vector<TExternal> External;
    std::array<uint8_t, 3> UartAtReset{};
    // One flag per flash word, so the check before each step is one look.
    std::vector<uint8_t> Breaks;
    std::size_t BreakCount = 0;
    std::vector<TWatch> Watches;
    THit LastHit;
    bool SkipBreak = false;
    uint16_t LowestStack = 0xFFFF;
    uint64_t ResetAt = 0;  // the cycle of the last reset
    // Runs one instruction under the guard; false when the program stopped.
    bool RunOne();
    bool WatchFired(uint32_t pc);

    // The pin trace.
    void FindPortRegisters();
    void FindAdc();
    uint8_t LevelsOf(std::size_t port, uint8_t& ddr) const;
    void RecordLevels(std::size_t port);
    void RecordAllLevels();
    void RecordUart(uint8_t kind, uint8_t byte);
    bool Tracing = false;
    std::unique_ptr<TPinTrace> PinTrace;
    // Each port's PORT, DDR and PIN in data space, by port index (0: unknown).
    struct TPortRegisters {
        uint16_t Port = 0, Ddr = 0, Pin = 0;
    };
    std::vector<TPortRegisters> PortRegisters;
    std::vector<uint16_t> Recorded;  // by port: levels | directions << 8 last recorded
    uint8_t UartNumber = 0;
    // The library times a frame one bit longer than the chip does without
    // parity; the UART's frame time is put right from its registers.
    struct avr_uart_t* UartModule = nullptr;
    uint8_t ParityMask = 0;  // the UPM bits in UCSRnC
    void FindUart();
    void KeepFrameTime();
    struct avr_irq_t* AdcIrqs = nullptr;
    int AdcInputs = 0;
    // A byte stored into the I/O space as the program's own store does it:
    // through the module that owns the register, so that its pins follow.
    void WriteIo(uint16_t addr, uint8_t v);
    uint16_t StackPointer() const;
};
