// TOLVE: program entry. Settings in, the desktop until the user quits,
// settings out.
#include "app/core/output_lines.h"
#include "app/core/startup.h"
#include "app/view/tolve_app.h"
#include "tui/terminal/ncurses_terminal.h"

int main() {
    ResetStartupLines();
    if (!StartupSettings()) return 1;
    {
        TNcursesTerminal term;
        TTOLVE MyIde(term);
        MyIde.Run();
    }
    return ShutdownSettings() ? 0 : 1;
}
