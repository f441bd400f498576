// Shortening paths for narrow places.
#include "tui/app/short_path.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortenPath, KeepsTheFirstDirectoryAndAsMuchOfTheEndAsFits) {
    struct Case {
        const char* Path;
        size_t Width;
        const char* Shown;
    } Cases[] = {
        {"/home/user/src/blink.c", 40, "/home/user/src/blink.c"},  // fits: as it is
        {"/home/user/src/blink.c", 22, "/home/user/src/blink.c"},
        {"/home/user/projects/avr/src/blink.c", 21, "/home/.../src/blink.c"},
        {"/home/user/projects/avr/src/blink.c", 25, "/home/.../avr/src/blink.c"},
        {"/home/user/projects/avr/src/blink.c", 20, "/home/.../blink.c"},
        {"src/avr/board/blink.c", 18, "src/.../blink.c"},  // relative
        // Not even the first directory fits with the name: only the name.
        {"/a-long-directory/x/blink.c", 12, ".../blink.c"},
        // A name too long for the place: its beginning and its end.
        {"/home/user/a_very_long_file_name.c", 15, "/home/...name.c"},
        {"/averyveryverylongname.c", 10, "/av...me.c"},
        {"/home/user/blink.c", 3, "..."},
        {"/home/user/blink.c", 2, ".."},
        {"", 0, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        const std::string Shown = ShortenPath(C.Path, C.Width);
        EXPECT_EQ(Shown, C.Shown);
        EXPECT_LE(Shown.size(), C.Width);
    }
}

}  // namespace
