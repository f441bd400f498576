// One tool invocation: the program and its arguments, kept apart so that a
// file name with blanks or shell characters stays one argument. The text
// form, words joined by single blanks, is what the user is shown.
#pragma once

#include <string>
#include <vector>

struct TToolCommand {
    // Argv[0] is the program, found through PATH.
    std::vector<std::string> Argv;

    std::string Program() const { return Argv.empty() ? std::string() : Argv.front(); }
    // "avr-gcc /home/u/blink.c -c ...": never cut, however long.
    std::string Text() const;

    friend bool operator==(const TToolCommand&, const TToolCommand&) = default;
};
