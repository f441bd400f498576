/*
 * Supplies the default wording for the editor's window titles, messages, dialogs and control
 * labels. Each variable is a plain pointer set to a literal, so it holds its text before any
 * constructor of a global object runs. Assigning to one copies only the address: replacement text
 * has to stay alive for as long as the editor may show it.
 */
#include "editor/editor_texts.h"

const char* sClipboard = "Clipboard";
const char* sUntitled = "Untitled";

// The file's name, then on the next line why the user is asked.
const char* sChangedOnDisk = "\x03%s\r\x03was changed on disk since it was read.";
// A replacement needs the same single %s, which takes the file name. For a pipe, the name passed
// in already carries its reason in brackets.
const char* sFileCreateError = "Error creating file %s";
const char* sFileReadError = "Error reading file %s";
const char* sFileUntitled = "Save untitled file?";
const char* sFileWriteError = "Error writing to file %s";
// The file name and the question on centred lines of their own.
const char* sLineTooLong = "Line too long, key not typed: the limit is ";
const char* sReadOnlyText = "Read-only file: it can be read and copied, not changed";
// \x03 centres the line it starts. A hex escape runs on through every hex digit after it, so
// "\x03has" is safe, but a word starting with a to f or a digit needs a split literal: "\x03"
// "changed".
const char* sModified = "\x03%s\r\n\r\x03has been modified.  Save?";
// A fragment, not a sentence: NotAFileName puts it in brackets after the name, hence no capital or
// full stop.
const char* sNotRegularFile = "not a regular file";
const char* sOutOfMemory = "Not enough memory for this operation.";
const char* sPasteNotPossible =
    "Wordwrap on:  Paste not possible in current margins when at end of line.";
const char* sReformatNotPossible =
    "Paragraph reformat not possible while trying to wrap current line with current margins.";
const char* sReplaceNotPossible =
    "Wordwrap on:  Replace not possible in current margins when at end of line.";
const char* sReplaceThisOccurence = "Replace this occurence?";
const char* sSearchStringNotFound = "Search string not found.";
const char* sUnknownDialog = "Unknown dialog requested!";
const char* sWordWrapNotPossible =
    "Wordwrap on:  Wordwrap not possible in current margins with continuous line.";
const char* sWordWrapOff = "You must turn on wordwrap before you can reformat.";

const char* sFind = "Find";
const char* sJumpTo = "Jump To";
const char* sReformatDocument = "Reformat Document";
const char* sReformattingTheDocument = "Reformatting the document:";
const char* sRightMargin = "Right Margin";
const char* sSelectWhereToBegin = "Please select where to begin.";
const char* sSetting = "Setting:";
const char* sTabSettings = "Tab Settings";

// The tildes enclose the hot key and are not shown: this reads "Case sensitive" with C as its key.
const char* slCaseSensitive = "~C~ase sensitive";
const char* slCurrentLine = "~C~urrent line";
const char* slEntireDocument = "~E~ntire document";
const char* slLineNumber = "~L~ine number";
const char* slNewText = "~N~ew text";
const char* slOverwrite = "~O~verwrite";
const char* slPromptOnReplace = "~P~rompt on replace";
const char* slReload = "~R~eload";
const char* slReplace = "~R~eplace";
const char* slReplaceAll = "~R~eplace all";
const char* slTextToFind = "~T~ext to find";
const char* slWholeWordsOnly = "~W~hole words only";
