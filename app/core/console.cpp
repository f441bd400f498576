/*
 * Turns small colour and position numbers into ANSI escape sequences, and blanks the screen with
 * printed spaces, so the colours must be set before clearing.
 */
#include "app/core/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

constexpr char Esc = 27;

void WriteSgr(std::ostream& out, uint8_t col, const std::array<uint8_t, 8>& pal) {
    // Colours 8..15 use the codes of 0..7 and differ by intensity: 4 in TxPal gives "22;31", 12
    // gives "1;31".
    const int intensity = col / 8 == 0 ? 22 : 1;
    out << Esc << '[' << intensity << ';' << int{pal[col % 8]} << 'm';
}

}  // namespace

void ConGotoXY(uint8_t x, uint8_t y, std::ostream& out) {
    out << Esc << '[' << int{y} + AYOfs << ';' << int{x} + AXOfs << 'H';
}

void ConTxColor(uint8_t col, std::ostream& out) {
    WriteSgr(out, col, TxPal);
}

void ConBkColor(uint8_t col, std::ostream& out) {
    WriteSgr(out, col, BkPal);
}

void ConTxAttr(uint8_t attr, std::ostream& out) {
    ConTxColor(attr & 15, out);
    ConBkColor((attr >> 4) & 15, out);
}

void ConClrScr(std::ostream& out) {
    winsize ws{};
    // Fails when standard output is no terminal; the size is then 0 x 0 and the minimum of 60
    // lines by 150 columns applies.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{};
    ConClrScr(out, ws.ws_col, ws.ws_row);
}

void ConClrScr(std::ostream& out, int termColumns, int termRows) {
    const std::string line(static_cast<std::size_t>(std::max(ClrScrColumns, termColumns)), ' ');
    const int lines = std::max(ClrScrLines, termRows);
    ConGotoXY(1, 1, out);
    for (int i = 0; i < lines; ++i) out << line << '\n';
    ConGotoXY(1, 1, out);
    out.flush();
}
