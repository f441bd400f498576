// UTF-8 strings as cells of a row: what a view does to draw a text that may
// hold any character (file names, typed text, tool output), and the steps
// of a cursor over it. The steps are whole characters as a reader sees them
// (see tui/terminal/grapheme.h): a letter with its accents, an emoji
// sequence, a flag. Each takes the cells the terminal gives its base (see
// tui/terminal/utf8.h); a byte that is no UTF-8 shows as its code page 437
// glyph in one cell, so a single-byte text draws as before.
#pragma once

#include <cstddef>
#include <string_view>

#include "tui/core/draw_buffer.h"

// The (first) cell that shows one whole character: a plain cell for ASCII
// or a byte that is no UTF-8, a code point cell for a lone character, a
// cluster cell (its text in TScreen::Clusters) for more; a mark with no base
// shows on a blank.
TCell Utf8ClusterCell(std::string_view cluster, uint8_t attr);
// Draws s from indent, in at most maxCells cells; attr == 0 keeps the
// attributes. A wide character that would not fit whole leaves a blank.
// Returns the cells written.
int MoveUtf8(TDrawBuffer& b, int indent, std::string_view s, uint8_t attr, int maxCells);
// Cells s takes.
int Utf8Cells(std::string_view s);
// The byte position after the character at pos (s.size() at the end), and
// the start of the character that holds the byte before pos (0 at 0).
size_t Utf8NextPos(std::string_view s, size_t pos);
size_t Utf8PrevPos(std::string_view s, size_t pos);
// The longest start of s of at most maxBytes bytes that ends between two
// characters.
std::string_view Utf8Cut(std::string_view s, size_t maxBytes);
// The longest start of s that takes at most maxCells cells.
std::string_view Utf8CutCells(std::string_view s, int maxCells);
