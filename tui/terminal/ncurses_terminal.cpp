#define NCURSES_WIDECHAR 1
#include "tui/terminal/ncurses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cwchar>

#include "tui/core/cell_clusters.h"
#include "tui/terminal/cp437.h"
#include "tui/terminal/cp437_fallback.h"
#include "tui/terminal/terminal_guard.h"
#include "tui/terminal/termination.h"
#include "tui/terminal/utf8.h"

// Last: it defines a macro for every terminal capability name.
#include <term.h>

namespace {

// SIGWINCH only writes a byte into this pipe; GetEvent polls its read end
// next to the input, so a resize wakes the idle wait at once.
int gWinchPipe[2] = {-1, -1};
struct sigaction gOldWinch;
bool gWinchInstalled = false;

extern "C" void OnWinch(int) {
    int saved = errno;
    char byte = 1;
    ssize_t written = write(gWinchPipe[1], &byte, 1);
    (void)written;  // a full pipe already carries the news
    errno = saved;
}

// Where vid_puts writes the attribute changes of whole clusters, sent
// beside curses (it takes a plain function, no context).
std::string* gRawOut = nullptr;

extern "C" int PutRawByte(int c) {
    if (gRawOut) gRawOut->push_back(static_cast<char>(c));
    return c;
}

void InstallWinch() {
    if (pipe2(gWinchPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        gWinchPipe[0] = gWinchPipe[1] = -1;
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = OnWinch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    gWinchInstalled = sigaction(SIGWINCH, &sa, &gOldWinch) == 0;
}

void RemoveWinch() {
    if (gWinchInstalled) sigaction(SIGWINCH, &gOldWinch, nullptr);
    gWinchInstalled = false;
    for (int& fd : gWinchPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool DrainWinch() {
    char buf[64];
    bool any = false;
    while (gWinchPipe[0] >= 0 && read(gWinchPipe[0], buf, sizeof buf) > 0) any = true;
    return any;
}

// newterm leaks its set-up when it fails; asking the terminal database
// first leaves nothing behind for an unknown terminal type.
bool KnownTerminal(const char* termType, int fd) {
    int err = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(termType, fd, &err) != OK) return false;
    del_curterm(set_curterm(saved));
    return true;
}

bool LocaleIsUtf8() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The glyphs must not depend on the user's locale: a bare LANG is common
// under tmux and in plain shells, so we fall back to a UTF-8 one of our own.
bool SetupLocale() {
    if (std::setlocale(LC_CTYPE, "") && LocaleIsUtf8()) return true;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) && LocaleIsUtf8()) return true;
    std::setlocale(LC_CTYPE, "");
    return false;
}

const cchar_t* AcsChar(TAcsGlyph g) {
    switch (g) {
        case TAcsGlyph::HLine:
            return WACS_HLINE;
        case TAcsGlyph::VLine:
            return WACS_VLINE;
        case TAcsGlyph::ULCorner:
            return WACS_ULCORNER;
        case TAcsGlyph::URCorner:
            return WACS_URCORNER;
        case TAcsGlyph::LLCorner:
            return WACS_LLCORNER;
        case TAcsGlyph::LRCorner:
            return WACS_LRCORNER;
        case TAcsGlyph::LTee:
            return WACS_LTEE;
        case TAcsGlyph::RTee:
            return WACS_RTEE;
        case TAcsGlyph::TTee:
            return WACS_TTEE;
        case TAcsGlyph::BTee:
            return WACS_BTEE;
        case TAcsGlyph::Plus:
            return WACS_PLUS;
        case TAcsGlyph::Board:
            return WACS_CKBOARD;
        case TAcsGlyph::Block:
            return WACS_BLOCK;
        case TAcsGlyph::Bullet:
            return WACS_BULLET;
        case TAcsGlyph::Degree:
            return WACS_DEGREE;
        case TAcsGlyph::PlusMinus:
            return WACS_PLMINUS;
        case TAcsGlyph::LessEqual:
            return WACS_LEQUAL;
        case TAcsGlyph::GreaterEqual:
            return WACS_GEQUAL;
        case TAcsGlyph::Pi:
            return WACS_PI;
        case TAcsGlyph::UArrow:
            return WACS_UARROW;
        case TAcsGlyph::DArrow:
            return WACS_DARROW;
        case TAcsGlyph::LArrow:
            return WACS_LARROW;
        case TAcsGlyph::RArrow:
            return WACS_RARROW;
        case TAcsGlyph::Diamond:
            return WACS_DIAMOND;
        case TAcsGlyph::Sterling:
            return WACS_STERLING;
        case TAcsGlyph::None:
            break;
    }
    return nullptr;
}

// PC colour order (blue is 1, red 4) to curses order (red is 1, blue 4).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short CursesColour(int pc) {
    return static_cast<short>(kPcToCurses[pc & 7] + (pc & 8));
}

constexpr char kMouseOn[] = "\033[?1000h\033[?1002h\033[?1006h\033[?1036h";
constexpr char kMouseOff[] = "\033[?1036l\033[?1006l\033[?1002l\033[?1000l";
// Bracketed paste: the terminal marks pasted text, so that a paste goes in
// as it stands instead of as keys (no auto-indent on each line break).
// Terminals that do not know the mode ignore it.
constexpr char kPasteOn[] = "\033[?2004h";
constexpr char kPasteOff[] = "\033[?2004l";

}  // namespace

TNcursesTerminal::TNcursesTerminal(int inFd, int outFd, const char* termType)
    : InFd(inFd), OutFd(outFd) {
    UnicodeOut = SetupLocale();
    Decoder.SetUtf8(UnicodeOut);
    if (!isatty(inFd) || !isatty(outFd)) return;
    // Ours must be in place before curses starts, or it installs its own.
    InstallWinch();
    int outCopy = dup(outFd);
    int inCopy = dup(inFd);
    OutFile = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
    InFile = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
    if (tcgetattr(inFd, &ShellModes) != 0) tcgetattr(outFd, &ShellModes);
    if (OutFile && InFile && KnownTerminal(termType, outFd))
        Screen = newterm(termType, OutFile, InFile);
    if (!Screen) {
        if (OutFile)
            fclose(OutFile);
        else if (outCopy >= 0)
            close(outCopy);
        if (InFile)
            fclose(InFile);
        else if (inCopy >= 0)
            close(inCopy);
        OutFile = InFile = nullptr;
        RemoveWinch();
        return;
    }
    set_term(Screen);
    KeepStopHandlers();
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key decoder reads the bytes itself
    typeahead(-1);          // input waiting must not cut a frame short
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    SetupInput();
    SetupColours();
    SetupGlyphs();
    SetupCursorShapes();
    CursorMode = curs_set(0) == ERR ? -1 : 0;
    erase();
    refresh();
    MouseReporting(true);
    ArmGuard();
    LastInput = std::chrono::steady_clock::now();
    // Without one, frames go out as curses writes them.
    CaptureFd = memfd_create("tolve-frame", MFD_CLOEXEC);
}

TNcursesTerminal::~TNcursesTerminal() {
    if (Screen) {
        if (!Suspended) {
            DisarmTerminalGuard();
            MouseReporting(false);
            if (CursorMode == 2) WriteRaw(DefaultShape.c_str());
            endwin();
        }
        delscreen(Screen);
        Screen = nullptr;
        if (CaptureFd >= 0) close(CaptureFd);
        CaptureFd = -1;
        fclose(OutFile);
        fclose(InFile);
        RemoveWinch();
    }
}

void TNcursesTerminal::SetupInput() {
    // raw() leaves CR-to-LF translation on; Enter (CR) and Ctrl+J (LF) must
    // stay apart, and Ctrl+Q / Ctrl+S must reach the editor.
    struct termios tio;
    if (tcgetattr(InFd, &tio) == 0) {
        tio.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP));
        tcsetattr(InFd, TCSANOW, &tio);
    }
    def_prog_mode();  // so that Resume brings these settings back
}

void TNcursesTerminal::SetupColours() {
    bool colour = has_colors() && start_color() != ERR;
    bool sixteen = colour && COLORS >= 16 && COLOR_PAIRS >= 256;
    if (!sixteen && (!colour || COLORS < 8 || COLOR_PAIRS < 64)) {
        // Monochrome: bright text bold, anything on a background reversed.
        for (int a = 0; a < 256; ++a)
            Colours[static_cast<size_t>(a)] = {
                static_cast<unsigned>(((a & 0x08) ? A_BOLD : A_NORMAL) |
                                      ((a & 0x70) ? A_REVERSE : A_NORMAL)),
                0};
        return;
    }
    int n = sixteen ? 16 : 8;
    // Pair 0 cannot be redefined everywhere; when the table has no room for
    // an extra pair, it becomes black on black, the colour it stands for.
    int base = COLOR_PAIRS > n * n ? 1 : 0;
    if (base == 0) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int bg = 0; bg < n; ++bg)
        for (int fg = 0; fg < n; ++fg)
            if (base + bg * n + fg > 0)
                init_pair(static_cast<short>(base + bg * n + fg), CursesColour(fg),
                          CursesColour(bg));
    for (int a = 0; a < 256; ++a) {
        int fg = a & 0x0F;
        int bg = a >> 4;
        TColour& c = Colours[static_cast<size_t>(a)];
        if (sixteen) {
            c = {A_NORMAL, static_cast<short>(base + bg * 16 + fg)};
        } else {
            // Eight colours: bright text becomes bold, a bright background
            // its normal colour (blink would make it flash on the console).
            c = {static_cast<unsigned>((fg & 8) ? A_BOLD : A_NORMAL),
                 static_cast<short>(base + (bg & 7) * 8 + (fg & 7))};
        }
    }
}

void TNcursesTerminal::SetupGlyphs() {
    for (int ch = 0; ch < 256; ++ch) {
        TGlyph& g = Glyphs[static_cast<size_t>(ch)];
        auto byte = static_cast<uint8_t>(ch);
        g = {static_cast<wchar_t>(Cp437ToUnicode(byte)), A_NORMAL};
        if (UnicodeOut) continue;
        TCp437Fallback fb = Cp437Fallback(byte);
        wchar_t wch[CCHARW_MAX + 1] = {};
        attr_t attrs = A_NORMAL;
        short pair = 0;
        if (const cchar_t* acs = AcsChar(fb.Acs);
            acs && getcchar(acs, wch, &attrs, &pair, nullptr) != ERR && wch[0]) {
            g = {wch[0], static_cast<unsigned>(attrs & A_ALTCHARSET)};
            continue;
        }
        // A non-UTF-8 locale may still carry the glyph (Latin-1 has the
        // accented letters); otherwise an ASCII look-alike.
        char mb[MB_LEN_MAX];
        std::mbstate_t state{};
        if (std::wcrtomb(mb, g.Char, &state) == static_cast<size_t>(-1))
            g.Char = static_cast<wchar_t>(fb.Ascii);
    }
}

void TNcursesTerminal::SetupCursorShapes() {
    // Ss is an extended capability; entries without it get no shape change.
    char ss[] = "Ss";
    const char* cap = tigetstr(ss);
    if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
    if (const char* s = tiparm(cap, 2)) BlockShape = s;
    if (const char* s = tiparm(cap, 0)) DefaultShape = s;
}

// What a signal handler sends when we die: the same as the normal end
// (bracketed paste and mouse off, the terminal's own cursor shape and
// colours, the cursor shown, the normal screen) and a cleared screen, as
// our normal end leaves it.
void TNcursesTerminal::ArmGuard() {
    std::string bytes = kPasteOff;
    bytes += kMouseOff;
    bytes += DefaultShape;
    for (const char* name : {"sgr0", "cnorm", "rmcup", "clear"}) {
        char capName[8];
        std::snprintf(capName, sizeof capName, "%s", name);
        const char* cap = tigetstr(capName);
        if (cap != nullptr && cap != reinterpret_cast<char*>(-1)) bytes += cap;
    }
    ArmTerminalGuard(OutFd, ShellModes, bytes);
}

void TNcursesTerminal::WriteRaw(const char* text) {
    if (Capturing) {
        // Into the frame, after what curses has put there.
        const size_t n = std::strlen(text);
        if (write(CaptureFd, text, n) == static_cast<ssize_t>(n)) return;
    }
    if (OutFile) fflush(OutFile);
    WriteAll(text, std::strlen(text));
}

void TNcursesTerminal::WriteAll(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(OutFd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            // A terminal set to not block by someone else: wait for room.
            pollfd out{OutFd, POLLOUT, 0};
            if (poll(&out, 1, 1000) > 0) continue;
        }
        if (w <= 0) return;
        ++Writes;
        BytesOut += static_cast<uint64_t>(w);
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void TNcursesTerminal::Capture() {
    if (CaptureFd < 0 || !OutFile || Capturing) return;
    // curses writes to its own copy of the terminal's descriptor: that copy
    // leads to the memory file for as long as the frame takes.
    if (dup2(CaptureFd, fileno(OutFile)) >= 0) Capturing = true;
}

void TNcursesTerminal::Release() {
    if (!Capturing) return;
    Capturing = false;
    dup2(OutFd, fileno(OutFile));
    const off_t n = lseek(CaptureFd, 0, SEEK_CUR);
    if (n <= 0) return;
    FrameBytes.resize(static_cast<size_t>(n));
    const ssize_t got = pread(CaptureFd, FrameBytes.data(), FrameBytes.size(), 0);
    // The next frame is written over this one from the start: only as many
    // bytes as it leaves the offset at are read then. The file keeps the
    // size of the largest frame, so its pages are not given back and taken
    // again for every frame.
    if (lseek(CaptureFd, 0, SEEK_SET) != 0) {
        close(CaptureFd);
        CaptureFd = -1;
    }
    if (got > 0) WriteAll(FrameBytes.data(), static_cast<size_t>(got));
}

void TNcursesTerminal::MouseReporting(bool on) {
    // Button events, motion while a button is held, SGR coordinates (no
    // limit at column 223), and Alt sent as an ESC prefix; bracketed paste
    // goes on and off with them, as both change what the shell would get.
    if (on) {
        WriteRaw(kMouseOn);
        WriteRaw(kPasteOn);
    } else {
        WriteRaw(kPasteOff);
        WriteRaw(kMouseOff);
    }
}

TPoint TNcursesTerminal::Size() const {
    if (!Screen) return {80, 25};
    return {COLS, LINES};
}

bool TNcursesTerminal::CheckSize() {
    struct winsize ws {};
    if (ioctl(OutFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
    resizeterm(ws.ws_row, ws.ws_col);
    return true;
}

bool TNcursesTerminal::ReadInput() {
    char buf[4096];  // a paste comes in big runs
    ssize_t n = read(InFd, buf, sizeof buf);
    if (n > 0) {
        Decoder.Feed(buf, static_cast<size_t>(n));
        LastInput = std::chrono::steady_clock::now();
        return true;
    }
    // End of input (the terminal went away): stop polling it, so that the
    // idle loop keeps sleeping instead of spinning.
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) InputClosed = true;
    return false;
}

bool TNcursesTerminal::WakeReady() const {
    for (size_t i = 3; i < PollFds.size(); ++i)
        if (PollFds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return true;
    return false;
}

void TNcursesTerminal::WaitForWork(int timeoutMs) {
    PollFds.assign({{SignalWakeFd(), POLLIN, 0}});
    for (const int fd : WakeFds) PollFds.push_back({fd, POLLIN, 0});
    if (poll(PollFds.data(), PollFds.size(), timeoutMs) > 0 && (PollFds[0].revents & POLLIN))
        DrainSignalWake();
}

bool TNcursesTerminal::GetEvent(TEvent& ev, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    if (!Screen) {
        // Nothing to read from; still wait, so an idle loop does not spin.
        if (timeoutMs > 0) WaitForWork(timeoutMs);
        return false;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Stopped and continued: the terminal was handed back meanwhile and
        // may have a new size. Take it again and draw everything.
        if (!Suspended && TakeContinued()) {
            Suspend();
            Resume();
        }
        if (ResizePending) {
            ResizePending = false;
            CheckSize();
            Repaint = true;
            ev = TEvent{};
            ev.What = evCommand;
            ev.Message.Command = cmScreenResized;
            return true;
        }
        if (Decoder.Next(ev)) return true;
        auto now = Clock::now();
        auto msLeft = [now](Clock::time_point t) {
            return static_cast<int>(
                std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           t - now + std::chrono::microseconds(999))
                                           .count()));
        };
        int wait = timeoutMs < 0 ? -1 : msLeft(deadline);
        if (Decoder.HasPending()) {
            auto escDeadline = LastInput + std::chrono::milliseconds(
                                               Decoder.InPaste() ? kPasteTimeoutMs : kEscTimeoutMs);
            if (now >= escDeadline) {
                Decoder.Timeout();
                continue;
            }
            wait = wait < 0 ? msLeft(escDeadline) : std::min(wait, msLeft(escDeadline));
        }
        PollFds.assign({{InputClosed ? -1 : InFd, POLLIN, 0},
                        {gWinchPipe[0], POLLIN, 0},
                        {SignalWakeFd(), POLLIN, 0}});
        for (const int fd : WakeFds) PollFds.push_back({fd, POLLIN, 0});
        pollfd* fds = PollFds.data();
        int ready = poll(fds, PollFds.size(), wait);
        if (ready > 0 && (fds[2].revents & POLLIN)) {
            DrainSignalWake();
            // A request to end is the caller's to act on; a continue is
            // taken at the top.
            if (PendingTermination() != 0) return false;
            continue;
        }
        if (ready > 0 && (fds[1].revents & POLLIN) && DrainWinch()) {
            ResizePending = true;
            continue;
        }
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ReadInput();
            continue;
        }
        if (ready > 0 && WakeReady()) return false;
        if (ready < 0 && errno != EINTR) return false;
        // Out of time. A sequence still pending is finished by the next call.
        if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
    }
}

bool TNcursesTerminal::InputReady() {
    if (!Screen || Suspended) return false;
    if (ResizePending || Decoder.HasEvents()) return true;
    pollfd fds[2] = {{InputClosed ? -1 : InFd, POLLIN, 0}, {gWinchPipe[0], POLLIN, 0}};
    if (poll(fds, 2, 0) <= 0) return false;
    if (fds[1].revents & POLLIN) return true;  // GetEvent reports the resize
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        ReadInput();
        return Decoder.HasEvents();
    }
    return false;
}

bool TNcursesTerminal::Showable(char32_t cp, int cells) const {
    const int width = wcwidth(static_cast<wchar_t>(cp));
    if (width != cells) return false;  // a control, a combining mark, a lost half
    if (UnicodeOut) return true;
    // A locale of another encoding may still hold the character (Latin-1
    // has the accented letters).
    char mb[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(mb, static_cast<wchar_t>(cp), &state) != static_cast<size_t>(-1);
}

int TNcursesTerminal::PutCell(int x, int y, TCell cell, bool trailerFollows) {
    const TColour& c = Colours[CellAttr(cell)];
    const char32_t cp = CellCodePoint(cell);
    wchar_t text[CCHARW_MAX + 1] = {L' '};
    unsigned attrs = c.Attrs;
    int cells = 1;
    if (CellIsTrailer(cell)) {
        // Its character was covered: the half left over shows blank.
    } else if (cp == 0) {
        const TGlyph& g = Glyphs[CellChar(cell)];
        text[0] = g.Char;
        attrs |= g.Attrs;
    } else if (Showable(cp, trailerFollows ? 2 : 1)) {
        text[0] = static_cast<wchar_t>(cp);
        cells = trailerFollows ? 2 : 1;
        if (CellCluster(cell) != 0) ClusterChars(x, y, cell, cells, text, false);
    } else if (trailerFollows && CellCluster(cell) != 0 && Showable(cp, 1)) {
        // A flag: two indicators of one cell each, two cells together. The
        // trailer goes out blank, and the whole text over both.
        text[0] = static_cast<wchar_t>(cp);
        ClusterChars(x, y, cell, 2, text, true);
    } else {
        // What this terminal cannot show, or a wide character cut in half.
        text[0] = L'?';
    }
    cchar_t cc;
    setcchar(&cc, text, static_cast<attr_t>(attrs), c.Pair, nullptr);
    mvadd_wch(y, x, &cc);
    return cells;
}

bool TNcursesTerminal::ClusterChars(int x, int y, TCell cell, int cells, wchar_t* text,
                                    bool whole) {
    const std::string_view all = Clusters ? Clusters->Text(CellCluster(cell)) : std::string_view();
    if (all.empty() || !UnicodeOut) return true;  // the base alone, as set
    const auto* bytes = reinterpret_cast<const uint8_t*>(all.data());
    // The base is in text[0] already; curses takes the characters of no
    // width after it, when that is all there is (else it shows the base
    // alone: a ZWJ left at its end could join what curses writes next).
    size_t n = 1;
    int naive = std::max(wcwidth(text[0]), 0);
    for (size_t pos = Utf8SequenceLength(bytes, all.size()); pos < all.size();) {
        const TUtf8Char u = Utf8Decode(bytes + pos, all.size() - pos);
        pos += u.Length;
        const int w = u.Valid ? wcwidth(static_cast<wchar_t>(u.CodePoint)) : 1;
        naive += std::max(w, 0);
        if (!u.Valid || n >= CCHARW_MAX || w != 0) whole = true;
        if (!whole) text[n++] = static_cast<wchar_t>(u.CodePoint);
    }
    text[whole ? 1 : n] = L'\0';
    // Sent whole only where even a terminal that draws its parts one by
    // one has room for them in the row (it must not wrap or scroll).
    if (whole && x + naive <= FrameCols)
        WholeClusters.push_back({x, y, cells, naive, CellAttr(cell), all, FrameRow});
    return !whole;
}

std::string TNcursesTerminal::CellText(TCell cell, bool trailerFollows) const {
    const char32_t cp = CellCodePoint(cell);
    if (CellIsTrailer(cell)) return " ";
    if (cp == 0) return CodePointToUtf8(static_cast<char32_t>(Glyphs[CellChar(cell)].Char));
    if (Showable(cp, trailerFollows ? 2 : 1)) return CodePointToUtf8(cp);
    // A flag's first indicator, its own cell and a blank; the flag follows.
    if (trailerFollows && CellCluster(cell) != 0 && Showable(cp, 1))
        return CodePointToUtf8(cp) + " ";
    return trailerFollows ? "? " : "?";
}

// Emoji joined by ZWJ, with a skin tone, and flags are more than a curses
// cell holds: curses has drawn their first part with the right colours, and
// the whole text goes over it here, each at its place, in the same colours.
// A terminal that joins the parts shows them in their cells; one that does
// not draws them one by one, over the cells after them: those are written
// again behind it, so that only the cluster's first part stays. Curses ends
// a refresh in the normal attributes; so does this, and the cursor goes
// back where curses left it.
void TNcursesTerminal::WriteWholeClusters() {
    if (WholeClusters.empty()) return;
    std::string out;
    gRawOut = &out;
    int last = -1;  // the attribute byte last set here
    const auto attrs = [this, &last](uint8_t a) {
        if (a == last) return;
        last = a;
        const TColour& c = Colours[a];
        vid_puts(static_cast<attr_t>(c.Attrs), c.Pair, nullptr, PutRawByte);
    };
    char cupName[] = "cup";
    const char* cup = tigetstr(cupName);
    if (cup != nullptr && cup != reinterpret_cast<char*>(-1)) {
        for (const TWholeCluster& w : WholeClusters) {
            if (const char* at = tiparm(cup, w.Y, w.X)) out += at;
            attrs(w.Attr);
            out += w.Text;
            if (w.Naive <= w.Cells) continue;
            if (const char* at = tiparm(cup, w.Y, w.X + w.Cells)) out += at;
            for (int k = w.X + w.Cells; k < w.X + w.Naive;) {
                const TCell c = w.Row[k];
                const bool wide = k + 1 < FrameCols && CellIsTrailer(w.Row[k + 1]) &&
                                  CellCodePoint(c) != 0 && !CellIsTrailer(c);
                attrs(CellAttr(c));
                out += CellText(c, wide);
                k += wide ? 2 : 1;
            }
        }
        vid_puts(A_NORMAL, 0, nullptr, PutRawByte);
        const int cx = std::clamp(CursorPos.X, 0, std::max(COLS - 1, 0));
        const int cy = std::clamp(CursorPos.Y, 0, std::max(LINES - 1, 0));
        if (const char* at = tiparm(cup, cy, cx)) out += at;
    }
    gRawOut = nullptr;
    WholeClusters.clear();
    WriteRaw(out.c_str());
}

void TNcursesTerminal::PlaceCursor() {
    int x = std::clamp(CursorPos.X, 0, std::max(COLS - 1, 0));
    int y = std::clamp(CursorPos.Y, 0, std::max(LINES - 1, 0));
    move(y, x);
    int mode = CursorVisible ? (CursorBlock ? 2 : 1) : 0;
    if (mode == CursorMode) return;
    if (mode == 0) {
        curs_set(0);
    } else {
        // The normal cursor first: under tmux and screen the "very visible"
        // request alone does not show a hidden cursor.
        curs_set(1);
        if (mode == 2 && !BlockShape.empty())
            WriteRaw(BlockShape.c_str());
        else if (mode == 2)
            curs_set(2);  // the Linux console's block; elsewhere a visible one
        else if (CursorMode == 2)
            WriteRaw(DefaultShape.c_str());
    }
    CursorMode = mode;
}

void TNcursesTerminal::WriteFrame(const TCell* cells, int width, int height) {
    if (!Screen || width <= 0 || height <= 0) return;
    if (Suspended) {
        Repaint = true;  // the shell owns the screen; draw all on Resume
        return;
    }
    size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    bool full = Repaint || width != PrevWidth || height != PrevHeight;
    if (full) clearok(curscr, TRUE);  // the terminal may show anything now
    int rows = std::min(height, LINES);
    int cols = std::min(width, COLS);
    for (int y = 0; y < rows; ++y) {
        const TCell* row = cells + static_cast<size_t>(y) * static_cast<size_t>(width);
        const TCell* prev = full ? nullptr : Previous.data() + (row - cells);
        // A cell's look depends on its neighbours when they make up a
        // two-cell character together.
        const auto changed = [&](int x) {
            if (full || row[x] != prev[x]) return true;
            if (x + 1 < cols && row[x + 1] != prev[x + 1] &&
                (CellIsTrailer(row[x + 1]) || CellIsTrailer(prev[x + 1])))
                return true;
            return x > 0 && CellIsTrailer(row[x]) && row[x - 1] != prev[x - 1];
        };
        FrameRow = row;
        FrameCols = cols;
        for (int x = 0; x < cols; ++x) {
            if (!changed(x)) continue;
            const bool trailer = x + 1 < cols && CellIsTrailer(row[x + 1]) &&
                                 CellCodePoint(row[x]) != 0 && !CellIsTrailer(row[x]);
            if (PutCell(x, y, row[x], trailer) == 2) ++x;
        }
    }
    Previous.assign(cells, cells + total);
    PrevWidth = width;
    PrevHeight = height;
    Repaint = false;
    ++Frames;
    Capture();
    PlaceCursor();
    refresh();
    // Into the same frame: its one write carries the whole clusters too.
    WriteWholeClusters();
    Release();
}

void TNcursesTerminal::SetCursor(TPoint where, bool visible, bool block) {
    CursorPos = where;
    CursorVisible = visible;
    CursorBlock = block;
    if (!Screen || Suspended) return;
    Capture();
    PlaceCursor();
    refresh();
    Release();
}

void TNcursesTerminal::Present(const TCell* cells, int width, int height, TPoint cursor,
                               bool visible, bool block) {
    CursorPos = cursor;
    CursorVisible = visible;
    CursorBlock = block;
    if (!Screen || width <= 0 || height <= 0) return;
    // Keys typed ahead (a paste of keys, a held key) are handled first: the
    // frame after the last of them shows them all. Input that never pauses
    // still gets a frame now and then.
    if (!Suspended && InputReady()) {
        const auto now = std::chrono::steady_clock::now();
        if (!Holding) HeldSince = now;
        Holding = true;
        if (now - HeldSince < kLongestFrameGap) return;
    }
    Holding = false;
    // WriteFrame places the cursor before its one refresh.
    WriteFrame(cells, width, height);
}

void TNcursesTerminal::Suspend() {
    if (!Screen || Suspended) return;
    DisarmTerminalGuard();  // the shell's now: a crash must not clear its screen
    MouseReporting(false);
    if (CursorMode == 2) WriteRaw(DefaultShape.c_str());
    endwin();
    Suspended = true;
}

void TNcursesTerminal::Resume() {
    if (!Screen || !Suspended) return;
    Suspended = false;
    refresh();  // takes the terminal back in our modes
    MouseReporting(true);
    ArmGuard();
    CursorMode = -1;  // endwin showed the cursor again
    Repaint = true;
    // While a child owned the terminal, its resizes never reached us. The
    // refresh above may already have taken the new size into curses, so
    // the program is told in any case and compares with its own.
    CheckSize();
    ResizePending = true;
}

void TNcursesTerminal::Bell() {
    if (Screen && !Suspended) beep();
}
