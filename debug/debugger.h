// The debugger: one avr-gdb (machine interface) connected to tolve-sim's
// debug link for one program. It never blocks the caller: commands go out
// at once, answers come back through Service() (called when Descriptor()
// is readable, and from the idle loop) and reach the owner through its
// TDebugObserver. All state a view shows (where it stopped, the stack, the
// locals, the watches) lives here, refreshed after every stop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a program stands: a source line when gdb knows one.
struct TDebugLocation {
    std::string File;      // full path as gdb gives it ("fullname"); empty without source
    int Line = 0;          // 1-based; 0 without source
    std::string Function;  // "main"
    uint32_t Pc = 0;       // byte address in flash

    friend bool operator==(const TDebugLocation&, const TDebugLocation&) = default;
};

struct TDebugFrame {
    int Level = 0;
    TDebugLocation Where;
};

struct TDebugVariable {
    std::string Name;      // a local's name, or a watch's expression
    std::string Value;     // as gdb prints it; the error text when it has none
    bool Changed = false;  // differs from the last stop
    bool Error = false;    // the expression could not be evaluated
};

struct TBreakpointSpec {
    std::string File;  // absolute path
    int Line = 0;
    std::string Condition;  // empty: always
    int IgnoreCount = 0;    // hits passed over before it stops
    bool Enabled = true;
};

enum class TDebugState : uint8_t { Idle, Starting, Running, Stopped, Ended };

// The controller's registers at the last stop, as gdb reads them.
struct TDebugRegisters {
    bool Valid = false;  // read at this stop
    std::array<uint8_t, 32> R{};
    uint8_t Sreg = 0;
    uint16_t Sp = 0;
    uint32_t Pc = 0;  // byte address in flash
    // What only the simulator knows: its cycle count, and the lowest the
    // stack pointer has been since the reset. None on hardware.
    std::optional<uint64_t> Cycles;
    std::optional<uint16_t> LowestSp;
};

// A piece of memory a view wants after every stop. Address is what gdb
// evaluates: "0x800100" (data space), "0x810000" (EEPROM), "0x100"
// (flash), "&buffer", "$sp + 1".
struct TDebugMemoryRequest {
    std::string Address;
    uint32_t Length = 0;
    friend bool operator==(const TDebugMemoryRequest&, const TDebugMemoryRequest&) = default;
};

// What was read for a request, at this stop.
struct TDebugMemory {
    uint32_t Address = 0;  // where it began, in gdb's numbering (data at 0x800000)
    std::string Bytes;     // may be shorter than asked at the end of a space
    std::string Error;     // why nothing could be read; empty when Bytes is it
};

// A data watchpoint: the program stops when the expression's bytes are
// written, read, or either.
struct TWatchpointSpec {
    std::string Expression;  // "counter", "buffer[3]", "*(uint8_t *)0x800100"
    enum class TKind : uint8_t { Write, Read, Access } Kind = TKind::Write;
    bool Enabled = true;
    friend bool operator==(const TWatchpointSpec&, const TWatchpointSpec&) = default;
};

// Where the debugged program runs.
enum class TDebugTargetKind : uint8_t {
    Simulator,      // tolve-sim, started here with its debug link
    SerialServer,   // a gdb server (a debugWIRE probe) on a serial port
    NetworkServer,  // a gdb server at host:port, perhaps started here first
};

class TDebugObserver {
public:
    virtual ~TDebugObserver() = default;
    // The program stopped: at a breakpoint, after a step, paused, or by
    // itself (reason says which, in words: "breakpoint 1", "end of step",
    // "stack overflow at 0x00FF ..."); stack, locals and watches are fresh.
    // Said again, with the same reason, when SetWatches, Assign or
    // SelectFrame has refreshed the values (where is then the selected
    // frame's place). Ending or starting a session from here is fine;
    // destroying the debugger is not.
    virtual void DebugStopped(const TDebugLocation& where, const std::string& reason) = 0;
    virtual void DebugRunning() = 0;
    // A breakpoint was set where gdb put it (the line may have moved to the
    // next line with code; message says so), or could not be set.
    virtual void DebugBreakpointPlaced(const TBreakpointSpec& asked, int actualLine,
                                       const std::string& message) = 0;
    // A line for the Output window (gdb's console, the target's output).
    virtual void DebugOutput(const std::string& line) = 0;
    // The session is over: ended by the user, the program, or a fault (gdb
    // missing or gone, the link silent); why is empty for a normal end.
    virtual void DebugEnded(const std::string& why) = 0;
    // A line the simulator wrote on its standard output (its line
    // protocol: pins, UART), for the Board window and the monitor.
    virtual void DebugSimulatorLine(const std::string& line) { (void)line; }
    // A data watchpoint was set (message empty) or could not be (message
    // says why: "the target refuses data watchpoints: ..."). The reason for
    // a refusal also goes once to DebugOutput.
    virtual void DebugWatchpointPlaced(const TWatchpointSpec& asked, const std::string& message) {
        (void)asked;
        (void)message;
    }
};

struct TDebugStart {
    std::string Gdb = "avr-gdb";       // found on PATH
    std::string Elf;                   // the program, built with -g
    std::string SimPath;               // tolve-sim
    std::vector<std::string> SimArgs;  // --mcu, --clock, ... as the simulator is started today
    std::vector<TBreakpointSpec> Breakpoints;
    std::vector<std::string> Watches;
    std::vector<TWatchpointSpec> Watchpoints;
    std::vector<TDebugMemoryRequest> Memory;
    // gdb's target when no simulator is started here (SimPath empty): the
    // arguments of -target-select ("remote /run/link").
    std::string Target;
    // A hardware target (Kind other than Simulator, SimPath empty): the
    // serial port and its speed, or host:port; the command started first and
    // stopped after (argument vector, no shell; empty: none); whether the
    // program is written into the target's flash after connecting.
    TDebugTargetKind Kind = TDebugTargetKind::Simulator;
    std::string Port;        // "/dev/ttyACM0", or "localhost:4242"
    uint32_t Baud = 115200;  // SerialServer
    std::vector<std::string> ServerCommand;
    bool Download = true;
    // How long gdb and the link may take to answer a command (and a paused
    // program to stop) before the session ends as a fault.
    int AnswerTimeoutMs = 2000;
};

class TDebugger {
public:
    explicit TDebugger(TDebugObserver& observer);
    ~TDebugger();  // ends gdb and the simulator it started; nothing is left running

    // Starts avr-gdb and the simulator with its debug link, loads the
    // program and runs to the first breakpoint (with none, to main).
    // False with a message when it cannot start (avr-gdb missing:
    // "install gdb-avr").
    bool Start(const TDebugStart& start, std::string& error);
    // For the event loop: readable when gdb has written; -1 when idle.
    int Descriptor() const;
    // Every descriptor that can bring work (gdb's output, the simulator's).
    std::vector<int> Descriptors() const;
    // Reads and handles what gdb wrote, checks the time-outs. Never blocks.
    void Service();

    TDebugState State() const;
    void Continue();
    void StepOver();
    void StepInto();
    void StepOut();
    void RunToLine(const std::string& file, int line);
    void Pause();
    void ResetProgram();
    void End();

    void SetBreakpoints(const std::vector<TBreakpointSpec>& all);
    void SetWatches(const std::vector<std::string>& expressions);
    // Sets a watch's (or a local's) value: "counter" = "5".
    void Assign(const std::string& expression, const std::string& value);
    void SelectFrame(int level);
    // Data watchpoints, as SetBreakpoints: replaces them all, now or (while
    // running) at the next stop. A target that refuses them says so once
    // through DebugOutput and DebugWatchpointPlaced's message.
    void SetWatchpoints(const std::vector<TWatchpointSpec>& all);
    // The memory the views show, read after every stop (and at once when
    // stopped); Memory()[i] answers all[i].
    void SetMemoryRequests(const std::vector<TDebugMemoryRequest>& all);
    // Edits while stopped; the views are read again and DebugStopped said
    // again. Register n: 0..31 r0..r31, 32 SREG, 33 SP, 34 PC.
    void SetRegister(int n, uint32_t value);
    // Address in gdb's numbering (data at 0x800000, EEPROM at 0x810000).
    void WriteMemory(uint32_t address, const std::string& bytes);
    // A line for the simulator's standard input ("pin B0 high"); false
    // when there is no simulator to take it.
    bool SendToSimulator(const std::string& line);

    const std::vector<TDebugFrame>& Stack() const;
    const std::vector<TDebugVariable>& Locals() const;
    const std::vector<TDebugVariable>& Watches() const;
    // Disassembly around the PC ("0x0000012a <main+4>:\tldi r24, 0x20"),
    // for a stop without source.
    const std::vector<std::string>& Disassembly() const;
    const TDebugRegisters& Registers() const;
    const std::vector<TDebugMemory>& Memory() const;
    // The end of the program's static data (avr-libc's __heap_start, in
    // data-space numbering); none when the program has no such symbol.
    std::optional<uint16_t> StaticDataEnd() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
