// Message boxes: a small modal dialog with a text and up to four buttons
// (Yes, No, OK, Cancel), run on the desktop (on the application when there
// is none). They answer the command that ended them: the button's, or
// cmCancel for Esc and the close box. In the text, character 3 at the start
// of a line centres it and CR starts a new line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/core/geometry.h"

// Message box flags: the kind in the low bits (it gives the title), the
// buttons above.
enum : uint16_t {
    mfWarning = 0x0000,
    mfError = 0x0001,
    mfInformation = 0x0002,
    mfConfirmation = 0x0003,
    mfYesButton = 0x0100,
    mfNoButton = 0x0200,
    mfOKButton = 0x0400,
    mfCancelButton = 0x0800,
    // The last button (No or Cancel) is the default and has the focus, for
    // questions whose Yes does something that cannot be undone.
    mfDefaultLast = 0x1000,
    mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
    mfOKCancel = mfOKButton | mfCancelButton,
};

// One parameter of a message: a text or a number.
using TMessageArg = std::variant<std::string, long>;

// Puts the parameters into fmt in order: "%s" and "%d" take the next one
// (a number for "%s" is written in decimal, a text for "%d" as it is),
// "%%" is a percent sign; anything else after "%" stays as it is, and a
// missing parameter leaves nothing. Parameters are never read as formats.
std::string FormatMessage(std::string_view fmt, const std::vector<TMessageArg>& args);

// The size of a box centred on the desktop, and the width of its text: a
// line of the text up to that long is shown whole on one row.
inline constexpr int MessageBoxWidth = 40;
inline constexpr int MessageBoxHeight = 9;
inline constexpr int MessageBoxTextWidth = MessageBoxWidth - 5;

// A 40 x 9 box centred on the desktop.
uint16_t MessageBox(std::string_view msg, uint16_t flags);
uint16_t MessageBox(std::string_view fmt, const std::vector<TMessageArg>& args, uint16_t flags);
// The same in r (desktop coordinates).
uint16_t MessageBoxRect(const TRect& r, std::string_view msg, uint16_t flags);
uint16_t MessageBoxRect(const TRect& r, std::string_view fmt, const std::vector<TMessageArg>& args,
                        uint16_t flags);

// A 60 x 8 box centred on the desktop with a labelled input line of at most
// maxLen characters, OK and Cancel. s goes in and, unless cancelled, the
// edited text comes back in it.
uint16_t InputBox(std::string_view title, std::string_view label, std::string& s, int maxLen);
uint16_t InputBoxRect(const TRect& bounds, std::string_view title, std::string_view label,
                      std::string& s, int maxLen);
