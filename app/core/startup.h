// The settings steps of program start and end, on the plain terminal.
#pragma once

#include <iostream>

// Loads the settings from the settings file in the config folder (made when
// missing), or once from the former /home/tolve.conf when that folder has
// none yet; when it had to be created with the defaults, shows the
// first-run notice and waits for Enter on in.
// False when the file cannot be written: the message is then on out and the
// program should end with status 1.
bool StartupSettings(std::istream& in = std::cin, std::ostream& out = std::cout);

// The settings for a build without a terminal: read from the same file,
// never written, no first-run notice. False when there is no usable file
// (the defaults are in use then).
bool ReadBuildSettings();

// The end of a normal run: leaves the terminal light grey on black and
// blank, then writes the settings back. False, after the message, when the
// file cannot be written (exit status 1).
bool ShutdownSettings(std::ostream& out = std::cout);

// Empty line, "Unerwarteter Fehler: Kann Datei "<settings file>" nicht
// schreiben ...", empty line.
void WriteFailureMessage(std::ostream& out);
