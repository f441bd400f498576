// The ASCII chart of the system menu.
#include "app/view/tolve_app.h"

void TTOLVE::AsciiWindow() {}
