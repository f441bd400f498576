// The application's command numbers.
#pragma once

#include <cstdint>

#include "editor/editor_commands.h"
#include "serial/rs232_commands.h"

enum : uint16_t {
    cmCalculator = 1005,
    cmCalendar = 1006,
    cmAscii = 1007,
    cmSetMCU = 1008,
    cmSetPort = 1009,
    cmSetFuse = 1010,
    cmSetTermSet = 1011,
    cmCompileMake = 1012,
    cmFlash = 1013,
    cmLinkOption = 1014,
    cmResetMCU = 1015,
    cmOutputUpdate = 1020,
    cmRSStart = 1037,
    cmRSStop = 1038,
    cmAbout = 1060,
    cmNothing = 1121,
};
