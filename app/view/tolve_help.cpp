// On-line help: F1 on whatever is in front, Info > Help contents, and
// Ctrl+F1 on an avr-libc name in the editor.
#include <cctype>

#include "app/core/help_text.h"
#include "app/core/libc_help.h"
#include "app/view/commands.h"
#include "app/view/help_window.h"
#include "app/view/output_window.h"
#include "app/view/tolve_app.h"
#include "editor/edit_window.h"
#include "editor/file_editor.h"
#include "project/chosen_chip.h"
#include "serial/rs232_window.h"
#include "serial/term_set_dialog.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "settings/settings_dialogs.h"
#include "sim/view/board_window.h"
#include "toolchain/settings_check.h"
#include "tools/ascii_chart.h"
#include "tools/calculator.h"
#include "tools/calendar_window.h"
#include "tui/app/chdir_dialog.h"
#include "tui/app/desktop.h"
#include "tui/app/file_dialog.h"
#include "tui/app/menu_view.h"
#include "tui/app/message_box.h"

namespace {

// The topic Ctrl+F1 fills in: the last one, so that filling it never moves
// the others (a Help window points at its topic).
constexpr const char* WordTopic = "word";

// The innermost view that runs modally below the application, or null.
TView* InnermostModal(TGroup* root) {
    // Follows the chain of Current views down from the root. The root itself is not tested, and
    // each modal view found replaces the one before, so of two on the chain the deeper one is
    // returned.
    TView* modal = nullptr;
    for (TView* v = root->Current; v;) {
        if (v->State & sfModal) modal = v;
        auto* g = dynamic_cast<TGroup*>(v);
        v = g ? g->Current : nullptr;
    }
    return modal;
}

// tolower needs a value that fits an unsigned char; where char is signed, a byte above 0x7F would
// reach it as a negative number, which is undefined.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Views with a class of their own are recognised by class, other windows by words in the title,
// and the first match wins: "Open line" would give editor-keys, because "line" is tried before
// "open".
std::string TopicOfDialog(TView* v) {
    if (dynamic_cast<TFileDialog*>(v) || dynamic_cast<TChDirDialog*>(v)) return "files";
    if (dynamic_cast<TFuseDialog*>(v)) return "fuses";
    if (dynamic_cast<TMcuDialog*>(v) || dynamic_cast<TPortDialog*>(v)) return "flashing";
    if (dynamic_cast<TLinkerDialog*>(v)) return "building";
    if (dynamic_cast<TTermSetDialog*>(v)) return "monitor";
    if (dynamic_cast<TCalculator*>(v)) return "desk-tools";
    if (dynamic_cast<TMenuView*>(v)) return "keys";
    if (dynamic_cast<THelpWindow*>(v)) return "help";
    if (auto* w = dynamic_cast<TWindow*>(v)) {
        const std::string t = Lower(w->Title);
        if (t.find("find") != std::string::npos || t.find("replace") != std::string::npos ||
            t.find("line") != std::string::npos)
            return "editor-keys";
        if (t.find("fuse") != std::string::npos) return "fuses";
        if (t.find("example") != std::string::npos) return "getting-started";
        if (t.find("save") != std::string::npos || t.find("open") != std::string::npos)
            return "files";
    }
    return "contents";
}

// With no current window v is null: each cast then yields null and the answer is "contents".
std::string TopicOfWindow(TView* v) {
    if (dynamic_cast<TEditWindow*>(v)) return "editor-keys";
    if (dynamic_cast<TOutputWindow*>(v)) return "building";
    if (dynamic_cast<TRS232Window*>(v)) return "monitor";
    if (dynamic_cast<TBoardWindow*>(v)) return "simulator";
    if (dynamic_cast<TCalendarWindow*>(v) || dynamic_cast<TASCIIChart*>(v) ||
        dynamic_cast<TCalculator*>(v))
        return "desk-tools";
    if (dynamic_cast<THelpWindow*>(v)) return "help";
    return "contents";
}

// The identifier around the editor's cursor (the one just before it when
// the cursor stands after it).
std::string WordAtCursor(const TFileEditor& e) {
    auto ident = [](uint8_t c) { return std::isalnum(c) || c == '_'; };
    // The word is the range from start up to, but not including, end. In "PORTB = 1" a cursor at 2
    // and one at 5, just after the B, both give 0 to 5. Where no identifier touches the cursor the
    // two stay equal and the word is empty.
    uint32_t start = e.CurPtr, end = e.CurPtr;
    while (start > 0 && ident(e.BufChar(start - 1))) --start;
    while (end < e.BufLen && ident(e.BufChar(end))) ++end;
    std::string word;
    // A longer identifier is cut to its first 64 characters.
    for (uint32_t p = start; p < end && word.size() < 64; ++p)
        word.push_back(static_cast<char>(e.BufChar(p)));
    return word;
}

// Cuts a text into lines of the help window's width.
void AddWrapped(std::vector<std::string>& lines, const std::string& text) {
    size_t pos = 0;
    // Splits at newlines only and indents each piece by two spaces. An empty text still gives one
    // blank line, and a text that ends in a newline gets a blank line after it.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        for (char& c : line)
            if (c == '\t') c = ' ';
        lines.push_back("  " + line);
        pos = end + 1;
        if (end == text.size()) break;
    }
}

}  // namespace

// Returns true when the event asked for help and has been used up. The event is cleared first
// because ShowHelp may run a modal window and return only when that closes.
bool TTOLVE::HelpEvent(TEvent& event) {
    const bool key = event.What == evKeyDown;
    if (key && event.KeyDown.KeyCode == kbCtrlF1) {
        ClearEvent(event);
        HelpOnWord();
        return true;
    }
    if ((key && event.KeyDown.KeyCode == kbF1) ||
        (event.What == evCommand && event.Message.Command == cmHelp)) {
        ClearEvent(event);
        ShowHelp(HelpTopicHere());
        return true;
    }
    return false;
}

std::string TTOLVE::HelpTopicHere() {
    // A modal view holds the input, so it decides the topic before the desktop's current window
    // does.
    if (TView* modal = InnermostModal(this)) return TopicOfDialog(modal);
    return DeskTop ? TopicOfWindow(DeskTop->Current) : "contents";
}

void TTOLVE::ShowHelp(const std::string& topic) {
    // The text is loaded at the first request. Either failure leaves HelpLoaded false, so the next
    // request tries again and HelpOnWord knows to stop.
    if (!HelpLoaded) {
        std::string error;
        const std::string path = FindHelpFile();
        if (path.empty()) {
            MessageBox(
                "The help file tolve.help was not found: it is installed with TOLVE "
                "(cmake --install) and lies beside the program in a build.",
                mfError | mfOKButton);
            return;
        }
        if (!LoadHelpFile(path, HelpText, error)) {
            MessageBox(error, mfError | mfOKButton);
            return;
        }
        // Added before a Help window exists, so the list does not grow while a window points into
        // it.
        HelpText.Topics.push_back({WordTopic, "", {}, {}});
        HelpLoaded = true;
    }
    // The pointer is only compared with the views on the desktop, not followed, since its window
    // may have been closed and destroyed meanwhile.
    const bool windowThere =
        HelpWindow && DeskTop && DeskTop->FirstThat([&](TView* v) { return v == HelpWindow; });
    if (!windowThere) HelpWindow = nullptr;
    if (TView* modal = InnermostModal(this); modal && modal != HelpWindow) {
        // A dialog or a menu runs: the help runs above it until Esc.
        TRect r = DeskTop->GetExtent();
        r.Grow(-2, -1);
        // This window belongs to w and is destroyed on return, so HelpWindow must not be set to
        // it.
        auto w = std::make_unique<THelpWindow>(r, HelpText, topic);
        DeskTop->ExecView(w.get());
        return;
    }
    if (HelpWindow) {
        HelpWindow->Viewer->ShowTopic(topic);
        HelpWindow->Select();
        return;
    }
    TRect r = EditWindowBounds();
    auto w = std::make_unique<THelpWindow>(r, HelpText, topic);
    // The window is handed over to InsertWindow; HelpWindow merely borrows it, hence the check
    // above on each call.
    HelpWindow = static_cast<THelpWindow*>(InsertWindow(std::move(w)));
}

void TTOLVE::HelpOnWord() {
    auto* front = dynamic_cast<TEditWindow*>(DeskTop ? DeskTop->Current : nullptr);
    if (!front || !front->Editor) {
        ShowHelp(HelpTopicHere());
        return;
    }
    const std::string word = WordAtCursor(*front->Editor);
    if (word.empty()) {
        ShowHelp("editor-keys");
        return;
    }
    const std::string mcu = McuName(ChosenChipNumber(McuSettings, SettingsExt)).value_or("");
    TLibcHelp found;
    // Looked up before the help is opened, so an unknown word brings up just the message.
    if (!LookUpLibc(AvrLibcIncludeDir, mcu, word, found)) {
        MessageBox(word + " is no function, macro or register that avr-libc declares.",
                   mfInformation | mfOKButton);
        return;
    }
    ShowHelp("contents");  // loads the help when it is not yet
    if (!HelpLoaded) return;
    // ShowHelp put the word topic last, and it is rewritten in place. The old links must go, as
    // they hold line numbers of the previous word's text.
    THelpTopic& t = HelpText.Topics.back();
    t.Title = word;
    t.Lines = {"#include <" + found.Header + ">", ""};
    t.Links.clear();
    AddWrapped(t.Lines, found.Declaration);
    if (!found.Comment.empty()) {
        t.Lines.push_back("");
        AddWrapped(t.Lines, found.Comment);
    }
    t.Lines.push_back("");
    t.Lines.push_back("From " + std::string(AvrLibcIncludeDir) + "/" + found.Header +
                      ". Help contents");
    // The link is line index, column, length and topic; 13 is the length of "Help contents", which
    // must stay at the end of the line. "From /inc/avr/io.h. Help contents" has 33 characters, so
    // the link starts at column 20.
    t.Links.push_back({static_cast<int>(t.Lines.size()) - 1,
                       static_cast<int>(t.Lines.back().size()) - 13, 13, "contents"});
    // Null when the help ran above a modal view and no Help window stands on the desktop.
    if (HelpWindow) {
        HelpWindow->Viewer->ShowTopic(WordTopic);
        HelpWindow->DrawView();
    }
}
