// Bytes typed as hex for the monitor to send: "55 AA 0D", "55,aa,0d",
// "0x55 0xAA", "55AA0D". Pairs of hex digits, with blanks, commas or a 0x
// before each if one likes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes, or none with the reason ("\"G1\" is no hex byte").
std::optional<std::string> ParseHexBytes(std::string_view text, std::string& error);
