// The end by a signal: what the editors hold is written to rescue files,
// since nobody is left to answer the save question. An orderly end does it
// from the event loop; a crash (or a loop that never comes back) does it
// from the signal handler, with only async-signal-safe calls, from a table
// kept ready here: each editor's rescue names are made whenever its file
// name or the working directory changes, never in the handler.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/core/console.h"
#include "app/core/rescue_file.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "settings/core/user_dirs.h"
#include "tui/app/desktop.h"
#include "tui/app/path_utils.h"
#include "tui/terminal/termination.h"

namespace {

constexpr size_t kMaxTexts = 256;
constexpr size_t kRoom = 4096 + 16;

struct TCrashText {
    const TEditWindow* Window = nullptr;
    const TFileEditor* Editor = nullptr;
    // What the names below were made from (read by the main flow only).
    std::string FileName;
    std::string WorkDir;
    // Read by the handler: "blink.c" or "untitled text", the places in the
    // order they are tried (empty: none), the state folder to make first.
    char What[kRoom] = {};
    char Places[3][kRoom] = {};
    char StateFolder[kRoom] = {};
};

// The main flow fills a slot while it is not live; the handler reads live
// slots only.
std::unique_ptr<TCrashText> Slots[kMaxTexts];
std::atomic<TCrashText*> Live[kMaxTexts];
size_t LiveCount = 0;

void Copy(char* to, const std::string& from) {
    if (from.size() + 1 > kRoom) {
        to[0] = '\0';  // too long to be a path here: that place is skipped
        return;
    }
    std::memcpy(to, from.c_str(), from.size() + 1);
}

void Fill(TCrashText& t, const TEditWindow& w, const std::string& workDir) {
    const TFileEditor& e = *w.Editor;
    t.Window = &w;
    t.Editor = &e;
    t.FileName = e.FileName;
    t.WorkDir = workDir;
    Copy(t.What, e.FileName.empty() ? std::string("untitled text") : e.FileName);
    const std::string first = RescueFileName(e.FileName, workDir);
    std::string name = "tolve.save";
    if (!e.FileName.empty()) {
        size_t slash = e.FileName.rfind('/');
        name = e.FileName.substr(slash == std::string::npos ? 0 : slash + 1) + ".save";
    }
    std::string work = workDir;
    if (work.empty() || work.back() != '/') work += '/';
    std::string state = StateFolder();
    Copy(t.Places[0], first);
    Copy(t.Places[1], work + name == first ? std::string() : work + name);
    Copy(t.StateFolder, state);
    Copy(t.Places[2], state.empty() ? std::string() : state + "/" + name);
}

// Async-signal-safe output on standard error.
void Say(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void SayNumber(int n) {
    char digits[12];
    size_t len = 0;
    unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && len < sizeof digits);
    char out[sizeof digits + 1];
    size_t at = 0;
    while (len > 0) out[at++] = digits[--len];
    out[at] = '\0';
    Say(out);
}

void SayError(int err) {
    const char* text = strerrordesc_np(err);
    if (text) {
        Say(text);
    } else {
        Say("error ");
        SayNumber(err);
    }
}

// Whether the window is still on the desktop with the same editor: one
// closed since the table was last brought up to date is left alone. Plain
// reads only.
bool StillThere(const TCrashText& t) {
    const TDeskTop* desk = TProgram::DeskTop;
    if (!desk) return false;
    const auto& views = desk->Subviews();
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i].get() == t.Window) return t.Window->Editor == t.Editor;
    return false;
}

// Runs in a signal handler, after the terminal was handed back.
void EmergencyRescue(int signo) {
    int saved = errno;
    Say("tolve: ended by signal ");
    SayNumber(signo);
    if (const char* d = sigdescr_np(signo)) {
        Say(" (");
        Say(d);
        Say(")");
    }
    Say("\n");
    for (size_t i = 0; i < kMaxTexts; ++i) {
        const TCrashText* t = Live[i].load();
        if (!t || !StillThere(*t) || !t->Editor->Modified) continue;
        const TFileEditor& e = *t->Editor;
        const uint8_t* data = e.Buffer.Data();
        const size_t cur = e.CurPtr, gap = e.GapLen, len = e.BufLen;
        // The crash may have hit the editor half-way through a change.
        if ((data == nullptr && len > 0) || cur > len || len + gap > e.Buffer.Size()) {
            Say("tolve: unsaved ");
            Say(t->What);
            Say(" could not be saved: the editor's text is damaged\n");
            continue;
        }
        const TTextSpan text[2] = {{data, cur}, {data + cur + gap, len - cur}};
        bool done = false;
        for (int k = 0; k < 3 && !done; ++k) {
            if (t->Places[k][0] == '\0') continue;
            if (k == 2) MakeFoldersRaw(t->StateFolder);
            char path[kRoom];
            int err = WriteRescueRaw(t->Places[k], text, 2, path, sizeof path);
            Say("tolve: unsaved ");
            Say(t->What);
            if (err == 0) {
                Say(" written to ");
                Say(path);
                Say("\n");
                done = true;
            } else {
                Say(" could not be written to ");
                Say(path[0] ? path : t->Places[k]);
                Say(": ");
                SayError(err);
                Say("\n");
            }
        }
        if (!done) {
            Say("tolve: unsaved ");
            Say(t->What);
            Say(" could not be saved anywhere\n");
        }
    }
    errno = saved;
}

void ClearCrashTable() {
    for (size_t i = 0; i < kMaxTexts; ++i) Live[i].store(nullptr);
    LiveCount = 0;
}

}  // namespace

TTOLVE::TCrashTable::TCrashTable() {
    ClearCrashTable();
    SetEmergencyRescue(EmergencyRescue);
}

TTOLVE::TCrashTable::~TCrashTable() {
    SetEmergencyRescue(nullptr);
    ClearCrashTable();
}

void TTOLVE::GetEvent(TEvent& event) {
    if (DeskTop) {
        if (CrashWorkDir.empty()) CrashWorkDir = CurrentDirectory();
        const std::string& workDir = CrashWorkDir;
        size_t n = 0;
        DeskTop->ForEach([&](TView* v) {
            auto* w = dynamic_cast<TEditWindow*>(v);
            if (!w || w == ClipboardWindow || !w->Editor || n == kMaxTexts) return;
            const TFileEditor& e = *w->Editor;
            TCrashText* t = Slots[n].get();
            if (!t || t->Window != w || t->Editor != &e || t->FileName != e.FileName ||
                t->WorkDir != workDir || Live[n].load() != t) {
                Live[n].store(nullptr);
                if (!t) {
                    Slots[n] = std::make_unique<TCrashText>();
                    t = Slots[n].get();
                }
                Fill(*t, *w, workDir);
                Live[n].store(t);
            }
            ++n;
        });
        for (size_t i = n; i < LiveCount; ++i) Live[i].store(nullptr);
        LiveCount = n;
    }
    TApplication::GetEvent(event);
    HelpEvent(event);
    LspEvent(event);
}

void TTOLVE::SaveOnTermination(int) {
    if (!DeskTop) return;
    std::string workDir = CurrentDirectory();
    // Made only when the other places took nothing.
    auto stateFolder = []() {
        std::string path, error;
        return EnsureStateFolder(path, error) ? path : std::string();
    };
    DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || w == ClipboardWindow || !w->Editor || !w->Editor->Modified) return;
        const TFileEditor& e = *w->Editor;
        // The text lies on both sides of the gap.
        const uint8_t* data = e.Buffer.Data();
        std::vector<TTextSpan> text = {{data, e.CurPtr},
                                       {data + e.CurPtr + e.GapLen, e.BufLen - e.CurPtr}};
        TRescue r = WriteRescueFile(e.FileName, workDir, text, stateFolder);
        std::string what = e.FileName.empty() ? "untitled text" : e.FileName;
        for (const std::string& failed : r.Failed)
            RescueReport.push_back("tolve: unsaved " + what + " could not be written to " + failed);
        if (r.Ok)
            RescueReport.push_back("tolve: unsaved " + what + " written to " + r.Path);
        else
            RescueReport.push_back("tolve: unsaved " + what + " could not be saved anywhere");
    });
}

void TTOLVE::AfterTermination(int signo) {
    TraceFolder.Remove();  // the pin traces fetched, in their private folder
    ConTxAttr(0x07, std::cout);
    ConClrScr(std::cout);
    std::cout.flush();
    std::cerr << "tolve: ended by signal " << signo << " (" << strsignal(signo) << ")\n";
    for (const std::string& line : RescueReport) std::cerr << line << '\n';
    std::cerr.flush();
}
