// Finding a pattern in a block of text: the skip table and the two scans
// (exact, and with the letters a to z folded to capitals), plus the search
// and replacement texts that all editors share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Result of a scan that found nothing.
inline constexpr uint32_t sfSearchFailed = 0xFFFFFFFF;
inline constexpr uint32_t NotFoundValue = sfSearchFailed;

// Longest search and replacement texts.
inline constexpr size_t SearchStrMax = 80;

// The text to find and its replacement, shared by every editor.
extern std::string FindStr;
extern std::string ReplaceStr;

// One shift distance per character code.
using TSkipTable = std::array<uint8_t, 256>;
extern TSkipTable BTable;

// Table := for each character, the distance from its rightmost occurrence
// in S to the end of S (0 for the last character), S's length for
// characters not in S. Distances beyond 255 are kept at 255, which only
// shortens a skip.
void BMMakeTable(std::string_view S, TSkipTable& Table);

// Offset of the first occurrence of Str in the Size bytes at Block, or
// sfSearchFailed. An empty pattern or one longer than the block is never
// found.
uint32_t Scan(const uint8_t* Block, uint32_t Size, std::string_view Str);
// The same with "a".."z" matching "A".."Z"; other bytes, also those above
// 127, match only themselves.
uint32_t IScan(const uint8_t* Block, uint32_t Size, std::string_view Str);

// The same for a pattern with characters beyond ASCII: letters fold as the
// C library's towlower folds them ("É" finds "é", "Ü" finds "ü"), a
// match starts at a character, and a byte that is no UTF-8 matches only
// itself. MatchLen gets the length of the text found, which may differ
// from the pattern's.
uint32_t IScanUtf8(const uint8_t* Block, uint32_t Size, std::string_view Str, uint32_t& MatchLen);
// True when Str holds a byte beyond ASCII: IScan then folds only a to z.
bool HasNonAscii(std::string_view Str);

// For tests: use the 16-byte filter even where the processor has AVX2.
extern bool SearchWithoutAvx2;
