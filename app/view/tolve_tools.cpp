// The desk tools of the system menu.
#include "app/view/tolve_app.h"

void TTOLVE::Calculator() {}
void TTOLVE::Calendar() {}
void TTOLVE::AsciiWindow() {}
