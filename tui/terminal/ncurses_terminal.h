// The real terminal: ncursesw for output (only changed cells, one refresh per
// frame), our own key decoder on the raw input bytes, xterm mouse reports,
// SIGWINCH turned into the resize event.
#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tui/terminal/key_decoder.h"
#include "tui/terminal/terminal.h"

class TNcursesTerminal : public Terminal {
public:
    // Takes the terminal on the given descriptors; termType nullptr means
    // $TERM. Only one may exist at a time (curses and SIGWINCH are per process).
    explicit TNcursesTerminal(int inFd = STDIN_FILENO, int outFd = STDOUT_FILENO,
                              const char* termType = nullptr);
    ~TNcursesTerminal() override;
    TNcursesTerminal(const TNcursesTerminal&) = delete;
    TNcursesTerminal& operator=(const TNcursesTerminal&) = delete;

    // False when the terminal could not be set up (unknown TERM, no tty);
    // then every other call does nothing and GetEvent just waits.
    bool Ok() const { return Screen != nullptr; }
    // True when glyphs go out as Unicode, false when the line-drawing set
    // and ASCII stand in for them.
    bool Unicode() const { return UnicodeOut; }

    TPoint Size() const override;
    bool GetEvent(TEvent& ev, int timeoutMs) override;
    bool InputReady() override;
    void WriteFrame(const TCell* cells, int width, int height) override;
    void SetCursor(TPoint where, bool visible, bool block) override;
    void Present(const TCell* cells, int width, int height, TPoint cursor, bool visible,
                 bool block) override;
    void Suspend() override;
    void Resume() override;
    void Bell() override;

    // How long a lone ESC waits for the rest of a sequence.
    static constexpr int kEscTimeoutMs = 25;
    // How long a paste waits for its next byte before it counts as ended
    // without its end marker: long enough for a slow line, short enough
    // that typing after a lost marker soon counts as keys again.
    static constexpr int kPasteTimeoutMs = 1000;
    // While input keeps coming, frames are left out, but never for longer.
    static constexpr std::chrono::milliseconds kLongestFrameGap{50};

    // Frames sent, and write calls and bytes sent to the terminal for
    // frames and mode changes so far (what a benchmark compares).
    uint64_t FramesSent() const { return Frames; }
    uint64_t OutputWrites() const { return Writes; }
    uint64_t OutputBytes() const { return BytesOut; }

private:
    struct TGlyph {
        wchar_t Char;
        unsigned Attrs;  // A_ALTCHARSET for line-drawing glyphs
    };
    struct TColour {
        unsigned Attrs;
        short Pair;
    };

    void SetupInput();
    // One of the WakeOn descriptors is ready after the last poll.
    bool WakeReady() const;
    // Without a screen: waits for those descriptors or the time alone.
    void WaitForWork(int timeoutMs);
    std::vector<pollfd> PollFds;
    void SetupColours();
    void SetupGlyphs();
    void SetupCursorShapes();
    void ArmGuard();
    void MouseReporting(bool on);
    void WriteRaw(const char* text);
    // Writes all of it to the terminal, looping only on a short write.
    void WriteAll(const char* p, size_t n);
    // curses writes a frame in many small pieces; while Capture is set they
    // go into a memory file instead, and Release sends them with one write.
    void Capture();
    void Release();
    // Puts one cell; a character with its trailer after it takes two.
    // Returns the cells written.
    int PutCell(int x, int y, TCell cell, bool trailerFollows);
    // The cluster text of a cell for curses: as much as a curses cell holds
    // (the base and the zero-width characters after it, within its limit).
    // True when that is all of it; otherwise (always when whole) the cell
    // goes on the list that WriteWholeClusters sends after curses is done.
    bool ClusterChars(int x, int y, TCell cell, int cells, wchar_t* text, bool whole);
    void WriteWholeClusters();
    // What a cell shows, in UTF-8, for writing beside curses.
    std::string CellText(TCell cell, bool trailerFollows) const;
    struct TWholeCluster {
        int X, Y;
        int Cells;  // what it takes on a terminal that joins its parts
        int Naive;  // what it takes on one that does not
        uint8_t Attr;
        std::string_view Text;
        const TCell* Row;  // the frame's row it stands in
    };
    // The frame row WriteFrame is at.
    const TCell* FrameRow = nullptr;
    int FrameCols = 0;
    std::vector<TWholeCluster> WholeClusters;
    // Whether the terminal shows the character in that many cells.
    bool Showable(char32_t cp, int cells) const;
    void PlaceCursor();
    bool CheckSize();
    bool ReadInput();

    struct screen* Screen = nullptr;
    FILE* OutFile = nullptr;
    FILE* InFile = nullptr;
    int InFd;
    int OutFd;
    bool UnicodeOut = false;
    bool Suspended = false;
    bool InputClosed = false;
    bool ResizePending = false;
    bool Repaint = true;
    std::vector<TCell> Previous;
    int PrevWidth = 0;
    int PrevHeight = 0;
    TPoint CursorPos;
    bool CursorVisible = false;
    bool CursorBlock = false;
    int CursorMode = -1;  // 0 hidden, 1 normal, 2 block; -1 unknown
    // DECSCUSR-style shape requests from the terminfo entry (its Ss), empty
    // when the terminal has none: a block, and the terminal's own default.
    std::string BlockShape;
    std::string DefaultShape;
    struct termios ShellModes {};  // the line modes before we took the terminal
    std::array<TGlyph, 256> Glyphs{};
    std::array<TColour, 256> Colours{};
    TKeyDecoder Decoder;
    std::chrono::steady_clock::time_point LastInput;
    // Frames are being left out for input waiting since HeldSince.
    bool Holding = false;
    std::chrono::steady_clock::time_point HeldSince;
    int CaptureFd = -1;  // the memory file a frame is collected in; -1: none
    bool Capturing = false;
    std::string FrameBytes;
    uint64_t Frames = 0;
    uint64_t Writes = 0;
    uint64_t BytesOut = 0;
};
