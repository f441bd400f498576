// An editor in an edit window on the test screen: the window is 80 x 25 at
// the top left, so the editor shows 78 columns and 23 rows from screen cell
// (1, 1); the indicator sits in the bottom frame line from cell 2.
// Texts with markers: "|" is the cursor, "[" and "]" enclose the selection.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "editor/indicator.h"
#include "tui/widgets/scroll_bar.h"
#include "tui/widgets/view_test_util.h"
#include "tui/widgets/window.h"

inline constexpr uint8_t NormalAttr = 0x1E;
inline constexpr uint8_t SelectedAttr = 0x71;

class EditorView : public ::testing::Test {
protected:
    EditorView() {
        CustomColor = 0x711E;
        Window = Root.Insert(std::make_unique<TWindow>(TRect(0, 0, 80, 25), "Edit", 1));
        VBar = Window->StandardScrollBar(sbVertical | sbHandleKeyboard);
        HBar = Window->Insert(std::make_unique<TScrollBar>(TRect(18, 24, 78, 25)));
        Ind = Window->Insert(std::make_unique<TIndicator>(TRect(2, 24, 16, 25)));
        Editor = Window->Insert(
            std::make_unique<TEditor>(TRect(1, 1, 79, 24), HBar, VBar, Ind, MinBufLength));
        Window->SetState(sfActive, true);
        vt::Redraw();
    }
    ~EditorView() override { TView::CurCommandSet.EnableAll(); }

    // Loads Text the way a file is loaded (cursor at the start), then
    // redraws the screen.
    void Load(std::string_view Text) {
        ASSERT_TRUE(Editor->SetBufSize(static_cast<uint32_t>(Text.size())));
        if (!Text.empty())
            std::memcpy(Editor->Buffer.Data() + Editor->BufSize - Text.size(), Text.data(),
                        Text.size());
        Editor->SetBufLen(static_cast<uint32_t>(Text.size()));
        vt::Redraw();
    }

    // Loads Marked without its markers and puts the cursor and selection
    // where they stand.
    void Set(std::string_view Marked) {
        std::string Text;
        uint32_t Cursor = 0, SelA = UINT32_MAX, SelB = UINT32_MAX;
        for (char C : Marked) {
            if (C == '|')
                Cursor = static_cast<uint32_t>(Text.size());
            else if (C == '[')
                SelA = static_cast<uint32_t>(Text.size());
            else if (C == ']')
                SelB = static_cast<uint32_t>(Text.size());
            else
                Text.push_back(C);
        }
        Load(Text);
        // Modes toggled by an earlier case start over.
        if (Editor->Overwrite) Editor->ToggleInsMode();
        Editor->AutoIndent = true;
        if (SelA != UINT32_MAX)
            Editor->SetSelect(SelA, SelB, Cursor == SelA);
        else
            Editor->SetCurPtr(Cursor, 0);
    }

    static std::string Marked(const TEditor& E) {
        std::string S;
        for (uint32_t P = 0; P <= E.BufLen; ++P) {
            if (E.HasSelection() && P == E.SelEnd) S += ']';
            if (P == E.CurPtr) S += '|';
            if (E.HasSelection() && P == E.SelStart) S += '[';
            if (P < E.BufLen) S += static_cast<char>(E.BufChar(P));
        }
        return S;
    }

    // Text row R of the editor as shown on the screen (78 cells).
    static std::string EditorRow(int R) { return vt::Text(1, 1 + R, 78); }

    vt::TTestRoot Root{80, 26};
    TWindow* Window = nullptr;
    TScrollBar* VBar = nullptr;
    TScrollBar* HBar = nullptr;
    TIndicator* Ind = nullptr;
    TEditor* Editor = nullptr;
};
