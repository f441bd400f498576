// An editor in an edit window on the test screen: the window is 80 x 25 at
// the top left, so the editor shows 78 columns and 23 rows from screen cell
// (1, 1); the indicator sits in the bottom frame line from cell 2.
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

    // Text row R of the editor as shown on the screen (78 cells).
    static std::string EditorRow(int R) { return vt::Text(1, 1 + R, 78); }

    vt::TTestRoot Root{80, 26};
    TWindow* Window = nullptr;
    TScrollBar* VBar = nullptr;
    TScrollBar* HBar = nullptr;
    TIndicator* Ind = nullptr;
    TEditor* Editor = nullptr;
};
