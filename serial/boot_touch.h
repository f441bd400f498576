// The 1200-baud touch of a board whose controller is its own USB chip
// (Leonardo, Pro Micro): opening its port at 1200 baud and closing it
// restarts the board into its boot loader. The boot loader comes up as a
// USB serial device of its own, often under another name, and waits about
// eight seconds for a programmer before it starts the program again.
//
// The boot loader's port is found by comparing the USB serial devices
// (see port_discovery.h) with those there before the touch: a name that is
// new, one whose node is another than before, or one that went away and
// came back. Only the touched port itself is ever opened.
#pragma once

#include <functional>
#include <string>

struct TTouchResult {
    bool Found = false;
    bool Cancelled = false;
    std::string Device;   // the boot loader's port, as it is opened
    std::string Problem;  // why none was found, as the output window says it
};

struct TTouchTiming {
    int WaitMs = 8000;  // how long the boot loader's port may take to appear
    int PollMs = 20;    // between two looks at the ports, pump called each time
};

// device: the port as it is opened (under $TOLVE_ROOT like every fixed
// path); the port found is named the same way. say gets the progress lines
// ("Touching /dev/ttyACM0 at 1200 baud...", "Boot loader found at
// /dev/ttyACM1"); pump is called between looks and stops the wait when it
// answers true.
TTouchResult TouchForBootLoader(const std::string& device,
                                const std::function<void(const std::string&)>& say,
                                const std::function<bool()>& pump, TTouchTiming timing = {});
