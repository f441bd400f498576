// UTF-8 in the editor's byte text. A valid UTF-8 sequence is one character;
// any byte that does not start one (a stray continuation byte, a lead byte
// whose sequence is cut short, an overlong form, a surrogate, anything above
// U+10FFFF, the bytes C0, C1 and F5..FF) is a character of its own, one
// byte long, shown later as its code page 437 glyph. So every byte string
// is text, and nothing is ever rewritten: the bytes stay as they are.
//
// Columns count characters: a valid sequence is one column, an invalid byte
// one column, a tab runs to the next multiple of the tab width. Cells are
// what the terminal shows: a wide East Asian character or emoji takes two
// cells, a combining mark or other zero-width character none (it rides on
// the cell before it), everything else one. The widths come from a table
// generated at build time from the C library's, so they agree with what the
// terminal library will count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/text_source.h"
#include "tui/terminal/utf8.h"


// The character at P in Text (reading across the gap).
TUtf8Char Utf8CharAt(const TTextSource& Text, uint32_t P);
// The position after the character at P; Length() at the end.
uint32_t Utf8Next(const TTextSource& Text, uint32_t P);
// The start of the character that ends at P: the lead byte of a valid
// sequence ending there, else P - 1; 0 at 0. Stepping back agrees with
// stepping forward from any line start.
uint32_t Utf8Prev(const TTextSource& Text, uint32_t P);

// Column reached at Target counting from the line start LineStart. A
// character that starts before Target counts whole.
int32_t Utf8Column(const TTextSource& Text, uint32_t LineStart, uint32_t Target,
                   int32_t TabWidth = 8);
// The position in the line starting at LineStart whose column reaches
// Column, not past the line's end; a column inside a tab maps to the tab.
uint32_t Utf8ColumnPtr(const TTextSource& Text, uint32_t LineStart, int32_t Column,
                       int32_t TabWidth = 8);
// Cells from LineStart to Target: as Utf8Column, but a wide character adds
// two and a zero-width one nothing (a tab covers the cells of its columns).
int32_t Utf8Cells(const TTextSource& Text, uint32_t LineStart, uint32_t Target,
                  int32_t TabWidth = 8);
