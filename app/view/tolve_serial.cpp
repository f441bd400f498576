// The serial monitor's commands and idle steps.
#include "app/view/tolve_app.h"

void TTOLVE::SetTermPara() {}
void TTOLVE::RS232Window() {}
void TTOLVE::RS232WindowClose() {}
void TTOLVE::SerialIdle() {}
