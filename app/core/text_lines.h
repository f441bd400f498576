// Reading text files line by line: the help file, avr-libc's headers.
#pragma once

#include <string_view>
#include <vector>

// The lines of text, without their line ends (LF or CR LF); no empty line
// after a last line end.
std::vector<std::string_view> SplitLines(std::string_view text);

// s without the blanks (and other white space) at either end.
std::string_view Trim(std::string_view s);
