// Plays an ATmega328P with the serial boot loader at the far end of a
// programmer port, for the scenarios that flash through the real avrdude.
//
//   boot_loader_peer LINK IMAGE [SECONDS]
//
// Makes a pseudo-terminal and links LINK to its device. Answers the boot
// loader's side of the STK500 serial protocol (sync, parameters, device
// setup, programming mode, signature, load address, program page, read
// page, universal command, leave). Flash starts erased (0xFF); every time
// programming mode is left, the whole flash is written to IMAGE. The peer
// ends one second after the last command once it has left programming mode
// at least once, or after SECONDS (default 60) whatever happens, so a
// scenario never hangs on it. Each command it gets is logged to stderr; a
// command it does not know is logged and answered "unknown" as the
// protocol says.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The protocol's constants.
constexpr uint8_t CrcEop = 0x20;
constexpr uint8_t RespOk = 0x10, RespFailed = 0x11, RespUnknown = 0x12, RespInSync = 0x14,
                  RespNoSync = 0x15;
constexpr uint8_t CmndGetSync = 0x30, CmndGetSignOn = 0x31, CmndSetParameter = 0x40,
                  CmndGetParameter = 0x41, CmndSetDevice = 0x42, CmndSetDeviceExt = 0x45,
                  CmndEnterProgmode = 0x50, CmndLeaveProgmode = 0x51, CmndChipErase = 0x52,
                  CmndLoadAddress = 0x55, CmndUniversal = 0x56, CmndProgPage = 0x64,
                  CmndReadPage = 0x74, CmndReadSign = 0x75;
constexpr uint8_t ParmSwMajor = 0x81, ParmSwMinor = 0x82;

// The controller: ATmega328P, 32 KiB of flash in 128-byte pages, 1 KiB of
// EEPROM, and the boot loader's version.
constexpr std::array<uint8_t, 3> Signature{0x1E, 0x95, 0x0F};
constexpr size_t FlashSize = 32 * 1024, EepromSize = 1024;
constexpr uint8_t SwMajor = 8, SwMinor = 0;

using Clock = std::chrono::steady_clock;

class TPeer {
public:
    TPeer(int master, std::string image, Clock::time_point deadline)
        : Master(master), Image(std::move(image)), Deadline(deadline) {}

    int Run() {
        SaveImage();
        for (;;) {
            const auto idleEnd = LeftOnce ? LastCommand + std::chrono::seconds(1) : Deadline;
            const auto cmd = ReadByte(std::min(idleEnd, Deadline));
            if (!cmd) return Clock::now() >= Deadline && !LeftOnce ? 3 : 0;
            LastCommand = Clock::now();
            if (!Serve(*cmd)) Log("lost the command 0x%02x (no end of command)\n", *cmd);
        }
    }

private:
    // One byte, waiting at most until the given time; none at the time or
    // when the port fails.
    std::optional<uint8_t> ReadByte(Clock::time_point until) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{Master, POLLIN, 0};
            const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 200)));
            if (r <= 0 || !(p.revents & POLLIN)) continue;
            uint8_t b;
            if (read(Master, &b, 1) == 1) return b;
        }
    }
    // The arguments of a command: they follow its first byte closely.
    bool ReadArgs(std::vector<uint8_t>& args, size_t n) {
        args.clear();
        while (args.size() < n) {
            const auto b = ReadByte(Clock::now() + std::chrono::seconds(2));
            if (!b) return false;
            args.push_back(*b);
        }
        return true;
    }
    void Send(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(Master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    // Every command ends with CrcEop; without it the boot loader is out of
    // step with the host and says so.
    bool EndOfCommand() {
        const auto b = ReadByte(Clock::now() + std::chrono::seconds(2));
        if (!b) return false;
        if (*b == CrcEop) return true;
        Send({RespNoSync});
        return false;
    }
    void Reply(std::vector<uint8_t> data = {}) {
        data.insert(data.begin(), RespInSync);
        data.push_back(RespOk);
        Send(data);
    }

    bool Serve(uint8_t cmd) {
        std::vector<uint8_t> a;
        switch (cmd) {
            case CmndGetSync:
            case CmndEnterProgmode:
            case CmndChipErase:
                if (!EndOfCommand()) return false;
                Log("0x%02x\n", cmd);
                Reply();
                return true;
            case CmndGetSignOn:
                if (!EndOfCommand()) return false;
                Reply({'A', 'V', 'R', ' ', 'S', 'T', 'K'});
                return true;
            case CmndGetParameter: {
                if (!ReadArgs(a, 1) || !EndOfCommand()) return false;
                // Everything but the version reads 3, as on the real thing.
                uint8_t v = 0x03;
                if (a[0] == ParmSwMajor) v = SwMajor;
                if (a[0] == ParmSwMinor) v = SwMinor;
                Log("get parameter 0x%02x\n", a[0]);
                Reply({v});
                return true;
            }
            case CmndSetParameter:
                if (!ReadArgs(a, 2) || !EndOfCommand()) return false;
                Reply();
                return true;
            case CmndSetDevice:
                if (!ReadArgs(a, 20) || !EndOfCommand()) return false;
                Log("set device\n");
                Reply();
                return true;
            case CmndSetDeviceExt: {
                // The first argument counts itself and the ones after it.
                if (!ReadArgs(a, 1)) return false;
                std::vector<uint8_t> rest;
                if (a[0] == 0 || !ReadArgs(rest, a[0] - 1u) || !EndOfCommand()) return false;
                Log("set device ext (%u)\n", a[0]);
                Reply();
                return true;
            }
            case CmndLeaveProgmode:
                if (!EndOfCommand()) return false;
                Log("leave programming mode\n");
                SaveImage();
                LeftOnce = true;
                Reply();
                return true;
            case CmndReadSign:
                if (!EndOfCommand()) return false;
                Log("read signature\n");
                Reply({Signature.begin(), Signature.end()});
                return true;
            case CmndLoadAddress:
                if (!ReadArgs(a, 2) || !EndOfCommand()) return false;
                Address = static_cast<uint32_t>(a[0] | a[1] << 8);
                Reply();
                return true;
            case CmndUniversal:
                if (!ReadArgs(a, 4) || !EndOfCommand()) return false;
                Log("universal %02x %02x %02x %02x\n", a[0], a[1], a[2], a[3]);
                Reply({0x00});
                return true;
            case CmndProgPage:
                return ProgPage();
            case CmndReadPage:
                return ReadPage();
            default:
                Log("unknown command 0x%02x\n", cmd);
                // Drop whatever belongs to it up to a pause.
                while (ReadByte(Clock::now() + std::chrono::milliseconds(50))) {
                }
                Send({RespUnknown});
                return true;
        }
    }

    // Flash is addressed in words, EEPROM in bytes.
    std::vector<uint8_t>* Memory(uint8_t type, size_t& start, size_t size) {
        std::vector<uint8_t>* m = type == 'F' ? &Flash : type == 'E' ? &Eeprom : nullptr;
        start = type == 'F' ? Address * 2u : Address;
        if (!m || start + size > m->size()) return nullptr;
        return m;
    }
    bool ProgPage() {
        std::vector<uint8_t> a, data;
        if (!ReadArgs(a, 3)) return false;
        const size_t size = static_cast<size_t>(a[0] << 8 | a[1]);
        if (!ReadArgs(data, size) || !EndOfCommand()) return false;
        size_t start = 0;
        std::vector<uint8_t>* m = Memory(a[2], start, size);
        Log("program page %c at 0x%04zx, %zu bytes\n", a[2], start, size);
        if (!m) {
            Send({RespInSync, RespFailed});
            return true;
        }
        std::copy(data.begin(), data.end(), m->begin() + static_cast<ptrdiff_t>(start));
        Reply();
        return true;
    }
    bool ReadPage() {
        std::vector<uint8_t> a;
        if (!ReadArgs(a, 3) || !EndOfCommand()) return false;
        const size_t size = static_cast<size_t>(a[0] << 8 | a[1]);
        size_t start = 0;
        std::vector<uint8_t>* m = Memory(a[2], start, size);
        Log("read page %c at 0x%04zx, %zu bytes\n", a[2], start, size);
        if (!m) {
            Send({RespInSync, RespFailed});
            return true;
        }
        const auto from = m->begin() + static_cast<ptrdiff_t>(start);
        Reply({from, from + static_cast<ptrdiff_t>(size)});
        return true;
    }

    void SaveImage() {
        std::ofstream out(Image + ".part", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Flash.data()),
                  static_cast<std::streamsize>(Flash.size()));
        out.close();
        // Whoever reads the image never sees half of it.
        std::rename((Image + ".part").c_str(), Image.c_str());
    }

    // A real printf-like function, so the compiler checks every format.
    __attribute__((format(printf, 1, 2))) static void Log(const char* format, ...) {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }

    int Master;
    std::string Image;
    Clock::time_point Deadline;
    Clock::time_point LastCommand = Clock::now();
    bool LeftOnce = false;
    uint32_t Address = 0;
    std::vector<uint8_t> Flash = std::vector<uint8_t>(FlashSize, 0xFF);
    std::vector<uint8_t> Eeprom = std::vector<uint8_t>(EepromSize, 0xFF);
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: boot_loader_peer LINK IMAGE [SECONDS]\n");
        return 2;
    }
    const std::string link = argv[1], image = argv[2];
    const int seconds = argc == 4 ? std::atoi(argv[3]) : 60;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("boot_loader_peer: no pseudo-terminal");
        return 1;
    }
    const std::string slavePath = ptsname(master);
    // The slave stays open here too: the master then never reads end of
    // file while avrdude has the port closed, between its runs or before
    // the first. It is raw from the start, as a serial line is.
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (slave < 0 || tcgetattr(slave, &t) != 0) {
        std::perror("boot_loader_peer: cannot open the port");
        return 1;
    }
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    unlink(link.c_str());
    if (symlink(slavePath.c_str(), link.c_str()) != 0) {
        std::perror("boot_loader_peer: cannot link the port");
        return 1;
    }
    TPeer peer(master, image, Clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 60));
    const int status = peer.Run();
    unlink(link.c_str());
    close(slave);
    close(master);
    return status;
}
