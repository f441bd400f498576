// The editor module's texts. Each is a named variable so that a program can
// put its own words in their place before the first editor is made.
#pragma once

// Window titles.
extern const char* sClipboard;
extern const char* sUntitled;

// Messages.
extern const char* sChangedOnDisk;
extern const char* sFileCreateError;
extern const char* sFileReadError;
extern const char* sFileUntitled;
extern const char* sFileWriteError;
// Said in the status line when a key would make a line longer than a line
// can be; the limit in characters follows.
extern const char* sLineTooLong;
extern const char* sReadOnlyText;
extern const char* sModified;
// Added to a file name in the file messages: why that name cannot be used.
extern const char* sNotRegularFile;
extern const char* sOutOfMemory;
extern const char* sPasteNotPossible;
extern const char* sReformatNotPossible;
extern const char* sReplaceNotPossible;
extern const char* sReplaceThisOccurence;
extern const char* sSearchStringNotFound;
extern const char* sUnknownDialog;
extern const char* sWordWrapNotPossible;
extern const char* sWordWrapOff;

// Dialog titles and texts.
extern const char* sFind;
extern const char* sJumpTo;
extern const char* sReformatDocument;
extern const char* sReformattingTheDocument;
extern const char* sRightMargin;
extern const char* sSelectWhereToBegin;
extern const char* sSetting;
extern const char* sTabSettings;

// Control labels; "~" marks the hot key.
extern const char* slOverwrite;
extern const char* slReload;
extern const char* slCaseSensitive;
extern const char* slCurrentLine;
extern const char* slEntireDocument;
extern const char* slLineNumber;
extern const char* slNewText;
extern const char* slPromptOnReplace;
extern const char* slReplace;
extern const char* slReplaceAll;
extern const char* slTextToFind;
extern const char* slWholeWordsOnly;
