/*
 * Finds the port in a programmer's arguments and ties its loan to an object's life: the
 * constructor has the monitor release it, if held, and the destructor gives it back.
 */
#include "app/view/port_hand_over.h"

#include <algorithm>

#include "serial/rs232_window.h"

std::optional<std::string> ProgrammerDevice(const TToolCommand& command) {
    const auto& argv = command.Argv;
    auto p = std::find(argv.begin(), argv.end(), "-P");
    // A "-P" with nothing after it counts as no device.
    if (p == argv.end() || p + 1 == argv.end()) return std::nullopt;
    return *(p + 1);
}

TPortHandOver::TPortHandOver(const TToolCommand& command)
    : TPortHandOver(ProgrammerDevice(command).value_or("")) {}

TPortHandOver::TPortHandOver(const std::string& device) {
    if (device.empty() || !OutWinP || !OutWinP->Holds(device)) return;
    Monitor = OutWinP;
    Monitor->HandOver();
}

TPortHandOver::~TPortHandOver() {
    // Nothing closes the monitor while a tool runs; checked all the same.
    if (Monitor && OutWinP == Monitor) Monitor->TakeBack();
}
