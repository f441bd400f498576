/*
 * Paints a fixed box of text on the plain terminal and blocks until one line of input is finished.
 * If the first character read is already the newline, nothing more is skipped, since that would
 * wait for a second Enter.
 */
#include "app/core/first_info.h"

#include <limits>

#include "app/core/console.h"

// clang-format off
const std::array<std::string_view, InfoZeils + 1> FirstInfo{
    "                                                 ",
    "  ----------------- Hinweis -------------------  ",
    "   TOLVE 0.03                                    ",
    "                                                 ",
    "  ---------------------------------------------  ",
    "                                                 ",
    "  Hallo   Benutzer,  dies  hier ist eine  Ober-  ",
    "  flaeche  fuer  AVR-GCC und den AVRDUDE.  Wenn  ",
    "  Sie das hier sehen, ist  dies  wahrscheinlich  ",
    "  der  erste  Start von  TOLVE,  denn es  wurde  ",
    "  keine Konfigurationsdatei gefunden in der die  ",
    "  Settings der IDE gespeichert  sind. Zu diesem  ",
    "  Zweck hat dieses Programm eine Datei           ",
    "                                                 ",
    "               /home/tolve.conf                  ",
    "                                                 ",
    "  angelegt !                                     ",
    "                                                 ",
    "          ENTER fuer den Start von TOLVE ...     ",
    "                                                 ",
};
// clang-format on

void ShowFirstInfo(std::istream& in, std::ostream& out) {
    // The colour goes first because ConClrScr paints with blanks: this makes the area around the
    // box black.
    ConTxAttr(0x07, out);
    ConClrScr(out);
    // The low nibble 1 picks code 34 for the text and the high nibble 7 picks 47 for the
    // background.
    ConTxAttr(0x71, out);
    // InfoZeils is the last index and not the count, hence <=. The lines land on rows 4 to 23.
    for (int i = 0; i <= InfoZeils; ++i) {
        ConGotoXY(18, static_cast<uint8_t>(i + 4), out);
        out << FirstInfo[static_cast<std::size_t>(i)] << '\n';
    }
    out.flush();  // the notice must be on the screen while we wait
    // The terminal is in line mode: whatever was typed goes with the Enter.
    if (in.get() != '\n' && in) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    ConTxAttr(0x07, out);
    ConClrScr(out);
}
