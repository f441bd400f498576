// TEditorText: an editor's text read through the gap buffer, for the
// colouring, bracket and UTF-8 code. It reads the editor's fields as they
// stand at each call, so it stays right across edits and cursor moves; it
// must not outlive the editor.
#pragma once

#include "editor/editor_core.h"
#include "editor/text_source.h"

class TEditorText : public TTextSource {
public:
    explicit TEditorText(const TEditorCore& Editor) : Ed(Editor) {}

    uint32_t Length() const override { return Ed.BufLen; }
    std::span<const uint8_t> Run(uint32_t P) const override {
        if (P >= Ed.BufLen) return {};
        if (P < Ed.CurPtr) return {Ed.Buffer.Data() + P, Ed.CurPtr - P};
        return {Ed.Buffer.Data() + P + Ed.GapLen, Ed.BufLen - P};
    }
    std::span<const uint8_t> RunBefore(uint32_t P) const override {
        if (P > Ed.BufLen) P = Ed.BufLen;
        if (P <= Ed.CurPtr) return {Ed.Buffer.Data(), P};
        return {Ed.Buffer.Data() + Ed.CurPtr + Ed.GapLen, P - Ed.CurPtr};
    }

private:
    const TEditorCore& Ed;
};
