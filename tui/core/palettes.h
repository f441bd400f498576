// The standard palettes. Every view palette maps its colour indices into
// its owner's; the application palette at the top holds the attributes.
//
// Application palette layout (1-based index):
//   1        desktop background
//   2..7     menus and status line: normal, disabled, shortcut,
//            selected normal, selected disabled, selected shortcut
//   8..15    blue window      16..23 cyan window      24..31 gray window
//   32..63   gray dialog      64..95 blue dialog      96..127 cyan dialog
//
// Window palette (8 entries): 1 frame passive, 2 frame active, 3 frame
//   icons, 4 scroll bar page, 5 scroll bar controls, 6 scroller normal
//   text, 7 scroller selected text, 8 reserved.
// Dialog palette (32 entries): 1..5 as a window, 6 static text, 7 label
//   normal, 8 label selected, 9 label shortcut, 10 button normal,
//   11 button default, 12 button selected, 13 button disabled, 14 button
//   shortcut, 15 button shadow, 16 cluster normal, 17 cluster selected,
//   18 cluster shortcut, 19 input line normal, 20 input line selected,
//   21 input line arrows, 22 history arrow, 23 history sides, 24 history
//   window scroll bar page, 25 history window scroll bar controls,
//   26 list viewer normal, 27 list viewer focused, 28 list viewer selected,
//   29 list viewer divider, 30 info pane, 31 cluster disabled, 32 reserved.
#pragma once

#include "tui/core/view.h"

// Window palette choices (TWindow::Palette).
enum : int { wpBlueWindow = 0, wpCyanWindow = 1, wpGrayWindow = 2 };

// Dialog palette choices (TDialog::Palette).
enum : int { dpBlueDialog = 0, dpCyanDialog = 1, dpGrayDialog = 2 };

inline constexpr TPalette cpBackground{"\x01", 1};
inline constexpr TPalette cpMenuView{"\x02\x03\x04\x05\x06\x07", 6};
inline constexpr TPalette cpStatusLine{"\x02\x03\x04\x05\x06\x07", 6};
inline constexpr TPalette cpBlueWindow{"\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 8};
inline constexpr TPalette cpCyanWindow{"\x10\x11\x12\x13\x14\x15\x16\x17", 8};
inline constexpr TPalette cpGrayWindow{"\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F", 8};
inline constexpr TPalette cpGrayDialog{
    "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F"
    "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F",
    32};
inline constexpr TPalette cpBlueDialog{
    "\x40\x41\x42\x43\x44\x45\x46\x47\x48\x49\x4A\x4B\x4C\x4D\x4E\x4F"
    "\x50\x51\x52\x53\x54\x55\x56\x57\x58\x59\x5A\x5B\x5C\x5D\x5E\x5F",
    32};
inline constexpr TPalette cpCyanDialog{
    "\x60\x61\x62\x63\x64\x65\x66\x67\x68\x69\x6A\x6B\x6C\x6D\x6E\x6F"
    "\x70\x71\x72\x73\x74\x75\x76\x77\x78\x79\x7A\x7B\x7C\x7D\x7E\x7F",
    32};

// The colour application palette (127 attributes).
inline constexpr TPalette cpAppColor{
    "\x71"                                                              // 1
    "\x70\x78\x74\x20\x28\x24"                                          // 2..7
    "\x17\x1F\x1A\x31\x31\x1E\x71\x1F"                                  // 8..15
    "\x37\x3F\x3A\x13\x13\x3E\x21\x3F"                                  // 16..23
    "\x70\x7F\x7A\x13\x13\x70\x7F\x7E"                                  // 24..31
    "\x70\x7F\x7A\x13\x13\x70\x70\x7F\x7E\x20\x2B\x2F\x78\x2E\x70\x30"  // 32..47
    "\x3F\x3E\x1F\x2F\x1A\x20\x72\x31\x31\x30\x2F\x3E\x31\x13\x38\x70"  // 48..63
    "\x17\x1F\x1A\x71\x71\x1E\x17\x1F\x1E\x20\x2B\x2F\x78\x2E\x10\x30"  // 64..79
    "\x3F\x3E\x70\x2F\x7A\x20\x12\x31\x31\x30\x2F\x3E\x31\x13\x38\x17"  // 80..95
    "\x37\x3F\x3A\x13\x13\x3E\x30\x3F\x3E\x20\x2B\x2F\x78\x2E\x30\x70"  // 96..111
    "\x7F\x7E\x1F\x2F\x1A\x20\x32\x31\x71\x70\x2F\x7E\x71\x13\x78\x37", // 112..127
    127};
