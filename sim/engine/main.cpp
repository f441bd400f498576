// tolve-sim: runs an AVR program in a simulated controller, paced to real
// time, with its UART on a pseudo terminal; reports on standard output and
// takes commands on standard input in the line protocol of sim_protocol.h.
// A separate process, so a fault of the simulated program or of the
// simulator library never takes the IDE down.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "sim/engine/engine.h"
#include "sim/engine/gdb_link.h"
#include "sim/engine/gdb_stub.h"
#include "sim/pacer.h"
#include "sim/sim_protocol.h"

namespace {

// The controllers, as lines of at most width columns after indent blanks.
std::string Wrapped(const std::string& names, std::size_t indent, std::size_t width) {
    // Greedy fill: a word joins the line while indent, line, one blank and word stay within width.
    // With indent 2 and width 79 a line of 70 characters takes a word of 6 (2 + 70 + 1 + 6 = 79),
    // but a word of 7 starts a new line. A word too long for any line gets one of its own, uncut.
    std::string out, line;
    std::size_t at = 0;
    while (at < names.size()) {
        std::size_t end = names.find(' ', at);
        if (end == std::string::npos) end = names.size();
        const std::string word = names.substr(at, end - at);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
    return out;
}

const char* const HelpTop =
    "Usage: tolve-sim [options] PROGRAM.elf\n"
    "Runs an AVR program in a simulated controller at the speed of the real one.\n"
    "\n"
    "Options:\n"
    "  --mcu NAME     the controller, one of the list below\n"
    "                 (not needed when the program names it: avr-gcc's device note,\n"
    "                 or the simulator's .mmcu section); a program built for another\n"
    "                 controller is refused\n"
    "  --clock HZ     the clock, for example 16000000; a clock the program names in\n"
    "                 its .mmcu section is used instead\n"
    "  --unpaced      run as fast as the host can (for measuring)\n"
    "  --paused       start paused: nothing runs before \"resume\" (so a terminal\n"
    "                 can be opened on the UART first)\n"
    "  --gdb          open the debug link for avr-gdb: a Unix socket in a new\n"
    "                 private folder (mode 0700) under $XDG_RUNTIME_DIR, or /tmp;\n"
    "                 its path is reported in a line \"gdb PATH\"\n"
    "  --gdb-socket PATH\n"
    "                 the same at PATH, whose folder must be yours, mode 0700\n"
    "  --help         this text\n"
    "\n"
    "Controllers (atmega48/p/pa stands for atmega48, atmega48p and atmega48pa):\n";

const char* const HelpRest =
    "\n"
    "UART 0 (UART 1 where the chip has no UART 0, as on the ATmega32U4) is\n"
    "connected to a pseudo terminal; its path is reported at the start, so a\n"
    "serial monitor (or: screen /dev/pts/N 9600) can talk to the program.\n"
    "\n"
    "Debugging: with --gdb, avr-gdb connects with\n"
    "  avr-gdb PROGRAM.elf -ex 'target remote PATH'\n"
    "(only a debugger of the same user is taken, one at a time). It stops the\n"
    "program when it connects (\"state paused\"); breakpoints, watchpoints, step,\n"
    "continue, Ctrl+C, registers and memory (flash at 0, data at 0x800000, EEPROM\n"
    "at 0x810000) work, \"monitor reset\" starts the program again and \"monitor\n"
    "cycles\" tells the cycle count and the lowest stack pointer since the reset.\n"
    "While the debugger holds the program, \"resume\" is refused; \"pause\" stops it\n"
    "for the debugger. When the debugger detaches or goes away, the program runs on.\n"
    "\n"
    "Standard output, one line per message:\n"
    "  hello tolve-sim 1\n"
    "  mcu NAME HZ elf|option        controller, clock and where the clock came from\n"
    "  uart PATH                     the pseudo terminal of the UART; \"uart none\"\n"
    "                                on a chip without one\n"
    "  gdb PATH                      the debug link (with --gdb)\n"
    "  state running|paused          \n"
    "  state stopped REASON          the program stopped, and where: bad opcode,\n"
    "                                jump outside flash (or outside the program),\n"
    "                                write/read outside RAM, stack overflow, sleep\n"
    "                                with interrupts off, watchdog reset loop; then\n"
    "                                \"in FILE:LINE\" (or \"in FUNCTION()\") when\n"
    "                                avr-addr2line finds it\n"
    "  pins US P DDR PORT PIN CHANGED ...\n"
    "                                simulated time in microseconds, then per port its\n"
    "                                letter, DDR, PORT and PIN in hex and the time of\n"
    "                                its last change; at most 50 a second, on change\n"
    "  time US FACTOR                simulated time and simulated/real speed, 4 a second\n"
    "  baud RATE                     the speed the program set for the UART\n"
    "  analog COUNT                  at the start: the ADC inputs (0: no ADC)\n"
    "  analog N MV, analog aref MV, analog avcc MV\n"
    "                                a voltage set, in millivolts\n"
    "  trace on|off COUNT DROPPED    recording switched; events kept and let go\n"
    "  trace saved PATH COUNT        the trace is in that new file\n"
    "  error TEXT                    a command not understood, or a fault\n"
    "\n"
    "Standard input, one command per line:\n"
    "  pause, resume, reset, quit\n"
    "  pin B0 high, pin B0 low       feed a level into an input pin (one the chip has)\n"
    "  adc N MV                      feed MV millivolts into ADC input N\n"
    "  aref MV, avcc MV              the reference and analog supply (5000 at start)\n"
    "  trace on, trace off, trace clear\n"
    "                                record pin changes and UART bytes (the newest\n"
    "                                1,048,576), stop, forget them\n"
    "  trace save PATH               the trace into a new file (never over one)\n"
    "The end of standard input ends the simulation.\n"
    "\n"
    "Exit status: 0 after quit or the end of input, 2 when the program cannot be\n"
    "loaded (a line \"error ...\" says why).\n";

// The monotonic clock, because pacing and report intervals are differences of this value; a change
// of the host's wall clock must not make the simulation race or stall.
uint64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Flushed on each call: standard output is usually a pipe here, where stdio would hold lines back
// until its buffer fills and the driver would see states late.
void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct TArgs {
    TSimEngine::TLoadOptions Load;
    bool Unpaced = false;
    bool Paused = false;
    bool Gdb = false;
    std::string GdbSocket;  // empty: a private folder of its own
};

// A signal that ends us: the loop ends, so the debug link's folder goes.
volatile sig_atomic_t Ending = 0;
// Only sets the flag, which is about all a signal handler may do. Run() tests it once per pass,
// and Wait() sleeps 50 ms at most, so the end comes promptly even if the signal arrives just
// before the sleep.
void OnEnd(int) {
    Ending = 1;
}

// Returns nothing and fills why on the first argument that does not fit; the comma expressions set
// the text and yield the empty result in one statement. File names and options may come in any
// order.
std::optional<TArgs> ParseArgs(int argc, char** argv, std::string& why) {
    TArgs a;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the following argument as the option's value, whatever it looks like, and moves i
        // past it so the loop does not read it again. Null when the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--mcu") {
            const char* v = value();
            if (!v) return why = "--mcu needs a controller name", std::nullopt;
            a.Load.Mcu = v;
        } else if (arg == "--clock") {
            const char* v = value();
            char* end = nullptr;
            const unsigned long long hz = v ? std::strtoull(v, &end, 10) : 0;
            // The end pointer rejects trailing text such as "16MHz", where parsing stops at the M.
            // An empty value or one without digits parses as 0 and fails the range, and a number
            // too big for the type comes back as its maximum, above the limit.
            if (!v || *end != '\0' || hz == 0 || hz > 32'000'000)
                return why = "--clock needs a clock in Hz, 1 to 32000000", std::nullopt;
            a.Load.ClockHz = hz;
        } else if (arg == "--unpaced") {
            a.Unpaced = true;
        } else if (arg == "--paused") {
            a.Paused = true;
        } else if (arg == "--gdb") {
            a.Gdb = true;
        } else if (arg == "--gdb-socket") {
            const char* v = value();
            if (!v || !*v) return why = "--gdb-socket needs a path", std::nullopt;
            a.Gdb = true;
            a.GdbSocket = v;
        } else if (!arg.empty() && arg[0] == '-') {
            return why = "unknown option " + std::string(arg) + " (see --help)", std::nullopt;
        } else if (a.Load.File.empty()) {
            a.Load.File = arg;
        } else {
            return why = "only one program can run", std::nullopt;
        }
    }
    if (a.Load.File.empty()) return why = "no program given (see --help)", std::nullopt;
    return a;
}

class TSession {
public:
    // The engine must be loaded already, since the pacer takes its clock here. Engine and link are
    // borrowed and must outlive the session; link is null when there is no debug link.
    TSession(TSimEngine& e, TGdbLink* link, bool unpaced, bool paused)
        : Engine(e), Link(link), Stub(e), Pacer(e.ClockHz()), Unpaced(unpaced) {
        if (paused) State = TState::Paused;
    }

    // Runs until quit or the end of input.
    void Run() {
        Say(State == TState::Paused ? "state paused" : "state running");
        const uint64_t start = NowNs();
        // Ties the present cycle to the present time, so that the time spent loading is not
        // counted as simulated time still owed. Every later change to running does the same.
        Pacer.Rebase(Engine.Cycle(), start);
        // Due at once, so the first pass already reports the pins; the first time line waits a
        // quarter of a second, when there is a speed to tell.
        NextPins = start;
        NextTime = start + TimeEveryNs;
        // The order within a pass matters: commands and the debugger come before Step(), so a
        // pause or a newly connected debugger takes effect before another slice runs, and Report()
        // comes last to show what that slice did. A quit still finishes its pass.
        while (!Quit && !Ending) {
            Wait();
            ReadCommands();
            Engine.PumpUart();
            ServeDebugger();
            if (State == TState::Running) Step();
            Report();
        }
    }

private:
    // Paused can be resumed; Stopped means that the engine gave a reason why the program cannot go
    // on, and only a reset, by command or from the debugger, leaves it.
    enum class TState { Running, Paused, Stopped };
    static constexpr uint64_t PinsEveryNs = 20'000'000;  // 50 a second at most
    static constexpr uint64_t TimeEveryNs = 250'000'000;
    // 2 ms of simulated time per slice: long enough to sleep between slices, short enough that
    // commands and UART bytes are served without a noticeable delay.
    static constexpr uint64_t SliceNs = 2'000'000;

    void Wait() {
        // The UART is watched for output only while bytes wait to go out; a terminal is nearly
        // always writable, and asking for that all the time would end each sleep at once. Without
        // a link or a client the descriptor is -1, which poll skips.
        pollfd fds[4] = {{STDIN_FILENO, POLLIN, 0},
                         {Engine.UartFd(),
                          static_cast<short>(POLLIN | (Engine.WantsToWrite() ? POLLOUT : 0)), 0},
                         {Link ? Link->ListenFd() : -1, POLLIN, 0},
                         {Link ? Link->ClientFd() : -1, POLLIN, 0}};
        // While nothing runs, the sleep lasts until input comes or 50 ms have passed.
        uint64_t wait = 50'000'000;
        if (State == TState::Running) {
            // The simulation runs in slices: it sleeps until a whole slice
            // of simulated time is due, rather than spinning on each cycle.
            const uint64_t slice = Engine.ClockHz() * SliceNs / 1'000'000'000;
            // At 16 MHz a slice is 16,000,000 * 2,000,000 / 1,000,000,000 = 32,000 cycles. The
            // pacer says how long until they are due, capped at one slice; unpaced, the poll only
            // looks and does not sleep.
            wait = Unpaced ? 0 : std::min(Pacer.WaitNs(Engine.Cycle() + slice, NowNs()), SliceNs);
        }
        const timespec timeout{static_cast<time_t>(wait / 1'000'000'000),
                               static_cast<long>(wait % 1'000'000'000)};
        // A closed input is left out by its negative descriptor.
        if (!StdinOpen) fds[0].fd = -1;
        // The result is not needed: after input, a timeout or a signal alike, the pass tries every
        // source, and a source with nothing to give is simply left for the next pass.
        ppoll(fds, 4, &timeout, nullptr);
    }

    void ReadCommands() {
        if (!StdinOpen) return;
        char buf[4096];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        // End of input ends the simulation. An unfinished last line in Pending is not run.
        if (n == 0) {
            StdinOpen = false;
            Quit = true;
            return;
        }
        // Usually just nothing to read: the descriptor is non-blocking and the pass may have been
        // woken by another source.
        if (n < 0) return;
        // A read may end in the middle of a line or hold several. With "pause\nres" the loop runs
        // "pause" and keeps "res" for the next read.
        Pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = Pending.find('\n')) != std::string::npos) {
            const std::string line = Pending.substr(0, nl);
            Pending.erase(0, nl + 1);
            Command(line);
        }
        // The loop has taken every whole line, so what is left is a single unfinished one; the
        // limit keeps input without a newline from growing the buffer forever.
        if (Pending.size() > 4096) {
            Say("error command line too long");
            Pending.clear();
        }
    }

    void Command(const std::string& line) {
        std::string why;
        const auto c = ParseSimCommand(line, why);
        if (!c) {
            // A line of blanks is passed over in silence; anything else that does not parse is
            // answered.
            if (line.find_first_not_of(" \t\r") != std::string::npos) Say("error " + why);
            return;
        }
        switch (c->Kind) {
            case TSimCommandKind::Quit:
                Quit = true;
                break;
            case TSimCommandKind::Pause:
                // With the program let go by the debugger, a pause counts as an interrupt from it:
                // the debugger waits for a stop packet and would otherwise never learn of the
                // stop.
                if (GdbRunning) {
                    HoldForDebugger(true);
                } else if (State == TState::Running) {
                    State = TState::Paused;
                    // One write: the IDE, woken by the first line, must not
                    // show "paused" with the time before the pause.
                    Say("state paused\n" + FormatTime(Us(), 0.0));
                }
                break;
            case TSimCommandKind::Resume:
                // Running it behind the back of a debugger that believes it stopped would make the
                // registers and memory it shows untrue. A resume while running or stopped does
                // nothing.
                if (Held()) {
                    Say("error the debugger holds the program: continue it in the debugger");
                } else if (State == TState::Paused) {
                    State = TState::Running;
                    // Without this the pacer would take the pause for time to catch up on.
                    Pacer.Rebase(Engine.Cycle(), NowNs());
                    Say("state running");
                }
                break;
            case TSimCommandKind::Reset:
                Engine.Reset();
                // A held program stays with its debugger after the reset, and a paused one stays
                // paused. One that had stopped by itself runs again unless it is held.
                if (Held())
                    State = TState::Paused;
                else if (State == TState::Stopped)
                    State = TState::Running;
                Pacer.Rebase(Engine.Cycle(), NowNs());
                // Makes the next setting of the UART speed be told again, even when the restarted
                // program chooses the same one.
                LastBaud = 0;
                Say(State == TState::Paused ? "state paused" : "state running");
                break;
            case TSimCommandKind::SetPin:
                // The letter is checked first, so the pin mask is only asked for a port the chip
                // has, and the user learns whether the port or just the pin is missing.
                if (Engine.Controller().Ports.find(c->Port) == std::string::npos) {
                    Say("error the " + Engine.Controller().Name + " has no port " + c->Port);
                    break;
                }
                // The shift binds tighter than the &, so this tests one bit of the mask. With a
                // mask of 0x70, bit 4 gives 7 & 1 = 1 and is taken; bit 3 gives 14 & 1 = 0 and is
                // refused.
                if (!(SimPortPins(Engine.Controller(), c->Port) >> c->Bit & 1)) {
                    Say("error the " + Engine.Controller().Name + " has no pin P" + c->Port +
                        std::to_string(c->Bit));
                    break;
                }
                Engine.SetPin(c->Port, c->Bit, c->High);
                break;
            case TSimCommandKind::TraceOn:
            case TSimCommandKind::TraceOff:
                Engine.SetRecording(c->Kind == TSimCommandKind::TraceOn);
                SayTrace();
                break;
            case TSimCommandKind::TraceClear:
                Engine.ClearTrace();
                SayTrace();
                break;
            case TSimCommandKind::TraceSave:
                SaveTrace(c->Path);
                break;
            case TSimCommandKind::SetAdc:
                // The engine decides whether the input exists; the new voltage is echoed only once
                // it was taken.
                if (!Engine.SetAnalog(c->Bit, c->Millivolts)) {
                    Say(NoAdcInput(c->Bit));
                    break;
                }
                Say("analog " + std::to_string(c->Bit) + " " + std::to_string(c->Millivolts));
                break;
            case TSimCommandKind::SetAref:
            case TSimCommandKind::SetAvcc:
                if (Engine.AnalogInputs() == 0) {
                    Say("error the " + Engine.Controller().Name + " has no ADC");
                    break;
                }
                if (c->Kind == TSimCommandKind::SetAref)
                    Engine.SetAref(c->Millivolts);
                else
                    Engine.SetAvcc(c->Millivolts);
                Say(std::string("analog ") +
                    (c->Kind == TSimCommandKind::SetAref ? "aref " : "avcc ") +
                    std::to_string(c->Millivolts));
                break;
        }
    }

    std::string NoAdcInput(int input) const {
        const std::string& name = Engine.Controller().Name;
        const int n = Engine.AnalogInputs();
        // Needs its own text, as the range below would otherwise read "ADC0 to ADC-1".
        if (n == 0) return "error the " + name + " has no ADC";
        return "error the " + name + " has no ADC input " + std::to_string(input) +
               " (ADC0 to ADC" + std::to_string(n - 1) + ")";
    }

    void SayTrace() {
        const TPinTrace* t = Engine.Trace();
        const uint64_t count = t ? t->Size() : 0, dropped = t ? t->Dropped() : 0;
        // The sum, not the size: once the record is full its size stands still while the dropped
        // count grows, and Report() must still notice new events.
        LastTraceCount = count + dropped;
        Say(FormatTraceState(Engine.Recording(), count, dropped));
    }

    void SaveTrace(const std::string& path) {
        const TPinTrace* t = Engine.Trace();
        // Saving needs a trace, not a running recording, so this does not look at Recording().
        if (!t) {
            Say("error nothing recorded yet (trace on first)");
            return;
        }
        std::string why;
        // The leading :: picks the free function, which this method of the same name hides.
        if (!::SaveTrace(*t, path, why)) {
            Say("error " + why);
            return;
        }
        Say("trace saved " + path + " " + std::to_string(t->Size()));
    }

    void Step() {
        const uint64_t now = NowNs();
        // Unpaced, a step is a five-hundredth of a second of simulated time, 32,000 cycles at 16
        // MHz, so the loop still returns to its input. Paced, the target is the cycle the pacer
        // allows by now.
        const uint64_t target =
            Unpaced ? Engine.Cycle() + Engine.ClockHz() / 500 : Pacer.Allowed(Engine.Cycle(), now);
        Engine.RunUntil(target);
        // Checked before the debugger's hit: a program that can no longer run is told to the
        // driver as stopped, not as paused, and the debugger gets its stop packet after that.
        if (!Engine.Stopped().empty()) {
            StoppedByItself();
            if (GdbRunning) {
                GdbRunning = false;
                SendAll(Stub.StopPackets());
            }
        } else if (GdbRunning && Engine.Hit().Kind != TSimEngine::THit::TKind::None) {
            HoldForDebugger(false);
        }
    }

    void StoppedByItself() {
        // Set before the report, which then leaves out the time line. The forced report puts the
        // last pins ahead of the stop message, so a driver shows the state the program ended in.
        State = TState::Stopped;
        Report(true);
        Say("state stopped " + Stub.Reason());
    }

    // The debugger holds the program: it is attached and not running it.
    bool Held() const { return Link && Link->Attached() && !GdbRunning; }

    void SendAll(const std::vector<std::string>& packets) {
        // Uses Link without a test. That holds because callers get here only from a debugger's
        // packet or with GdbRunning set, and neither happens without a link.
        for (const std::string& p : packets) Link->Send(p);
    }

    // The running program stops for the debugger, which is told why.
    void HoldForDebugger(bool interrupted) {
        // Both flags change before anything is sent: from here on Held() is true while the
        // debugger stays attached, and the forced report shows the final pins without a time line.
        GdbRunning = false;
        State = TState::Paused;
        Report(true);
        Say("state paused");
        SendAll(Stub.StopPackets(interrupted));
    }

    // The debugger left: the program runs on without its breakpoints.
    void Released(bool runOn) {
        // Must come before the program goes on, or a breakpoint left behind would stop it with
        // nobody there to continue it.
        Engine.ClearDebug();
        GdbRunning = false;
        // A program that stopped by itself stays stopped, whatever runOn says; after a kill a
        // paused one stays paused.
        if (runOn && State == TState::Paused) {
            State = TState::Running;
            Pacer.Rebase(Engine.Cycle(), NowNs());
            Say("state running");
        }
    }

    void ServeDebugger() {
        if (!Link) return;
        if (Link->Accept()) {
            // A new debugger starts with no breakpoints of an earlier one and with the program
            // held. A program that has already stopped keeps that state, and the stub is told of
            // the arrival so it can answer for the stop it finds.
            Engine.ClearDebug();
            GdbRunning = false;
            Stub.Attached();
            DebuggerOn = true;
            if (State == TState::Running) {
                State = TState::Paused;
                Say("state paused");
            }
        }
        std::vector<TGdbEvent> events;
        if (Link->ClientFd() >= 0) Link->Read(events);
        for (const TGdbEvent& e : events) {
            // Handling one event can end the connection; the rest of the batch then belongs to
            // nobody and is dropped.
            if (!Link->Attached()) break;
            switch (e.Kind) {
                case TGdbEvent::TKind::Ack:
                    break;
                case TGdbEvent::TKind::Nak:
                    Link->Resend();
                    break;
                case TGdbEvent::TKind::Bad:
                    Link->Ack(false);
                    break;
                case TGdbEvent::TKind::Interrupt:
                    // Ignored while the program is held: there is no running program to stop, and
                    // a second stop packet would be one the debugger did not ask for.
                    if (GdbRunning) HoldForDebugger(true);
                    break;
                case TGdbEvent::TKind::Packet:
                    // The acknowledgement goes first, because the protocol expects it ahead of the
                    // reply to the packet.
                    Link->Ack(true);
                    Packet(e.Data);
                    break;
            }
        }
        // Gone without a word (or no longer reading): as if it detached.
        if (DebuggerOn && !Link->Attached()) {
            // Cleared so that the release happens once per debugger. Detach and kill clear it
            // themselves; without that, a killed program would be set running here.
            DebuggerOn = false;
            Released(true);
        }
    }

    void Packet(const std::string& packet) {
        // While the program runs only an interrupt is expected; anything
        // else waits for the stop.
        if (GdbRunning) return;
        const TGdbStub::TResult r = Stub.Handle(packet);
        // Sent before the action is carried out, since detach and kill give up the connection.
        SendAll(r.Replies);
        switch (r.Action) {
            case TGdbStub::TAction::Reply:
                break;
            case TGdbStub::TAction::Continue:
                // A program that cannot run is not let go: the debugger gets the stop at once
                // instead of waiting for one that would never come.
                if (!Engine.Stopped().empty()) {
                    SendAll(Stub.StopPackets());
                } else {
                    // No reply now; the stop packets follow from Step() or HoldForDebugger() when
                    // the program stops. Until then further packets are passed over.
                    GdbRunning = true;
                    State = TState::Running;
                    Pacer.Rebase(Engine.Cycle(), NowNs());
                    Say("state running");
                }
                break;
            case TGdbStub::TAction::Detach:
                Link->Linger();
                DebuggerOn = false;
                Released(true);
                break;
            case TGdbStub::TAction::Kill:
                Link->Linger();
                DebuggerOn = false;
                // Clears the breakpoints but does not let the program run; as no debugger is
                // attached any more, a "resume" command can start it.
                Released(false);
                break;
        }
        // A step or a reset may have changed what the driver was told.
        if (!Engine.Stopped().empty() && State != TState::Stopped) {
            // The debugger's single step ran the program into its end inside the stub, outside
            // Step(), so the driver is told from here.
            StoppedByItself();
        } else if (Engine.Stopped().empty() && State == TState::Stopped) {
            // The debugger brought a stopped program back, for example with its reset command. It
            // is paused, not running, until the debugger continues it.
            State = TState::Paused;
            Say("state paused");
        }
    }

    // Derived from the cycle count, so it stands still while the program is held, however long
    // that lasts.
    uint64_t Us() const { return CyclesToUs(Engine.Cycle(), Engine.ClockHz()); }

    // The force flag overrides the interval for pins and speed only. They are sent when changed;
    // the time line depends on the running state and its own interval.
    void Report(bool force = false) {
        const uint64_t now = NowNs();
        if (force || now >= NextPins) {
            // Counted from now rather than from the last due time, so a late pass is not followed
            // by a burst of reports.
            NextPins = now + PinsEveryNs;
            const auto ports = Engine.Ports();
            if (ports != LastPorts) {
                LastPorts = ports;
                Say(FormatPins(Us(), ports));
            }
            const uint32_t baud = Engine.UartBaud();
            // Zero means no speed to report. The assignment inside the call remembers the speed as
            // it is told.
            if (baud != 0 && baud != LastBaud) Say("baud " + std::to_string(LastBaud = baud));
        }
        if (State == TState::Running && now >= NextTime) {
            NextTime = now + TimeEveryNs;
            Say(FormatTime(Us(), Pacer.Factor(Engine.Cycle(), now)));
            // A driver showing the record's size sees it grow.
            const TPinTrace* t = Engine.Trace();
            if (Engine.Recording() && t && t->Size() + t->Dropped() != LastTraceCount) {
                SayTrace();
            }
        }
    }

    TSimEngine& Engine;
    // Null without a debug link; owned by main().
    TGdbLink* Link;
    TGdbStub Stub;
    bool GdbRunning = false;  // the debugger let the program run and waits for its stop
    bool DebuggerOn = false;  // a debugger is attached, as far as the session has dealt with
    TPacer Pacer;
    bool Unpaced;
    TState State = TState::Running;
    bool Quit = false;
    bool StdinOpen = true;
    std::string Pending;
    uint64_t NextPins = 0, NextTime = 0;
    // Empty at first, so the first set of ports counts as a change and is sent.
    std::vector<TSimPort> LastPorts;
    uint32_t LastBaud = 0;
    uint64_t LastTraceCount = 0;  // events recorded when last told, dropped ones too
};

}  // namespace

int main(int argc, char** argv) {
    // Looked for before anything else, so the help comes even when other arguments are wrong or
    // missing.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            const std::string names = SimControllerNames();
            std::fputs(HelpTop, stdout);
            std::fputs(Wrapped(names, 2, 79).c_str(), stdout);
            std::fputs(HelpRest, stdout);
            return 0;
        }
    // A reader that went away must not kill us mid-write; the writes fail.
    signal(SIGPIPE, SIG_IGN);
    // The flags stay zero, so a signal interrupts a sleeping poll and the loop gets to see it.
    struct sigaction end {};
    end.sa_handler = OnEnd;
    sigaction(SIGTERM, &end, nullptr);
    sigaction(SIGHUP, &end, nullptr);
    std::string why;
    const auto args = ParseArgs(argc, argv, why);
    if (!args) {
        Say("error " + why);
        return 2;
    }
    // ReadCommands() reads on every pass, also when something else woke the loop; a blocking read
    // would then halt the simulation until the next command.
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    TSimEngine engine;
    // The library tells of what it sets up on standard output, which is the
    // protocol's: what it says while loading goes to standard error instead.
    std::fflush(stdout);
    // The protocol's descriptor is kept as a copy while descriptor 1 points at standard error. If
    // the copy fails, nothing is redirected, as there would be no way back.
    const int protocol = dup(STDOUT_FILENO);
    if (protocol >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
    const bool loaded = engine.Load(args->Load, why);
    // Flushed before descriptor 1 is put back; text still in the buffer would otherwise come out
    // in the middle of the protocol.
    std::fflush(stdout);
    if (protocol >= 0) {
        dup2(protocol, STDOUT_FILENO);
        close(protocol);
    }
    if (!loaded) {
        Say("error " + why);
        return 2;
    }
    Say("hello tolve-sim " + std::to_string(SimProtocolVersion));
    Say("mcu " + std::string(engine.Controller().Name) + " " + std::to_string(engine.ClockHz()) +
        (engine.ClockFromElf() ? " elf" : " option"));
    Say("uart " + (engine.Controller().Uart ? engine.UartPath() : std::string("none")));
    Say("analog " + std::to_string(engine.AnalogInputs()));
    // Lives in main() so that it outlasts the session, and is destroyed on the normal return; that
    // is why signals end the loop instead of the process.
    std::optional<TGdbLink> link;
    if (args->Gdb) {
        link.emplace();
        // An empty path asks for a private folder. The path is reported only once the socket
        // listens, so a driver can connect as soon as it reads the line.
        if (!link->Listen(args->GdbSocket, why)) {
            Say("error " + why);
            return 2;
        }
        Say("gdb " + link->Path());
    }
    TSession(engine, link ? &*link : nullptr, args->Unpaced, args->Paused).Run();
    return 0;
}
