// A debugging run: the debug build, the session with avr-gdb and the
// simulator, and what the IDE shows of it (the current line, the state on
// the status line, the Watches, Locals, Call stack and disassembly windows).
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/debug_target_dialog.h"
#include "app/view/message_status_line.h"
#include "app/view/output_window.h"
#include "app/view/port_hand_over.h"
#include "app/view/tolve_app.h"
#include "app/view/tool_run.h"
#include "debug/debug_target.h"
#include "debug/view/debug_list_window.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "project/chosen_chip.h"
#include "project/project_file.h"
#include "settings/core/settings.h"
#include "settings/core/user_dirs.h"
#include "sim/sim_client.h"
#include "sim/sim_protocol.h"
#include "sim/view/board_window.h"
#include "toolchain/build_all_plan.h"
#include "toolchain/build_plan.h"
#include "toolchain/build_record.h"
#include "toolchain/output_lines.h"
#include "toolchain/project_build.h"
#include "toolchain/settings_check.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"
#include "tui/core/palettes.h"

namespace {

// Hands the session's reports to the application.
class TDebugRelay : public TDebugObserver {
public:
    // Holds a reference, so the application must outlive the relay. The application owns it
    // through Debug.Relay and lets it go after the debugger.
    explicit TDebugRelay(TTOLVE& app) : App(app) {}
    void DebugStopped(const TDebugLocation& where, const std::string& reason) override {
        App.OnDebugStopped(where, reason);
    }
    void DebugRunning() override { App.OnDebugRunning(); }
    void DebugBreakpointPlaced(const TBreakpointSpec& asked, int actualLine,
                               const std::string& message) override {
        App.OnDebugPlaced(asked, actualLine, message);
    }
    void DebugOutput(const std::string& line) override {
        // The line is copied because the caller's is const; a tab becomes one space.
        std::string shown = line;
        std::replace(shown.begin(), shown.end(), '\t', ' ');
        App.AddOutputLine(shown);
    }
    void DebugEnded(const std::string& why) override { App.OnDebugEnded(why); }
    void DebugSimulatorLine(const std::string& line) override { App.OnDebugSimulatorLine(line); }
    void DebugWatchpointPlaced(const TWatchpointSpec& asked, const std::string& message) override {
        App.OnDebugWatchpointPlaced(asked, message);
    }

private:
    TTOLVE& App;
};

void Say(const std::string& text) {
    if (auto* status = dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine))
        status->ShowMessage(text);
}

// Compares addresses and never looks into v, so it can be asked about a window that may be closed
// already. Null for either argument gives false.
bool OnDesk(TDeskTop* desk, TView* v) {
    return v && desk && desk->FirstThat([v](TView* w) { return w == v; });
}

// "/home/me/blink.c" gives "blink.c"; a name without a slash comes back whole.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The single file's build with line information and the optimisation
// that keeps lines in order.
void MakeDebugPlan(TBuildPlan& plan) {
    // Replaces arguments that are exactly "-Os" and leaves other ones alone, then adds -g. It has
    // to agree with DebugFlags below.
    std::vector<std::string>& argv = plan.Compile.Argv;
    std::replace(argv.begin(), argv.end(), std::string("-Os"), std::string("-Og"));
    argv.push_back("-g");
}

// The same choice as in MakeDebugPlan, as text. StartDebugging puts it into the program's
// description, which goes to WhyNotCurrent and into the build record, so the two must be changed
// together.
constexpr const char* DebugFlags = "-g -Og";

// "... at blink.c:12": the reason ends with a place of its own.
bool NamesAPlace(const std::string& reason) {
    // For "... at blink.c:12" the place is "blink.c:12": the colon is at 7, digits follow up to
    // the end, and there is no space, so it is true. "blink.c:" has nothing after the colon and
    // "main loop:3" has a space, so both are false. rfind takes the last " at ", since an earlier
    // one may belong to the text.
    const size_t at = reason.rfind(" at ");
    if (at == std::string::npos) return false;
    const std::string place = reason.substr(at + 4);
    const size_t colon = place.rfind(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < place.size() &&
           place.find(' ') == std::string::npos &&
           place.find_first_not_of("0123456789", colon + 1) == std::string::npos;
}

}  // namespace

// When the store is full, both arrays turn by one, which puts the oldest line in the last slot,
// where the new one overwrites it: a b c becomes b c a, then b c d. Lines and LineKinds must turn
// together, or the kinds would belong to other lines.
void TTOLVE::AddOutputLine(const std::string& line) {
    if (LineCount >= MaxLines) {
        std::rotate(Lines.begin(), Lines.begin() + 1, Lines.end());
        std::rotate(LineKinds.begin(), LineKinds.begin() + 1, LineKinds.end());
        LineCount = MaxLines - 1;
    }
    LineKinds[static_cast<size_t>(LineCount)] = 0;
    Lines[static_cast<size_t>(LineCount++)] = line;
    SendOutputUpdate();
}

// A command that a project file (rather than the user's own settings)
// starts is shown and run only when the user says so, once per project and
// command in a run of TOLVE.
bool TTOLVE::AllowProjectStart(const TProject& project, bool inProject, const TDebugStart& start) {
    // No question when the file is in no project, the project has no start of its own, or there is
    // no command to run.
    if (!inProject || !project.DebugStart || start.ServerCommand.empty()) return true;
    const std::string command = JoinWords(start.ServerCommand);
    // The key has the whole command, so a project file whose command was edited asks again; the
    // cut to 120 characters below is for display alone.
    const std::string key = project.Folder + "\n" + command;
    if (Debug.AllowedStarts.count(key)) return true;
    const std::string shown = command.size() > 120 ? command.substr(0, 120) + "..." : command;
    const TPoint desk = DeskTop->Size;
    // Centred, and no wider than the desktop: 80 columns by 23 rows give columns 2 to 78 and rows
    // 6 to 17.
    const TPoint size{std::min(76, desk.X), 11};
    const TRect r(TPoint{(desk.X - size.X) / 2, (desk.Y - size.Y) / 2},
                  TPoint{(desk.X + size.X) / 2, (desk.Y + size.Y) / 2});
    // Every answer but Yes refuses. A refusal is not remembered, so the next start asks again.
    if (MessageBoxRect(r,
                       "\x03" + project.Folder + "/" + ProjectFileName +
                           "\r\x03starts a command before debugging:\r\x03" + shown +
                           "\r\x03Run it?",
                       mfConfirmation | mfYesButton | mfNoButton) != cmYes)
        return false;
    Debug.AllowedStarts.insert(key);
    return true;
}

// Continues a stopped session, or starts a new one: find the program and its controller, choose
// the target, save, build if the .elf is not current, then hand everything to a new TDebugger.
// Each failure on the way leaves before a session exists, except that of Start itself, which is
// undone below. From then on the reports come through TDebugRelay to the OnDebug methods.
void TTOLVE::StartDebugging() {
    if (Debug.Debugger && Debug.State == TDebugState::Stopped) {
        Debug.Debugger->Continue();
        return;
    }
    if (Debug.Debugger) return;  // starting or running already
    auto* w = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
    // Empty for a window that is no editor, for the clipboard and for an untitled text; the test
    // below then turns all of them away.
    const std::string front =
        w && w->Editor && !w->Editor->IsClipboard() ? w->Editor->FileName : "";
    if (front.size() < 3 || !front.ends_with(".c")) {
        MessageBox(
            "\x03"
            "Debugging starts from the program's\r\x03"
            "C file: bring it to the front.",
            mfInformation | mfOKButton);
        return;
    }
    DebugIdle();  // the breakpoints where the texts have them now
    TProject project;
    // Loaded debugs the project, Wrong ends the start here, and any other result debugs the front
    // file on its own.
    const TProjectFound found = FindFileProject(project, front);
    if (found == TProjectFound::Wrong) return;
    const bool inProject = found == TProjectFound::Loaded;
    // The chip chosen in the settings, or the project's own.
    const int32_t chosen = ChosenChipNumber(McuSettings, SettingsExt);
    const std::string mcu =
        inProject ? ProjectController(project, chosen) : McuName(chosen).value_or("");
    if (mcu.empty()) {
        MessageBox(
            "\x03No controller is chosen: see\r\x03\"Compile\" > \"Microcontroller & Programmer\".",
            mfError | mfOKButton);
        return;
    }
    TProgramBuild program;
    std::string elf;
    if (inProject) {
        program = ProjectProgram(project, chosen);
        elf = project.Folder + "/" + project.Name + ".elf";
    } else {
        // Build all and make build for themselves, without line
        // information; a single-file build here would not be that program.
        const std::string folder = std::filesystem::path(front).parent_path().string();
        // Either sign is enough: a makefile found for the folder, or a record that the last build
        // of this file was of the kind All.
        if (!FindMakefile(folder).empty() || RecordedKind(front) == TBuildKind::All) {
            MessageBox(
                "\x03This program is built from several files.\r\x03"
                "Debug it through its project (\"Compile\" > \"Project...\"),\r\x03"
                "whose builds keep the line information.",
                mfInformation | mfOKButton);
            return;
        }
        program.Front = front;
        program.Mcu = mcu;
        program.Linker = LinkerSettings;
        program.Sources = {front};
        program.Flags = DebugFlags;
        elf = ElfOf(front);
    }
    // Where it runs: the simulator, or a board through a gdb server.
    TDebugStart start;
    // An empty text means a target was chosen and start describes it; otherwise the text is the
    // message to show.
    if (const std::string problem =
            ChooseDebugTarget(SettingsExt, inProject ? &project : nullptr, start);
        !problem.empty()) {
        MessageBox(problem, mfError | mfOKButton);
        return;
    }
    const bool hardware = start.Kind != TDebugTargetKind::Simulator;
    // Asked before anything is saved or built, so a No leaves the files and the program as they
    // were.
    if (!AllowProjectStart(project, inProject, start)) return;
    // Must come before WhyNotCurrent, so that the check and the build see the text as it is in the
    // editors.
    if (!SaveModifiedEditors()) return;
    // An empty answer means the .elf matches the program's description and sources, and the build
    // is skipped.
    if (const std::string why = WhyNotCurrent(program, elf); !why.empty()) {
        TToolRun run(*this);
        run.Report.Add(why + ": building for debugging");
        TRunEnd end = TRunEnd::Done;
        if (inProject) {
            if (project.Optimize == 's')
                run.Report.Add(
                    "Note: -Os makes stepping jump; \"optimize = g\" in tolve.project "
                    "steps line by line");
            if (!RunProjectBuild(project, run, end)) end = TRunEnd::Cancelled;
        } else {
            MessageFolder.clear();
            TBuildPlan plan = MakeBuildPlan(front, chosen, LinkerSettings);
            // Checked before MakeDebugPlan, which expects a plan that can be run.
            if (!plan.Problem.empty()) {
                run.Finish(TRunEnd::Failed, "build", plan.Problem);
                return;
            }
            MakeDebugPlan(plan);
            end = RunBuild(plan, run.Report, &run);
            // Recorded after a finished build only; a record of a failed one could let the next
            // start take an old .elf for a current one.
            if (end == TRunEnd::Done) WriteBuildRecord(program, mcu);
        }
        if (end != TRunEnd::Done) {
            run.Finish(end, "build");
            // A cancelled build has no error to go to, so the jump is for failed ones.
            if (end == TRunEnd::Failed) GoToFirstError();
            return;
        }
        run.Finish();
    } else {
        // Without a build there is no report to keep, so the Output window starts empty for the
        // debugger's lines.
        Kill_Lines();
        LineCount = 0;
    }
    start.Elf = elf;
    // The program's clock: the simulator's, and the time the cycle count makes.
    const uint64_t clockHz = inProject ? project.Clock : PresetClockHz(FuseSettings.Clock);
    // With hardware no simulator path is set, and a simulation of the user's goes on.
    if (!hardware) {
        // The debugged program has a simulator of its own.
        EndSimulation();
        start.SimPath = FindSimProgram();
        // For an atmega328p at 16 MHz: --mcu atmega328p --clock 16000000 and then the .elf.
        start.SimArgs = {"--mcu", mcu, "--clock", std::to_string(clockHz), elf};
    }
    // Breakpoints, watches and watchpoints live in Debug, not in the session. They are copied in
    // here, so those set before the start or kept from the last run take effect.
    start.Breakpoints = Debug.Breakpoints.Specs();
    start.Watches = Debug.Watches;
    start.Watchpoints = Debug.Watchpoints.Specs();
    Debug.Mcu = mcu;
    Debug.ClockHz = clockHz;
    start.Memory = ChipMemoryRequests();
    Debug.Breakpoints.ResetHits();
    TracedElf = elf;  // the VCD's default name
    // Made before the debugger, whose constructor takes a reference to it.
    Debug.Relay = std::make_unique<TDebugRelay>(*this);
    Debug.Debugger = std::make_unique<TDebugger>(*Debug.Relay);
    // EndDebugging leaves Over set. If it were still true here, the next DebugIdle would throw
    // away the session that is just starting.
    Debug.Over = false;
    Debug.SelectedFrame = 0;
    // A fresh board has no controller name, and OnDebugSimulatorLine makes no Board window until
    // the simulator has sent one.
    Debug.Board = {};
    // The status line names the target, short: "gdb server on ttyACM0".
    Debug.Target = !hardware ? ""
                   : start.Kind == TDebugTargetKind::SerialServer
                       ? "gdb server on " + NameOf(start.Port)
                       : "gdb server at " + start.Port;
    // The serial port is the session's: a monitor that holds it lets go.
    if (start.Kind == TDebugTargetKind::SerialServer)
        Debug.PortHandOver = std::make_shared<TPortHandOver>(start.Port);
    AddOutputLine(
        "Debugger: " + NameOf(elf) +
        (hardware ? " on the " + mcu + " at " + TargetName(start) : " on a simulated " + mcu));
    std::string error;
    // On failure all that was made for the session is taken back, the debugger before its relay,
    // and the port goes back to the monitor. The state has not been touched yet and needs no
    // reset.
    if (!Debug.Debugger->Start(start, error)) {
        AddOutputLine("Debugger: " + error);
        Say("Debugger: " + error);
        Debug.Debugger.reset();
        Debug.Relay.reset();
        Debug.PortHandOver.reset();
        Debug.Target.clear();
        return;
    }
    Debug.State = TDebugState::Starting;
    Say("Debugging: starting " + NameOf(elf) + (hardware ? " on " + Debug.Target : "") + "...");
    UpdateDebugCommands();
}

// The user's way to end a session. This is outside the debugger's own calls, so it can be freed at
// once, unlike in OnDebugEnded.
void TTOLVE::EndDebugging() {
    if (!Debug.Debugger) return;
    Debug.Debugger->End();
    Debug.Debugger.reset();  // nothing is left running
    Debug.Relay.reset();
    // If End has already reported the end through the relay, the state is Idle and it is not
    // announced a second time.
    if (Debug.State != TDebugState::Idle) OnDebugEnded("");
}

// Tells a new stop from a repeated report by state, place and reason together. A loop that comes
// back to the same breakpoint is still a new stop, because OnDebugRunning changed the state in
// between.
void TTOLVE::OnDebugStopped(const TDebugLocation& where, const std::string& reason) {
    // Said again after a refresh (a watch added, a value set): the same
    // stop, so no hit is counted again and the windows keep their places.
    if (Debug.State == TDebugState::Stopped && where == Debug.Where && reason == Debug.Reason) {
        UpdateDebugWindows(false);
        return;
    }
    Debug.Reason = reason;
    Debug.State = TDebugState::Stopped;
    // State and place are set before the marks are drawn, since ShowLineMarks reads both to find
    // the current line.
    Debug.Where = where;
    Debug.SelectedFrame = 0;
    Debug.Breakpoints.Hit(where.File, where.Line);
    // Remembered before the source is shown, as that brings an editor to the front;
    // KeepChipWindowInFront gets the window the user was in.
    TView* front = DeskTop->Current;
    if (!where.File.empty() && where.Line > 0) ShowSourceLine(where.File, where.Line);
    ShowAllLineMarks();
    UpdateDebugWindows();
    KeepChipWindowInFront(front);
    RefreshTraceOnStop();
    std::string at =
        where.File.empty() ? where.Function : NameOf(where.File) + ":" + std::to_string(where.Line);
    // A watchpoint's reason names the line that made the access itself.
    if (NamesAPlace(reason)) at.clear();
    Say("Stopped" + (reason.empty() ? std::string() : ": " + reason) +
        (at.empty() ? std::string() : " at " + at) +
        (Debug.Target.empty() ? std::string() : " (" + Debug.Target + ")"));
    UpdateDebugCommands();
}

void TTOLVE::OnDebugRunning() {
    // Debug.Where keeps the last stop, but ShowLineMarks draws the current line in the Stopped
    // state alone, so the marks drawn next lose it.
    Debug.State = TDebugState::Running;
    ShowAllLineMarks();
    Say((Debug.Target.empty() ? std::string("Running") : "Running on " + Debug.Target) +
        "... (Alt+F5 pauses, Ctrl+F2 ends)");
    UpdateDebugCommands();
}

void TTOLVE::OnDebugPlaced(const TBreakpointSpec& asked, int actualLine,
                           const std::string& message) {
    // The debugger may place a breakpoint on another line than asked: asked for 12 and placed on
    // 14, it moves to 14 in the list, in its file and in the editors. An actualLine of 0 or less
    // names no line and moves nothing.
    if (actualLine > 0 && actualLine != asked.Line) {
        Debug.Breakpoints.Moved(asked.File, asked.Line, actualLine);
        Debug.DirtyFiles.insert(BreakpointsFileFor(FindProject(asked.File), StateFolder()));
        SaveBreakpoints();
        ShowAllLineMarks();
    }
    if (message.empty()) return;
    // Which breakpoint, when gdb's words do not say.
    const std::string place = NameOf(asked.File) + ":" + std::to_string(asked.Line);
    // A message that already has the file's name is shown as it is; another gets "breakpoint at
    // blink.c:12: " in front.
    AddOutputLine("Debugger: " + (message.find(NameOf(asked.File)) == std::string::npos
                                      ? "breakpoint at " + place + ": " + message
                                      : message));
}

// Comes from the debugger through the relay, or from EndDebugging. In the first case the debugger
// is still inside its own call, so it is not freed here: Over leaves that to the next DebugIdle.
void TTOLVE::OnDebugEnded(const std::string& why) {
    Debug.State = TDebugState::Idle;
    // The board went with its simulator.
    if (OnDesk(DeskTop, Debug.BoardWindow)) {
        // The pointer is set to null below, so the window's own handler for that is taken off
        // before it closes.
        Debug.BoardWindow->Closed = nullptr;
        Debug.BoardWindow->Close();
    }
    Debug.BoardWindow = nullptr;
    Debug.Board.UartPath.clear();
    // The monitor has its port again.
    Debug.PortHandOver.reset();
    Debug.Target.clear();
    Debug.Where = {};
    Debug.Over = true;
    ShowAllLineMarks();
    AddOutputLine(why.empty() ? "Debugging ended" : "Debugging ended: " + why);
    Say(why.empty() ? "Debugging ended" : "Debugging ended: " + why);
    UpdateDebugCommands();
}

// Runs for each line from the simulator. It updates the board's data and marks the picture stale;
// the drawing waits for DebugIdle, so a burst of lines costs one redraw.
void TTOLVE::OnDebugSimulatorLine(const std::string& line) {
    if (!Debug.Board.Apply(ParseSimMessage(line))) return;
    Debug.BoardStale = true;
    TraceArrived(Debug.Board);
    if (OnDesk(DeskTop, Debug.BoardWindow)) {
        FitBoardWindow(Debug.BoardWindow, Debug.Board);
        return;
    }
    if (Debug.Board.Mcu.empty()) return;
    // Top right, as the Board window of a program flashed into the simulator.
    const TPoint size = BoardWindowSize(3, Debug.Board.AnalogInputs);
    // On a desktop narrower than the window it starts at column 0 instead of left of the edge.
    const int left = std::max(0, DeskTop->Size.X - size.X);
    auto w = std::make_unique<TBoardWindow>(TRect(left, 0, left + size.X, size.Y), Debug.Board);
    // The debugger runs the program: the pins, the voltages and the record
    // switch reach the simulator through it, pause and reset are its own.
    w->View->Command = [this](const TSimCommand& c) {
        // The window can outlast a command's session, so the debugger is looked up at the time of
        // the command.
        if (Debug.Debugger) Debug.Debugger->SendToSimulator(FormatSimCommand(c));
    };
    w->View->RunKeys = false;
    WireBoardTraceKeys(w.get());
    // When the user closes the window, the pointer must not go on naming it.
    w->Closed = [this] { Debug.BoardWindow = nullptr; };
    // Insert brings the new window to the front; the window that was there is selected again, so
    // that typing is not interrupted by the board's arrival.
    const TView* front = DeskTop->Current;
    Debug.BoardWindow = DeskTop->Insert(std::move(w));
    if (front && OnDesk(DeskTop, const_cast<TView*>(front))) const_cast<TView*>(front)->Select();
}

// Takes the same windows as FileWindows in tolve_debug.cpp, which is local to that file; a change
// of the rule belongs in both.
void TTOLVE::ShowAllLineMarks() {
    DeskTop->ForEach([this](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (w && w->Editor && !w->Editor->IsClipboard() && !w->Editor->FileName.empty())
            ShowLineMarks(*w);
    });
}

// Uses the first editor found with exactly this file name and opens one if there is none. A name
// that is no regular file on this machine is passed over quietly, so a stop in such a source still
// shows in the other windows.
void TTOLVE::ShowSourceLine(const std::string& file, int line) {
    TEditWindow* found = nullptr;
    DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!found && w && w->Editor && w->Editor->FileName == file) found = w;
    });
    if (!found) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return;
        found = InsertEditWindow(MakeEditWindow(file, false));
        if (!found) return;
        ShowLineMarks(*found);
    }
    TFileEditor& e = *found->Editor;
    e.Lock();
    e.SetCurPtr(e.LineMove(0, line - 1), 0);
    e.TrackCursor(true);
    e.Unlock();
    if (DeskTop->Current != found) found->Select();
}

// With makeMissing, as at a new stop, it creates the windows, sets their handlers and settles
// which window is in front. Without it, it only fills again the windows that are still open, so
// one the user closed stays closed and the focus does not move.
void TTOLVE::UpdateDebugWindows(bool makeMissing) {
    TDebugger* d = Debug.Debugger.get();
    if (!d || !DeskTop) return;
    if (!makeMissing) {
        // Answers that came after the stop (a watch added, a value set, a
        // frame chosen), into the windows the user kept open.
        if (OnDesk(DeskTop, Debug.WatchesWindow))
            Debug.WatchesWindow->List->SetRows(VariableRows(d->Watches()));
        if (OnDesk(DeskTop, Debug.LocalsWindow))
            Debug.LocalsWindow->List->SetRows(VariableRows(d->Locals()));
        if (OnDesk(DeskTop, Debug.StackWindow))
            Debug.StackWindow->List->SetRows(FrameRows(d->Stack(), Debug.SelectedFrame));
        UpdateChipWindows();
        return;
    }
    // Side by side over the Output window's right part, clear of the
    // editors; the Output window's left part still shows gdb's words.
    const TPoint desk = DeskTop->Size;
    // The upper edge follows the Output window, or the place it would have when there is none.
    const int top = OutWindow ? OutWindow->Origin.Y : std::max(0, desk.Y - (OutHeight - 2));
    // A quarter of the desktop but at least 20 columns. At 100 columns the width is 25 and the
    // three windows start at 25, 50 and 75.
    const int width = std::max(20, desk.X / 4);
    int column = 0;
    auto make = [&](TDebugListWindow*& win, const char* title) {
        // The column is counted before the test for an open window, so a window made again lands
        // in its own place and not in that of a neighbour.
        const int left = std::max(0, desk.X - (3 - column++) * width);
        if (OnDesk(DeskTop, win)) return;
        const TRect r(left, top, std::min(desk.X, left + width), desk.Y);
        auto w = std::make_unique<TDebugListWindow>(r, title);
        w->Palette = wpCyanWindow;
        win = DeskTop->Insert(std::move(w));
    };
    // Noted before the windows are made, because Insert puts each new one in front.
    const TView* front = DeskTop->Current;
    make(Debug.WatchesWindow, "Watches");
    make(Debug.LocalsWindow, "Locals");
    make(Debug.StackWindow, "Call stack");
    Debug.WatchesWindow->List->SetRows(VariableRows(d->Watches()));
    Debug.WatchesWindow->List->Chosen = [this](int i) {
        // The handler may run after the session has ended or the list has become shorter, so both
        // are tested at the time of the choice.
        if (!Debug.Debugger || i >= static_cast<int>(Debug.Debugger->Watches().size())) return;
        // Name and value are copied, since the debugger's list may be replaced while the box is
        // open.
        const std::string name = Debug.Debugger->Watches()[static_cast<size_t>(i)].Name;
        std::string value = Debug.Debugger->Watches()[static_cast<size_t>(i)].Value;
        if (InputBox("Set value", "~V~alue of " + name, value, 60) == cmOK)
            Debug.Debugger->Assign(name, value);
    };
    // W on a watch: a data watchpoint on it.
    Debug.WatchesWindow->List->Typed = [this](int i, const TEvent& key) {
        const uint8_t c = key.KeyDown.CharCode();
        // The key code must equal the character itself, which leaves out combinations that carry
        // more in their code. False passes the key on; w or W is used up even when no watch is
        // under the cursor.
        if ((c != 'w' && c != 'W') || key.KeyDown.KeyCode != c) return false;
        if (i >= 0 && i < static_cast<int>(Debug.Watches.size()))
            AskWatchpoint(Debug.Watches[static_cast<size_t>(i)]);
        return true;
    };
    Debug.WatchesWindow->List->Removed = [this](int i) {
        if (i < 0 || i >= static_cast<int>(Debug.Watches.size())) return;
        Debug.Watches.erase(Debug.Watches.begin() + i);
        if (!Debug.Debugger) return;
        Debug.Debugger->SetWatches(Debug.Watches);
        UpdateDebugWindows();
    };
    Debug.LocalsWindow->List->SetRows(VariableRows(d->Locals()));
    Debug.LocalsWindow->List->Chosen = [this](int i) {
        if (!Debug.Debugger || i >= static_cast<int>(Debug.Debugger->Locals().size())) return;
        const std::string name = Debug.Debugger->Locals()[static_cast<size_t>(i)].Name;
        std::string value = Debug.Debugger->Locals()[static_cast<size_t>(i)].Value;
        if (InputBox("Set value", "~V~alue of " + name, value, 60) == cmOK)
            Debug.Debugger->Assign(name, value);
    };
    Debug.StackWindow->List->SetRows(FrameRows(d->Stack(), Debug.SelectedFrame));
    Debug.StackWindow->List->Chosen = [this](int i) {
        if (!Debug.Debugger || i >= static_cast<int>(Debug.Debugger->Stack().size())) return;
        // A copy, because the stack is used again after SelectFrame. The frame's Level is what the
        // debugger wants, not the row's number.
        const TDebugFrame f = Debug.Debugger->Stack()[static_cast<size_t>(i)];
        Debug.SelectedFrame = f.Level;
        Debug.Debugger->SelectFrame(f.Level);
        if (!f.Where.File.empty() && f.Where.Line > 0) ShowSourceLine(f.Where.File, f.Where.Line);
        if (Debug.StackWindow)
            Debug.StackWindow->List->SetRows(FrameRows(Debug.Debugger->Stack(), f.Level));
    };
    // A stop without source: the code around the PC.
    if (Debug.Where.File.empty() || Debug.Where.Line <= 0) {
        // The window is made at the first stop without a source line and used again while it is
        // open. It takes the right half above the list windows, at least 4 rows high.
        if (!OnDesk(DeskTop, Debug.CodeWindow)) {
            auto w = std::make_unique<TDebugListWindow>(
                TRect(desk.X / 2, 0, desk.X, std::max(top, 4)), "Disassembly");
            Debug.CodeWindow = DeskTop->Insert(std::move(w));
        }
        Debug.CodeWindow->List->SetRows(TextRows(d->Disassembly(), Debug.Where.Pc));
        // With no editor line to show, the disassembly comes to the front; at a stop with source
        // the other branch gives the focus back to the window that had it.
        Debug.CodeWindow->Select();
    } else if (front && OnDesk(DeskTop, const_cast<TView*>(front)) && DeskTop->Current != front) {
        const_cast<TView*>(front)->Select();
    }
    UpdateChipWindows();
}

// Works without a session too: the expression stays in Debug.Watches and goes along with the next
// start. One of nothing but spaces is dropped.
void TTOLVE::AddWatch() {
    std::string expression;
    if (InputBox("Watch expression", "~E~xpression", expression, 120) != cmOK) return;
    if (expression.find_first_not_of(' ') == std::string::npos) return;
    Debug.Watches.push_back(expression);
    if (Debug.Debugger) {
        // The session gets the full list, and the windows are opened if missing. A value that
        // arrives later is filled in by DebugIdle while the program is stopped.
        Debug.Debugger->SetWatches(Debug.Watches);
        UpdateDebugWindows();
    }
}
