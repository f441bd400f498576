// The commands of the gdb remote serial protocol over one TSimEngine, for
// avr-gdb: its register layout (r0..r31, SREG, SP, PC in 4 bytes) and its
// address spaces (flash at 0, the data space at 0x800000, the EEPROM at
// 0x810000). Transport-free: a packet's payload in, the payloads to send
// back out; the caller frames them and runs the program while it is let go.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/engine/engine.h"

class TGdbStub {
public:
    explicit TGdbStub(TSimEngine& e) : Engine(e) {}

    enum class TAction {
        Reply,     // stay stopped, send the replies
        Continue,  // run the program until it stops; then send StopPackets()
        Detach,    // send the replies, drop the link, let the program run on
        Kill,      // drop the link; the program stays stopped
    };
    struct TResult {
        std::vector<std::string> Replies;
        TAction Action = TAction::Reply;
    };
    TResult Handle(std::string_view packet);
    // A debugger has just come: what it is told of the stop it finds.
    void Attached();

    // What to send when the running program stopped: the engine's hit, an
    // interrupt (interrupted), or the program stopping by itself, whose
    // reason goes first as console output so the user sees it.
    std::vector<std::string> StopPackets(bool interrupted = false);
    // The reason the program stopped by itself, with its source line when
    // that can be found; empty while it can run.
    std::string Reason() const;

    static constexpr uint32_t DataBase = 0x800000, EepromBase = 0x810000;

private:
    std::string Registers() const;
    bool SetRegisters(std::string_view bytes);
    std::string Register(unsigned n) const;
    bool SetRegister(unsigned n, std::string_view bytes);
    std::string ReadMemory(std::string_view args) const;
    std::string WriteMemory(std::string_view args, bool binary);
    std::string Point(std::string_view args, bool on);
    std::vector<std::string> Monitor(std::string_view hex);
    std::string StopReply(bool interrupted);

    TSimEngine& Engine;
    std::string LastStop = "S05";
};
