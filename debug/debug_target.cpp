/*
 * Turns a debug start record into the gdb commands that reach its target, and gdb's complaints
 * back into sentences for the user. CheckDebugTarget comes first: the setup and select texts paste
 * Port and Baud in without testing them again. TargetSetup's settings have to be in force before
 * the command built from TargetSelect connects. Once a session runs, LinkLost and RefusedMessage
 * search gdb's English wording, so a changed phrase goes unnoticed. Nothing is kept between calls,
 * and an empty string from a check means there is no complaint.
 */
#include "debug/debug_target.h"

#include <cctype>
#include <cstdlib>

namespace {

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// Splits at the last colon, so "[::1]:4242" gives the host "[::1]" and the port "4242". A bare
// "::1:4242" is refused, as its host "::1" still holds colons.
std::string CheckHostPort(const std::string& place) {
    const std::string form = "give the server as HOST:PORT, like localhost:4242";
    const size_t colon = place.rfind(':');
    if (colon == std::string::npos || colon == 0) return form + ", not \"" + place + "\"";
    const std::string host = place.substr(0, colon);
    const std::string port = place.substr(colon + 1);
    bool good = true;
    // front() needs a non-empty host, which the colon == 0 test above ensures.
    if (host.front() == '[') {
        // An IPv6 address: hex digits and colons in brackets.
        good = host.size() > 2 && host.back() == ']';
        for (size_t i = 1; good && i + 1 < host.size(); ++i)
            good = std::isxdigit(static_cast<unsigned char>(host[i])) || host[i] == ':' ||
                   host[i] == '.';
    } else {
        good = host.front() != '-' && host.front() != '.';
        for (char c : host) good = good && IsHostChar(c);
    }
    if (!good) return form + ": \"" + host + "\" is no host name";
    // The length and digit tests run before atoi: five digits reach 99999 at most, which fits an
    // int. Leading zeros pass, so "00080" counts as 80.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::atoi(port.c_str()) < 1 ||
        std::atoi(port.c_str()) > 65535)
        return form + ": the port is a number from 1 to 65535, not \"" + port + "\"";
    return {};
}

std::string CheckSerialPort(const std::string& port) {
    if (port.empty()) return "choose the serial port of the gdb server";
    if (port.front() != '/')
        return "the serial port is a device path like /dev/ttyACM0, not \"" + port + "\"";
    // The cast matters where char is signed: without it the bytes of a UTF-8 name would be
    // negative and be taken for control characters.
    for (char c : port)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return "the serial port's path has a blank or a control character: \"" + port + "\"";
    return {};
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The number after words in text ("Cannot insert breakpoint 3." gives 3); 0 without one.
int NumberAfter(std::string_view text, std::string_view words) {
    // atoi needs a terminating null, which a string_view does not promise, hence the copy. It
    // stops at the first character that is no digit.
    const size_t at = text.find(words);
    if (at == std::string_view::npos) return 0;
    return std::atoi(std::string(text.substr(at + words.size())).c_str());
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CheckDebugTarget(const TDebugStart& start) {
    switch (start.Kind) {
        case TDebugTargetKind::Simulator:
            return {};
        case TDebugTargetKind::SerialServer:
            if (start.Baud == 0) return "choose the speed of the gdb server's serial port";
            return CheckSerialPort(start.Port);
        case TDebugTargetKind::NetworkServer:
            return CheckHostPort(start.Port);
    }
    return {};
}

std::vector<std::string> TargetSetup(const TDebugStart& start) {
    switch (start.Kind) {
        case TDebugTargetKind::SerialServer:
            return {"-gdb-set serial baud " + std::to_string(start.Baud)};
        case TDebugTargetKind::NetworkServer:
            // gdb would try a refused connection for 15 s on its own, with
            // no word in between; the debugger tries again itself, so that
            // its time-out and End hold.
            return {"-gdb-set tcp auto-retry off"};
        case TDebugTargetKind::Simulator:
            break;
    }
    return {};
}

std::string TargetSelect(const TDebugStart& start) {
    return start.Kind == TDebugTargetKind::Simulator ? start.Target : "remote " + start.Port;
}

std::string TargetName(const TDebugStart& start) {
    switch (start.Kind) {
        case TDebugTargetKind::SerialServer:
            return "the gdb server on " + start.Port;
        case TDebugTargetKind::NetworkServer:
            return "the gdb server at " + start.Port;
        case TDebugTargetKind::Simulator:
            break;
    }
    return "the simulator";
}

bool LinkLost(std::string_view text) {
    return Contains(text, "Remote connection closed") ||
           Contains(text, "Remote communication error") || Contains(text, "Target disconnected") ||
           Contains(text, "Connection reset by peer");
}

// numbers[i] is gdb's number for breakpoints[i]. With numbers {2, 3}, "Cannot insert breakpoint
// 3." names the file and line of breakpoints[1]; a number not in the list is shown as it is. An
// empty result means the text is no such refusal.
std::string RefusedMessage(std::string_view text, const std::vector<TBreakpointSpec>& breakpoints,
                           const std::vector<int>& numbers) {
    // Only the first number in the text is used, and this case wins over the watchpoint texts
    // below.
    if (const int n = NumberAfter(text, "Cannot insert breakpoint "); n > 0) {
        std::string which = "breakpoint " + std::to_string(n);
        for (size_t i = 0; i < numbers.size() && i < breakpoints.size(); ++i)
            if (numbers[i] == n)
                which = "the breakpoint at " + NameOf(breakpoints[i].File) + ":" +
                        std::to_string(breakpoints[i].Line);
        return "the target took no more breakpoints (" + which +
               " was refused; debugWIRE has few): remove some and go on";
    }
    if (Contains(text, "Could not insert hardware watchpoint") ||
        Contains(text, "Could not insert hardware breakpoints") ||
        Contains(text, "too many hardware breakpoints/watchpoints"))
        return "the target took no data watchpoint (it has none, or no more): remove them and go "
               "on";
    return {};
}
