// TBlockSerial: our serial-port layer over POSIX termios.
//
// Connect opens the device for reading and writing without making it the
// controlling terminal and without blocking; Config puts it in raw mode with
// the given rate, data bits, parity and stop bits and with or without flow
// control. Reads never wait longer than asked: what has arrived is fetched
// in blocks into a buffer of our own, so reading a burst byte by byte costs
// no system call per byte.
//
// Nothing is thrown. Every operation records its outcome: LastError is 0
// after success, else the system's error number, and LastErrorDesc the
// system's message for it. Destroying the object closes the port.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TBlockSerial {
public:
    TBlockSerial() = default;
    ~TBlockSerial();
    TBlockSerial(const TBlockSerial&) = delete;
    TBlockSerial& operator=(const TBlockSerial&) = delete;

    // Opens device (a path); a port that was open is closed first. The
    // port is ours alone until it is closed: a device that another program
    // holds the same way fails with EBUSY.
    bool Connect(const std::string& device);
    // baud: any positive rate (the standard ones through the usual terminal
    // speeds, others exactly through the Linux interface); bits 5..8;
    // parity 'N', 'E' or 'O'; stop 1 or 2. Discards what arrived before.
    bool Config(int baud, int bits, char parity, int stop, bool softflow, bool hardflow);
    // Sends one byte, waiting a little while the output queue is full.
    bool SendByte(uint8_t b);
    // Hands the port as much of data as it takes now, without waiting, and
    // answers how much that was. A full output queue takes nothing and is
    // no failure (LastError 0); a real one (the device gone, an I/O error)
    // sets LastError.
    size_t SendNow(const uint8_t* data, size_t size);
    // The next byte, waiting at most timeoutMs for it; -1 when none came
    // (LastError is then ETIMEDOUT) or the port failed.
    int RecvByte(int timeoutMs);
    // How many bytes can be read now without waiting: those already
    // fetched, else what the system holds. A port that hung up (a USB
    // adapter pulled out, the other end of a pseudo-terminal closed) is
    // an error, and 0 is returned.
    int WaitingDataEx();
    // Drops what has arrived and not been read.
    void Purge();
    // The modem control lines: DTR and RTS raised (on) or dropped; false
    // with LastError when the port has none (a pseudo-terminal).
    bool SetDtr(bool on);
    bool SetRts(bool on);
    // A break on the line: zero bits for about a quarter of a second.
    bool SendBreak();
    void CloseSocket();

    // Puts t in raw mode with the framing and flow control Config sets (the
    // rate aside); false when a value is none of those allowed.
    static bool MakeRaw(termios& t, int bits, char parity, int stop, bool softflow, bool hardflow);

    bool Connected() const { return Fd >= 0; }
    int Handle() const { return Fd; }
    const std::string& Device() const { return DeviceName; }
    int LastError() const { return Error; }
    std::string LastErrorDesc() const;
    // Bytes handed out by RecvByte since Connect.
    uint64_t Received() const { return ReceivedCount; }

private:
    bool Ok() {
        Error = 0;
        return true;
    }
    bool Fail(int err) {
        Error = err;
        return false;
    }
    // Fetches what is waiting into the buffer, waiting up to timeoutMs.
    bool Fill(int timeoutMs);

    int Fd = -1;
    int Error = 0;
    std::string DeviceName;
    uint64_t ReceivedCount = 0;
    std::array<uint8_t, 4096> Buf{};
    size_t Head = 0;  // next byte to hand out
    size_t Tail = 0;  // end of what was fetched
};
