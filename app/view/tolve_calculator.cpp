// The calculator of the system menu.
#include "app/view/tolve_app.h"

void TTOLVE::Calculator() {}
