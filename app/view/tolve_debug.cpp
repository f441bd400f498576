// The Debug menu and the breakpoints: toggled on the front editor's line
// (or by a click in its margin), drawn by every editor of their file,
// following its text, and kept per project between runs.
#include <algorithm>
#include <string>
#include <vector>

#include "app/view/commands.h"
#include "app/view/message_status_line.h"
#include "app/view/tolve_app.h"
#include "debug/view/breakpoints_dialog.h"
#include "debug/view/watchpoint_dialog.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "project/project_file.h"
#include "settings/core/user_dirs.h"
#include "sim/view/board_window.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"

namespace {

// The breakpoints file that keeps file's breakpoints, and the folder its
// names are relative to (empty: full names).
struct TKeptIn {
    // Full name of the breakpoints file. Debug.LoadedFiles and Debug.DirtyFiles hold these names,
    // not those of source files, so source files kept together are read and written as one.
    std::string Path;
    std::string Base;
};

// One FindProject result serves twice: it picks the breakpoints file, and it becomes the base for
// the names in it. LoadBreakpointsFor and SaveBreakpoints must both take the pair from here, or
// names written against one folder would be read against another.
TKeptIn KeptIn(const std::string& file) {
    const std::string project = FindProject(file);
    return {BreakpointsFileFor(project, StateFolder()), project};
}

// Every edit window that shows a file (not the clipboard, not untitled).
std::vector<TEditWindow*> FileWindows(TDeskTop* desk) {
    // The windows are collected first and handed back as a list, so callers work on them after the
    // walk over the desktop is done. Callers use w->Editor without a test of their own, because a
    // window without an editor is left out here.
    std::vector<TEditWindow*> out;
    if (!desk) return out;
    desk->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (w && w->Editor && !w->Editor->IsClipboard() && !w->Editor->FileName.empty())
            out.push_back(w);
    });
    return out;
}

// The cast finds null when the status line is of another type or not there yet; the message is
// then dropped without a sign.
void Say(const std::string& text) {
    if (auto* status = dynamic_cast<TMessageStatusLine*>(TProgram::StatusLine))
        status->ShowMessage(text);
}

}  // namespace

// The key code and the key's text are separate arguments, so a changed key needs both, and
// DebugStatusDef repeats some of them. Which items can be chosen is decided elsewhere, by
// UpdateDebugCommands.
std::vector<TMenuItem> TTOLVE::DebugMenuItems() {
    std::vector<TMenuItem> items;
    items.emplace_back("~S~tart / continue", cmDebugStart, kbCtrlF7, hcNoContext, "Ctrl+F7");
    items.emplace_back("Step ~o~ver", cmDebugStepOver, kbShiftF8, hcNoContext, "Shift+F8");
    items.emplace_back("Step ~i~nto", cmDebugStepInto, kbF7, hcNoContext, "F7");
    items.emplace_back("Step o~u~t", cmDebugStepOut, kbShiftF7, hcNoContext, "Shift+F7");
    items.emplace_back("Run to ~c~ursor", cmDebugRunToCursor, kbCtrlF4, hcNoContext, "Ctrl+F4");
    items.emplace_back("~P~ause", cmDebugPause, kbAltF5, hcNoContext, "Alt+F5");
    items.emplace_back("~R~eset program", cmDebugReset, kbCtrlF3, hcNoContext, "Ctrl+F3");
    items.emplace_back("~E~nd debugging", cmDebugEnd, kbCtrlF2, hcNoContext, "Ctrl+F2");
    items.emplace_back();
    items.emplace_back("~T~oggle breakpoint", cmToggleBreakpoint, kbCtrlF8, hcNoContext, "Ctrl+F8");
    items.emplace_back("~B~reakpoints...", cmBreakpoints, kbCtrlF6, hcNoContext, "Ctrl+F6");
    items.emplace_back("~W~atch expression...", cmAddWatch, kbShiftF4, hcNoContext, "Shift+F4");
    items.emplace_back("D~a~ta watchpoint...", cmDebugWatchpoint, kbNoKey, hcNoContext, "");
    items.emplace_back();
    items.emplace_back("Re~g~isters", cmDebugRegisters, kbAltF2, hcNoContext, "Alt+F2");
    items.emplace_back("I/O registers by ~n~ame", cmDebugIoRegisters, kbAltF6, hcNoContext,
                       "Alt+F6");
    items.emplace_back("~M~emory", cmDebugMemory, kbAltF9, hcNoContext, "Alt+F9");
    items.emplace_back();
    items.emplace_back("~D~ebug target...", cmDebugTarget, kbShiftF3, hcNoContext, "Shift+F3");
    return items;
}

// The range runs from hcDebugging to hcDebugging, so this line is for that one context, the one
// GetHelpCtx reports during a session.
TStatusDef TTOLVE::DebugStatusDef() {
    // The run's keys in sight; the usual ones still work, hidden.
    return TStatusDef(hcDebugging, hcDebugging) + TStatusItem{"~F7~ Into", kbF7, cmDebugStepInto} +
           TStatusItem{"~Shift+F8~ Over", kbShiftF8, cmDebugStepOver} +
           TStatusItem{"~Shift+F7~ Out", kbShiftF7, cmDebugStepOut} +
           TStatusItem{"~Ctrl+F7~ Go", kbCtrlF7, cmDebugStart} +
           TStatusItem{"~Ctrl+F2~ End", kbCtrlF2, cmDebugEnd} + TStatusItem{"", kbF3, cmOpen} +
           TStatusItem{"", kbF4, cmNew} + StdStatusKeys();
}

// A context that a view sets itself wins: hcDebugging replaces nothing but hcNoContext. Starting,
// running and stopped all count as debugging.
uint16_t TTOLVE::GetHelpCtx() {
    const uint16_t h = TApplication::GetHelpCtx();
    const bool debugging = Debug.State != TDebugState::Idle && Debug.State != TDebugState::Ended;
    return h == hcNoContext && debugging ? hcDebugging : h;
}

// Returns true when the command was taken. The chip views are asked first, then the commands that
// work without a session, and last those that need a debugger.
bool TTOLVE::DebugCommand(uint16_t command) {
    if (ChipViewCommand(command)) return true;
    switch (command) {
        case cmToggleBreakpoint:
        case cmMarginClick:
            ToggleBreakpoint();
            return true;
        case cmDebugStart:
            StartDebugging();
            return true;
        case cmDebugEnd:
            EndDebugging();
            return true;
        case cmAddWatch:
            AddWatch();
            return true;
        case cmBreakpoints:
            BreakpointsDialog();
            return true;
        case cmDebugTarget:
            DebugTargetDialog();
            return true;
        default:
            break;
    }
    // Without a debugger the stepping commands are reported as not taken, and the second switch
    // can use d without further tests.
    TDebugger* d = Debug.Debugger.get();
    if (!d) return false;
    switch (command) {
        case cmDebugStepOver:
            d->StepOver();
            return true;
        case cmDebugStepInto:
            d->StepInto();
            return true;
        case cmDebugStepOut:
            d->StepOut();
            return true;
        case cmDebugPause:
            d->Pause();
            return true;
        case cmDebugReset:
            d->ResetProgram();
            return true;
        case cmDebugRunToCursor: {
            auto* w = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
            if (w && w->Editor && !w->Editor->FileName.empty())
                d->RunToLine(w->Editor->FileName, w->Editor->CurPos.Y + 1);
            else
                Say("Run to cursor runs to the cursor's line in an editor window");
            return true;
        }
        default:
            return false;
    }
}

// Serves the menu command and the margin click alike; both act on the line of the cursor in the
// front editor.
void TTOLVE::ToggleBreakpoint() {
    auto* w = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
    if (!w || !w->Editor || w->Editor->IsClipboard()) {
        Say("Breakpoints go on a line of an editor window");
        return;
    }
    TFileEditor& e = *w->Editor;
    if (e.FileName.empty()) {
        Say("Save the text first: a breakpoint belongs to a file");
        return;
    }
    DebugIdle();  // the lines as the text has them now
    const int line = e.CurPos.Y + 1;
    const bool added = Debug.Breakpoints.Toggle(e.FileName, line);
    Debug.DirtyFiles.insert(KeptIn(e.FileName).Path);
    // Several windows can show the same file, and the marks belong to the window's editor, so each
    // of them is given the new set.
    for (TEditWindow* other : FileWindows(DeskTop))
        if (other->Editor->FileName == e.FileName) ShowLineMarks(*other);
    // The debugger gets the whole list again, not the single change.
    if (Debug.Debugger) Debug.Debugger->SetBreakpoints(Debug.Breakpoints.Specs());
    Say((added ? "Breakpoint set on line " : "Breakpoint removed from line ") +
        std::to_string(line));
    SaveBreakpoints();
}

// Builds the marks from the breakpoint list and the place of the stop, replacing what the editor
// had. It also notes in Debug.Shown what was shown, so that DebugIdle can tell later whether the
// text has changed since.
void TTOLVE::ShowLineMarks(TEditWindow& w) {
    TFileEditor& e = *w.Editor;
    std::vector<TEditor::TLineMark> marks;
    for (const TBreakpoint* b : Debug.Breakpoints.InFile(e.FileName))
        marks.push_back({b->Line, static_cast<uint8_t>(TEditor::lmBreakpoint |
                                                       (b->Enabled ? 0 : TEditor::lmDisabled))});
    // Taken before the current line is added: a stop alone does not open the margin.
    const bool hasBreakpoints = !marks.empty();
    if (Debug.State == TDebugState::Stopped && Debug.Where.File == e.FileName &&
        Debug.Where.Line > 0)
        marks.push_back({Debug.Where.Line, TEditor::lmCurrent});
    e.SetLineMarks(marks);
    w.ShowMargin(hasBreakpoints || e.HasTextNotes());
    // Tag 0 means the editor has none yet. Debug.Shown is keyed by the tag, and the numbers come
    // from the counter in Recovery, so no second counter may be used for them.
    if (e.AppTag == 0) e.AppTag = Recovery.NextTag++;
    Debug.Shown[e.AppTag] = {e.FileName, e.Changes};
}

// Brings the list, the marks and the session up to date. Editors come first, so that the list has
// the right lines before the debugger is served; the finished session is dropped near the end, and
// files are written last. ToggleBreakpoint, BreakpointsDialog and StartDebugging call it before
// they use line numbers.
void TTOLVE::DebugIdle() {
    std::set<uint64_t> alive;
    for (TEditWindow* w : FileWindows(DeskTop)) {
        TFileEditor& e = *w->Editor;
        if (e.AppTag == 0) e.AppTag = Recovery.NextTag++;
        alive.insert(e.AppTag);
        const auto shown = Debug.Shown.find(e.AppTag);
        // A window not seen before, or one whose text got another file name: the marks in it are
        // not yet those of this file, so they are made from the list instead of being read back.
        if (shown == Debug.Shown.end() || shown->second.File != e.FileName) {
            LoadBreakpointsFor(e.FileName);
            ShowLineMarks(*w);
            continue;
        }
        if (shown->second.Changes == e.Changes) continue;
        shown->second.Changes = e.Changes;
        // The text changed: its breakpoints are where its marks went.
        std::vector<int> lines;
        bool lost = false;
        for (const TEditor::TLineMark& m : e.LineMarksNow()) {
            if (!(m.Kind & TEditor::lmBreakpoint)) continue;
            lines.push_back(m.Line);
            lost = lost || m.Line == 0;
        }
        const size_t before = Debug.Breakpoints.All().size();
        std::vector<int> old;
        for (const TBreakpoint* b : Debug.Breakpoints.InFile(e.FileName)) old.push_back(b->Line);
        Debug.Breakpoints.SetLines(e.FileName, lines);
        std::vector<int> now;
        for (const TBreakpoint* b : Debug.Breakpoints.InFile(e.FileName)) now.push_back(b->Line);
        // Typing below the last breakpoint changes the text but no line, and then no file needs
        // writing.
        if (now != old) Debug.DirtyFiles.insert(KeptIn(e.FileName).Path);
        // A text read anew lost its marks; two breakpoints that met are one.
        if (lost || Debug.Breakpoints.All().size() != before) ShowLineMarks(*w);
    }
    // Entries of windows that are gone are dropped; the windows seen in this pass are in alive.
    std::erase_if(Debug.Shown, [&](const auto& s) { return !alive.contains(s.first); });
    if (Debug.Debugger) Debug.Debugger->Service();
    // Values can arrive while the program stays stopped, so the open windows are filled again in
    // each such pass, without making new ones.
    if (Debug.Debugger && Debug.State == TDebugState::Stopped) UpdateDebugWindows(false);
    // However many simulator lines came since the last pass, the board is drawn once. The pointer
    // is looked up on the desktop before it is used.
    if (Debug.BoardStale && Debug.BoardWindow && DeskTop &&
        DeskTop->FirstThat([this](TView* v) { return v == Debug.BoardWindow; })) {
        Debug.BoardStale = false;
        Debug.BoardWindow->View->DrawView();
    }
    if (Debug.Over) {
        // Ended in its own call: it goes now, outside of it.
        Debug.Over = false;
        // The debugger was built with a reference to the relay, so it has to go first.
        Debug.Debugger.reset();
        Debug.Relay.reset();
    }
    UpdateDebugCommands();
    if (!Debug.DirtyFiles.empty()) SaveBreakpoints();
}

void TTOLVE::BreakpointsDialog() {
    DebugIdle();  // the lines as the texts have them now
    // Taken before the dialog runs. When the last breakpoint of a file is removed there, Files()
    // no longer names that file, and its breakpoints file would keep the removed one.
    const std::vector<std::string> files = Debug.Breakpoints.Files();
    auto d = std::make_unique<TBreakpointsDialog>(
        Debug.Breakpoints,
        [](const std::string& title, std::string& value) {
            return InputBox("Breakpoint", title, value, 120) == cmOK;
        },
        &Debug.Watchpoints,
        [](TWatchpointSpec& spec) {
            TWatchpointDialog ask(spec);
            if (DeskTop->ExecView(&ask) != cmOK) return false;
            spec = ask.Spec();
            return true;
        });
    // d still owns the dialog; its results are read after ExecView has returned.
    TBreakpointsDialog* dialog = d.get();
    const uint16_t end = DeskTop->ExecView(dialog);
    const int chosen = dialog->Chosen();
    if (dialog->Changed) {
        for (const std::string& f : files) Debug.DirtyFiles.insert(KeptIn(f).Path);
        for (TEditWindow* w : FileWindows(DeskTop)) ShowLineMarks(*w);
        if (Debug.Debugger) Debug.Debugger->SetBreakpoints(Debug.Breakpoints.Specs());
        SaveBreakpoints();
    }
    // Watchpoints go to a running session here and into no file. Without a session they wait in
    // Debug.Watchpoints until StartDebugging passes them on.
    if (dialog->WatchpointsChanged && Debug.Debugger)
        Debug.Debugger->SetWatchpoints(Debug.Watchpoints.Specs());
    if (end == cmBreakpointGoTo && chosen >= 0 &&
        chosen < static_cast<int>(Debug.Breakpoints.All().size())) {
        // A copy, so the name and line hold even if the list changes while the source is opened.
        const TBreakpoint b = Debug.Breakpoints.All()[static_cast<size_t>(chosen)];
        ShowSourceLine(b.File, b.Line);
    }
}

// Sets the commands from Debug.State. When stopped, start (as continue), the steps, reset and end
// are on, while pause and target are off. When running, start and the steps go off and pause comes
// on.
void TTOLVE::UpdateDebugCommands() {
    const TDebugState s = Debug.State;
    const bool session =
        s == TDebugState::Starting || s == TDebugState::Running || s == TDebugState::Stopped;
    const bool stopped = s == TDebugState::Stopped;
    auto set = [](uint16_t command, bool on) {
        // Commands already in the wanted state are left alone, as this runs in every DebugIdle.
        if (on != CommandEnabled(command)) on ? EnableCommand(command) : DisableCommand(command);
    };
    set(cmDebugStart, !session || stopped);
    for (uint16_t c : {cmDebugStepOver, cmDebugStepInto, cmDebugStepOut, cmDebugRunToCursor})
        set(c, stopped);
    set(cmDebugPause, s == TDebugState::Running);
    set(cmDebugReset, session);
    set(cmDebugEnd, session);
    // Open with none too: data watchpoints are added there.
    set(cmBreakpoints, true);
    for (uint16_t c : {cmDebugRegisters, cmDebugIoRegisters, cmDebugMemory}) set(c, session);
    set(cmDebugTarget, !session);
}

// Adds what the file keeps to the list in memory; where both have the same file and line, the one
// in memory stays.
void TTOLVE::LoadBreakpointsFor(const std::string& file) {
    const TKeptIn kept = KeptIn(file);
    // insert reports false for a name already there, so a breakpoints file is read once. A failed
    // read counts too, and its message is not repeated.
    if (!Debug.LoadedFiles.insert(kept.Path).second) return;
    TBreakpointList read;
    std::string error;
    if (!LoadBreakpoints(kept.Path, kept.Base, read, error)) {
        Say("Breakpoints: " + error);
        return;
    }
    // Those of other files of the same keeping stay as they are.
    for (const TBreakpoint& b : read.All())
        if (!Debug.Breakpoints.Has(b.File, b.Line)) Debug.Breakpoints.All().push_back(b);
}

// Rewrites each dirty breakpoints file whole, from those breakpoints in memory that KeptIn assigns
// to it. If none are left, part stays empty and is still written, which clears the removed ones
// from the file.
void TTOLVE::SaveBreakpoints() {
    for (const std::string& path : Debug.DirtyFiles) {
        TBreakpointList part;
        std::string base;
        for (const TBreakpoint& b : Debug.Breakpoints.All()) {
            const TKeptIn kept = KeptIn(b.File);
            if (kept.Path != path) continue;
            base = kept.Base;
            part.All().push_back(b);
        }
        std::string error;
        // Only files in the state folder need that folder made first; a path elsewhere is written
        // as it is.
        if (path.starts_with(StateFolder() + "/")) {
            std::string folder;
            if (!EnsureStateFolder(folder, error)) {
                Say("Breakpoints: " + error);
                continue;
            }
        }
        // The :: picks the free function; the plain name would mean this method.
        if (!::SaveBreakpoints(path, base, part, error)) Say("Breakpoints: " + error);
    }
    // Cleared after failures too. DebugIdle saves whenever the set is not empty, so a path left in
    // it would bring the same message back on every pass.
    Debug.DirtyFiles.clear();
}
