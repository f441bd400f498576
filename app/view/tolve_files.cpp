// Opening files into edit windows (File > Open and the command line), and
// saving them all before a build.
#include <sys/stat.h>

#include <cerrno>

#include "app/core/rescue_file.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "tui/app/desktop.h"
#include "tui/app/message_box.h"
#include "tui/app/path_utils.h"
#include "tui/core/palettes.h"

namespace {

bool Missing(const std::string& fileName) {
    struct stat st {};
    return stat(fileName.c_str(), &st) != 0 && errno == ENOENT;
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
