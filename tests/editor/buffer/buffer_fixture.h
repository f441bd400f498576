// A headless editor for the buffer tests: text in and out as strings, and a
// record of the redraw work each operation asked for.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_core.h"

class TTestEditor : public TEditorCore {
public:
    using TEditorCore::KeyState;
    using TEditorCore::LockCount;
    using TEditorCore::Place_Marker;
    using TEditorCore::Search_Replace;
    using TEditorCore::UpdateFlags;

    explicit TTestEditor(std::string_view Text = {}) { Load(Text); }

    // Loads Text the way the file editor does: into the end of the buffer.
    void Load(std::string_view Text) {
        SetBufSize(static_cast<uint32_t>(Text.size()));
        if (!Text.empty())
            std::memcpy(Buffer.Data() + BufSize - Text.size(), Text.data(), Text.size());
        SetBufLen(static_cast<uint32_t>(Text.size()));
        Updates.clear();
    }

    std::string Text() const {
        std::string S;
        for (uint32_t P = 0; P < BufLen; ++P) S += static_cast<char>(BufChar(P));
        return S;
    }

    void Type(std::string_view S) { InsertText(S.data(), static_cast<uint32_t>(S.size()), false); }
    void MoveTo(uint32_t P) { SetSelect(P, P, true); }

    std::vector<uint8_t> Updates;  // flags of every DoUpdate, in order
    int Rows = 0;

protected:
    void DoUpdate() override {
        Updates.push_back(UpdateFlags);
        UpdateFlags = 0;
    }
    int32_t ViewRows() const override { return Rows; }
};
