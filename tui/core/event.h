// Events, key codes, shift states and the standard command numbers.
// The numeric values are part of the program's contract: later modules
// compare against them directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "geometry.h"

// Event kinds (TEvent::What).
enum : uint16_t {
    evNothing = 0x0000,
    evMouseDown = 0x0001,
    evMouseUp = 0x0002,
    evMouseMove = 0x0004,
    evMouseAuto = 0x0008,
    evMouseWheel = 0x0020,  // Mouse.Wheel says which way; routed by position
    evKeyDown = 0x0010,
    evPaste = 0x0040,  // text the terminal marked as pasted (TEvent::Paste); routed as keys
    evCommand = 0x0100,
    evBroadcast = 0x0200,

    evMouse = 0x000F,
    evKeyboard = 0x0010,
    evMessage = 0xFF00,
    evPositional = evMouse | evMouseWheel,
    evFocused = evKeyboard | evCommand,
};

// Mouse buttons (TEvent::Mouse.Buttons).
enum : uint8_t { mbLeftButton = 0x01, mbRightButton = 0x02, mbMiddleButton = 0x04 };

// Shift states (TEvent::KeyDown.ShiftState); also sent with mouse events.
enum : uint16_t {
    kbRightShift = 0x0001,
    kbLeftShift = 0x0002,
    kbShift = kbRightShift | kbLeftShift,
    kbCtrlShift = 0x0004,
    kbAltShift = 0x0008,
};

// Key codes: low byte character code, high byte PC scan code.
enum : uint16_t {
    kbNoKey = 0x0000,
    kbEsc = 0x011B, kbAltSpace = 0x0200, kbCtrlIns = 0x0400, kbShiftIns = 0x0500,
    kbCtrlDel = 0x0600, kbShiftDel = 0x0700, kbAltBack = 0x0800, kbBack = 0x0E08,
    kbCtrlBack = 0x0E7F, kbShiftTab = 0x0F00, kbTab = 0x0F09, kbEnter = 0x1C0D,
    kbCtrlEnter = 0x1C0A, kbCtrlSpace = 0x0300,  // the PC's Ctrl+@ (NUL)
    kbAltQ = 0x1000, kbAltW = 0x1100, kbAltE = 0x1200, kbAltR = 0x1300, kbAltT = 0x1400,
    kbAltY = 0x1500, kbAltU = 0x1600, kbAltI = 0x1700, kbAltO = 0x1800, kbAltP = 0x1900,
    kbAltA = 0x1E00, kbAltS = 0x1F00, kbAltD = 0x2000, kbAltF = 0x2100, kbAltG = 0x2200,
    kbAltH = 0x2300, kbAltJ = 0x2400, kbAltK = 0x2500, kbAltL = 0x2600, kbAltZ = 0x2C00,
    kbAltX = 0x2D00, kbAltC = 0x2E00, kbAltV = 0x2F00, kbAltB = 0x3000, kbAltN = 0x3100,
    kbAltM = 0x3200,
    kbF1 = 0x3B00, kbF2 = 0x3C00, kbF3 = 0x3D00, kbF4 = 0x3E00, kbF5 = 0x3F00,
    kbF6 = 0x4000, kbF7 = 0x4100, kbF8 = 0x4200, kbF9 = 0x4300, kbF10 = 0x4400,
    kbF11 = 0x8500, kbF12 = 0x8600,
    kbShiftF1 = 0x5400, kbShiftF2 = 0x5500, kbShiftF3 = 0x5600, kbShiftF4 = 0x5700,
    kbShiftF5 = 0x5800, kbShiftF6 = 0x5900, kbShiftF7 = 0x5A00, kbShiftF8 = 0x5B00,
    kbShiftF9 = 0x5C00, kbShiftF10 = 0x5D00, kbShiftF11 = 0x8700, kbShiftF12 = 0x8800,
    kbCtrlF1 = 0x5E00, kbCtrlF2 = 0x5F00, kbCtrlF3 = 0x6000, kbCtrlF4 = 0x6100,
    kbCtrlF5 = 0x6200, kbCtrlF6 = 0x6300, kbCtrlF7 = 0x6400, kbCtrlF8 = 0x6500,
    kbCtrlF9 = 0x6600, kbCtrlF10 = 0x6700, kbCtrlF11 = 0x8900, kbCtrlF12 = 0x8A00,
    kbAltF1 = 0x6800, kbAltF2 = 0x6900, kbAltF3 = 0x6A00, kbAltF4 = 0x6B00,
    kbAltF5 = 0x6C00, kbAltF6 = 0x6D00, kbAltF7 = 0x6E00, kbAltF8 = 0x6F00,
    kbAltF9 = 0x7000, kbAltF10 = 0x7100, kbAltF11 = 0x8B00, kbAltF12 = 0x8C00,
    kbHome = 0x4700, kbUp = 0x4800, kbPgUp = 0x4900, kbGrayMinus = 0x4A2D,
    kbLeft = 0x4B00, kbRight = 0x4D00, kbGrayPlus = 0x4E2B, kbEnd = 0x4F00,
    kbDown = 0x5000, kbPgDn = 0x5100, kbIns = 0x5200, kbDel = 0x5300,
    kbCtrlPrtSc = 0x7200, kbCtrlLeft = 0x7300, kbCtrlRight = 0x7400, kbCtrlEnd = 0x7500,
    kbCtrlPgDn = 0x7600, kbCtrlHome = 0x7700, kbCtrlPgUp = 0x8400, kbCtrlUp = 0x8D00,
    kbCtrlDown = 0x9100, kbCtrlTab = 0x9400,
    kbAlt1 = 0x7800, kbAlt2 = 0x7900, kbAlt3 = 0x7A00, kbAlt4 = 0x7B00, kbAlt5 = 0x7C00,
    kbAlt6 = 0x7D00, kbAlt7 = 0x7E00, kbAlt8 = 0x7F00, kbAlt9 = 0x8000, kbAlt0 = 0x8100,
    kbAltMinus = 0x8200, kbAltEqual = 0x8300,
    kbAltHome = 0x9700, kbAltUp = 0x9800, kbAltPgUp = 0x9900, kbAltLeft = 0x9B00,
    kbAltRight = 0x9D00, kbAltEnd = 0x9F00, kbAltDown = 0xA000, kbAltPgDn = 0xA100,
    kbAltIns = 0xA200, kbAltDel = 0xA300,
    // Ctrl+letter: character code 1..26 with the letter's scan code.
    kbCtrlA = 0x1E01, kbCtrlB = 0x3002, kbCtrlC = 0x2E03, kbCtrlD = 0x2004,
    kbCtrlE = 0x1205, kbCtrlF = 0x2106, kbCtrlG = 0x2207, kbCtrlH = 0x2308,
    kbCtrlI = 0x1709, kbCtrlJ = 0x240A, kbCtrlK = 0x250B, kbCtrlL = 0x260C,
    kbCtrlM = 0x320D, kbCtrlN = 0x310E, kbCtrlO = 0x180F, kbCtrlP = 0x1910,
    kbCtrlQ = 0x1011, kbCtrlR = 0x1312, kbCtrlS = 0x1F13, kbCtrlT = 0x1414,
    kbCtrlU = 0x1615, kbCtrlV = 0x2F16, kbCtrlW = 0x1117, kbCtrlX = 0x2D18,
    kbCtrlY = 0x1519, kbCtrlZ = 0x2C1A,
};

// Standard commands (0..255 are the framework's).
enum : uint16_t {
    cmValid = 0, cmQuit = 1, cmError = 2, cmMenu = 3, cmClose = 4, cmZoom = 5,
    cmResize = 6, cmNext = 7, cmPrev = 8, cmHelp = 9,
    cmOK = 10, cmCancel = 11, cmYes = 12, cmNo = 13, cmDefault = 14,
    cmCut = 20, cmCopy = 21, cmPaste = 22, cmUndo = 23, cmClear = 24, cmTile = 25,
    cmCascade = 26,
    cmNew = 30, cmOpen = 31, cmSave = 32, cmSaveAs = 33, cmSaveAll = 34,
    cmChangeDir = 35, cmDosShell = 36, cmCloseAll = 37,
    // Broadcasts of the framework.
    cmReceivedFocus = 50, cmReleasedFocus = 51, cmCommandSetChanged = 52,
    cmScrollBarChanged = 53, cmScrollBarClicked = 54, cmSelectWindowNum = 55,
    cmListItemSelected = 56,
    // Dialog internals.
    cmRecordHistory = 60, cmFileFocused = 102, cmFileDoubleClicked = 103,
    cmFileOpen = 800, cmFileReplace = 801, cmFileClear = 802, cmFileInit = 803,
    cmChangeDrive = 804, cmRevert = 805, cmDirSelection = 806,
    cmFind = 82, cmReplace = 83, cmSearchAgain = 84,
};

struct MouseEventType {
    TPoint Where;             // screen coordinates (views convert with MakeLocal)
    uint8_t Buttons = 0;      // mb* bits held (for evMouseUp: the ones released)
    bool Double = false;      // evMouseDown: second press at the same place in time
    int8_t Wheel = 0;         // evMouseWheel: -1 up (away from the user), +1 down
    uint16_t ShiftState = 0;  // kb*Shift bits at the time of the event
};

struct KeyDownEvent {
    uint16_t KeyCode = 0;     // character code low, scan code high
    uint16_t ShiftState = 0;  // kb*Shift bits
    // A typed character beyond ASCII as Unicode (KeyCode then holds its code
    // page 437 byte, or '?'); 0 for every other key.
    char32_t CodePoint = 0;
    uint8_t CharCode() const { return static_cast<uint8_t>(KeyCode & 0xFF); }
    uint8_t ScanCode() const { return static_cast<uint8_t>(KeyCode >> 8); }
};

struct MessageEvent {
    uint16_t Command = 0;
    void* InfoPtr = nullptr;
    long InfoLong = 0;
};

// The whole of one paste, as the terminal sent it: UTF-8 (or whatever the
// clipboard held), line ends as CR, LF or CR LF. Views that take text opt in
// with evPaste in their EventMask; to every other view a paste is nothing.
struct PasteEvent {
    std::shared_ptr<const std::string> Data;  // shared: copying an event stays cheap
    std::string_view Text() const { return Data ? std::string_view(*Data) : std::string_view(); }
};

// A pasted text with each of its line breaks (CR, LF or CR LF) replaced by
// lineBreak: what the view takes a line break to be.
std::string WithLineBreaks(std::string_view text, std::string_view lineBreak);

struct TEvent {
    uint16_t What = evNothing;
    MouseEventType Mouse;
    KeyDownEvent KeyDown;
    MessageEvent Message;
    PasteEvent Paste;
};

// Letter for Alt+letter codes (0 when the code is not one).
char GetAltChar(uint16_t keyCode);
// Alt+letter code for a letter or digit (0 when there is none).
uint16_t GetAltCode(char c);
// Upper-cases a code page 437 byte in the ASCII range only.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
