// The colours over a real editor's gap buffer: the text source follows the
// cursor's gap, and the cache told of each edit keeps the right states.
#include "editor/editor_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "editor/syntax_cache.h"
#include "editor/utf8_text.h"
#include "syntax_fixture.h"

namespace {

class TCoreEditor : public TEditorCore {
public:
    explicit TCoreEditor(std::string_view Text) {
        SetBufSize(static_cast<uint32_t>(Text.size()));
        std::memcpy(Buffer.Data() + BufSize - Text.size(), Text.data(), Text.size());
        SetBufLen(static_cast<uint32_t>(Text.size()));
    }
    std::string Text() const {
        std::string S;
        for (uint32_t P = 0; P < BufLen; ++P) S += static_cast<char>(BufChar(P));
        return S;
    }
};

TEST(EditorText, ReadsAcrossTheGapWhereverTheCursorIs) {
    const std::string S = "ab\ncd\r\nef\n\xC3\xA4x";
    TCoreEditor Ed(S);
    TEditorText T(Ed);
    for (uint32_t Cur = 0; Cur <= S.size(); ++Cur) {
        Ed.SetSelect(Cur, Cur, true);
        std::string Copy(S.size(), '\0');
        ASSERT_EQ(T.Copy(0, reinterpret_cast<uint8_t*>(Copy.data()), Copy.size()), S.size());
        EXPECT_EQ(Copy, S) << Cur;
        for (uint32_t P = 0; P <= S.size(); ++P) {
            EXPECT_EQ(T.LineStart(P), Ed.LineStart(P)) << Cur << " " << P;
            EXPECT_EQ(T.LineEnd(P), Ed.LineEnd(P)) << Cur << " " << P;
        }
        EXPECT_EQ(T.NextLine(3), Ed.NextLine(3));
        // ä is one character whichever side of it the gap stands.
        EXPECT_EQ(Utf8Next(T, 10), 12u) << Cur;
        EXPECT_EQ(Utf8Prev(T, 12), 10u) << Cur;
    }
}

TEST(EditorText, CacheFollowsEditsMadeThroughTheEditor) {
    std::string S;
    for (int I = 0; I < 500; ++I) S += "int a" + std::to_string(I) + "; /* n */ s = \"*/\";\n";
    TCoreEditor Ed(S);
    TEditorText T(Ed);
    TSyntaxCache Cache(T, nullptr, 256);
    Cache.StateAt(T.Length());

    // Type "/*" at the top and then delete a stretch with a "*/" in it,
    // the way the editor does it: the cache hears of each change.
    auto Type = [&](uint32_t At, std::string_view Text) {
        Ed.SetSelect(At, At, true);
        ASSERT_TRUE(Ed.InsertText(Text.data(), static_cast<uint32_t>(Text.size()), false));
        Cache.Edited(At, 0, static_cast<uint32_t>(Text.size()));
    };
    auto Delete = [&](uint32_t From, uint32_t To) {
        Ed.SetSelect(From, To, false);
        Ed.DeleteSelect();
        Cache.Edited(From, To - From, 0);
    };
    Type(0, "/");
    Type(1, "*");
    const std::string Then = Ed.Text();
    TMemoryText Plain(Then);
    auto Ref = ReferenceStates(Plain);
    EXPECT_EQ(Ref[1].second.Mode(), TSyntaxState::Code);  // closed by the "*/" on line 0
    for (const auto& [P, St] : Ref) ASSERT_EQ(Cache.StateAt(P).Packed(), St.Packed()) << P;

    Delete(5, 20);  // takes the first "*/" away, so the comment runs on
    Type(300, "\n/* open\n");
    const std::string Now = Ed.Text();
    TMemoryText Plain2(Now);
    for (const auto& [P, St] : ReferenceStates(Plain2))
        ASSERT_EQ(Cache.StateAt(P).Packed(), St.Packed()) << P;
}

}  // namespace
