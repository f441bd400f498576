/*
 * Builds the first-start notice and shows it on the terminal. ShowFirstInfo prints the fixed table
 * FirstInfo row by row and, at the one index kept for it, asks FirstInfoPathLine for a line
 * holding the path. That line is measured in glyphs, not bytes, so Glyphs first cuts the path into
 * printable units. The notice then stays until a line of input or the end of input arrives.
 */
#include "app/core/first_info.h"

#include <algorithm>
#include <limits>
#include <vector>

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
    "                                                 ",
    "                                                 ",
    "  angelegt !                                     ",
    "                                                 ",
    "          ENTER fuer den Start von TOLVE ...     ",
    "                                                 ",
};
// clang-format on

namespace {

constexpr std::size_t LineWidth = 49;
constexpr std::size_t PathColumn = 15;
constexpr std::size_t Margin = 2;
// 49 - 2 * 2 = 45 glyphs, the longest path shown uncut.
constexpr std::size_t PathRoom = LineWidth - 2 * Margin;

// The path as the characters it shows: a UTF-8 sequence stays whole, and
// control characters (C0, DEL and C1) become '?' so that no name can steer
// the terminal.
std::vector<std::string> Glyphs(std::string_view path) {
    std::vector<std::string> glyphs;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // U+0080 to U+009F are encoded in UTF-8 as 0xC2 followed by 0x80 to 0x9F, so the byte
        // after 0xC2 decides.
        const bool c1 = c == 0xc2 && i + 1 < path.size() &&
                        static_cast<unsigned char>(path[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(path[i + 1]) <= 0x9f;
        if (c < 0x20 || c == 0x7f || c1) {
            glyphs.emplace_back("?");
            // The second byte is used up here; otherwise the next round would join it to the "?"
            // as a continuation byte.
            if (c1) ++i;
        } else if ((c & 0xc0) == 0x80 && !glyphs.empty()) {
            // A continuation byte extends the glyph before it, so cutting between glyphs cannot
            // split a character. One at the very start of the path has nothing to join and becomes
            // a glyph of its own.
            glyphs.back() += static_cast<char>(c);
        } else {
            glyphs.emplace_back(1, static_cast<char>(c));
        }
    }
    return glyphs;
}

}  // namespace

std::string FirstInfoPathLine(std::string_view path) {
    std::vector<std::string> glyphs = Glyphs(path);
    if (glyphs.size() > PathRoom) {
        // The end names the file and its folder: it gets two thirds.
        const std::size_t keep = PathRoom - 3;
        // keep is 42, so 14 glyphs come from the start and 28 from the end; with the three dots
        // that makes 45 again.
        const std::size_t head = keep / 3;
        std::vector<std::string> shortened(glyphs.begin(), glyphs.begin() + head);
        shortened.insert(shortened.end(), 3, ".");
        shortened.insert(shortened.end(), glyphs.end() - (keep - head), glyphs.end());
        glyphs = std::move(shortened);
    }
    std::string text;
    for (const std::string& g : glyphs) text += g;
    const std::size_t width = glyphs.size();
    // Up to 32 glyphs start at column 15; a path of 40 starts at 49 - 2 - 40 = 7. The subtraction
    // cannot wrap below zero, because width is at most PathRoom by now.
    const std::size_t column = std::min(PathColumn, LineWidth - Margin - width);
    return std::string(column, ' ') + text + std::string(LineWidth - column - width, ' ');
}

void ShowFirstInfo(std::string_view path, std::istream& in, std::ostream& out) {
    ConTxAttr(0x07, out);
    ConClrScr(out);
    ConTxAttr(0x71, out);
    // InfoZeils is the index of the last line, not the number of lines, hence the "<=". The rows
    // run from 4 to 23.
    for (int i = 0; i <= InfoZeils; ++i) {
        ConGotoXY(18, static_cast<uint8_t>(i + 4), out);
        if (i == InfoPathZeil)
            out << FirstInfoPathLine(path) << '\n';
        else
            out << FirstInfo[static_cast<std::size_t>(i)] << '\n';
    }
    out.flush();  // the notice must be on the screen while we wait
    // The terminal is in line mode: whatever was typed goes with the Enter.
    if (in.get() != '\n' && in) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    ConTxAttr(0x07, out);
    ConClrScr(out);
}
