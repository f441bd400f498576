/*
 * Shows registers, I/O registers and memory in windows, each a grid of cells with an optional
 * header grid above it. Show stores the values of a stop and Fill rebuilds the rows from them,
 * while the grids' callbacks bring keys and clicks to Edit, Flip and Typed. A valid edit leaves
 * through SetRegister or Write, which may be unset, like the functions in Hooks. The base
 * constructor makes the grids, so each derived one sets its callbacks and then calls Fill itself.
 */
#include "debug/view/chip_windows.h"

#include <cctype>
#include <memory>

#include "tui/widgets/frame.h"
#include "tui/widgets/scroll_bar.h"

namespace {

// Header cell ids of the Memory window.
enum : int { hdSram = 1, hdFlash, hdEeprom, hdGoTo, hdStack };

// A key counts as text when its code has nothing above the low byte and that byte is 0x20 to 0x7E.
// Ctrl and Alt rule it out, Shift does not, so 'G' passes. c is written on success only.
bool PlainChar(const TEvent& key, char& c) {
    const uint8_t ch = key.KeyDown.CharCode();
    if (key.KeyDown.KeyCode != ch || ch < 0x20 || ch >= 0x7F) return false;
    if (key.KeyDown.ShiftState & (kbCtrlShift | kbAltShift)) return false;
    c = static_cast<char>(ch);
    return true;
}

}  // namespace

// Splits the inside of the frame between the grids: in an 80 by 20 window with two header rows the
// header takes rows 1 and 2 and Grid starts at row 3. With headerRows 0 Header stays null. Fill
// can't be called here, as it is still pure virtual while this constructor runs.
TChipWindow::TChipWindow(const TRect& bounds, std::string_view title, int headerRows)
    : TWindow(bounds, title, wnNoNumber) {
    Options |= ofTileable;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    if (headerRows > 0) {
        TRect h = r;
        h.B.Y = std::min(r.B.Y, r.A.Y + headerRows);
        auto header = std::make_unique<TChipGridView>(h, nullptr);
        // Without ofSelectable the header can't take the focus, so keys go on reaching Grid.
        header->Options &= static_cast<uint16_t>(~ofSelectable);
        header->GrowMode = gfGrowHiX;
        Header = Insert(std::move(header));
        r.A.Y = h.B.Y;
    }
    Grid = Insert(std::make_unique<TChipGridView>(r, StandardScrollBar(sbVertical)));
    Grid->Select();
}

void TChipWindow::ChangeBounds(const TRect& bounds) {
    const int before = Size.X;
    TWindow::ChangeBounds(bounds);
    if (Size.X != before) Fill();  // the rows follow the width
}

// ---------------------------------------------------------------- Registers

TRegistersWindow::TRegistersWindow(const TRect& bounds) : TChipWindow(bounds, "Registers", 0) {
    Grid->Activated = [this](int id) { Edit(id); };
    // Flag ids run against the order of SregLetters: riFlag + 0 is index 7 and riFlag + 7 is index
    // 0. Ids outside these eight are ignored.
    Grid->Toggled = [this](int id) {
        if (id >= riFlag && id < riFlag + 8) Flip(SregLetters[7 - (id - riFlag)]);
    };
    Grid->Clicked = Grid->Toggled;
    Grid->Key = [this](int, const TEvent& key) {
        char c = 0;
        uint8_t ignored = 0;
        // With a zero SREG this only tests whether c names a flag; the result is dropped and Flip
        // works from the real value. The key counts as taken even when Flip finds no valid
        // registers.
        if (!PlainChar(key, c) || !ToggleFlag(0, c, ignored)) return false;
        Flip(c);
        return true;
    };
    Fill();
}

void TRegistersWindow::Show(const TDebugRegisters& now, bool newStop, uint64_t clockHz) {
    // Before must take the old Now before that is overwritten. With newStop false it stays, so
    // RegisterRows still gets the same earlier stop.
    if (newStop) Before = Now;
    Now = now;
    ClockHz = clockHz;
    Fill();
}

void TRegistersWindow::Fill() {
    Grid->SetRows(RegisterRows(Now, &Before, Width(), ClockHz));
}

// A flag flips at once, other cells go through the input box. An empty RegisterEditText ends the
// edit, and a value that RegisterEdit refuses is reported before any write is sent.
void TRegistersWindow::Edit(int id) {
    if (!Now.Valid) return;
    if (id >= riFlag && id < riFlag + 8) {
        Flip(SregLetters[7 - (id - riFlag)]);
        return;
    }
    std::string value = RegisterEditText(id, Now);
    if (value.empty() || !Hooks.Ask) return;
    std::string name;
    for (const TChipRow& r : Grid->Rows())
        for (const TChipCell& c : r.Cells)
            if (c.Id == id)
                name = r.Text.substr(static_cast<size_t>(c.Start), static_cast<size_t>(c.Length));
    // The label comes from the cell's own text: "R1 =0x05" is cut to "R1 " at the '=' and then
    // trimmed to "R1". Without a '=' find gives npos and the whole text stays.
    name = name.substr(0, name.find('='));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!Hooks.Ask("Set register", "~V~alue of " + name + " (0x2a, 42, 0b101010)", value)) return;
    std::vector<std::pair<int, uint32_t>> writes;
    std::string error;
    if (!RegisterEdit(id, value, writes, error)) {
        Say(name + ": " + error);
        return;
    }
    if (SetRegister)
        for (const auto& [n, v] : writes) SetRegister(n, v);
}

void TRegistersWindow::Flip(char letter) {
    uint8_t sreg = 0;
    if (!Now.Valid || !ToggleFlag(Now.Sreg, letter, sreg)) return;
    if (SetRegister) SetRegister(riSreg, sreg);
}

// ---------------------------------------------------------------- I/O registers

TIoWindow::TIoWindow(const TRect& bounds, const TChip& chip)
    : TChipWindow(bounds, "I/O registers", 1), Model(chip) {
    Title = std::string("I/O registers: ") + chip.Label;
    Grid->Activated = [this](int id) { Edit(id); };
    Grid->Toggled = [this](int id) { Flip(id); };
    Grid->Clicked = [this](int id) {
        // Ids come in blocks of 16, bits at 0 to 7 and the register at 8: 35 % 16 is 3, a bit, but
        // 40 % 16 is 8. An id of -1 gets through here and is stopped in Flip.
        if (id % 16 < 8) Flip(id);  // a bit; a click on a register only moves there
    };
    Grid->Key = [this](int id, const TEvent& key) { return Typed(id, key); };
    Fill();
}

void TIoWindow::Show(const TDebugMemory& read, bool newStop) {
    Model.SetValues(read, newStop);
    Fill();
}

void TIoWindow::Fill() {
    const std::string& f = Model.GetFilter();
    TChipRow h;
    h.Text = f.empty() ? "Type a name to filter; Space flips a bit, Enter edits"
                       : "Filter: " + f + "_   (Backspace, Esc clears)";
    Header->SetRows({h});
    Grid->SetRows(Model.Rows(Width()));
}

// Edits a copy of the filter and hands it to the model at the end. Backspace on an empty filter is
// still taken, but Esc is then returned as unused. A space is kept out of the filter, as Space
// flips bits.
bool TIoWindow::Typed(int id, const TEvent& key) {
    std::string f = Model.GetFilter();
    const uint16_t code = key.KeyDown.KeyCode;
    char c = 0;
    if (code == kbBack) {
        if (f.empty()) return true;
        f.pop_back();
    } else if (code == kbEsc) {
        if (f.empty()) return false;
        f.clear();
    } else if (PlainChar(key, c) && c != ' ') {
        f += c;
    } else {
        return false;
    }
    Model.SetFilter(f);
    Fill();
    // The cursor on the first register that is left, when its cell went.
    if (Grid->CursorId() != id)
        for (const TChipRow& r : Grid->Rows())
            if (!r.Cells.empty()) {
                Grid->MoveToId(r.Cells.front().Id);
                break;
            }
    return true;
}

void TIoWindow::Edit(int id) {
    if (id < 0) return;
    // A bit leads to its register's cell: 35 - 3 + 8 = 40, while 40 - 8 + 8 stays 40.
    const int whole = id - id % 16 + 8;
    const std::string name = Model.NameOf(whole);
    std::string value = Model.EditText(whole);
    if (value.empty()) {
        Say(name + " could not be read at this stop");
        return;
    }
    if (!Hooks.Ask || !Hooks.Ask("Set I/O register", "~V~alue of " + name, value)) return;
    std::vector<TMemoryWrite> writes;
    std::string error;
    if (!Model.Edit(whole, value, writes, error)) {
        Say(name + ": " + error);
        return;
    }
    if (Write) Write(writes);
}

void TIoWindow::Flip(int id) {
    if (id < 0 || id % 16 >= 8) return;
    std::vector<TMemoryWrite> writes;
    std::string error;
    if (!Model.FlipBit(id, writes, error)) {
        Say(error);
        return;
    }
    if (Write) Write(writes);
}

// ---------------------------------------------------------------- Memory

TMemoryWindow::TMemoryWindow(const TRect& bounds, uint16_t ramStart, uint16_t ramEnd)
    : TChipWindow(bounds, "Memory", 2), RamStart(ramStart), RamEnd(ramEnd) {
    std::string error;
    Model.Show(TMemorySpace::Data, HexValue(ramStart, 2), error);
    Grid->Activated = [this](int id) { Edit(id); };
    Grid->Key = [this](int id, const TEvent& key) { return Typed(id, key); };
    Grid->Beyond = [this](int dir) {
        Model.Page(dir);
        Changed();
    };
    // A first digit typed over a byte the cursor has left is dropped.
    Grid->Moved = [this](int id) {
        if (!Model.Typing() || Model.TypingId() == id) return;
        Model.CancelTyping();
        Fill();
    };
    Header->Clicked = [this](int id) {
        switch (id) {
            case hdSram:
            case hdFlash:
            case hdEeprom: {
                std::string error;
                Model.Show(id == hdSram    ? TMemorySpace::Data
                           : id == hdFlash ? TMemorySpace::Flash
                                           : TMemorySpace::Eeprom,
                           id == hdSram ? HexValue(RamStart, 2) : "0x0000", error);
                Changed();
                break;
            }
            case hdGoTo:
                GoTo();
                break;
            case hdStack:
                FollowStack();
                break;
            default:
                break;
        }
    };
    Fill();
}

void TMemoryWindow::Show(const TDebugMemory& read, const TDebugRegisters& regs,
                         std::optional<uint16_t> staticEnd, bool newStop) {
    Model.SetData(read, newStop);
    Regs = regs;
    StaticEnd = staticEnd;
    Fill();
}

void TMemoryWindow::Fill() {
    TChipRow choices;
    const TMemorySpace s = Model.Space();
    auto choice = [&](const char* text, int id, bool on) {
        if (!choices.Text.empty()) choices.Text += ' ';
        // Both forms have the same width, "[SRAM]" and " SRAM " being 6 characters, so the cells
        // don't shift when the choice changes.
        AddCell(choices, on ? std::string("[") + text + "]" : std::string(" ") + text + " ", id,
                false);
    };
    // While the stack is followed SRAM is left unmarked, even with Data as the space; Stack is
    // marked instead.
    choice("SRAM", hdSram, s == TMemorySpace::Data && !Model.FollowsStack());
    choice("flash", hdFlash, s == TMemorySpace::Flash);
    choice("EEPROM", hdEeprom, s == TMemorySpace::Eeprom);
    choice("Stack", hdStack, Model.FollowsStack());
    choice("Go to...", hdGoTo, false);
    TChipRow stack = StackRow(Regs, RamEnd, StaticEnd);
    if (stack.Text.empty()) stack.Text = Model.Title();
    Header->SetRows({choices, stack});
    Grid->SetRows(Model.Rows(Width()));
    Title = "Memory: " + Model.Title();
    if (Frame) Frame->DrawView();
}

void TMemoryWindow::NextSpace() {
    const TMemorySpace s = Model.Space();
    const TMemorySpace next = s == TMemorySpace::Data    ? TMemorySpace::Flash
                              : s == TMemorySpace::Flash ? TMemorySpace::Eeprom
                                                         : TMemorySpace::Data;
    std::string error;
    Model.Show(next, next == TMemorySpace::Data ? HexValue(RamStart, 2) : "0x0000", error);
    Changed();
}

void TMemoryWindow::GoTo() {
    std::string where;
    if (!Hooks.Ask ||
        !Hooks.Ask("Memory", std::string("~A~ddress or expression in ") + SpaceName(Model.Space()),
                   where))
        return;
    std::string error;
    if (!Model.Show(Model.Space(), where, error)) {
        Say(error);
        return;
    }
    Changed();
}

void TMemoryWindow::FollowStack() {
    Model.FollowStack();
    Changed();
}

// Fill comes first and doesn't depend on the callback, so the header and title follow the new
// choice even when RequestChanged is unset.
void TMemoryWindow::Changed() {
    Fill();
    if (RequestChanged) RequestChanged();
}

// G and S are looked at before digits, which costs no input as neither is a hex digit. A key that
// isn't text, other than Tab, drops a half typed byte and is returned as unused.
bool TMemoryWindow::Typed(int id, const TEvent& key) {
    const uint16_t code = key.KeyDown.KeyCode;
    if (code == kbTab) {
        NextSpace();
        return true;
    }
    char c = 0;
    if (!PlainChar(key, c)) {
        if (Model.Typing()) {
            Model.CancelTyping();
            Fill();
        }
        return false;
    }
    if (c == 'g' || c == 'G') {
        GoTo();
        return true;
    }
    if (c == 's' || c == 'S') {
        FollowStack();
        return true;
    }
    std::vector<TMemoryWrite> writes;
    if (!Model.TypeDigit(id, c, writes)) {
        Fill();
        return false;
    }
    Fill();
    // writes stays empty after a first digit. Once there is something to write, it is sent and the
    // cursor steps to id + 1; after the last byte no such cell exists and the cursor stays.
    if (!writes.empty()) {
        if (Write) Write(writes);
        Grid->MoveToId(id + 1);
    }
    return true;
}

void TMemoryWindow::Edit(int id) {
    if (id < 0 || id >= static_cast<int>(Model.Data().Bytes.size())) return;
    const uint32_t at = Model.ShownAddress(Model.AddressOf(id));
    // The cast keeps a byte such as 0xF0 at 240, whatever the signedness of the element type.
    std::string value =
        HexValue(static_cast<uint8_t>(Model.Data().Bytes[static_cast<size_t>(id)]), 1);
    if (!Hooks.Ask || !Hooks.Ask("Set byte", "~V~alue at " + HexValue(at, 2), value)) return;
    std::vector<TMemoryWrite> writes;
    std::string error;
    if (!Model.Edit(id, value, writes, error)) {
        Say(error);
        return;
    }
    if (Write) Write(writes);
}
