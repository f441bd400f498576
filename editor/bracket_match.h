// Matching brackets: for the cursor on or just after one of ( ) [ ] { },
// the bracket of the same kind that pairs with it, counting nesting and
// passing over brackets in comments and literals (as the colouring sees
// them). The search goes at most MaxDistance bytes from the bracket, so an
// unbalanced bracket in a huge text costs a bounded time, not a frozen key.
#pragma once

#include <cstdint>

class TSyntaxCache;

struct TBracketMatch {
    bool OnBracket = false;  // a bracket in code at or just before the cursor
    uint32_t Bracket = 0;    // its position
    bool Found = false;      // its partner lies within the search distance
    uint32_t Partner = 0;
};

inline constexpr uint32_t BracketSearchDistance = 1u << 20;

// The bracket at Cursor is taken first, else the one just before it; a
// bracket inside a comment or literal is none, and so is one further than
// MaxDistance from the start of its line.
TBracketMatch MatchBracket(TSyntaxCache& Cache, uint32_t Cursor,
                           uint32_t MaxDistance = BracketSearchDistance);
