// What the program under test wrote to a pseudo terminal: everything the
// master side can read until it has been quiet for 20 ms.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

inline std::string ReadPtyOutput(int master) {
    std::string out;
    char buf[4096];
    struct pollfd pfd = {master, POLLIN, 0};
    while (poll(&pfd, 1, 20) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}
