// Voltages on the simulated controller's analog inputs as people write and
// read them: "2.5", "2500 mV", "3.3 V" in, "2.50 V" out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Millivolts from a voltage typed: a number in volts, or with a unit ("V",
// "mV", any case, a blank before it or none), rounded to the millivolt;
// from min to max millivolts. Nothing, with why, for anything else.
std::optional<uint32_t> ParseMillivolts(std::string_view text, uint32_t minMv, uint32_t maxMv,
                                        std::string& why);
// "2.50 V", "0.00 V", "3.30 V".
std::string VoltsText(uint32_t millivolts);
