// Following a name to its definition or declaration and back, its
// references listed with the build's messages, and the text formatted by
// clang-format in one undo step.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/view/commands.h"
#include "app/view/lsp_session.h"
#include "app/view/message_status_line.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/editor_commands.h"
#include "editor/file_editor.h"
#include "lsp/language_server.h"
#include "toolchain/clang_format.h"
#include "toolchain/output_lines.h"
#include "toolchain/text_filter.h"
#include "toolchain/tool_text.h"
#include "tui/app/desktop.h"
#include "tui/core/palettes.h"

// From toolchain/tool_output.h, whose MaxLineLength (the output window's)
// would clash with the editor's of the same name.
void PublishToolLines(const std::vector<std::string>& report);

namespace {

namespace fs = std::filesystem;

long NowMs() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Say(TTOLVE& app, const std::string& text) {
    if (auto* status = dynamic_cast<TMessageStatusLine*>(app.StatusLine))
        status->ShowMessage(ToolTextForScreen(text));
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The front window's file editor; null when the front window is none.
TFileEditor* FrontEditor(TTOLVE& app) {
    auto* w = dynamic_cast<TEditWindow*>(app.DeskTop ? app.DeskTop->Current : nullptr);
    if (!w || w == app.ClipboardWindow) return nullptr;
    return w->Editor;
}

TEditWindow* WindowOf(TTOLVE& app, const std::string& path) {
    TEditWindow* found = nullptr;
    app.DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!found && w && w != app.ClipboardWindow && w->Editor && !w->Editor->FileName.empty() &&
            SameFile(w->Editor->FileName, path))
            found = w;
    });
    return found;
}

TJumpPlace PlaceOf(const TFileEditor& editor) {
    const uint32_t start = editor.LineStart(editor.CurPtr);
    return {editor.FileName, editor.LineOfPtr(editor.CurPtr) - 1,
            static_cast<int>(editor.CurPtr - start)};
}

// The C name the cursor is on or just after.
std::string NameAt(const TFileEditor& editor) {
    auto inName = [&](uint32_t p) {
        const uint8_t c = editor.BufChar(p);
        return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    };
    uint32_t a = editor.CurPtr, b = editor.CurPtr;
    while (a > 0 && inName(a - 1)) --a;
    while (b < editor.BufLen && inName(b)) ++b;
    return editor.RangeText(a, b);
}

// The tool chain's and the system's headers are looked at, not edited:
// they belong to their packages.
bool IsLibraryFile(const std::string& path) {
    if (path.starts_with("/usr/") || path.starts_with("/opt/")) return true;
    return access(path.c_str(), W_OK) != 0 && access(path.c_str(), F_OK) == 0;
}

// Line (0-based) of the file, from its open editor or else from the disk.
std::string LineOfFile(TTOLVE& app, const std::string& path, int line) {
    if (TEditWindow* w = WindowOf(app, path)) {
        const TFileEditor& e = *w->Editor;
        const uint32_t start = e.LineMove(0, line);
        return e.RangeText(start, e.LineEnd(start));
    }
    std::ifstream in(path);
    std::string text;
    for (int n = 0; n <= line && std::getline(in, text); ++n) {
    }
    if (!in) return {};
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// While the formatter runs: Esc (or Ctrl+C) stops it, a new size is
// applied, other keys are dropped so that nothing lands in the text
// afterwards; past a moment the status line says what runs.
class TFormatWatch : public TRunWatch {
public:
    explicit TFormatWatch(TTOLVE& app) : App(app), Start(NowMs()) {}
    void Started(const std::string& program) override { Program = program; }
    bool Pump() override {
        TEvent ev;
        while (App.Term.GetEvent(ev, 0)) {
            if (ev.What == evCommand && ev.Message.Command == cmScreenResized) {
                const TPoint size = App.Term.Size();
                App.SetScreenSize(size.X, size.Y);
            } else if (ev.What == evKeyDown &&
                       (ev.KeyDown.KeyCode == kbEsc || (ev.KeyDown.KeyCode & 0xFF) == 0x03)) {
                Stop = true;
            }
        }
        if (!Shown && NowMs() - Start >= 200) {
            Say(App, "Formatting with " + Program + " - Esc stops");
            App.Flush();
            Shown = true;
        }
        return Stop;
    }

private:
    TTOLVE& App;
    long Start;
    std::string Program;
    bool Shown = false;
    bool Stop = false;
};

}  // namespace

bool TTOLVE::NavCommand(const TEvent& event) {
    const uint16_t command = event.Message.Command;
    const bool definition = command == cmGoToDefinition || command == cmCtrlClick;
    if (definition || command == cmGoToDeclaration || command == cmFindReferences) {
        TFileEditor* editor = FrontEditor(*this);
        // A click names its editor, which may be no file's (a dialog's).
        if (command == cmCtrlClick)
            editor = dynamic_cast<TFileEditor*>(static_cast<TEditor*>(event.Message.InfoPtr));
        const std::string what = command == cmFindReferences ? "Find references"
                                 : definition                ? "Go to definition"
                                                             : "Go to declaration";
        if (!editor || editor->FileName.empty()) {
            Say(*this, what + ": the front window holds no saved C file");
            return true;
        }
        const TJumpPlace from = PlaceOf(*editor);
        TLspPosition at{from.Line, from.Column};
        std::string file = from.File;
        TLanguageServer* server = LanguageServer;
        if (!server) {
            // The server of the editor's folder, told of the edits typed
            // so far, asked at the place in its copy of the text.
            server = LspSessionNow().ServerOf(*editor, &file);
            if (server) at = LspSessionNow().PositionOf(*editor, editor->CurPtr);
        }
        if (!server || !server->Ready()) {
            Say(*this, what + ": clangd does not run (package clangd-14)");
            return true;
        }
        const std::string name = NameAt(*editor);
        if (command == cmFindReferences) {
            server->References(file, at, [this, name](std::vector<TLspLocation> found) {
                ShowReferences(found, name);
            });
            return true;
        }
        auto jump = [this, from, what](std::vector<TLspLocation> found) {
            if (found.empty()) {
                Say(*this, what + ": nothing found for the name at the cursor");
                return;
            }
            const TLspLocation& to = found.front();
            Jumps.Push(from);
            if (!OpenAt(to.File, to.Range.Start.Line, to.Range.Start.Column)) Jumps.Back();
        };
        if (definition)
            server->Definition(file, at, jump);
        else
            server->Declaration(file, at, jump);
        return true;
    }
    switch (command) {
        case cmJumpBack:
            if (auto back = Jumps.Back())
                OpenAt(back->File, back->Line, back->Column);
            else
                Say(*this, "No jump to go back from");
            return true;
        case cmFormatFile:
        case cmFormatBlock:
            FormatFront(command == cmFormatBlock);
            return true;
        default:
            return false;
    }
}

bool TTOLVE::OpenAt(const std::string& file, int line, int column) {
    TEditWindow* window = WindowOf(*this, file);
    if (window) {
        if (!(window->State & sfVisible)) window->Show();
        window->Select();
    } else {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            Say(*this, file + ": no such file here");
            return false;
        }
        auto w = std::make_unique<TEditWindow>(EditWindowBounds(), file, wnNoNumber);
        w->Palette = wpBlueWindow;
        window = static_cast<TEditWindow*>(InsertWindow(std::move(w)));
        // The editor has said why it could not load the file.
        if (!window) return false;
        window->Editor->ReadOnly = IsLibraryFile(window->Editor->FileName);
    }
    TFileEditor& editor = *window->Editor;
    const uint32_t start = editor.LineMove(0, std::max(line, 0));
    const uint32_t p =
        std::min(start + static_cast<uint32_t>(std::max(column, 0)), editor.LineEnd(start));
    editor.Lock();
    editor.SetCurPtr(p, 0);
    editor.TrackCursor(true);
    editor.Unlock();
    if (editor.ReadOnly) Say(*this, fs::path(file).filename().string() + " is read-only here");
    return true;
}

void TTOLVE::ShowReferences(const std::vector<TLspLocation>& found, const std::string& name) {
    if (found.empty()) {
        Say(*this, "No references found to " + (name.empty() ? "the name" : "'" + name + "'"));
        return;
    }
    std::vector<std::string> rows;
    rows.push_back(std::to_string(found.size()) + " references to " + name + ":");
    for (const TLspLocation& loc : found)
        rows.push_back(loc.File + ":" + std::to_string(loc.Range.Start.Line + 1) + ": " +
                       LineOfFile(*this, loc.File, loc.Range.Start.Line));
    PublishToolLines(rows);
    // Each row names its place as the output line shows it; the open
    // editors' marks follow later edits, as for the build's messages.
    MessageTargets.clear();
    for (size_t n = 0; n < rows.size() && n < static_cast<size_t>(LineCount); ++n) {
        TMessageTarget& t = MessageTargets.emplace_back();
        t.Shown = Lines[n];
        if (n == 0) continue;
        const TLspLocation& loc = found[n - 1];
        t.Message.Kind = TMessageKind::Note;
        t.Message.File = loc.File;
        t.Message.Line = loc.Range.Start.Line + 1;
        t.Message.Column = loc.Range.Start.Column + 1;
        t.Message.Text = "reference to " + name;
        t.Path = loc.File;
        if (TEditWindow* w = WindowOf(*this, loc.File); w && !w->Editor->Modified)
            MarkTarget(t, *w->Editor);
    }
    SendOutputUpdate();
    if (OutWindow) {
        if (!(OutWindow->State & sfVisible)) OutWindow->Show();
        OutWindow->Interior->SetCurrent(0);
    }
    Say(*this, std::to_string(found.size()) + " references: Alt+F8 goes to the next");
}

void TTOLVE::FormatFront(bool block) {
    TFileEditor* editor = FrontEditor(*this);
    if (!editor) return;
    if (editor->ReadOnly) {
        editor->RefuseEdit();
        return;
    }
    if (editor->Loading()) {
        Say(*this, "The file is still being read: format it when it is whole");
        return;
    }
    if (!Formatter) {
        const char* path = getenv("PATH");
        Formatter = FindClangFormat(path ? path : "");
    }
    if (Formatter->empty()) {
        // Asked again next time: the package may have been installed since.
        Formatter.reset();
        Say(*this, ClangFormatMissing);
        return;
    }
    // clang-format looks for the project's .clang-format from the file's
    // folder up; an untitled text is taken as a C file in the working one.
    std::string name = editor->FileName;
    if (name.empty()) {
        std::error_code ec;
        name = (fs::current_path(ec) / "untitled.c").string();
    }
    int first = 0, last = 0;
    if (block) {
        const uint32_t a = editor->HasSelection() ? editor->SelStart : editor->CurPtr;
        uint32_t b = editor->HasSelection() ? editor->SelEnd : editor->CurPtr;
        // A selection that ends at a line's start ends on the line before.
        if (b > a && editor->LineStart(b) == b) --b;
        first = editor->LineOfPtr(a);
        last = editor->LineOfPtr(b);
    }
    const std::string text = editor->RangeText(0, editor->BufLen);
    TFormatWatch watch(*this);
    const TFilterResult result =
        RunTextFilter(ClangFormatCommand(*Formatter, name, first, last), text, &watch);
    if (result.Cancelled) {
        Say(*this, "Formatting stopped: the text is as it was");
        return;
    }
    if (!result.Ok()) {
        std::string why = result.Err.substr(0, result.Err.find('\n'));
        if (why.empty()) why = "exit status " + std::to_string(result.Status);
        Say(*this, *Formatter + " failed: " + why);
        return;
    }
    // Only what changed is replaced, so that the marks before and after it
    // (breakpoints, message places) stay where they are.
    const std::string& out = result.Out;
    size_t head = 0;
    while (head < text.size() && head < out.size() && text[head] == out[head]) ++head;
    // Never inside a character.
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) --head;
    size_t tail = 0;
    while (tail < text.size() - head && tail < out.size() - head &&
           text[text.size() - 1 - tail] == out[out.size() - 1 - tail])
        ++tail;
    while (tail > 0 && (static_cast<unsigned char>(text[text.size() - tail]) & 0xC0) == 0x80)
        --tail;
    if (text == out) {
        Say(*this, "Already formatted");
        return;
    }
    editor->ReplaceKeepingLine(static_cast<uint32_t>(head),
                               static_cast<uint32_t>(text.size() - tail),
                               std::string_view(out).substr(head, out.size() - head - tail));
    Say(*this,
        block ? "Block formatted: Undo takes it back" : "File formatted: Undo takes it back");
}
