// Whether two ways of naming a port reach the same device: a link under
// /dev/serial/by-id and the node it leads to do, and so do two links to one
// pseudo-terminal. Names are not compared; what the system opens is.
#pragma once

#include <sys/types.h>

#include <string>

// fd is an open port; path names a device (links are followed). False when
// path does not lead anywhere.
bool SameDevice(int fd, const std::string& path);

// What a port was when the monitor opened it, so that opening it again by
// its path reaches that device and no other. A device node is known by its
// device number and, where the system names it under /dev/serial/by-id, by
// that name too (a different adapter plugged in at the same place gets the
// same number); anything else (a file standing in for a port) by the file.
struct TPortIdentity {
    bool Known = false;
    bool CharDevice = false;
    dev_t Rdev = 0;
    dev_t Dev = 0;
    ino_t Ino = 0;
    std::string ById;  // the link's name under the by-id folder, or empty
    // A pseudo-terminal: its number passes to the next program that asks
    // for one once its owner closes it, so it is never opened again by path.
    bool PseudoTerminal = false;
};

// The identity of the open port fd / of what path leads to now (only stat,
// never open). byIdDir is the folder of by-id links ("/dev/serial/by-id"
// under $TOLVE_ROOT). Known is false when there is nothing to look at.
TPortIdentity PortIdentityOf(int fd, const std::string& byIdDir);
TPortIdentity PortIdentityAt(const std::string& path, const std::string& byIdDir);
// Both known and the same device (number and by-id name), or the same file.
bool SamePort(const TPortIdentity& a, const TPortIdentity& b);
