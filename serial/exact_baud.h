// Baud rates outside the fixed list of terminal speeds (28800, for one) go
// to the device through the Linux interface for arbitrary rates. It lives
// in a file of its own because its kernel headers clash with <termios.h>.
#pragma once

// Sets input and output rate of the open terminal fd to exactly baud,
// keeping every other setting. 0 on success, else the errno value.
int SetExactBaud(int fd, int baud);
// Reads back the rates the device holds. 0 on success, else the errno value.
int GetExactBaud(int fd, int& inBaud, int& outBaud);
