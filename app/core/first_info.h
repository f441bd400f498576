// The notice shown on the plain terminal when the configuration file had to
// be created, before the windowed interface takes the screen.
#pragma once

#include <array>
#include <iostream>
#include <string>
#include <string_view>

inline constexpr int InfoZeils = 19;
// Twenty lines of exactly 49 characters; line i goes to row i + 4, column 18.
// Line InfoPathZeil is blank here: the notice puts the file's path there.
extern const std::array<std::string_view, InfoZeils + 1> FirstInfo;
inline constexpr int InfoPathZeil = 14;

// The notice's path line for path: 49 characters, the path from column 15
// as far as it fits, moved left for a longer one (two blanks stay on either
// side), and shortened in the middle with "..." when it is longer than 45
// characters. Control characters show as '?'.
std::string FirstInfoPathLine(std::string_view path);

// Clears the screen, shows the notice with path in blue on light grey,
// waits for one input line (Enter; end of input goes on as well) and clears
// again, leaving light grey on black.
void ShowFirstInfo(std::string_view path, std::istream& in = std::cin,
                   std::ostream& out = std::cout);
