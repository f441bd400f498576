// The commands the serial monitor window answers.
#pragma once

#include <cstdint>

enum : uint16_t {
    cmRcvRS232 = 1035,  // read and show what is waiting at the port
    cmRSClear = 1039,   // discard what is waiting and empty the screen
    cmRSUpdate = 1040,  // redraw (the cursor blinked)
};
