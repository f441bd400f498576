// Whether two ways of naming a port reach the same device: a link under
// /dev/serial/by-id and the node it leads to do, and so do two links to one
// pseudo-terminal. Names are not compared; what the system opens is.
#pragma once

#include <string>

// fd is an open port; path names a device (links are followed). False when
// path does not lead anywhere.
bool SameDevice(int fd, const std::string& path);
