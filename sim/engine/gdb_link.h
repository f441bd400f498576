// Where avr-gdb reaches tolve-sim: a Unix socket in a folder only its user
// can enter, and only a debugger of the same user is taken. Never a
// network port. One debugger at a time; another one is turned away.
#pragma once

#include <string>
#include <vector>

#include "sim/engine/gdb_packet.h"

class TGdbLink {
public:
    TGdbLink() = default;
    ~TGdbLink();
    TGdbLink(const TGdbLink&) = delete;
    TGdbLink& operator=(const TGdbLink&) = delete;

    // Listens at path, whose folder must be the user's own and closed to
    // others; with an empty path, in a new private folder under
    // $XDG_RUNTIME_DIR (or /tmp). False with a one-line reason.
    bool Listen(const std::string& path, std::string& error);
    const std::string& Path() const { return SocketPath; }
    int ListenFd() const { return Listener; }
    int ClientFd() const { return Client; }
    bool Attached() const { return Client >= 0 && !Lingering; }

    // Takes a waiting debugger; true when it is a new one now attached.
    bool Accept();
    // Reads what the debugger sent; false when it went away.
    bool Read(std::vector<TGdbEvent>& events);
    // Sends a packet, and keeps it in case the debugger asks for it again.
    void Send(const std::string& payload);
    void Ack(bool good);
    void Resend();
    void Drop();
    // Done with the debugger, which may still send an ack: the link
    // stays open, unheard, until the debugger closes it (or another comes).
    void Linger();

private:
    void Write(const std::string& bytes);

    int Listener = -1;
    int Client = -1;
    bool Lingering = false;
    std::string SocketPath;
    std::string MadeFolder;  // removed at the end when we made it
    TGdbReader Reader;
    std::string LastSent;
};
