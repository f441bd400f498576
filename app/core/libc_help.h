// Help on a name of the C library for AVR: where a function, macro or I/O
// register is declared in avr-libc's headers, its declaration and the
// comment that documents it. The headers are read as they are installed.
#pragma once

#include <string>
#include <string_view>

struct TLibcHelp {
    std::string Header;       // as a program includes it: "util/delay.h"
    std::string Declaration;  // the declaring lines, as they stand
    std::string Comment;      // the comment above them, its markers taken out
};

// The folder of avr-libc's headers.
inline constexpr std::string_view AvrLibcIncludeDir = "/usr/lib/avr/include";

// The controller's own register header ("avr/iom328p.h"), as avr/io.h
// picks it for the -mmcu name; empty when io.h names none for it.
std::string ControllerHeader(std::string_view includeDir, std::string_view mcu);

// Looks name up: first in the controller's register header (when mcu is
// given), then in the library's other headers (the controllers' register
// headers aside). A declaration with a comment above it wins over one
// without. False when name is declared nowhere.
bool LookUpLibc(std::string_view includeDir, std::string_view mcu, std::string_view name,
                TLibcHelp& help);

// The declaration of name in one header's text, as LookUpLibc reads it.
bool FindDeclaration(std::string_view text, std::string_view name, std::string& declaration,
                     std::string& comment);
