// The history store: strings that input lines remembered, kept apart by a
// history id (the dialogs choose their ids). Adding a string that is
// already there moves it to the newest place. All ids share one budget of
// characters; past it the oldest entries of all ids go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Remembers str (empty strings are ignored; long ones are cut to 255).
void HistoryAdd(uint8_t id, std::string_view str);
// Number of strings kept for id.
int HistoryCount(uint8_t id);
// String index of id, 0 being the newest; empty when out of range.
std::string HistoryStr(uint8_t id, int index);
// Forgets everything and sets the character budget (the default is 4096).
void InitHistory(size_t budget = 4096);
