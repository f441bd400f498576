// Recovery files of the edit windows: written from the idle routine while a
// text has unsaved changes, removed when it is saved or closed, offered
// again when a run ended before that.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "app/view/message_status_line.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "settings/core/user_dirs.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"
#include "tui/app/path_utils.h"
#include "tui/core/palettes.h"
#include "tui/widgets/button.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/static_text.h"

namespace {

using TTime = std::chrono::steady_clock::time_point;

std::string FolderPath(const TRecoveryWork& r, const std::string& name) {
    return JoinPath(r.Session.Folder(), name);
}

void RemoveFile(const TRecoveryWork& r, TRecoveryText& t) {
    if (t.Name.empty()) return;
    unlink(FolderPath(r, t.Name).c_str());
    t.Name.clear();
}

// Modification time of a file in nanoseconds; -1 when it is not there.
int64_t FileTimeNs(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Makes text the editor's whole text, marked as modified: it is not what
// the file on disk holds.
bool PutText(TFileEditor& e, const std::string& text) {
    e.SetBufLen(0);
    const auto size = static_cast<uint32_t>(text.size());
    if (text.size() > MaxBufLength || !e.SetBufSize(size)) return false;
    std::memcpy(e.Buffer.Data() + e.BufSize - size, text.data(), size);
    e.SetBufLen(size);
    e.Modified = true;
    e.Update(ufView);
    return true;
}

std::string ShortName(const std::string& fileName) {
    std::string name = NameOfPath(fileName);
    if (name.size() > 24) name = name.substr(0, 21) + "...";
    return name;
}

// "Recover", "Open the file as it is" (also Esc) or "Delete the recovery
// file": cmYes, cmCancel or cmNo.
uint16_t AskRecovery(const std::string& fileName) {
    TGroup* host = TProgram::DeskTop ? static_cast<TGroup*>(TProgram::DeskTop)
                                     : static_cast<TGroup*>(TProgram::Application);
    if (!host) return cmCancel;
    struct TChoice {
        const char* Title;
        uint16_t Command;
        int Width;
    };
    static constexpr TChoice Choices[] = {{"~R~ecover", cmYes, 12},
                                          {"~O~pen the file as it is", cmCancel, 26},
                                          {"~D~elete the recovery file", cmNo, 28}};
    constexpr int Gap = 2;
    constexpr int RowWidth = 12 + 26 + 28 + 2 * Gap;
    // The buttons stand in a row where they fit, else one above the other.
    const bool row = host->Size.X >= RowWidth + 6;
    const int w = row ? RowWidth + 6 : std::min(host->Size.X, 34);
    const int h = row ? 9 : 14;
    TRect r(0, 0, w, h);
    r.Move((host->Size.X - w) / 2, std::max(0, (host->Size.Y - h) / 2));
    auto d = std::make_unique<TDialog>(r, "Recover");
    d->Insert(std::make_unique<TStaticText>(TRect(3, 2, w - 3, row ? 5 : 6),
                                            "\x03Unsaved changes of " + ShortName(fileName) +
                                                "\r\x03were kept when an earlier run ended."));
    int x = 3;
    int y = h - (row ? 3 : 8);
    for (size_t i = 0; i < std::size(Choices); ++i) {
        const TChoice& c = Choices[i];
        const int bx = row ? x : (w - c.Width) / 2;
        d->Insert(std::make_unique<TButton>(TRect(bx, y, bx + c.Width, y + 2), c.Title, c.Command,
                                            i == 0 ? bfDefault : bfNormal));
        if (row)
            x += c.Width + Gap;
        else
            y += 2;
    }
    d->SelectNext(false);
    return host->ExecView(d.get());
}

}  // namespace

TRecoveryWork::~TRecoveryWork() {
    Writer.Abort();
    for (TRecoveryText& t : Texts) RemoveFile(*this, t);
    Session.Close();
}

namespace {

// The run's session in the state folder, made on first need, and made anew
// (with a new tag) when its lock file went: without it other runs would
// take this run's files for left ones.
bool HaveSession(TRecoveryWork& r, std::string& error) {
    if (r.Session.Held()) return true;
    std::string folder;
    return EnsureStateFolder(folder, error) && r.Session.Open(folder, error);
}

TRecoveryText* TextOf(TRecoveryWork& r, uint64_t tag) {
    auto it = std::find_if(r.Texts.begin(), r.Texts.end(),
                           [&](const TRecoveryText& t) { return t.Tag == tag; });
    return it == r.Texts.end() ? nullptr : &*it;
}

// A record for e, which this run now owns the recovery file name of.
TRecoveryText& Adopt(TRecoveryWork& r, TFileEditor& e, std::string name) {
    if (e.AppTag == 0) e.AppTag = r.NextTag++;
    TRecoveryText* t = TextOf(r, e.AppTag);
    if (!t) t = &r.Texts.emplace_back();
    t->Tag = e.AppTag;
    t->SeenChanges = e.Changes;
    t->Name = std::move(name);
    t->FileName = e.FileName;
    return *t;
}

void ShowStatus(TStatusLine* line, const std::string& text) {
    if (auto* status = dynamic_cast<TMessageStatusLine*>(line)) status->ShowMessage(text);
}

}  // namespace

TProgram::TIdleClock::time_point TTOLVE::RecoveryDeadline(TIdleClock::time_point now) const {
    const TRecoveryWork& r = Recovery;
    if (r.Writer.Busy()) return now;
    // A clock of its own (in tests) counts from its now.
    const TTime clock = RecoveryClock ? RecoveryClock() : now;
    auto due = TTime::max();
    for (const TRecoveryText& t : r.Texts)
        if (t.Timer.IsPending()) due = std::min(due, std::max(t.Timer.DueAt(), r.RetryAfter));
    return due == TTime::max() ? due : now + (due > clock ? due - clock : TTime::duration{});
}

void TTOLVE::RecoveryIdle() {
    if (!DeskTop) return;
    TRecoveryWork& r = Recovery;
    const TTime now = RecoveryClock ? RecoveryClock() : std::chrono::steady_clock::now();
    auto stopWriting = [&](uint64_t tag) {
        if (r.WritingTag != tag) return;
        r.Writer.Abort();
        r.WritingTag = 0;
    };
    // Said once until a write succeeds again; the text is tried again after
    // a while, as it is then.
    auto failed = [&](TRecoveryText* t, const std::string& error) {
        r.RetryAfter = now + TRecoveryTimer::MaxDelay;
        if (t) t->Timer.Changed(now);
        if (!r.FailureShown) ShowStatus(StatusLine, "No recovery file: " + error);
        r.FailureShown = true;
    };

    // What the desktop holds now; keys only counted the changes.
    for (TRecoveryText& t : r.Texts) t.Present = false;
    DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || w == ClipboardWindow || !w->Editor) return;
        TFileEditor& e = *w->Editor;
        if (e.AppTag == 0) e.AppTag = r.NextTag++;
        TRecoveryText* t = TextOf(r, e.AppTag);
        if (!t) {
            t = &r.Texts.emplace_back();
            t->Tag = e.AppTag;
            t->SeenChanges = e.Changes;
            if (e.Modified) t->Timer.Changed(now);
        }
        t->Present = true;
        t->Editor = &e;
        if (e.Changes != t->SeenChanges) {
            t->SeenChanges = e.Changes;
            if (e.Modified) t->Timer.Changed(now);
        }
        if (!e.Modified) {
            // Saved, or its changes given up: nothing left to recover.
            t->Timer.Taken();
            stopWriting(t->Tag);
            RemoveFile(r, *t);
        }
    });
    // Closed windows take their recovery files with them.
    std::erase_if(r.Texts, [&](TRecoveryText& t) {
        if (t.Present) return false;
        stopWriting(t.Tag);
        RemoveFile(r, t);
        return true;
    });

    if (!r.Writer.Busy() && now >= r.RetryAfter) {
        auto due = std::find_if(r.Texts.begin(), r.Texts.end(),
                                [&](const TRecoveryText& t) { return t.Timer.Due(now); });
        if (due != r.Texts.end()) {
            std::string error;
            TFileEditor& e = *due->Editor;
            due->Timer.Taken();
            if (!HaveSession(r, error)) {
                failed(&*due, error);
            } else {
                // A text that got a new name (Save as), or whose file has
                // the tag of a lost session, gets a new file.
                const bool reuse = due->FileName == e.FileName && !due->Name.empty() &&
                                   due->Name.find("." + r.Session.Tag() + ".") != std::string::npos;
                r.WritingName = reuse
                                    ? due->Name
                                    : RecoveryFileName(e.FileName, r.Session.Tag(), r.NextSerial++);
                r.WritingFileName = e.FileName;
                r.WritingTag = due->Tag;
                const uint8_t* d = e.Buffer.Data();
                // The text as it is now; typing goes on in the editor while
                // this copy is written out piece by piece.
                if (r.Writer.Begin(r.Session.Folder(), r.WritingName,
                                   RecoveryContent(e.FileName, {std::span(d, e.CurPtr),
                                                                std::span(d + e.CurPtr + e.GapLen,
                                                                          e.BufLen - e.CurPtr)})) ==
                    TRecoveryWriter::TState::Failed) {
                    r.WritingTag = 0;
                    failed(&*due, r.Writer.Error);
                }
            }
        }
    }
    if (!r.Writer.Busy()) return;

    const TRecoveryWriter::TState state = r.Writer.Step(RecoveryStepBytes);
    if (state == TRecoveryWriter::TState::Writing) return;
    TRecoveryText* t = TextOf(r, r.WritingTag);
    r.WritingTag = 0;
    if (state == TRecoveryWriter::TState::Failed) {
        failed(t, r.Writer.Error);
        return;
    }
    r.FailureShown = false;
    if (!t) {
        unlink(r.Writer.Target().c_str());
        return;
    }
    if (!t->Name.empty() && t->Name != r.WritingName) RemoveFile(r, *t);
    t->Name = r.WritingName;
    t->FileName = r.WritingFileName;
}

void TTOLVE::OfferRecovery(TEditWindow* w) {
    if (!w || !w->Editor || w->Editor->FileName.empty()) return;
    TFileEditor& e = *w->Editor;
    std::vector<TRecoveryFile> left = LeftRecoveryFiles(StateFolder(), e.FileName);
    // Only the newest counts, and only while the file did not change after it.
    if (left.empty() || left.front().MTimeNs <= FileTimeNs(e.FileName)) return;
    const TRecoveryFile& found = left.front();

    switch (AskRecovery(e.FileName)) {
        case cmYes: {
            std::string text, error;
            if (!ReadRecoveryText(found.Path, text, error)) {
                MessageBox(
                    "\x03"
                    "Cannot read the recovery file:\r\x03" +
                        error,
                    mfError | mfOKButton);
                return;
            }
            if (!PutText(e, text)) {
                MessageBox("\x03Not enough memory for the recovered text.", mfError | mfOKButton);
                return;
            }
            // The file becomes this run's recovery file of the text; when it
            // cannot be taken over, a new one is written soon.
            std::string name;
            if (HaveSession(Recovery, error)) {
                name = RecoveryFileName(e.FileName, Recovery.Session.Tag(), Recovery.NextSerial++);
                if (rename(found.Path.c_str(), JoinPath(Recovery.Session.Folder(), name).c_str()) !=
                    0)
                    name.clear();
            }
            TRecoveryText& t = Adopt(Recovery, e, name);
            if (name.empty())
                t.Timer.Changed(RecoveryClock ? RecoveryClock() : std::chrono::steady_clock::now());
            break;
        }
        case cmNo:
            unlink(found.Path.c_str());
            break;
        default:
            break;  // the recovery file stays for another time
    }
}

void TTOLVE::RecoverAtStart() {
    const std::string folder = StateFolder();
    std::vector<TRecoveryFile> untitled = LeftRecoveryFiles(folder, {}, true);
    int recovered = 0;
    std::string error;
    // A file named on the command line stays in front of them.
    TView* front = DeskTop->Current;
    // Oldest first, so that the newest ends in front.
    for (auto f = untitled.rbegin(); f != untitled.rend() && HaveSession(Recovery, error); ++f) {
        // Taken over by renaming it: another run starting now gets it or
        // not, never both of us.
        std::string name = RecoveryFileName("", Recovery.Session.Tag(), Recovery.NextSerial++);
        std::string path = JoinPath(Recovery.Session.Folder(), name);
        if (rename(f->Path.c_str(), path.c_str()) != 0) continue;
        std::string text;
        auto w = std::make_unique<TEditWindow>(EditWindowBounds(), "", wnNoNumber);
        w->Palette = wpBlueWindow;
        auto* inserted = static_cast<TEditWindow*>(InsertWindow(std::move(w)));
        if (!inserted || !ReadRecoveryText(path, text, error) ||
            !PutText(*inserted->Editor, text)) {
            (void)rename(path.c_str(), f->Path.c_str());
            if (inserted) inserted->Close();
            continue;
        }
        Adopt(Recovery, *inserted->Editor, name);
        ++recovered;
    }

    if (recovered > 0 && front && dynamic_cast<TEditWindow*>(front) &&
        !static_cast<TEditWindow*>(front)->Editor->FileName.empty())
        front->Select();
    RemoveStaleRecoveryLocks(folder);

    // Files whose text waits until they are opened again.
    std::vector<std::string> waiting;
    for (const TRecoveryFile& f : LeftRecoveryFiles(folder)) {
        if (f.FileName.empty() || f.MTimeNs <= FileTimeNs(f.FileName)) continue;
        bool open = DeskTop->FirstThat([&](TView* v) {
            auto* w = dynamic_cast<TEditWindow*>(v);
            return w && w->Editor && w->Editor->FileName == f.FileName;
        });
        if (!open && std::find(waiting.begin(), waiting.end(), f.FileName) == waiting.end())
            waiting.push_back(f.FileName);
    }

    std::string msg;
    if (recovered == 1)
        msg =
            "\x03"
            "An untitled text of an earlier\r\x03run was recovered.";
    if (recovered > 1)
        msg = "\x03" + std::to_string(recovered) +
              " untitled texts of an earlier\r\x03run were recovered.";
    if (!waiting.empty()) {
        if (!msg.empty()) msg += "\r";
        msg +=
            "\x03"
            "Open " +
            ShortName(waiting.front());
        if (waiting.size() > 1) msg += " (and " + std::to_string(waiting.size() - 1) + " more)";
        msg += "\r\x03to recover its unsaved changes.";
    }
    if (!msg.empty()) MessageBox(msg, mfInformation | mfOKButton);
}
