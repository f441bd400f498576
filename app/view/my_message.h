// Small helpers the tool chain and the serial settings share.
#pragma once

#include <string_view>

// An information box with one OK button; S is shown centred (a CR inside S
// starts a new line, a character 3 after it centres that line too).
void MyMessage(std::string_view S);
