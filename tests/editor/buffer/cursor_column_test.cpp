// The cursor's column and line after moves, which within a line follow
// from the column before: after every move they must equal a count from the
// line's start, on lines with tabs, UTF-8, stray bytes and both line ends.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "buffer_fixture.h"

namespace {

void ExpectColumn(const TTestEditor& E, const std::string& What) {
    const uint32_t Start = E.LineStart(E.CurPtr);
    ASSERT_EQ(E.CurPos.X, E.CharPos(Start, E.CurPtr)) << What << " at " << E.CurPtr;
    ASSERT_EQ(E.DrawPtr, Start) << What;
    ASSERT_EQ(E.CurPos.Y, static_cast<int32_t>(CountLines(
                              reinterpret_cast<const uint8_t*>(E.Text().data()), E.CurPtr)))
        << What;
}

TEST(CursorColumn, FollowsEveryMoveAsACountFromTheLineStart) {
    // Pieces of lines: plain, tabs, two- and three-byte characters, a lone
    // continuation byte, a lead byte without its continuation, a combining
    // mark and a joiner (both continue the character before them), line ends.
    const char* const Pieces[] = {"a",    "bc", "\t",       "\xC3\xA9",     "\xE4\xB8\xAD", "\x80",
                                  "\xE4", " ",  "\xCC\x81", "\xE2\x80\x8D", "\n",           "\r\n"};
    std::mt19937 Rng(3);
    for (int Round = 0; Round < 40; ++Round) {
        std::string Text;
        const bool Long = Round % 4 == 0;
        for (int I = 0, N = Long ? 3000 : 60; I < N; ++I) {
            const size_t K = Rng() % (Long ? 10 : 12);  // a long line has no breaks
            Text += Pieces[K];
        }
        TTestEditor E(Text);
        SCOPED_TRACE("round " + std::to_string(Round));
        for (int Step = 0; Step < 300; ++Step) {
            const uint32_t P = E.CurPtr;
            switch (Rng() % 7) {
                case 0:
                    E.MoveTo(E.NextChar(P));
                    break;
                case 1:
                    E.MoveTo(E.PrevChar(P));
                    break;
                case 2:
                    E.MoveTo(E.NextWord(P));
                    break;
                case 3:
                    E.MoveTo(E.PrevWord(P));
                    break;
                case 4:
                    E.MoveTo(static_cast<uint32_t>(Rng() % (E.BufLen + 1)));
                    break;
                case 5:
                    E.MoveTo(E.LineStart(P));
                    break;
                default:
                    E.MoveTo(E.LineEnd(P));
                    break;
            }
            ExpectColumn(E, "step " + std::to_string(Step));
            if (Step % 50 == 49) {
                // Typing keeps the column up to date as well.
                E.Type("x\t");
                ExpectColumn(E, "typed");
            }
        }
    }
}

}  // namespace
