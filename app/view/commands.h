// The application's command numbers.
#pragma once

#include <cstdint>

#include "editor/editor_commands.h"
#include "serial/rs232_commands.h"

enum : uint16_t {
    cmCalculator = 1005,
    cmCalendar = 1006,
    cmAscii = 1007,
    cmSetMCU = 1008,
    cmSetPort = 1009,
    cmSetFuse = 1010,
    cmSetTermSet = 1011,
    cmCompileMake = 1012,
    cmFlash = 1013,
    cmLinkOption = 1014,
    cmResetMCU = 1015,
    cmBuildFlash = 1016,   // save, build and, when that went well, flash
    cmNextMessage = 1017,  // to the source of the next compiler message
    cmPrevMessage = 1018,  // ... of the previous one
    cmGoToMessage = 1019,  // to the source of output line InfoLong
    cmOutputUpdate = 1020,
    cmBuildAll = 1021,       // every C file of the front file's folder, linked into one program
    cmReadFuses = 1026,      // read the fuses and show them decoded
    cmProject = 1027,        // the front file's project file in a dialog
    cmSyntaxColours = 1022,  // syntax colours in C sources on or off
    cmRSStart = 1037,
    cmRSStop = 1038,
    cmAbout = 1060,
    cmHelpContents = 1205,  // the Help window on its list of topics
    cmNewFromExample = 1210,  // a first program for the chosen controller, saved under a name
    cmRSLog = 1070,         // the monitor's log file on (asks for its name) or off
    cmRSTimestamps = 1071,  // the time in front of each received line on or off
    cmRSHexView = 1072,     // the received bytes in hex rows, or as text
    cmRSSendFile = 1073,    // a file's bytes through the monitor's port
    cmRSPlot = 1074,        // the Plot window of the numbers the monitor receives
    cmRSResetBoard = 1075,  // DTR and RTS dropped for a moment: most boards restart
    cmRSDtr = 1076,         // the monitor's DTR line raised or dropped
    cmRSRts = 1077,         // the monitor's RTS line raised or dropped
    cmRSBreak = 1078,       // a break on the monitor's line
    cmRSEcho = 1079,        // what is typed shown in the monitor too, or not
    cmRSSendHex = 1080,     // bytes typed as hex sent through the monitor's port
    cmRSUtf8 = 1082,        // the monitor reads and sends UTF-8, or code page 437 bytes
    cmFuseBits = 1081,      // the fuse bit editor on the chosen controller, whichever it is
    cmNothing = 1121,
    // The simulated board's pins over time.
    cmSimRecord = 1122,     // recording of the pins on or off
    cmSimShowTrace = 1123,  // the Logic analyser window on what was recorded
    cmSimExportVcd = 1124,  // what was recorded as a VCD file
    // The Debug menu.
    cmDebugStart = 1300,  // start debugging, or continue a stopped program
    cmDebugStepOver = 1301,
    cmDebugStepInto = 1302,
    cmDebugStepOut = 1303,
    cmDebugRunToCursor = 1304,
    cmDebugPause = 1305,
    cmDebugReset = 1306,  // the program from its start, still debugged
    cmDebugEnd = 1307,
    cmToggleBreakpoint = 1308,  // on the front editor's cursor line
    cmBreakpoints = 1309,       // the Breakpoints dialog
    cmAddWatch = 1310,          // asks for an expression for the Watches window
    // Inside the chip.
    cmDebugRegisters = 1101,    // the Registers window of the debugged program
    cmDebugIoRegisters = 1102,  // its I/O registers by name
    cmDebugMemory = 1103,       // its memory as hex and characters
    cmDebugWatchpoint = 1104,   // asks for a data watchpoint

    // Following names through the language server, and formatting.
    cmGoToDefinition = 1180,
    cmGoToDeclaration = 1181,
    cmFindReferences = 1182,
    cmJumpBack = 1183,  // to where the last jump left
    cmFormatFile = 1184,
    cmFormatBlock = 1185,  // the lines of the selection, or the cursor's line
    // (1199 is the editor's cmCtrlClick.)

    // Where programs are debugged: the simulator or a gdb server.
    cmDebugTarget = 1140,
    // The language server: the completion list at the cursor, the type and
    // value of the name there, the list's item picked with the mouse,
    // whether the list opens by itself, a long hover text to show in a box.
    cmLspComplete = 1160,
    cmLspHover = 1161,
    cmLspCompletePick = 1162,
    cmLspAutoComplete = 1163,
    cmLspHoverBox = 1164,
};
