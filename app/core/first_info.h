// The notice shown on the plain terminal when the configuration file had to
// be created, before the windowed interface takes the screen.
#pragma once

#include <array>
#include <iostream>
#include <string_view>

inline constexpr int InfoZeils = 19;
// Twenty lines of exactly 49 characters; line i goes to row i + 4, column 18.
extern const std::array<std::string_view, InfoZeils + 1> FirstInfo;

// Clears the screen, shows the notice in blue on light grey, waits for one
// input line (Enter; end of input goes on as well) and clears again,
// leaving light grey on black.
void ShowFirstInfo(std::istream& in = std::cin, std::ostream& out = std::cout);
