// The debugger: one avr-gdb (machine interface) connected to tolve-sim's
// debug link for one program. It never blocks the caller: commands go out
// at once, answers come back through Service() (called when Descriptor()
// is readable, and from the idle loop) and reach the owner through its
// TDebugObserver. All state a view shows (where it stopped, the stack, the
// locals, the watches) lives here, refreshed after every stop.
#pragma once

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
    std::string Name;   // a local's name, or a watch's expression
    std::string Value;  // as gdb prints it; the error text when it has none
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
};

struct TDebugStart {
    std::string Gdb = "avr-gdb";  // found on PATH
    std::string Elf;              // the program, built with -g
    std::string SimPath;          // tolve-sim
    std::vector<std::string> SimArgs;  // --mcu, --clock, ... as the simulator is started today
    std::vector<TBreakpointSpec> Breakpoints;
    std::vector<std::string> Watches;
    // gdb's target when no simulator is started here (SimPath empty): the
    // arguments of -target-select ("remote /run/link").
    std::string Target;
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
    // A line for the simulator's standard input ("pin B0 high"); false
    // when there is no simulator to take it.
    bool SendToSimulator(const std::string& line);

    const std::vector<TDebugFrame>& Stack() const;
    const std::vector<TDebugVariable>& Locals() const;
    const std::vector<TDebugVariable>& Watches() const;
    // Disassembly around the PC ("0x0000012a <main+4>:\tldi r24, 0x20"),
    // for a stop without source.
    const std::vector<std::string>& Disassembly() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
