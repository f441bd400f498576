/*
 * Builds and runs the application: the constructor sets up the screen, the hidden clipboard
 * window, the output window and the first editors, and HandleEvent turns commands into calls of
 * the methods that do the work. Idle gives the serial, simulator, debugger, language server,
 * loading and recovery work a turn, and NextIdleDeadline says when the next turn is due, so the
 * two have to agree on what is waiting. SetScreenSize keeps the output window at the bottom and
 * the windows above it clear of it. Clock, Heap and OutWindow are plain pointers to views handed
 * over with Insert.
 */
#include "app/view/tolve_app.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/lsp_session.h"
#include "app/view/message_status_line.h"
#include "app/view/output_window.h"
#include "editor/edit_window.h"
#include "editor/editor_dialog.h"
#include "editor/editor_dialogs.h"
#include "editor/file_editor.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "tui/app/chdir_dialog.h"
#include "tui/app/clock_view.h"
#include "tui/app/desktop.h"
#include "tui/app/file_dialog.h"
#include "tui/app/heap_view.h"
#include "tui/app/menu_bar.h"
#include "tui/app/message_box.h"
#include "tui/app/path_utils.h"
#include "tui/app/status_line.h"
#include "tui/core/palettes.h"
#include "tui/core/screen.h"

namespace {
// The framework's File menu, with the examples after "New".
std::vector<TMenuItem> FileMenuItems() {
    std::vector<TMenuItem> items = StdFileMenuItems();
    items.insert(items.begin() + 1,
                 TMenuItem("New from ~e~xample...", cmNewFromExample, kbNoKey, hcNoContext));
    return items;
}

// The framework's Edit menu, with Redo after Undo.
std::vector<TMenuItem> EditMenuItems() {
    std::vector<TMenuItem> items = StdEditMenuItems();
    // The key field is kbNoKey, so the text "Ctrl+P" is only a hint; the menu item itself claims
    // no key.
    items.insert(items.begin() + 1, TMenuItem("~R~edo", cmRedo, kbNoKey, hcNoContext, "Ctrl+P"));
    return items;
}

// Editors use message boxes and file dialogs from before the first exists.
Terminal& InstallEditorDialog(Terminal& term) {
    // Runs while the argument for TApplication's constructor is worked out, so the hook is set
    // before any code of that constructor; term passes through unchanged.
    EditorDialog = StdEditorDialog;
    return term;
}
}  // namespace

TTOLVE::TTOLVE(Terminal& term, const std::vector<TStartFile>& files)
    : TApplication(InstallEditorDialog(term)) {
    // Called from this body because virtual calls made inside the base constructor would not yet
    // reach this class's overrides.
    InitScreenObjects();
    TRect r = GetExtent();
    CustomColor = 0x301E;
    ApplyEditorSettings();
    Clock = Insert(std::make_unique<TClockView>(TRect(r.B.X - 9, r.B.Y - 1, r.B.X, r.B.Y)));
    Clock->GrowMode = gfGrowAll;
    if (auto clip = ValidView(std::make_unique<TEditWindow>(r, "", wnNoNumber))) {
        clip->Hide();
        // Set through clip while this function still owns the window; after the move clip is null
        // and the desktop is the owner, so ClipboardWindow is used from there on.
        clip->Editor->CanUndo = false;
        ClipboardWindow = DeskTop->Insert(std::move(clip));
        Clipboard = ClipboardWindow->Editor;
    }
    StatusWindow();
    // Without files the program starts with an empty window and the about box; with files, a false
    // result of OpenStartFiles still leads to an empty window, but no box.
    if (files.empty()) {
        NewEditWindow();
        ShowAboutBox();
    } else if (!OpenStartFiles(files)) {
        NewEditWindow();
    }
    RecoverAtStart();
}

std::unique_ptr<TDeskTop> TTOLVE::InitDesktop(TRect r) {
    // Leaves the top row to the menu bar and the bottom row to the status line: 25 rows give a
    // desktop of 23.
    r.A.Y++;
    r.B.Y--;
    return std::make_unique<TDeskTop>(r);
}

std::unique_ptr<TMenuBar> TTOLVE::InitMenuBar(TRect r) {
    r.B.Y = r.A.Y + 1;
    // Each TSubMenu opens a new menu and the items added after it belong to that one, so an item's
    // place in the chain decides its menu. The On and Off texts taken from settings are worked out
    // once, here; a later toggle has to change the item itself. The UTF-8 item is inverted, since
    // a MonitorCodePage that is set means Off, and local echo is bit 0 of TermParams.Misc.
    auto bar =
        TSubMenu("\xF0", hcNoContext) + TMenuItem("~A~scii Chart", cmAscii, kbNoKey, hcNoContext) +
        TMenuItem("~C~alculator", cmCalculator, kbAltR, hcNoContext, "Alt-R") +
        TMenuItem("Ca~l~endar", cmCalendar, kbNoKey, hcNoContext) +
        TSubMenu("~F~ile", hcNoContext) + FileMenuItems() + TSubMenu("~E~dit", hcNoContext) +
        EditMenuItems() + TMenuLine() + TMenuItem("~I~ndent", cmIndentMode, kbNoKey, hcNoContext) +
        TMenuItem("~S~yntax colours", cmSyntaxColours, kbNoKey, hcNoContext,
                  SettingsExt.SyntaxColours ? "On" : "Off") +
        TMenuItem("Co~m~plete", cmLspComplete, kbCtrlSpace, hcNoContext, "Ctrl+Space") +
        TMenuItem("Complete ~w~hile typing", cmLspAutoComplete, kbNoKey, hcNoContext,
                  SettingsExt.AutoComplete ? "On" : "Off") +
        TMenuItem("Type and ~v~alue", cmLspHover, kbShiftF1, hcNoContext, "Shift+F1") +
        TMenuLine() + TMenuItem("~F~ormat file", cmFormatFile, kbNoKey, hcNoContext) +
        TMenuItem("Format ~b~lock", cmFormatBlock, kbNoKey, hcNoContext) +
        TSubMenu("~S~earch", hcNoContext) +
        TMenuItem("~F~ind", cmFind, kbNoKey, hcNoContext, "Ctrl+Q+F") +
        TMenuItem("~R~eplace", cmReplace, kbNoKey, hcNoContext, "Ctrl+Q+A") +
        TMenuItem("~S~earch again", cmSearchAgain, kbNoKey, hcNoContext, "Ctrl+L  ") +
        TMenuLine() +
        TMenuItem("Go to ~d~efinition", cmGoToDefinition, kbF12, hcNoContext, "F12") +
        TMenuItem("Go to d~e~claration", cmGoToDeclaration, kbAltF12, hcNoContext, "Alt+F12") +
        TMenuItem("Find refere~n~ces", cmFindReferences, kbAltF11, hcNoContext, "Alt+F11") +
        TMenuItem("~B~ack", cmJumpBack, kbAltLeft, hcNoContext, "Alt+Left") +
        TSubMenu("~C~ompile", hcNoContext) +
        TMenuItem("~C~ompile-Build", cmCompileMake, kbF9, hcNoContext, "F9") +
        TMenuItem("Build ~a~ll", cmBuildAll, kbShiftF9, hcNoContext, "Shift+F9") +
        TMenuItem("~F~lash", cmFlash, kbF8, hcNoContext, "F8") +
        TMenuItem("Build and Fla~s~h", cmBuildFlash, kbCtrlF9, hcNoContext, "Ctrl+F9") +
        TMenuItem("~N~ext message", cmNextMessage, kbAltF8, hcNoContext, "Alt+F8") +
        TMenuItem("Pre~v~ious message", cmPrevMessage, kbAltF7, hcNoContext, "Alt+F7") +
        TMenuLine() + TMenuItem("Pro~j~ect...", cmProject, kbNoKey, hcNoContext) +
        TMenuItem("~L~inker", cmLinkOption, kbNoKey, hcNoContext) +
        TMenuItem("~P~rogrammer-Port", cmSetPort, kbNoKey, hcNoContext) +
        TMenuItem("~M~icrocontroller & Programmer", cmSetMCU, kbNoKey, hcNoContext) + TMenuLine() +
        TMenuItem("~R~eset Controller", cmResetMCU, kbNoKey, hcNoContext) +
        TMenuItem("Record pin ~t~race", cmSimRecord, kbNoKey, hcNoContext) +
        TMenuItem("Show pin trac~e~", cmSimShowTrace, kbNoKey, hcNoContext) +
        TMenuItem("E~x~port trace as VCD...", cmSimExportVcd, kbNoKey, hcNoContext) +
        TMenuItem("F~u~ses", cmSetFuse, kbNoKey, hcNoContext) +
        TMenuItem("Rea~d~ Fuses", cmReadFuses, kbNoKey, hcNoContext) +
        TMenuItem("Fuse ~b~its...", cmFuseBits, kbNoKey, hcNoContext) +
        TSubMenu("~D~ebug", hcNoContext) + DebugMenuItems() +
        TSubMenu("~R~S232-Monitor", hcNoContext) +
        TMenuItem("~O~pen Monitor", cmRSStart, kbNoKey, hcNoContext) +
        TMenuItem("~C~lose Monitor", cmRSStop, kbNoKey, hcNoContext) + TMenuLine() +
        TMenuItem("C~l~ear Monitor-Window", cmRSClear, kbNoKey, hcNoContext) +
        TMenuItem("Lo~g~ to file...", cmRSLog, kbNoKey, hcNoContext) +
        TMenuItem("~T~imestamps", cmRSTimestamps, kbNoKey, hcNoContext,
                  SettingsExt.MonitorTimestamps ? "On" : "Off") +
        TMenuItem("~H~ex view", cmRSHexView, kbNoKey, hcNoContext,
                  SettingsExt.MonitorHexView ? "On" : "Off") +
        TMenuItem("UTF-~8~", cmRSUtf8, kbNoKey, hcNoContext,
                  SettingsExt.MonitorCodePage ? "Off" : "On") +
        TMenuItem("~S~end file...", cmRSSendFile, kbNoKey, hcNoContext) +
        TMenuItem("~P~lot", cmRSPlot, kbNoKey, hcNoContext) + TMenuLine() +
        TMenuItem("~B~oard reset (DTR pulse)", cmRSResetBoard, kbShiftF2, hcNoContext, "Shift+F2") +
        TMenuItem("~D~TR", cmRSDtr, kbCtrlF10, hcNoContext, "Ctrl+F10  On") +
        TMenuItem("~R~TS", cmRSRts, kbCtrlF11, hcNoContext, "Ctrl+F11  On") +
        TMenuItem("Send brea~k~", cmRSBreak, kbCtrlF12, hcNoContext, "Ctrl+F12") +
        TMenuItem("Loc~a~l echo", cmRSEcho, kbShiftF11, hcNoContext,
                  (TermParams.Misc & 1) ? "Shift+F11  On" : "Shift+F11  Off") +
        TMenuItem("Send he~x~...", cmRSSendHex, kbShiftF12, hcNoContext, "Shift+F12") +
        TMenuLine() + TMenuItem("S~e~ttings", cmSetTermSet, kbNoKey, hcNoContext) +
        TSubMenu("~W~indow", hcNoContext) + StdWindowMenuItems() + TSubMenu("~I~nfo", hcNoContext) +
        TMenuItem("~A~bout...", cmAbout, kbNoKey, hcNoContext) +
        TMenuItem("~H~elp contents", cmHelpContents, kbNoKey, hcNoContext);
    return std::make_unique<TMenuBar>(r, std::move(bar));
}

std::unique_ptr<TStatusLine> TTOLVE::InitStatusLine(TRect r) {
    // The last 12 columns of the bottom row stay free for the heap view inserted below.
    TRect line(r.A.X, r.B.Y - 1, r.B.X - 12, r.B.Y);
    auto def = TStatusDef(0, 0xEFFF) + TStatusItem{"~F10~ Menu", kbNoKey, cmNothing} +
               TStatusItem{"~F3~ Open", kbF3, cmOpen} + TStatusItem{"~F4~ New", kbF4, cmNew} +
               TStatusItem{"~Alt+F3~ Close", kbAltF3, cmClose} +
               TStatusItem{"~Alt+X~ exit", kbAltX, cmQuit} + StdStatusKeys();
    std::vector<TStatusDef> defs;
    defs.push_back(std::move(def));
    defs.push_back(DebugStatusDef());
    auto status = std::make_unique<TMessageStatusLine>(line, std::move(defs));
    status->GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    Heap = Insert(std::make_unique<THeapView>(TRect(r.B.X - 12, r.B.Y - 1, r.B.X, r.B.Y)));
    Heap->GrowMode = gfGrowAll;
    // Read at each tick of the clock, which wakes the program once a second
    // anyway: a tick that comes a moment early must not skip a reading.
    Heap->ReadInterval = std::chrono::milliseconds(900);
    return status;
}

void TTOLVE::HandleEvent(TEvent& event) {
    TApplication::HandleEvent(event);
    // The framework and the views see the event first; one they have cleared is no longer a
    // command and stops here.
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
        case cmNew:
            NewEditWindow();
            break;
        case cmNewFromExample:
            NewFromExample();
            break;
        case cmSaveAll:
            SaveAll();
            break;
        case cmCloseAll:
            CloseAll();
            break;
        case cmOpen:
            OpenFile();
            break;
        case cmChangeDir:
            ChDir();
            break;
        case cmCalculator:
            Calculator();
            break;
        case cmCalendar:
            Calendar();
            break;
        case cmAscii:
            AsciiWindow();
            break;
        case cmSetMCU:
            SetMCU();
            break;
        case cmLspComplete:
        case cmLspHover:
        case cmLspCompletePick:
        case cmLspAutoComplete:
        case cmLspHoverBox:
            LspCommand(event.Message.Command);
            break;
        case cmSyntaxColours:
            ToggleSyntaxColours();
            break;
        case cmSetPort:
            SetPort();
            break;
        case cmSetFuse:
            SetFuse();
            break;
        case cmSetTermSet:
            SetTermPara();
            break;
        case cmCompileMake:
            CompileMake();
            break;
        case cmFlash:
            FlashMCU();
            break;
        case cmLinkOption:
            LinkerOptions();
            break;
        case cmResetMCU:
            ResetMCU();
            break;
        case cmSimRecord:
            ToggleTraceRecording();
            break;
        case cmSimShowTrace:
            ShowTrace();
            break;
        case cmSimExportVcd:
            ExportTraceVcd();
            break;
        case cmReadFuses:
            ReadFuses();
            break;
        case cmFuseBits:
            ChosenChipFuseBits();
            break;
        case cmBuildFlash:
            BuildAndFlash();
            break;
        case cmBuildAll:
            BuildAll();
            break;
        case cmProject:
            EditProject();
            break;
        case cmNextMessage:
            NextMessage(1);
            break;
        case cmPrevMessage:
            NextMessage(-1);
            break;
        case cmGoToMessage:
            // InfoLong carries the line index that the output window put there.
            GoToMessage(static_cast<int>(event.Message.InfoLong));
            break;
        case cmRSStart:
            RS232Window();
            break;
        case cmRSStop:
            RS232WindowClose();
            break;
        case cmRSLog:
            RS232Log();
            break;
        case cmRSTimestamps:
            ToggleMonitorTimestamps();
            break;
        case cmRSHexView:
            ToggleMonitorHexView();
            break;
        case cmRSSendFile:
            RS232SendFile();
            break;
        case cmRSPlot:
            RS232Plot();
            break;
        case cmRSUtf8:
            ToggleMonitorUtf8();
            break;
        case cmRSResetBoard:
        case cmRSDtr:
        case cmRSRts:
        case cmRSBreak:
        case cmRSEcho:
        case cmRSSendHex:
            MonitorLine(event.Message.Command);
            break;
        case cmAbout:
            ShowAboutBox();
            break;
        case cmHelpContents:
            ShowHelp("contents");
            break;
        default:
            // DebugCommand gets the first look and NavCommand runs only if it declines. When
            // neither takes the command, the return skips ClearEvent and leaves the event as it
            // is.
            if (!DebugCommand(event.Message.Command) && !NavCommand(event)) return;
            break;
    }
    ClearEvent(event);
}

void TTOLVE::Idle() {
    TApplication::Idle();
    if (Clock) Clock->Update();
    if (Heap) Heap->Update();
    // Tile and Cascade are offered only while some visible window can be tiled. Looking at this in
    // each pass means that opening or closing a window need not update the commands itself.
    bool tileable = DeskTop && DeskTop->FirstThat([](TView* v) {
        return (v->Options & ofTileable) && (v->State & sfVisible);
    });
    if (tileable) {
        EnableCommand(cmTile);
        EnableCommand(cmCascade);
    } else {
        DisableCommand(cmTile);
        DisableCommand(cmCascade);
    }
    SerialIdle();
    SimulatorIdle();
    DebugIdle();
    LspIdle();
    LoadingIdle();
    // Here rather than while the focus moves: the editor may ask about a
    // file changed on disk, and a question needs a settled desktop.
    if (auto* front = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
        front && front->Editor)
        front->Editor->CheckDiskWhenDue();
    // The editors' colouring states, a slice each, so that a far jump finds
    // them ready; while any is left, the loop does not sleep between slices.
    EditorsBusy = false;
    // Each editor gets its slice in each pass; a single one with work left is enough to set
    // EditorsBusy.
    if (DeskTop)
        DeskTop->ForEach([&](TView* v) {
            if (auto* w = dynamic_cast<TEditWindow*>(v); w && w->Editor && w->Editor->SyntaxIdle())
                EditorsBusy = true;
        });
    RecoveryIdle();
}

void TTOLVE::LoadingIdle() {
    // Large files read on, a slice each, the front window's first.
    FilesLoading = false;
    if (!DeskTop) return;
    std::vector<TFileEditor*> loading;
    DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (w && w->Editor && w->Editor->Loading()) loading.push_back(w->Editor);
    });
    if (loading.empty()) return;
    // The first loading editor is the fallback; one whose owner is the desktop's current window
    // takes its place. Only the chosen one reads in this pass.
    TFileEditor* e = loading.front();
    for (TFileEditor* l : loading)
        if (DeskTop->Current && l->Owner == DeskTop->Current) e = l;
    // What is read so far shows before the next slice is read.
    Flush();
    e->LoadMore();
    // The list was made before this slice: with two files in it, one is still unfinished even if
    // the slice completes the other, so the flag is true. With one file, its own state decides.
    FilesLoading = loading.size() > 1 || e->Loading();
}

TProgram::TIdleClock::time_point TTOLVE::NextIdleDeadline(TIdleClock::time_point now) {
    // Starts from the framework's deadline and lets each source pull it earlier; the smallest time
    // wins. Timed work added to Idle needs an entry here, or it waits until something else wakes
    // the loop.
    TIdleClock::time_point due = TApplication::NextIdleDeadline(now);
    const auto take = [&due](TIdleClock::time_point t) { due = std::min(due, t); };
    if (Clock) take(TClockView::NextTick(now));
    // With the clock there, the figure is read at its ticks (see InitStatusLine).
    if (Heap && !Clock) take(Heap->NextRead());
    take(MonitorDeadline(now));
    if (Sim && BoardStale) take(LastBoardDraw + BoardRedrawGap);
    // The debugger's answers come through its descriptors; its time-outs
    // and the link's connect retries are looked at on this pace.
    if (Debug.Debugger) take(now + DebugPollGap);
    take(RecoveryDeadline(now));
    // Overdue edits would give a time in the past, which is raised to now; with none queued
    // NextDue is max() and leaves due as it was.
    if (Lsp) take(std::max(now, Lsp->NextDue()));
    if (LspWritePending()) take(now + DebugPollGap);
    return due;
}

void TTOLVE::StatusWindow() {
    TRect r = GetExtent();
    // These are desktop rows, which begin below the menu bar, so r.B.Y - 2 is the desktop's bottom
    // edge and the window is OutHeight - 2 rows high.
    auto w =
        std::make_unique<TOutputWindow>(TRect(0, r.B.Y - OutHeight, r.B.X, r.B.Y - 2), "Output");
    w->Flags = 0;
    w->Palette = wpCyanWindow;
    // When the terminal changes size it stays ten rows high on the status line.
    w->GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    OutWindow = DeskTop->Insert(std::move(w));
}

void TTOLVE::SetScreenSize(int width, int height) {
    if (!OutWindow || !DeskTop) {
        TApplication::SetScreenSize(width, height);
        return;
    }
    // Which windows lie above the output window: those that reach down to it
    // follow its top edge, the others are only kept clear of it. A desktop
    // too low for a window above the output window says nothing about where
    // windows belong; the list from before it shrank that far is kept.
    const int oldTop = OutWindow->Origin.Y;
    if (oldTop >= TWindow::MinWinSize.Y) {
        AboveOutput.clear();
        // Noted before the resize, because grow modes then move the edges. With the output
        // window's top at 13, a window ending at 13 is touching, one ending at 9 is merely above,
        // and one ending at 15 overlaps and is left out.
        DeskTop->ForEach([&](TView* v) {
            const int bottom = v->Origin.Y + v->Size.Y;
            if (v != OutWindow && bottom <= oldTop) AboveOutput.push_back({v, bottom == oldTop});
        });
    } else {
        // Drops windows closed in the meantime, comparing addresses only; the loop further down
        // would otherwise use a pointer to a window that is gone.
        std::erase_if(AboveOutput, [&](const TAboveOutput& a) {
            return !DeskTop->FirstThat([&](TView* v) { return v == a.Window; });
        });
    }
    TApplication::SetScreenSize(width, height);

    // Grow modes alone lose the window's height once the desktop was lower
    // than it; it is placed anew instead.
    const TPoint desk = DeskTop->Size;
    // The height wanted is OutHeight - 2. Were that 10, a desktop of 23 rows would give rows 13 to
    // 23, and one of 8 rows would give 0 to 8, the whole desktop.
    const TRect out(0, std::max(0, desk.Y - (OutHeight - 2)), desk.X, desk.Y);
    if (out != OutWindow->GetBounds()) OutWindow->ChangeBounds(out);
    for (const TAboveOutput& a : AboveOutput) {
        TRect r = a.Window->GetBounds();
        const int height = r.Height();
        // With the output top at 20, a touching window from 0 to 13 is stretched to 0 to 20. One
        // that is not touching, from 5 to 11, moves to 2 to 8 when the output top is 8, and
        // shrinks to 0 to 4 when it is 4.
        if (a.Touching || r.B.Y > out.A.Y) r.B.Y = out.A.Y;
        // One that no longer fits moves up before it shrinks.
        r.A.Y = a.Touching ? std::min(r.A.Y, std::max(0, r.B.Y - 1)) : std::max(0, r.B.Y - height);
        if (r != a.Window->GetBounds()) a.Window->Locate(r);
    }
    TScreen::LayoutChanged();
}

TRect TTOLVE::EditWindowBounds() {
    TRect r = GetExtent();
    // OutHeight includes the two rows of menu bar and status line, so in desktop rows this bottom
    // is the output window's top edge, and SetScreenSize treats a new window as touching.
    return TRect(0, 0, r.B.X, r.B.Y - OutHeight);
}

void TTOLVE::NewEditWindow() {
    auto w = std::make_unique<TEditWindow>(EditWindowBounds(), "", wnNoNumber);
    // Every shadow drawn from now on is one column wide.
    TView::ShadowSize = {1, 1};
    w->Palette = wpBlueWindow;
    InsertWindow(std::move(w));
}

void TTOLVE::OpenFile() {
    // The buffer goes in with the wildcard and comes back with the chosen name; after a cancel it
    // is not used.
    char fileName[256] = "*.c;*.h";
    auto d = std::make_unique<TFileDialog>("*.c;*.h", "Open file", "~F~ile name",
                                           fdOKButton | fdOpenButton, 1);
    if (ExecuteDialog(std::move(d), fileName) != cmCancel)
        InsertEditWindow(MakeEditWindow(fileName, false));
}

void TTOLVE::ChDir() {
    auto d = ValidView(std::make_unique<TChDirDialog>(cdHelpButton, 101));
    // d keeps ownership while the dialog runs, and the dialog is freed at the end of this method.
    if (d) DeskTop->ExecView(d.get());
    CrashWorkDir = CurrentDirectory();
}

void TTOLVE::ShowAboutBox() {
    // The literal is split after \x03 because a hex escape takes in every hex digit that follows,
    // and the A of AVR is one. The second \x03 needs no split, as w is no hex digit. Each \x03
    // centres its line and \r starts a new one.
    MessageBox(
        "\x03"
        "AVR-Programming v0.002\r\x03with ISP for beginners",
        mfInformation | mfOKButton);
}

void TTOLVE::SendOutputUpdate(const TToolReport* report) {
    TEvent ev;
    ev.What = evBroadcast;
    ev.Message.Command = cmOutputUpdate;
    // The output window casts the pointer back to const, so it does not change the report. Null is
    // allowed and makes the window count the lines by their kinds.
    ev.Message.InfoPtr = const_cast<TToolReport*>(report);
    // Delivered at once instead of queued, so the output window reads the report while the
    // caller's pointer is still good.
    HandleEvent(ev);
    // The tools block the loop next: what the window shows must be out now.
    Flush();
}
