// TRS232Log: the monitor's log file. Every byte the device sends is
// appended as it arrives, so a log shows exactly what came over the wire.
// A write that fails (a full disk, a removed stick) ends the log and keeps
// the reason; the monitor itself goes on.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

// Why a file of this mode is no log or send file: null for a regular file.
const char* NotARegularFile(mode_t mode);

class TRS232Log {
public:
    // The write(2) the log uses; tests put a failing one in its place.
    using TWriteFn = std::function<ssize_t(int fd, const void* data, size_t size)>;

    TRS232Log();
    explicit TRS232Log(TWriteFn write);
    ~TRS232Log();
    TRS232Log(const TRS232Log&) = delete;
    TRS232Log& operator=(const TRS232Log&) = delete;

    void SetWriter(TWriteFn write) { WriteFn = std::move(write); }

    // Opens path for appending, creating it when it is not there. False,
    // with Error() saying why, when it cannot be opened or is no regular
    // file (a FIFO, a device, a socket): nothing of that kind is opened in
    // a way that can wait.
    bool Open(const std::string& path);
    void Close();
    bool On() const { return Fd >= 0; }
    const std::string& Path() const { return FilePath; }
    // Why the last Open or Write failed.
    const std::string& Error() const { return Why; }

    // Appends bytes whole. A failure closes the log and answers false.
    bool Write(std::string_view bytes);

    // The name offered for a new log: monitor-YYYYMMDD-HHMMSS.log, in local
    // time.
    static std::string DefaultName(std::time_t when);

private:
    TWriteFn WriteFn;
    int Fd = -1;
    std::string FilePath;
    std::string Why;
};
