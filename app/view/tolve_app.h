// TTOLVE: the application. It builds the screen, owns the command
// vocabulary, dispatches the application's commands to its methods and runs
// the idle work.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/command_line.h"
#include "app/core/help_text.h"
#include "app/core/jump_list.h"
#include "app/view/debug_ui.h"
#include "app/view/message_targets.h"
#include "app/view/recovery_work.h"
#include "app/view/trace_folder.h"
#include "sim/sim_client.h"
#include "tui/app/program.h"

class TASCIIChart;
class TToolReport;
class TFileEditor;
class TBoardWindow;
class TLogicWindow;
struct TermSetPara;
class TClockView;
class TEditWindow;
class TOutputWindow;
class TLanguageServer;
struct TLspLocation;
struct TProgrammerPlan;
struct TFuseEdit;
struct TChip;
struct TProgramBuild;
struct TBuildAllPlan;
struct TProject;
class TToolRun;
enum class TRunEnd;
class THeapView;
class THelpWindow;

class TPlotWindow;
class TBlockSerial;
class TLspSession;
class TCompletionList;
class TLspClient;
class TLanguageServer;
class TLanguageServerObserver;

class TTOLVE : public TApplication {
public:
    // Builds everything and returns once the user closed the about box.
    // Files from the command line take the place of the empty first window
    // and the about box.
    explicit TTOLVE(Terminal& term, const std::vector<TStartFile>& files = {});
    // Ends a simulation that still runs.
    ~TTOLVE() override;

    TEditWindow* ClipboardWindow = nullptr;  // the hidden clipboard editor's window
    TClockView* Clock = nullptr;
    THeapView* Heap = nullptr;
    TASCIIChart* AsciiChart = nullptr;   // the ASCII chart being opened (not owned)
    TOutputWindow* OutWindow = nullptr;  // the fixed output window (owned by the desktop)

    void HandleEvent(TEvent& event) override;
    void Idle() override;
    void WakeDescriptors(std::vector<int>& fds) override;
    // The earliest of the clock's next second and the timers of the
    // monitor, the board, the debugger and the recovery files.
    TIdleClock::time_point NextIdleDeadline(TIdleClock::time_point now) override;
    // The monitor's share: its cursor's next blink step while it is in
    // front, its port's timers, a reset pulse that ends.
    TIdleClock::time_point MonitorDeadline(TIdleClock::time_point now) const;
    // When the next recovery file is due (now while one is being written).
    TIdleClock::time_point RecoveryDeadline(TIdleClock::time_point now) const;
    // Brings the table that a crash rescues from up to date with the
    // editors before each event; takes the help keys (HelpEvent).
    void GetEvent(TEvent& event) override;
    // F1 and the Help buttons (cmHelp) open help on what is in front,
    // Ctrl+F1 help on the word at an editor's cursor, in any modal loop;
    // true when the event was one of them (it is cleared then).
    bool HelpEvent(TEvent& event);
    std::unique_ptr<TDeskTop> InitDesktop(TRect r) override;
    std::unique_ptr<TMenuBar> InitMenuBar(TRect r) override;
    std::unique_ptr<TStatusLine> InitStatusLine(TRect r) override;
    // The output window stays on the ten rows above the status line, and
    // windows that lay above it stay above it, whatever sizes the terminal
    // goes through.
    void SetScreenSize(int width, int height) override;

    void Calculator();
    void Calendar();
    void SetMCU();
    // Switches the syntax colours of C sources, for the editors open now and
    // later; the settings file keeps the choice.
    void ToggleSyntaxColours();
    // Makes the editors follow the settings: the colours switch and the
    // registers of the chosen controller.
    void ApplyEditorSettings();
    void SetPort();
    void SetFuse();
    void SetTermPara();
    void FlashFuse();
    // The one way fuses are written: the chip is read, the edit applied to
    // what it holds, the result refused when it would lock the programmer
    // out, else asked with the change shown (Cancel the default), written
    // and read back. Esc at any step ends it all.
    void WriteFuses(const TFuseEdit& edit);
    // The same on that controller, with the Fuses dialog's programmer.
    void WriteFusesOf(const TChip& chip, const TFuseEdit& edit);
    // Reads the fuses with the Fuses dialog's controller and programmer and
    // shows them decoded in the output window, with the signature (which
    // chip answered) and the lock byte.
    void ReadFuses();
    void ReadFusesOf(const TChip& chip);
    // The bit editor on that controller: every field of its fuses, starting
    // from what the chip holds; a write goes through WriteFuses' path.
    void EditFuseBits(const TChip& chip);
    void AsciiWindow();
    void ShowAboutBox();
    void NewEditWindow();
    void StatusWindow();
    void ChDir();
    void OpenFile();
    void CompileMake();
    void FlashMCU();
    void ResetMCU();
    void LinkerOptions();
    // report: the tool report the output lines are of (for its counts).
    void SendOutputUpdate(const TToolReport* report = nullptr);
    // A line after what the Output window shows; a full window lets its
    // oldest line go, so a long session keeps showing what came last.
    void AddOutputLine(const std::string& line);
    void RS232Window();
    void RS232WindowClose();
    // Starts the open monitor's log file (asking for its name) or ends it.
    void RS232Log();
    void ToggleMonitorTimestamps();
    void ToggleMonitorHexView();
    // UTF-8 or code page 437 bytes in and out of the monitor.
    void ToggleMonitorUtf8();
    // Asks for a file and sends it through the open monitor's port.
    void RS232SendFile();
    // Opens the Plot window (or brings it to the front); the monitor's
    // received bytes go to it while both are open.
    void RS232Plot();
    // Asks for a file name and writes the plot's samples there as CSV.
    void SavePlot(const std::string& csv);
    TPlotWindow* Plot = nullptr;
    bool DtrOn = true, RtsOn = true;
    std::optional<std::chrono::steady_clock::time_point> LinesUpAt;
    std::string HexText;  // what Send hex had last
    TBlockSerial* MonitorLinePort();
    void MonitorLineFailed(const TBlockSerial& port, const char* what);
    void SendHexBytes();
    // The fuse bit editor on the controller "Microcontroller & Programmer"
    // chose (any of the table), with the Fuses dialog's programmer.
    void ChosenChipFuseBits();
    // The monitor's line control (cmRSResetBoard .. cmRSSendHex).
    void MonitorLine(uint16_t command);
    // Raises the lines again when a reset pulse has lasted long enough.
    void MonitorLinesIdle();
    // A newly opened monitor's lines are both raised.
    void MonitorLinesOpened();
    // The serial monitor's share of the idle work (nothing while it is closed).
    void SerialIdle();
    // The open monitor's port work (reads, sends, looks for an absent
    // device), without asking anything of the user: the idle work and a
    // running tool call it. Nothing while no monitor is open.
    void ServeMonitor();
    // A file is being sent through the monitor's port.
    bool IdleWorkReady() const override;
    // Reads on the large files still being loaded, one slice a call.
    void LoadingIdle();
    bool FilesLoading = false;
    // The monitor's port, for the event loop's wait; -1 when none.
    int MonitorDescriptor() const;
    // Opens the monitor with these settings (RS232Window uses TermParams),
    // in bounds when they are not empty.
    void OpenMonitor(const TermSetPara& settings, TRect bounds = TRect());

    // The simulated board: Flash with the "Simulator" programmer starts
    // tolve-sim on the ELF file and shows the Board window; Reset resets it.
    // With append, its lines follow what the Output window shows.
    // A project's controller and clock take the global settings' place.
    void FlashSimulator(const std::string& elf, bool append = false,
                        const TProject* project = nullptr);
    void ResetSimulator();
    void OpenBoardWindow();
    void EndSimulation();
    // The simulated board's UART terminal while a simulation runs, else
    // empty: what the monitor's "Simulator" port opens.
    std::string SimulatorUart() const;
    // The controller the simulated board has: the running one, else the
    // one the settings choose (the -mmcu name; empty when none).
    std::string SimulatedController() const;
    // Reads what the simulation reports and redraws the Board window.
    void SimulatorIdle();
    std::unique_ptr<TSimClient> Sim;
    TBoardWindow* Board = nullptr;  // on the desktop, or null

    // The pins over time, on the simulated board (the debugged one while
    // debugging): recording on or off; the trace shown in the Logic
    // analyser window (opened, or brought up to date); the trace as VCD,
    // under a name asked for.
    void ToggleTraceRecording();
    void ShowTrace();
    void ExportTraceVcd();
    // After the simulator's lines: a trace asked for has come.
    void TraceArrived(const TBoardState& board);
    // While debugging, a stop brings an open Logic analyser up to date.
    void RefreshTraceOnStop();
    // The Board window as tall as the chip's ports and analog inputs want,
    // where the desktop has room.
    void FitBoardWindow(TBoardWindow* w, const TBoardState& board);
    // What the Board window of that board offers: record, show, export.
    void WireBoardTraceKeys(TBoardWindow* w);
    TLogicWindow* Logic = nullptr;  // on the desktop, or null
    std::string TracedElf;          // the program simulated: the VCD's default name
    TTraceFolder TraceFolder;
    enum class TTraceWant { None, Show, Refresh, Vcd };
    TTraceWant TraceWant = TTraceWant::None;
    std::string TraceFile, VcdFile;  // asked for, and where its VCD goes
    uint64_t TraceSavesSeen = 0;

    // Save, build and, when the build went well, flash: one run.
    void BuildAndFlash();
    // Saves every modified edit window, then builds the front C file's
    // folder as one program (or runs make there when it has a makefile).
    void BuildAll();
    // Flash and Ctrl+F9 for the front C file: output (its HEX or ELF) is
    // flashed by flash (the simulated board when null) once it is what
    // the program's sources give today for the chosen controller and
    // options; else, and always with build, the program is built first,
    // as it was last built, and flashed only when that went well. banner
    // shows while avrdude runs without a build.
    // A project's program (project given) is the one built and flashed.
    void FlashProgram(const std::string& output, bool build, std::vector<std::string> banner,
                      const TProgrammerPlan* flash, const TProject* project = nullptr);
    // Saves what the build reads and runs it into run; end says how it
    // went. False when nothing was built (a file could not be saved, the
    // folder cannot be read: said in a message box).
    bool BuildProgram(const TProgramBuild& program, TToolRun& run, TRunEnd& end,
                      const TProject* project = nullptr);
    // A project's whole build into run, noting what it made when it went well.
    bool RunProjectBuild(const TProject& project, TToolRun& run, TRunEnd& end);
    // Runs a Build all or project plan into run with the programmer's flash
    // limit and the parallel jobs setting, names from folder; false (after a
    // message box) when the plan has a problem and nothing ran.
    bool RunBuildAllPlan(TBuildAllPlan& plan, const std::string& folder, TToolRun& run,
                         TRunEnd& end);
    // Opens the file that output line n names (or brings its window to the
    // front) with the cursor on the line and column, and shows the message
    // on the status line; says so there when the file is not to be had.
    void GoToMessage(int n);
    // To the next (dir 1) or previous (dir -1) line with a source position.
    void NextMessage(int dir);
    // After a failed build: to its first error, when one names a place.
    void GoToFirstError();
    // The finished run's report is in the output lines: its messages become
    // the jump targets, with marks in the editors that hold their files.
    void SetMessageTargets(const TToolReport& report);
    TMessageTargets MessageTargets;
    // Output line n's target: the run's, or what the line names by itself
    // when another writer put it there; Message.File empty when none.
    TMessageTarget MessageTargetAt(int n) const;
    // A mark for t in editor, at the line and column t names.
    void MarkTarget(TMessageTarget& t, TFileEditor& editor);

    // Where New and Open put editor windows: above the output window.
    TRect EditWindowBounds();
    // A window for the file, not yet inserted; a name that does not exist
    // gives a new, empty text of that name.
    std::unique_ptr<TEditWindow> MakeEditWindow(const std::string& fileName, bool missingIsNew);
    // Inserts it when it is valid and says when a rescued text of its file
    // is waiting; returns it, or null.
    TEditWindow* InsertEditWindow(std::unique_ptr<TEditWindow> w);
    // Every edit window whose named file has unsaved changes saves it, front
    // to back. The first that cannot stops there, after the editor has said
    // why, and the answer is false: a build of what is on disk would not be
    // what the user sees. An untitled text is no file of any folder and is
    // left alone.
    bool SaveModifiedEditors();
    // File > New from example: the user picks an example, it is written
    // for the chosen controller and the Fuses dialog's clock, saved under
    // the name the user gives (asked before an existing file is replaced)
    // and opened in front.
    void NewFromExample();
    // File > Save all: every modified text is saved, front to back; an
    // untitled one asks for its name. A Cancel or a file that cannot be
    // written stops it there; false then.
    bool SaveAll();
    // Window > Close all: every window that Alt+F3 closes is closed, front
    // to back, each asking as Alt+F3 does; the first Cancel leaves it and
    // the windows behind it open (false). The Output window and the hidden
    // clipboard stay.
    bool CloseAll();
    // Saves the front edit window's text when it has changed (else takes a
    // newer version from the disk).
    void SaveFrontEditor();

    // --- Projects (tolve_project.cpp): a tolve.project in the front file's
    // folder or above it builds that file's program with its own flags.
    enum class TProjectFound { None, Loaded, Wrong };
    // The project of file (the front file when empty); Wrong when its file
    // has a wrong line, which a message box has shown.
    TProjectFound FindFileProject(TProject& project, const std::string& file = {});
    // F8 with no edit window in front: the project of the open files, when
    // they belong to exactly one.
    TProjectFound OnlyOpenProject(TProject& project);
    // F9: the front file compiled with the project's flags.
    void CompileProject(const TProject& project);
    // Shift+F9: every source compiled and linked into the project's program.
    void BuildProject(const TProject& project);
    // F8 (build false) and Ctrl+F9 (build true) for the project's program.
    void FlashProject(const TProject& project, bool build);
    // Compile > Project...: edits the front file's tolve.project in a
    // dialog; makes one, filled from today's settings, when there is none.
    void EditProject();
    // The command line's files, the first in front; false when none opened.
    bool OpenStartFiles(const std::vector<TStartFile>& files);

    // --- Recovery files (tolve_recovery.cpp).
    // The recovery share of the idle work: notes which texts changed, writes
    // the recovery files that are due (a piece of a large text per call) and
    // removes those of texts saved or closed. Typing itself does no more
    // than count its changes.
    void RecoveryIdle();
    // When an earlier run left unsaved text of w's file, newer than the
    // file, asks whether to recover it, open the file as it is or delete
    // the recovery file.
    void OfferRecovery(TEditWindow* w);
    // At start: untitled texts that an earlier run left come back in windows
    // of their own, and files with text waiting to be recovered are named.
    void RecoverAtStart();
    // The clock of the recovery timing (the steady clock when empty).
    std::function<std::chrono::steady_clock::time_point()> RecoveryClock;
    // The most written of one recovery file per idle call.
    static constexpr size_t RecoveryStepBytes = size_t{1} << 20;
    TRecoveryWork Recovery;

    // Rows of the screen not given to editor windows: output window, menu
    // bar and status line.
    static constexpr int OutHeight = 12;

    // The folder the last build ran its tools for: make names files relative
    // to it, and GoToMessage looks for such names there. Empty: the working
    // directory.
    std::string MessageFolder;

    // --- Following names and formatting (tolve_nav.cpp).
    // A server asked for definitions and references in place of the one
    // the session keeps for the editor's folder (null: that one).
    TLanguageServer* LanguageServer = nullptr;
    // The Search menu's Go to definition / declaration, Find references,
    // Back, a Ctrl+click on a name, and Edit's Format file / block; false
    // for any other command.
    bool NavCommand(const TEvent& event);
    // Where each jump left from, for Back.
    TJumpList Jumps;
    // Opens the file (or brings its window to the front) with the cursor at
    // the 0-based line and byte column; a library header opens read-only.
    // False when it could not be opened (the editor has said why).
    bool OpenAt(const std::string& file, int line, int column);
    // The locations as "file:line: text of the line" in the output window,
    // where Alt+F8 / Alt+F7 and Enter go through them.
    void ShowReferences(const std::vector<TLspLocation>& found, const std::string& name);
    // Runs the formatter over the front editor's text (or its selected
    // lines) and puts the result in as one undo step.
    void FormatFront(bool block);
    // The formatter found in PATH, asked for once per run; "" when none.
    std::optional<std::string> Formatter;

    // --- The debugger (tolve_debug.cpp).
    // The Debug menu's items and the status line while debugging.
    static std::vector<TMenuItem> DebugMenuItems();
    static TStatusDef DebugStatusDef();
    // While debugging the status line shows the debugger's keys.
    uint16_t GetHelpCtx() override;
    // The Debug menu's commands; false for any other.
    bool DebugCommand(uint16_t command);
    // Toggles a breakpoint on the front editor's cursor line.
    void ToggleBreakpoint();
    // The debugger's share of the idle work: new edit windows get their
    // breakpoints drawn, edited texts move them, the commands follow the
    // debugger's state.
    void DebugIdle();
    // The Breakpoints dialog; Go to shows the chosen one's line.
    void BreakpointsDialog();
    // The Debug menu's commands on or off as the debugging state allows.
    void UpdateDebugCommands();
    // Puts the breakpoints (and the current line) of w's file into its editor.
    void ShowLineMarks(TEditWindow& w);
    // Reads the breakpoints kept for file's project (or for no project)
    // once; writes every file that holds breakpoints of changed projects.
    void LoadBreakpointsFor(const std::string& file);
    void SaveBreakpoints();
    // Start / continue: builds the front C file's program for debugging
    // when its ELF is not current or has no line information, then starts
    // the session on it.
    void StartDebugging();
    // Ends the session (nothing is left running); the breakpoints stay.
    void EndDebugging();
    // What the session reports (through Debug.Relay).
    void OnDebugStopped(const TDebugLocation& where, const std::string& reason);
    void OnDebugRunning();
    void OnDebugPlaced(const TBreakpointSpec& asked, int actualLine, const std::string& message);
    void OnDebugEnded(const std::string& why);
    // A line of the debugged simulator's (pins, UART): the Board window
    // shows it, the monitor's "Simulator" port reaches its UART.
    void OnDebugSimulatorLine(const std::string& line);
    // file opened (or its window brought to the front) with the cursor on line.
    void ShowSourceLine(const std::string& file, int line);
    // The Watches, Locals, Call stack and disassembly windows filled from
    // the session; with makeMissing, those missing are made first.
    void UpdateDebugWindows(bool makeMissing = true);
    void AddWatch();
    // "Debug target...": the simulator or a gdb server (debug_target_dialog.h).
    void DebugTargetDialog();
    // Whether the command a project's tolve.project starts before its gdb
    // server may run: asked once per project and command.
    bool AllowProjectStart(const TProject& project, bool inProject, const TDebugStart& start);
    void ShowAllLineMarks();
    // --- Inside the chip (tolve_debug_views.cpp): the Registers, I/O
    // registers and Memory windows, and the data watchpoints.
    // Their commands; false for any other.
    bool ChipViewCommand(uint16_t command);
    void OpenChipWindow(uint16_t command);
    // Fills the open ones from the session (after a stop and its refreshes).
    void UpdateChipWindows();
    // What the open windows read after every stop, in one list (and the
    // index of each window's piece in Debug).
    std::vector<TDebugMemoryRequest> ChipMemoryRequests();
    void GiveMemoryRequests();
    // Asks for a data watchpoint (the expression filled in) and hands the
    // list to the session.
    void AskWatchpoint(const std::string& expression);
    void OnDebugWatchpointPlaced(const TWatchpointSpec& asked, const std::string& message);
    // Where a window of that size goes: clear of the front editor's
    // cursor line where it can be, at the right.
    TRect ChipWindowPlace(TPoint size) const;
    // A chip window that was in front before a stop showed its line stays
    // in front (it was placed clear of that line).
    void KeepChipWindowInFront(TView* front);
    TDebugUi Debug;

    // --- The language server (tolve_lsp.cpp): the open C files are told to
    // it, its diagnostics shown in the editors, their margins, the status
    // line and the Output window's list.
    // Makes the server of a folder; empty or null: the features are off.
    std::function<std::unique_ptr<TLanguageServer>(const std::string& root,
                                                   TLanguageServerObserver& observer)>
        LspServerMaker;
    TLspSession& LspSessionNow();
    // The default server: clangd for the folder, with the compile database
    // written for it; null when it cannot start (it has said why).
    std::unique_ptr<TLanguageServer> StartClangd(const std::string& root,
                                                 TLanguageServerObserver& observer);
    std::vector<TLspClient*> LspClients;  // owned by Lsp
    void LspDescriptors(std::vector<int>& fds) const;
    // Messages wait for room in a server's pipe: the idle comes back soon.
    bool LspWritePending() const;
    void LspIdle();
    // The front editor's note of its cursor line, in the status line.
    void LspShowLineNote();
    void LspDiagnosticsChanged(const std::string& file);
    // The diagnostics of every open file after the build's lines.
    void LspFillMessages();
    // The completion list's keys, and the characters typed that may open
    // it or the signature help; true when the event was taken.
    bool LspEvent(TEvent& event);
    void LspCommand(uint16_t command);
    // Asks for the completion list at the front editor's cursor; typed: it
    // opens by itself (and says nothing when there is nothing to offer).
    void LspComplete(bool typed);
    void LspInsertCompletion();
    void LspCloseCompletion();
    // The list follows the word being typed, or closes once the cursor
    // leaves it (or the editor the front).
    void LspFollowCompletion();
    // The call's signature in the status line, while the cursor is in its
    // arguments.
    void LspSignature();
    void LspHover();
    // Requests answered only while they are the latest of their kind.
    uint64_t LspRequests = 0, LspCompleteAsked = 0, LspSignatureAsked = 0;
    TCompletionList* Completion = nullptr;  // on the desktop, or null
    uint64_t CompletionTag = 0;             // of the editor it is for
    uint32_t CompletionWord = 0;            // where the word it completes starts
    uint8_t LspTyped = 0;                   // the character typed last, for the idle
    uint64_t LspAutoTag = 0;                // the name the list last opened by itself for
    uint32_t LspAutoWord = 0;
    std::string LspSignatureShown, LspHoverText;
    std::unique_ptr<TLspSession> Lsp;
    struct TLspRoot {
        std::string File;  // the editor's name when looked at
        std::string Path;  // absolute
        std::string Root;  // the folder whose server it is
    };
    std::map<uint64_t, TLspRoot> LspRoots;  // by editor tag
    std::string LspNoteShown;               // the note the status line shows
    std::vector<std::string> LspLines;      // the diagnostics' lines in the list
    int LspLinesAt = 0;

    // On-line help: the topic for what is in front (a dialog, a menu, the
    // front window); the Help window shows topic id (the contents when
    // empty), in front or, while a dialog runs, as a modal window above it.
    std::string HelpTopicHere();
    void ShowHelp(const std::string& topic);
    // Help on the avr-libc name at the front editor's cursor.
    void HelpOnWord();
    THelpWindow* HelpWindow = nullptr;  // on the desktop, or null (checked before use)

protected:
    // Ended by a signal: every modified editor's text goes to a rescue file.
    void SaveOnTermination(int signo) override;
    // Leaves the terminal as a normal end does and says where the text went.
    void AfterTermination(int signo) override;

private:
    THelpText HelpText;
    bool HelpLoaded = false;
    std::vector<std::string> RescueReport;
    // Offers the editors' texts to a crash while this object stands; gone
    // (before the editors) when it goes.
    struct TCrashTable {
        TCrashTable();
        ~TCrashTable();
        TCrashTable(const TCrashTable&) = delete;
        TCrashTable& operator=(const TCrashTable&) = delete;
    } CrashTable;
    // The working directory the crash table's rescue names are made for:
    // read at start and after the Change Directory dialog (nothing else
    // changes it), so that the table's refresh before each event makes no
    // system call.
    std::string CrashWorkDir;
    std::chrono::steady_clock::time_point LastBoardDraw;
    static constexpr std::chrono::milliseconds BoardRedrawGap{50};  // 20 a second at most
    static constexpr std::chrono::milliseconds DebugPollGap{20};
    bool BoardStale = false;   // the simulation changed since the last redraw
    bool EditorsBusy = false;  // an editor has colouring work left for idle time
    struct TAboveOutput {
        TView* Window;  // on the desktop (checked before use)
        bool Touching;  // its bottom edge was the output window's top edge
    };
    std::vector<TAboveOutput> AboveOutput;
};
