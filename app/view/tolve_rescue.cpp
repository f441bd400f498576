// The end by a signal: what the editors hold is written to rescue files,
// since nobody is left to answer the save question.
#include <cstring>
#include <iostream>

#include "app/core/console.h"
#include "app/core/rescue_file.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "tui/app/desktop.h"
#include "tui/app/path_utils.h"

void TTOLVE::SaveOnTermination(int) {
    if (!DeskTop) return;
    std::string workDir = CurrentDirectory();
    DeskTop->ForEach([&](TView* v) {
        auto* w = dynamic_cast<TEditWindow*>(v);
        if (!w || w == ClipboardWindow || !w->Editor || !w->Editor->Modified) return;
        const TFileEditor& e = *w->Editor;
        // The text lies on both sides of the gap.
        const uint8_t* data = e.Buffer.Data();
        std::vector<TTextSpan> text = {{data, e.CurPtr},
                                       {data + e.CurPtr + e.GapLen, e.BufLen - e.CurPtr}};
        TRescue r = WriteRescueFile(e.FileName, workDir, text);
        std::string what = e.FileName.empty() ? "untitled text" : e.FileName;
        if (r.Ok)
            RescueReport.push_back("tolve: unsaved " + what + " written to " + r.Path);
        else
            RescueReport.push_back("tolve: unsaved " + what + " could not be written to " + r.Path +
                                   ": " + r.Error);
    });
}

void TTOLVE::AfterTermination(int signo) {
    ConTxAttr(0x07, std::cout);
    ConClrScr(std::cout);
    std::cout.flush();
    std::cerr << "tolve: ended by signal " << signo << " (" << strsignal(signo) << ")\n";
    for (const std::string& line : RescueReport) std::cerr << line << '\n';
    std::cerr.flush();
}
