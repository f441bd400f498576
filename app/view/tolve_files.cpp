// Opening files into edit windows (File > Open, the examples and the
// command line), saving them all (before a build, Save all) and closing
// them all.
#include <sys/stat.h>

#include <cerrno>
#include <span>

#include "app/core/examples.h"
#include "app/core/rescue_file.h"
#include "app/view/example_dialog.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/editor.h"
#include "editor/editor_dialog.h"
#include "editor/file_editor.h"
#include "editor/file_save.h"
#include "project/chosen_chip.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "sim/board_state.h"
#include "toolchain/settings_check.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"
#include "tui/app/path_utils.h"
#include "tui/app/short_path.h"
#include "tui/core/palettes.h"

namespace {

bool Missing(const std::string& fileName) {
    struct stat st {};
    return stat(fileName.c_str(), &st) != 0 && errno == ENOENT;
}

// Whether v is still one of the desktop's windows.
bool OnDesktop(TDeskTop* desk, const TView* v) {
    return desk && desk->FirstThat([v](TView* w) { return w == v; });
}

// The user's windows that Alt+F3 would close, front to back.
std::vector<TWindow*> ClosableWindows(TTOLVE& app) {
    std::vector<TWindow*> windows;
    app.DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TWindow*>(v);
        if (w && w != app.ClipboardWindow && w != app.OutWindow && (w->Flags & wfClose) &&
            (w->State & sfVisible))
            windows.push_back(w);
    });
    return windows;
}

// Writes text as the file name; false after the editor's message on why not.
bool WriteNewFile(std::string name, const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    switch (WriteFileSafely(name, {std::span(bytes, text.size())},
                            (EditorFlags & efBackupFiles) != 0)) {
        case TSaveResult::Saved:
            return true;
        case TSaveResult::NotAFile:
        case TSaveResult::CreateError:
            EditorDialog(edCreateError, &name);
            return false;
        case TSaveResult::WriteError:
            EditorDialog(edWriteError, &name);
            return false;
    }
    return false;
}

}  // namespace

std::unique_ptr<TEditWindow> TTOLVE::MakeEditWindow(const std::string& fileName,
                                                    bool missingIsNew) {
    std::unique_ptr<TEditWindow> w;
    if (missingIsNew && Missing(fileName)) {
        // Nothing to load: an empty text that saving creates under the name.
        w = std::make_unique<TEditWindow>(EditWindowBounds(), "", wnNoNumber);
        w->Editor->FileName = ExpandPath(fileName);
    } else {
        w = std::make_unique<TEditWindow>(EditWindowBounds(), fileName, wnNoNumber);
    }
    w->Palette = wpBlueWindow;
    return w;
}

TEditWindow* TTOLVE::InsertEditWindow(std::unique_ptr<TEditWindow> w) {
    auto* inserted = static_cast<TEditWindow*>(InsertWindow(std::move(w)));
    if (inserted && RescueFileExists(inserted->Editor->FileName)) {
        std::string name = NameOfPath(inserted->Editor->FileName);
        MessageBox(
            "\x03Unsaved text of this file was\r\x03rescued earlier into\r\x03" + name + ".save",
            mfInformation | mfOKButton);
    }
    OfferRecovery(inserted);
    return inserted;
}

bool TTOLVE::OpenStartFiles(const std::vector<TStartFile>& files) {
    // Made (and so loaded, with any message) in the order given; inserted
    // last to first, so that the first file named is in front.
    std::vector<std::unique_ptr<TEditWindow>> made;
    for (const TStartFile& f : files) made.push_back(MakeEditWindow(f.Name, true));
    bool any = false;
    for (size_t i = made.size(); i-- > 0;) {
        TEditWindow* w = InsertEditWindow(std::move(made[i]));
        if (!w) continue;
        any = true;
        if (files[i].Line > 1) {
            TFileEditor* e = w->Editor;
            e->SetCurPtr(e->LineMove(0, files[i].Line - 1), 0);
            e->TrackCursor(true);
        }
    }
    return any;
}

bool TTOLVE::SaveModifiedEditors() {
    bool saved = true;
    DeskTop->FirstThat([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || w == ClipboardWindow || !w->Editor) return false;
        TFileEditor& editor = *w->Editor;
        if (!editor.Modified || editor.FileName.empty()) return false;
        saved = editor.SaveFile();
        return !saved;
    });
    return saved;
}

void TTOLVE::NewFromExample() {
    const std::optional<std::string> mcu = McuName(ChosenChipNumber(McuSettings, SettingsExt));
    if (!mcu) {
        MessageBox(SettingProblem("controller", ChosenChipNumber(McuSettings, SettingsExt),
                                  "Microcontroller & Programmer"),
                   mfError | mfOKButton);
        return;
    }
    const uint32_t clock = PresetClockHz(FuseSettings.Clock);
    // The examples are written for the old four controllers' registers
    // and pins; any other gets none rather than a program that does not build.
    if (!ExampleText(TExample::Blink, *mcu, clock)) {
        MessageBox("\x03There are no examples for the " + ControllerTitle(*mcu) +
                       " yet.\r\x03They are written for the ATtiny2313,\r\x03"
                       "ATmega8, ATmega168 and ATmega328P.",
                   mfInformation | mfOKButton);
        return;
    }
    auto d = ValidView(
        std::make_unique<TExampleDialog>(ControllerTitle(*mcu) + " at " + ClockText(clock)));
    if (!d || DeskTop->ExecView(d.get()) == cmCancel) return;
    const TExample example = d->Chosen();
    d.reset();
    std::string name(ExampleFileName(example));
    for (;;) {
        if (EditorDialog(edSaveAs, &name) == cmCancel) return;
        name = ExpandPath(name);
        if (Missing(name)) break;
        const uint16_t answer = MessageBox(
            "\x03%s\r\x03"
            "exists already. Replace it?",
            {ShortenPath(name, MessageBoxTextWidth)}, mfConfirmation | mfYesNoCancel);
        if (answer == cmYes) break;
        if (answer == cmCancel) return;
    }
    if (!WriteNewFile(name, *ExampleText(example, *mcu, clock))) return;
    InsertEditWindow(MakeEditWindow(name, false));
}

bool TTOLVE::SaveAll() {
    TView* front = DeskTop->Current;
    for (TWindow* v : ClosableWindows(*this)) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || !OnDesktop(DeskTop, w) || !w->TextModified()) continue;
        // Which text a Save-as dialog asks the name of: the one in front.
        if (w->Editor->FileName.empty()) w->Select();
        if (!w->Editor->Save()) return false;
    }
    if (OnDesktop(DeskTop, front)) front->Select();
    return true;
}

bool TTOLVE::CloseAll() {
    for (TWindow* w : ClosableWindows(*this)) {
        if (!OnDesktop(DeskTop, w)) continue;
        // A question about a text is asked with that text in front.
        if (auto* e = dynamic_cast<TEditWindow*>(w); e && e->TextModified()) e->Select();
        w->Close();  // may destroy it
        if (OnDesktop(DeskTop, w)) return false;
    }
    return true;
}
