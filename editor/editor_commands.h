// The editor's command numbers. The clipboard, undo, save and search
// commands (cmCut .. cmClear, cmSave, cmSaveAs, cmFind, cmReplace,
// cmSearchAgain) are the framework's and come from tui/core/event.h.
#pragma once

#include <cstdint>

#include "tui/core/event.h"

enum : uint16_t {
    cmSaveAndClose = 39,  // save, then close the owner window
    cmJumpLine = 87,      // jump-to-line dialog

    cmCharLeft = 500,
    cmCharRight = 501,
    cmWordLeft = 502,
    cmWordRight = 503,
    cmLineStart = 504,
    cmLineEnd = 505,
    cmLineUp = 506,
    cmLineDown = 507,
    cmPageUp = 508,
    cmPageDown = 509,
    cmTextStart = 510,
    cmTextEnd = 511,
    cmNewLine = 512,
    cmBackSpace = 513,
    cmDelChar = 514,
    cmDelWord = 515,
    cmDelStart = 516,
    cmDelEnd = 517,
    cmDelLine = 518,
    cmInsMode = 519,
    cmStartSelect = 520,
    cmHideSelect = 521,
    cmIndentMode = 523,
    cmUpdateTitle = 524,  // broadcast: a file editor's name changed
    cmReformPara = 525,
    cmTabKey = 526,
    cmInsertLine = 527,
    cmScrollUp = 528,
    cmScrollDown = 529,
    cmWindowTop = 530,
    cmWindowBottom = 531,
    // Place markers: key "0" addresses slot 10, keys "1".."9" slots 1..9.
    cmJumpMark0 = 532,
    cmJumpMark1 = 533,
    cmJumpMark2 = 534,
    cmJumpMark3 = 535,
    cmJumpMark4 = 536,
    cmJumpMark5 = 537,
    cmJumpMark6 = 538,
    cmJumpMark7 = 539,
    cmJumpMark8 = 540,
    cmJumpMark9 = 541,
    cmReformDoc = 542,
    cmSetMark0 = 543,
    cmSetMark1 = 544,
    cmSetMark2 = 545,
    cmSetMark3 = 546,
    cmSetMark4 = 547,
    cmSetMark5 = 548,
    cmSetMark6 = 549,
    cmSetMark7 = 550,
    cmSetMark8 = 551,
    cmSetMark9 = 552,
    cmSelectWord = 553,
    cmCenterText = 555,
    cmSetTabs = 556,
    cmRightMargin = 557,
    cmWordWrap = 558,
    // To the partner of the bracket at the cursor, or of the one before it.
    cmMatchPair = 559,
    cmMatchPairBack = 560,
    // Does the last undone step again.
    cmRedo = 561,
    // Broadcast to the status line: InfoPtr is a const std::string the
    // editor has to say (a key it could not take).
    cmEditorStatus = 562,
    // Put by an editor clicked with Ctrl held: its cursor is on the name clicked, which the
    // application follows to its definition (InfoPtr: the editor).
    cmCtrlClick = 1199,
};
