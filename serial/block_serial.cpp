#include "serial/block_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/exact_baud.h"

namespace {

// A full output queue (slow rate, nobody reading a pseudo-terminal) is
// waited for this long before the write counts as failed.
constexpr int SendWaitMs = 500;

// The rates the terminal interface names directly.
speed_t StandardSpeed(int baud) {
    switch (baud) {
        case 50:
            return B50;
        case 75:
            return B75;
        case 110:
            return B110;
        case 134:
            return B134;
        case 150:
            return B150;
        case 200:
            return B200;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
    }
}

tcflag_t DataBitsFlag(int bits) {
    switch (bits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        case 8:
            return CS8;
        default:
            return 0xFFFF'FFFF;
    }
}

// Waits for events on fd; the revents, or -1 with errno set.
int PollFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    return p.revents;
}

}  // namespace

TBlockSerial::~TBlockSerial() {
    CloseSocket();
}

void TBlockSerial::CloseSocket() {
    if (Fd >= 0) {
        // The exclusive mark belongs to the terminal, not to our descriptor:
        // it would outlive the close while another process keeps the device
        // open and then shut us out ourselves on the next Connect.
        ioctl(Fd, TIOCNXCL);
        close(Fd);
    }
    Fd = -1;
    Head = Tail = 0;
}

std::string TBlockSerial::LastErrorDesc() const {
    if (Error == 0) return "OK";
    return std::strerror(Error);
}

bool TBlockSerial::Connect(const std::string& device) {
    CloseSocket();
    DeviceName = device;
    ReceivedCount = 0;
    int fd;
    do fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(errno);
    // One user at a time: a second open of the terminal is refused while we
    // hold it (TIOCEXCL), and since that does not hold back a privileged
    // process, the lock tells any program that asks as well.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        return Fail(err);
    }
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        const int err = errno;
        close(fd);
        return Fail(err);
    }
    Fd = fd;
    return Ok();
}

bool TBlockSerial::MakeRaw(termios& t, int bits, char parity, int stop, bool softflow,
                           bool hardflow) {
    tcflag_t size = DataBitsFlag(bits);
    if (size == 0xFFFF'FFFF || (stop != 1 && stop != 2) ||
        (parity != 'N' && parity != 'E' && parity != 'O'))
        return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag = (t.c_cflag & ~CSIZE) | size;
    // CIBAUD cleared: the input rate follows the output rate, also after an
    // earlier exact rate left its own input rate behind in the device.
    t.c_cflag &= ~(PARENB | PARODD | CSTOPB | CRTSCTS | CIBAUD);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (parity != 'N') {
        t.c_cflag |= PARENB;
        t.c_iflag |= INPCK;
        if (parity == 'O') t.c_cflag |= PARODD;
    }
    if (stop == 2) t.c_cflag |= CSTOPB;
    if (softflow) t.c_iflag |= IXON | IXOFF;
    if (hardflow) t.c_cflag |= CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return true;
}

bool TBlockSerial::Config(int baud, int bits, char parity, int stop, bool softflow, bool hardflow) {
    if (Fd < 0) return Fail(EBADF);
    termios t{};
    if (tcgetattr(Fd, &t) != 0) return Fail(errno);
    if (baud <= 0 || !MakeRaw(t, bits, parity, stop, softflow, hardflow)) return Fail(EINVAL);
    speed_t speed = StandardSpeed(baud);
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    if (tcsetattr(Fd, TCSANOW, &t) != 0) return Fail(errno);
    if (speed == B0) {
        if (int err = SetExactBaud(Fd, baud)) return Fail(err);
    }
    Purge();
    return Ok();
}

bool TBlockSerial::SendByte(uint8_t b) {
    if (Fd < 0) return Fail(EBADF);
    for (;;) {
        ssize_t n = write(Fd, &b, 1);
        if (n == 1) return Ok();
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return Fail(errno);
        int ev = PollFor(Fd, POLLOUT, SendWaitMs);
        if (ev < 0) return Fail(errno);
        if (ev == 0) return Fail(ETIMEDOUT);
        if (ev & (POLLERR | POLLHUP | POLLNVAL)) return Fail(EIO);
    }
}

size_t TBlockSerial::SendNow(const uint8_t* data, size_t size) {
    if (Fd < 0) {
        Fail(EBADF);
        return 0;
    }
    Error = 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(Fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fail(errno);
        break;
    }
    return done;
}

bool TBlockSerial::Fill(int timeoutMs) {
    for (bool waited = false;; waited = true) {
        ssize_t n = read(Fd, Buf.data(), Buf.size());
        if (n > 0) {
            Head = 0;
            Tail = static_cast<size_t>(n);
            return Ok();
        }
        // Raw mode answers 0 when nothing is there; poll tells a hang-up apart.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return Fail(errno);
        if (waited) return Fail(ETIMEDOUT);
        int ev = PollFor(Fd, POLLIN, timeoutMs);
        if (ev < 0) return Fail(errno);
        if (ev & POLLNVAL) return Fail(EBADF);
        if (ev & (POLLERR | POLLHUP)) return Fail(EIO);
        if (ev == 0) return Fail(ETIMEDOUT);
    }
}

int TBlockSerial::RecvByte(int timeoutMs) {
    if (Fd < 0) {
        Fail(EBADF);
        return -1;
    }
    if (Head == Tail && !Fill(timeoutMs)) return -1;
    Error = 0;
    ++ReceivedCount;
    return Buf[Head++];
}

int TBlockSerial::WaitingDataEx() {
    Error = Fd < 0 ? EBADF : 0;
    if (Error) return 0;
    if (Head < Tail) return static_cast<int>(Tail - Head);
    int ev = PollFor(Fd, POLLIN, 0);
    int n = 0;
    if (ev < 0)
        Error = errno;
    else if (ev & POLLNVAL)
        Error = EBADF;
    else if (ev & (POLLERR | POLLHUP))
        Error = EIO;
    else if (ioctl(Fd, FIONREAD, &n) != 0)
        Error = errno;
    return Error ? 0 : n;
}

void TBlockSerial::Purge() {
    Head = Tail = 0;
    if (Fd >= 0) tcflush(Fd, TCIFLUSH);
}

namespace {

bool SetModemLine(int fd, int line, bool on) {
    return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

}  // namespace

bool TBlockSerial::SetDtr(bool on) {
    if (Fd < 0) return Fail(EBADF);
    return SetModemLine(Fd, TIOCM_DTR, on) ? Ok() : Fail(errno);
}

bool TBlockSerial::SetRts(bool on) {
    if (Fd < 0) return Fail(EBADF);
    return SetModemLine(Fd, TIOCM_RTS, on) ? Ok() : Fail(errno);
}

bool TBlockSerial::SendBreak() {
    if (Fd < 0) return Fail(EBADF);
    return tcsendbreak(Fd, 0) == 0 ? Ok() : Fail(errno);
}
