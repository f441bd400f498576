// The debugger's session against a stand-in gdb that answers from a table:
// tokens, the refresh after a stop, and the faults that end a session.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "debug/debugger.h"
#include "debug_session.h"
#include "toolchain/left_processes.h"
#include "toolchain/real_tools.h"

namespace {

// The answers every session needs before the program runs.
const char* const GdbReady = R"(> -gdb-set
^done
> -file-exec-and-symbols
^done
> -target-select
~"twice (v=135) at p.c:5\n"
^connected
)";

const char* const Frame8 =
    R"(frame={addr="0x0000009a",func="main",args=[],file="p.c",fullname="/src/p.c",line="8",arch="avr"})";

class DebuggerFake : public ::testing::Test {
protected:
    // The fake gdb finds its script and its log through the environment it inherits, so both
    // variables must be set before Debugger.Start launches it. The last argument, 1, replaces the
    // values left by the test before.
    void SetUp() override {
        setenv("FAKE_GDB_LOG", (Dir.Path / "log").c_str(), 1);
        setenv("FAKE_GDB_SCRIPT", (Dir.Path / "script").c_str(), 1);
        Observer.Debugger = &Debugger;
        Start.Gdb = FAKE_GDB_PATH;
        Start.Elf = "/src/p.elf";
        Start.Target = "remote /fake/link";
        Start.AnswerTimeoutMs = 600;  // short for the silent cases, ample for a loaded machine
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // session starts. Opening it truncates the file, which lets a test with several cases write a
    // new script for each.
    void Script(const std::string& text) { std::ofstream(Dir.Path / "script") << text; }
    // The commands gdb was sent, in order.
    std::vector<std::string> Sent() {
        // Reads the whole log again at each call, so a list taken earlier does not grow with the
        // session. A log that does not exist gives an empty list.
        std::ifstream log(Dir.Path / "log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }
    // The fake's own process id, from ps: it is the only one with this script.
    std::vector<pid_t> FakePids() {
        std::vector<pid_t> pids;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            // Process directories in /proc have names made of digits alone; the other entries are
            // skipped.
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            // The file holds NUL-separated settings, so it is read as one block and searched as a
            // std::string, which does not stop at a NUL. A process that is gone or may not be read
            // gives empty text and is passed over.
            std::ifstream environ(entry.path() / "environ");
            std::stringstream text;
            text << environ.rdbuf();
            if (text.str().find((Dir.Path / "script").string()) != std::string::npos &&
                atoi(name.c_str()) != getpid())
                pids.push_back(atoi(name.c_str()));
        }
        return pids;
    }
    // True means only that the session was launched. A fault met later, such as a refused link,
    // arrives through DebugEnded, so tests must pump before they judge the outcome.
    bool Begin(std::string* error = nullptr) {
        std::string e;
        const bool ok = Debugger.Start(Start, e);
        if (error) *error = e;
        return ok;
    }
    // Joined to the waits with || so that a session that fails stops the wait at once instead of
    // using up Pump's whole bound; the check after it then shows the reason.
    bool Ended() { return !Observer.Ends.empty(); }
    // A stand-in simulator: writes its process id, says "ready", then waits.
    void StandInSimulator() {
        // The script prints its second argument as the link that gdb should use, then repeats each
        // input line after "got ". When its input closes it goes on sleeping, so closing the pipe
        // does not end it: the session has to stop the process itself.
        const auto script = Dir.Path / "sim.sh";
        std::ofstream(script)
            << "#!/bin/sh\necho $$ > '" << (Dir.Path / "sim.pid").string()
            << "'\necho ready\necho \"gdb $2\"\nwhile read -r l; do echo \"got $l\"; done\n"
            << "while sleep 1; do :; done\n";
        // The file needs its execute bit to be started as a program. The stream above is already
        // closed here, since Linux refuses to execute a file that is still open for writing.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        Start.SimPath = script.string();
        Start.SimArgs = {"--mcu", "atmega328p", "/src/p.elf"};
    }
    std::vector<pid_t> SimPid() { return ReadPids(Dir.Path / "sim.pid"); }

    TScratchDir Dir;
    TRecordingObserver Observer;
    // Declared after Observer because it is built with a reference to it. Members are destroyed in
    // reverse order, so the debugger goes first and cannot call an observer that no longer exists.
    TDebugger Debugger{Observer};
    TDebugStart Start;
};

TEST_F(DebuggerFake, StopsAtBreakpointWithFreshViewsAndMarksChanges) {
    // An entry marked with a number serves that many commands, and then the next matching entry
    // takes over. So "counter" reads 1 at the first two stops and 2 at the refresh after Assign,
    // and the local i reads 3 once and 4 from then on.
    Script(std::string(GdbReady) + R"(> -break-insert -c "i > 2" -i 1 --source "/src/p.c" --line 7
^done,bkpt={number="1",type="breakpoint",disp="keep",enabled="y",addr="0x0000009a",func="main",file="p.c",fullname="/src/p.c",line="8",times="0"}
>1 -exec-continue
^running
*running,thread-id="all"
~"Hello from gdb\n"
*stopped,reason="breakpoint-hit",disp="keep",bkptno="1",)" +
           Frame8 + R"(,thread-id="1",stopped-threads="all"
>1 -exec-next
^running
*running,thread-id="all"
*stopped,reason="end-stepping-range",frame={addr="0x000000a0",func="main",args=[],file="p.c",fullname="/src/p.c",line="9"},thread-id="1"
> -stack-list-frames
^done,stack=[frame={level="0",addr="0x0000009a",func="main",file="p.c",fullname="/src/p.c",line="8"},frame={level="1",addr="0x00000040",func="__vectors"}]
>1 -stack-list-variables
^done,variables=[{name="i",type="int",value="3"},{name="buf",type="char [4]"}]
> -stack-list-variables
^done,variables=[{name="i",type="int",value="4"},{name="buf",type="char [4]"}]
>2 -data-evaluate-expression "counter"
^done,value="1"
> -data-evaluate-expression "counter"
^done,value="2"
> -data-evaluate-expression "PORTB"
^done,value="32 ' '"
> -data-evaluate-expression "nosuch"
^error,msg="No symbol \"nosuch\" in current context."
)");
    Start.Breakpoints = {{"/src/p.c", 7, "i > 2", 1, true}};
    Start.Watches = {"counter", "PORTB", "nosuch"};
    ASSERT_TRUE(Begin());
    // Start does not wait for gdb: the answers are taken in when Pump calls Service, so the state
    // is still Starting here.
    EXPECT_EQ(Debugger.State(), TDebugState::Starting);
    ASSERT_TRUE(Pump(Debugger, [&] { return !Observer.Stops.empty() || Ended(); }));
    ASSERT_EQ(Observer.Ends.size(), 0u) << Observer.Ends[0];
    EXPECT_EQ(Debugger.State(), TDebugState::Stopped);
    EXPECT_EQ(Observer.Placed,
              std::vector<std::string>{"7->8 moved to line 8, the next with code"});
    // gdb reports the same start twice, as the answer ^running and as the record *running, and the
    // observer must hear of it once.
    EXPECT_EQ(Observer.Runs, 1);
    EXPECT_NE(std::find(Observer.Output.begin(), Observer.Output.end(), "Hello from gdb"),
              Observer.Output.end());
    // Where gdb found the program when it connected says nothing: it starts from the reset.
    EXPECT_EQ(std::find(Observer.Output.begin(), Observer.Output.end(), "twice (v=135) at p.c:5"),
              Observer.Output.end());

    // Valid only until the next stop, because the observer's push_back may move the vector's
    // elements. All checks on this stop therefore come before the step.
    const auto& first = Observer.Stops[0];
    EXPECT_EQ(first.Reason, "breakpoint 1");
    EXPECT_EQ(first.Where, (TDebugLocation{"/src/p.c", 8, "main", 0x9a}));
    ASSERT_EQ(first.Stack.size(), 2u);
    EXPECT_EQ(first.Stack[1].Level, 1);
    EXPECT_EQ(first.Stack[1].Where.Function, "__vectors");
    EXPECT_EQ(first.Stack[1].Where.Line, 0);
    ASSERT_EQ(first.Locals.size(), 2u);
    EXPECT_EQ(first.Locals[0].Value, "3");
    // gdb gave no value for the array, only its type, so the type in braces stands in for it.
    EXPECT_EQ(first.Locals[1].Value, "{char [4]}");
    ASSERT_EQ(first.Watches.size(), 3u);
    EXPECT_EQ(first.Watches[0].Value, "1");
    EXPECT_FALSE(first.Watches[0].Changed);  // nothing to compare with yet
    EXPECT_EQ(first.Watches[1].Value, "32 ' '");
    EXPECT_TRUE(first.Watches[2].Error);
    EXPECT_EQ(first.Watches[2].Value, "No symbol \"nosuch\" in current context.");

    // A step: same counter (not changed), then a changed local.
    Debugger.StepOver();
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 2 || Ended(); }));
    const auto& second = Observer.Stops[1];
    EXPECT_EQ(second.Reason, "end of step");
    EXPECT_EQ(second.Where.Line, 9);
    EXPECT_FALSE(second.Watches[0].Changed);
    EXPECT_FALSE(second.Watches[2].Changed);  // an error is never a change
    EXPECT_EQ(second.Locals[0].Value, "4");
    EXPECT_TRUE(second.Locals[0].Changed);
    EXPECT_FALSE(second.Locals[1].Changed);

    // Assigning refreshes the values against the last stop: now changed.
    Debugger.Assign("counter", "5");
    // The refresh after an assignment reaches the observer as one more DebugStopped, hence the
    // third stop although the program has not moved.
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 3 || Ended(); }));
    // The view shows what gdb answers when asked again, here the table's 2, and not the text that
    // was assigned. It differs from the 1 of the last stop, so it is marked.
    EXPECT_EQ(Observer.Stops[2].Watches[0].Value, "2");
    EXPECT_TRUE(Observer.Stops[2].Watches[0].Changed);

    // Every command went with a token of its own, and the answers found them.
    std::vector<unsigned long> tokens;
    for (const std::string& line : Sent()) {
        ASSERT_TRUE(!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) << line;
        // stoul reads the leading digits and stops at the dash that begins the command, which
        // leaves just the token.
        tokens.push_back(std::stoul(line));
    }
    // Sorted and without equal neighbours together mean strictly rising, so no token was used
    // twice.
    EXPECT_TRUE(std::is_sorted(tokens.begin(), tokens.end()));
    EXPECT_EQ(std::adjacent_find(tokens.begin(), tokens.end()), tokens.end());
    const auto sent = Sent();
    const auto has = [&](const std::string& command) {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& l) {
            return l.find(command) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("-file-exec-and-symbols \"/src/p.elf\""));
    EXPECT_TRUE(has("-target-select remote /fake/link"));
    EXPECT_TRUE(has("-data-evaluate-expression \"counter = 5\""));
    EXPECT_FALSE(has("-break-insert -t main"));  // a breakpoint of the user's comes first
    EXPECT_FALSE(has("-data-disassemble"));      // every stop had a source line
}

TEST_F(DebuggerFake, WithoutBreakpointsRunsToMainAndShowsCodeWithoutSource) {
    // The frame of the second stop has neither file nor line, and that makes the debugger ask for
    // a disassembly. Its second instruction lacks the function name and offset, to show how such a
    // line is written.
    Script(std::string(GdbReady) + R"(> -break-insert -t main
^done,bkpt={number="1",type="breakpoint",disp="del",line="5"}
>1 -exec-continue
^running
*stopped,reason="breakpoint-hit",disp="del",bkptno="1",frame={addr="0x00000096",func="main",args=[],file="p.c",fullname="/src/p.c",line="5"}
>1 -exec-step
^running
*stopped,reason="end-stepping-range",frame={addr="0x00000120",func="__udivmodhi4",args=[]}
> -stack-list-frames
^done,stack=[]
> -stack-list-variables
^done,variables=[]
> -data-disassemble
^done,asm_insns=[{address="0x00000120",func-name="__udivmodhi4",offset="0",inst="eor\tr26, r26"},{address="0x00000122",inst="sub\tr27, r27"}]
)");
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(Pump(Debugger, [&] { return !Observer.Stops.empty() || Ended(); }));
    ASSERT_TRUE(Observer.Ends.empty()) << Observer.Ends[0];
    // The stop carries the number of the temporary breakpoint the session set itself, so it is
    // named for what it means and not as "breakpoint 1".
    EXPECT_EQ(Observer.Stops[0].Reason, "start of main");
    EXPECT_TRUE(Debugger.Disassembly().empty());
    Debugger.StepInto();
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 2 || Ended(); }));
    EXPECT_EQ(Observer.Stops[1].Where.Line, 0);
    EXPECT_EQ(Observer.Stops[1].Where.Pc, 0x120u);
    // The tab inside gdb's instruction text becomes a blank, and the one tab left separates the
    // address from the instruction. Without a function name the part in angle brackets is left
    // out.
    EXPECT_EQ(Debugger.Disassembly(),
              (std::vector<std::string>{"0x00000120 <__udivmodhi4+0>:\teor r26, r26",
                                        "0x00000122:\tsub r27, r27"}));
    const auto sent = Sent();
    const auto main = std::find_if(sent.begin(), sent.end(), [](const std::string& l) {
        return l.find("-break-insert -t main") != std::string::npos;
    });
    const auto run = std::find_if(sent.begin(), sent.end(), [](const std::string& l) {
        return l.find("-exec-continue") != std::string::npos;
    });
    // The breakpoint must be in place before the program is let go, or it could run past main. If
    // it was never sent, main is the end iterator and the check fails too.
    EXPECT_LT(main, run);
}

TEST_F(DebuggerFake, PauseStopsARunningProgram) {
    // The answer to -exec-continue has no stop in it, so the program stays running until the
    // interrupt. The SIGINT stop that follows is the one to be reported as "paused".
    Script(std::string(GdbReady) + R"(> -break-insert -t main
^done,bkpt={number="1",line="5"}
>1 -exec-continue
^running
*running,thread-id="all"
> -exec-interrupt
^done
*stopped,reason="signal-received",signal-name="SIGINT",signal-meaning="Interrupt",)" +
           Frame8 + R"(
> -stack-list-frames
^done,stack=[]
> -stack-list-variables
^done,variables=[]
)");
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    EXPECT_TRUE(Observer.Stops.empty());
    Debugger.StepOver();  // nothing to step while it runs
    Debugger.Pause();
    ASSERT_TRUE(Pump(Debugger, [&] { return !Observer.Stops.empty() || Ended(); }));
    EXPECT_EQ(Observer.Stops[0].Reason, "paused");
    EXPECT_EQ(Observer.Stops[0].Where.Line, 8);
    // The StepOver made while the program ran must be dropped, not kept and sent after the pause.
    for (const std::string& line : Sent()) EXPECT_EQ(line.find("-exec-next"), std::string::npos);
}

TEST_F(DebuggerFake, BreakpointsChangedWhileRunningPauseAndGoOn) {
    // The first continue reports no stop and the second one does. Between them comes the SIGINT
    // stop of the debugger's own pause, which must be told apart from one the user asked for.
    Script(std::string(GdbReady) + R"(>1 -break-insert --source "/src/p.c" --line 5
^done,bkpt={number="1",line="5"}
> -break-insert --source "/src/p.c" --line 9
^done,bkpt={number="2",line="9"}
> -break-delete
^done
>1 -exec-continue
^running
> -exec-interrupt
^done
*stopped,reason="signal-received",signal-name="SIGINT",)" +
           Frame8 + R"(
>1 -exec-continue
^running
*stopped,reason="breakpoint-hit",disp="keep",bkptno="2",frame={addr="0x000000a0",func="main",args=[],file="p.c",fullname="/src/p.c",line="9"}
> -stack-list-frames
^done,stack=[]
> -stack-list-variables
^done,variables=[]
)");
    Start.Breakpoints = {{"/src/p.c", 5, "", 0, true}};
    ASSERT_TRUE(Begin());
    // The change has to come while the program runs, because that is the case that needs a pause,
    // an edit and a new continue.
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    Debugger.SetBreakpoints({{"/src/p.c", 9, "", 0, true}});
    ASSERT_TRUE(Pump(Debugger, [&] { return !Observer.Stops.empty() || Ended(); }));
    // The pause for the change was never shown as a stop.
    ASSERT_EQ(Observer.Stops.size(), 1u);
    EXPECT_EQ(Observer.Stops[0].Reason, "breakpoint 2");
    EXPECT_EQ(Observer.Placed, (std::vector<std::string>{"5->5", "9->9"}));
    // Keeps just the commands that matter, in the order of the log, so other traffic does not
    // disturb the comparison. The old breakpoint goes before the new one is set, and both happen
    // between the interrupt and the second continue.
    std::vector<std::string> order;
    for (const std::string& line : Sent())
        for (const char* c : {"-exec-interrupt", "-break-delete 1", "--line 9", "-exec-continue"})
            if (line.find(c) != std::string::npos) order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"-exec-continue", "-exec-interrupt",
                                               "-break-delete 1", "--line 9", "-exec-continue"}));
}

TEST_F(DebuggerFake, RunToLineStepOutAndResetFromTheStart) {
    // The register cache is flushed after "monitor reset" because gdb does not know that the
    // command changed the target, and would go on showing the old registers. The entries for
    // main's breakpoint and the continue have no count, so they serve again after the reset.
    Script(std::string(GdbReady) + R"(> -break-insert -t main
^done,bkpt={number="1",line="5"}
> -exec-continue
^running
*stopped,reason="breakpoint-hit",disp="del",bkptno="1",)" +
           Frame8 + R"(
> -exec-until "/src/my dir/p.c:12"
^running
*stopped,reason="location-reached",frame={addr="0x000000b0",func="twice",args=[],file="p.c",fullname="/src/my dir/p.c",line="12"}
> -exec-finish
^running
*stopped,reason="function-finished",frame={addr="0x000000a4",func="main",args=[],file="p.c",fullname="/src/p.c",line="10"},gdb-result-var="$1",return-value="6 '\\006'"
> -interpreter-exec console "monitor reset"
^done
> -interpreter-exec console "maintenance flush register-cache"
^done
> -stack-list-frames
^done,stack=[]
> -stack-list-variables
^done,variables=[]
)");
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 1 || Ended(); }));
    // The folder's name has a blank in it, so file and line must go to gdb as one quoted argument.
    Debugger.RunToLine("/src/my dir/p.c", 12);
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 2 || Ended(); }));
    EXPECT_EQ(Observer.Stops[1].Reason, "reached");
    EXPECT_EQ(Observer.Stops[1].Where.File, "/src/my dir/p.c");
    Debugger.StepOut();
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 3 || Ended(); }));
    // The script holds the value as gdb's machine interface escapes it, with a doubled backslash;
    // the reason shows it with a single one.
    EXPECT_EQ(Observer.Stops[2].Reason, "returned 6 '\\006'");
    Debugger.ResetProgram();
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 4 || Ended(); }));
    ASSERT_TRUE(Observer.Ends.empty()) << Observer.Ends[0];
    EXPECT_EQ(Observer.Stops[3].Reason, "start of main");
    // After the reset, main's temporary breakpoint again, then the run.
    const auto sent = Sent();
    const auto reset = std::find_if(sent.begin(), sent.end(), [](const std::string& l) {
        return l.find("monitor reset") != std::string::npos;
    });
    ASSERT_NE(reset, sent.end());
    // The search begins at the reset, so the breakpoint set at the start of the session cannot
    // satisfy it.
    EXPECT_NE(std::find_if(reset, sent.end(),
                           [](const std::string& l) {
                               return l.find("-break-insert -t main") != std::string::npos;
                           }),
              sent.end());
}

TEST_F(DebuggerFake, MissingGdbSaysWhatToInstall) {
    Start.Gdb = "avr-gdb-that-is-not-there";
    std::string error;
    EXPECT_FALSE(Begin(&error));
    EXPECT_EQ(error, "avr-gdb-that-is-not-there was not found: install gdb-avr");
    // A gdb that cannot be found makes Start itself fail, so the state stays Idle, and the message
    // comes through the error argument and not through DebugEnded.
    EXPECT_EQ(Debugger.State(), TDebugState::Idle);
    EXPECT_EQ(Debugger.Descriptor(), -1);
}

// Each fault ends the session with one message and nothing left running.
TEST_F(DebuggerFake, FaultsEndTheSessionCleanly) {
    struct TFault {
        const char* Name;
        const char* Connect;  // what the fake does on -target-select
        const char* Why;
    };
    // A line that starts with "!" makes the fake act instead of answer. The 600 ms in the third
    // message is the AnswerTimeoutMs from SetUp and must change with it.
    const TFault faults[] = {
        {"gdb exits", "!exit 3", "avr-gdb ended (exit code 3)"},
        {"gdb crashes", "!signal 11", "avr-gdb crashed (killed by signal 11)"},
        {"link silent", "!hang", "the debug link did not answer in 600 ms"},
        {"link refused", "^error,msg=\"Connection refused.\"",
         "cannot connect to the simulator: Connection refused."},
    };
    for (const TFault& f : faults) {
        SCOPED_TRACE(f.Name);
        // One debugger runs all the cases in turn, so each case also shows that a session can
        // start after a failed one. The messages are cleared to let the checks count this case's
        // alone.
        Observer.Ends.clear();
        Script(std::string(R"(> -gdb-set
^done
> -file-exec-and-symbols
^done
> -target-select
)") + f.Connect +
               "\n");
        ASSERT_TRUE(Begin());
        ASSERT_TRUE(Pump(Debugger, [&] { return Ended(); }));
        EXPECT_EQ(Observer.Ends, std::vector<std::string>{f.Why});
        EXPECT_EQ(Debugger.State(), TDebugState::Ended);
        EXPECT_EQ(Debugger.Descriptor(), -1);
        // The processes are looked up after the end was reported, so what is found here was left
        // behind.
        ExpectAllGone(FakePids());
        Debugger.Service();  // nothing more is said
        Debugger.End();
        EXPECT_EQ(Observer.Ends.size(), 1u);
    }
}

TEST_F(DebuggerFake, KilledSimulatorEndsTheSession) {
    // The program never stops in this script, so the session can end only through the death of the
    // simulator.
    Script(std::string(GdbReady) + R"(> -break-insert
^done,bkpt={number="1",line="5"}
> -exec-continue
^running
)");
    StandInSimulator();
    ASSERT_TRUE(Begin());
    // The two lines are "ready" and the one that names the link.
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.SimLines.size() == 2 || Ended(); }));
    EXPECT_EQ(Observer.SimLines[0], "ready");
    // What the Board window says reaches the simulator; a line break in it does not.
    EXPECT_TRUE(Debugger.SendToSimulator("pin B0 high"));
    // The simulator reads its input line by line, so a break inside the text would arrive as a
    // second command. The whole text is refused, and the one echo checked below belongs to the
    // call before.
    EXPECT_FALSE(Debugger.SendToSimulator("pin B0 high\nquit"));
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.SimLines.size() == 3 || Ended(); }));
    EXPECT_EQ(Observer.SimLines[2], "got pin B0 high");
    // The script writes its process id before it says "ready", so the file is complete by now.
    const std::vector<pid_t> sim = SimPid();
    ASSERT_EQ(sim.size(), 1u);
    // Its arguments: the ones asked for, then the debug link, in a folder
    // that only the user can enter.
    std::ifstream cmdline("/proc/" + std::to_string(sim[0]) + "/cmdline");
    // The kernel separates the arguments with NUL characters, so NUL serves as the line end here.
    std::vector<std::string> args;
    for (std::string a; std::getline(cmdline, a, '\0');) args.push_back(a);
    const auto linkArg = std::find_if(args.begin(), args.end(), [](const std::string& a) {
        return a.find("tolve-debug-") != std::string::npos;
    });
    ASSERT_NE(linkArg, args.end());
    EXPECT_EQ(args.back(), "/src/p.elf");
    const std::filesystem::path link = *linkArg;
    const auto perms = std::filesystem::status(link.parent_path()).permissions();
    EXPECT_EQ(perms, std::filesystem::perms::owner_all) << link;
    // gdb was sent to the link the simulator named.
    ASSERT_TRUE(
        Pump(Debugger, [&] { return Debugger.State() == TDebugState::Running || Ended(); }));
    const auto sent = Sent();
    const std::string connect = "-target-select remote " + link.string();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [&](const std::string& l) { return l.ends_with(connect); }));
    // Taken before the kill: afterwards the processes may be gone, and there would be no ids left
    // to check.
    const std::vector<pid_t> gdb = FakePids();
    kill(sim[0], SIGKILL);
    ASSERT_TRUE(Pump(Debugger, [&] { return Ended(); }));
    EXPECT_EQ(Observer.Ends, std::vector<std::string>{"the simulator ended (killed by signal 9)"});
    ExpectAllGone(gdb);
}

TEST_F(DebuggerFake, EndStopsEverythingEvenFromACallback) {
    Script(std::string(GdbReady) + R"(> -break-insert -t main
^done,bkpt={number="1",line="5"}
> -exec-continue
^running
*stopped,reason="breakpoint-hit",disp="del",bkptno="1",)" +
           Frame8 + R"(
> -stack-list-frames
^done,stack=[]
> -stack-list-variables
^done,variables=[]
)");
    StandInSimulator();
    ASSERT_TRUE(Begin());
    // The callback runs inside DebugStopped, which the debugger calls while it services the
    // session. End therefore takes the session down under a call still in progress, and the
    // debugger must not touch what is gone when that call returns.
    Observer.OnStop = [&] { Debugger.End(); };
    ASSERT_TRUE(Pump(Debugger, [&] { return Ended(); }));
    // An end that was asked for is reported once, with no reason.
    EXPECT_EQ(Observer.Ends, std::vector<std::string>{""});
    EXPECT_EQ(Debugger.State(), TDebugState::Ended);
    ExpectAllGone(SimPid());
    ExpectAllGone(FakePids());
    // A new session can start after the last one.
    Observer.OnStop = nullptr;
    Observer.Ends.clear();
    ASSERT_TRUE(Begin());
    // Stops was not cleared, so the count of 2 is one stop from each session. OnStop had to be
    // taken away, or the second session would end itself as well.
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 2 || Ended(); }));
    EXPECT_TRUE(Observer.Ends.empty());
}

// The registers as avr-gdb 13 answers -data-list-register-values x
// (captured from a session on tolve-sim), on a target without "monitor
// cycles" (a board's gdb server): no cycle count, nothing said about it,
// and not asked again. Memory comes in the blocks gdb could read.
TEST_F(DebuggerFake, RegistersMemoryBlocksAndATargetWithoutCycles) {
    // Builds the answer for r0 to r31, all zero but r24 and r29, with a comma before every entry
    // except the first. The four numbers added below start with a comma for the same reason.
    std::string registers;
    for (int n = 0; n < 32; ++n)
        registers += std::string(n ? "," : "") + "{number=\"" + std::to_string(n) + "\",value=\"" +
                     (n == 24   ? "0x2a"
                      : n == 29 ? "0x8"
                                : "0x0") +
                     "\"}";
    registers +=
        R"(,{number="32",value="0x2"},{number="33",value="0x8fd"},{number="34",value="0xaa"},{number="35",value="0x55"})";
    // The first range comes in two blocks that touch at 0x800102 and are joined to four bytes. The
    // second has a gap from 0x810002 to 0x810006, so just a1 b2 count; the byte at 0x810001 is
    // then read again by itself, and its b3 replaces the b2.
    Script(std::string(GdbReady) + R"(> -break-insert -t main
^done,bkpt={number="1",line="5"}
>1 -exec-continue
^running
*stopped,reason="breakpoint-hit",disp="del",bkptno="1",)" +
           Frame8 + R"(
> -exec-next
^running
*stopped,reason="end-stepping-range",)" +
           Frame8 + R"(
> -data-list-register-values
^done,register-values=[)" +
           registers + R"(]
> -interpreter-exec console "monitor cycles"
&"\"monitor\" command not supported by this target.\n"
^error,msg="\"monitor\" command not supported by this target."
> -data-read-memory-bytes "&buffer" 4
^done,memory=[{begin="0x00800100",offset="0x00000000",end="0x00800102",contents="0102"},{begin="0x00800102",offset="0x00000000",end="0x00800104",contents="0304"}]
> -data-read-memory-bytes "0x810000" 8
^done,memory=[{begin="0x00810000",offset="0x00000000",end="0x00810002",contents="a1b2"},{begin="0x00810006",offset="0x00000000",end="0x00810008",contents="ffff"}]
> -data-read-memory-bytes 0x00810001 1
^done,memory=[{begin="0x00810001",offset="0x00000000",end="0x00810002",contents="b3"}]
> -data-read-memory-bytes "0x900000" 2
^error,msg="Unable to read memory."
> -stack-list-frames
^done,stack=[]
> -stack-list-variables
^done,variables=[]
)");
    Start.Memory = {{"&buffer", 4}, {"0x810000", 8}, {"0x900000", 2}};
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(Pump(Debugger, [&] { return !Observer.Stops.empty() || Ended(); }));
    ASSERT_TRUE(Observer.Ends.empty()) << Observer.Ends[0];
    const TDebugRegisters& r = Debugger.Registers();
    ASSERT_TRUE(r.Valid);
    EXPECT_EQ(r.R[24], 0x2A);
    EXPECT_EQ(r.R[29], 0x08);
    EXPECT_EQ(r.Sreg, 0x02);
    EXPECT_EQ(r.Sp, 0x08FD);
    EXPECT_EQ(r.Pc, 0xAAu) << "register 34 in bytes, not the pseudo register 35 in words";
    EXPECT_FALSE(r.Cycles);
    EXPECT_FALSE(r.LowestSp);
    const auto& m = Debugger.Memory();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].Address, 0x800100u);
    EXPECT_EQ(m[0].Bytes, std::string("\x01\x02\x03\x04"));
    EXPECT_EQ(m[1].Bytes, "\xA1\xB3") << "up to the first gap, its last byte read again";
    // A range that cannot be read keeps its place in the list with gdb's message, so the results
    // still line up with the requests, and the session goes on.
    EXPECT_EQ(m[2].Error, "Unable to read memory.");
    EXPECT_TRUE(m[2].Bytes.empty());
    Debugger.StepOver();
    ASSERT_TRUE(Pump(Debugger, [&] { return Observer.Stops.size() == 2 || Ended(); }));
    EXPECT_TRUE(Debugger.Registers().Valid);
    const auto sent = Sent();
    // Two stops, but one request: the refusal at the first stop is remembered.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& l) {
                                return l.find("monitor cycles") != std::string::npos;
                            }),
              1);
    for (const std::string& line : Observer.Output)
        EXPECT_EQ(line.find("monitor"), std::string::npos) << line;
}

// A target that refuses data watchpoints, when they are set or when the
// program is let go with them: one message, and the program runs without
// them.
TEST_F(DebuggerFake, ATargetThatRefusesWatchpointsSaysSoOnce) {
    struct TCase {
        const char* Name;
        const char* Watch;  // the answers to -break-watch and what follows
        const char* Refusal;
        bool PlacedFirst;
    };
    // In the first case gdb refuses the command that sets the watchpoint. In the second it accepts
    // both, and the continue fails; the debugger then has to delete numbers 2 and 3 and continue
    // again, or the program would never start.
    const TCase cases[] = {
        {"when set", R"(> -break-watch
^error,msg="Target does not support this type of hardware watchpoint."
> -exec-continue
^running
)",
         "Target does not support this type of hardware watchpoint.", false},
        {"when the program goes", R"(>1 -break-watch
^done,wpt={number="2",exp="counter"}
>1 -break-watch
^done,hw-rwpt={number="3",exp="seen"}
> -break-info
^done,BreakpointTable={nr_rows="1",body=[bkpt={number="2",type="hw watchpoint"}]}
> -break-delete 2 3
^done
>1 -exec-continue
^error,msg="Could not insert hardware watchpoint 2.\nCould not insert hardware breakpoints:\nYou may have requested too many hardware breakpoints/watchpoints.\n"
> -exec-continue
^running
)",
         "Could not insert hardware watchpoint 2.", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The assignment clears the object in place, so the debugger's reference to it stays
        // valid. It also clears the pointer back to the debugger, which is why that is set again.
        Observer = {};
        Observer.Debugger = &Debugger;
        std::filesystem::remove(Dir.Path / "log");
        // Each Watch text ends with the ^running of its last continue, so the stop appended here
        // becomes part of that same answer.
        Script(std::string(GdbReady) + R"(> -break-insert -t main
^done,bkpt={number="1",line="5"}
)" + c.Watch + R"(*stopped,reason="breakpoint-hit",disp="del",bkptno="1",)" +
               Frame8 + R"(
> -stack-list-frames
^done,stack=[]
> -stack-list-variables
^done,variables=[]
)");
        Start.Watchpoints = {{"counter", TWatchpointSpec::TKind::Write, true},
                             {"seen", TWatchpointSpec::TKind::Read, true}};
        ASSERT_TRUE(Begin());
        ASSERT_TRUE(Pump(Debugger, [&] { return !Observer.Stops.empty() || Ended(); }));
        ASSERT_TRUE(Observer.Ends.empty()) << Observer.Ends[0];
        EXPECT_EQ(Observer.Stops[0].Reason, "start of main");
        // In the second case gdb's error has three lines and just the first is expected in the
        // message.
        const std::string said = std::string("the target refuses data watchpoints: ") + c.Refusal;
        EXPECT_EQ(std::count(Observer.Output.begin(), Observer.Output.end(), said), 1);
        // Placed first when gdb took them, then refused by the target.
        std::vector<std::string> placed;
        // A watchpoint that gdb accepted is reported twice, first by its name alone and later with
        // the refusal. One that was refused when set is reported with the refusal only.
        if (c.PlacedFirst) placed = {"counter", "seen"};
        placed.push_back("counter: " + said);
        placed.push_back("seen: " + said);
        EXPECT_EQ(Observer.WatchpointsPlaced, placed);
        for (const std::string& line : Observer.Output)
            EXPECT_EQ(line.find("gdb: "), std::string::npos) << line;
        Debugger.End();
    }
}

}  // namespace
