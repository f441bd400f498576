/*
 * Exchanges rates with the terminal through termios2, where the setter changes a copy just read
 * from the device.
 */
#include "serial/exact_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

int SetExactBaud(int fd, int baud) {
    if (baud <= 0) return EINVAL;
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return errno;
    // Input and output selectors are both cleared first, since leftover bits of an old rate would
    // turn BOTHER into another speed code.
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    if (ioctl(fd, TCSETS2, &t) != 0) return errno;
    return 0;
}

int GetExactBaud(int fd, int& inBaud, int& outBaud) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return errno;
    inBaud = static_cast<int>(t.c_ispeed);
    outBaud = static_cast<int>(t.c_ospeed);
    return 0;
}
