// The IDE's end of one simulation: tolve-sim as a child process, its lines
// read without ever waiting, commands written to it, and an end that leaves
// no process behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board_state.h"
#include "sim/sim_protocol.h"

// Where tolve-sim is: $TOLVE_SIM when set; else beside the running program
// (installed), or in the build tree's sim/ beside its app/; else "tolve-sim"
// for the search path.
std::string FindSimProgram();

// The lines that follow a reason of the form "cannot run PROGRAM: ...",
// telling where tolve-sim comes from; none for any other reason.
std::vector<std::string> SimProgramHint(const std::string& reason);

class TSimClient {
public:
    TSimClient() = default;
    ~TSimClient() { Stop(); }
    TSimClient(const TSimClient&) = delete;
    TSimClient& operator=(const TSimClient&) = delete;

    // Starts tolve-sim on elf; false with the reason when it cannot start.
    // A simulation running before is stopped first. Paused, nothing runs
    // before a resume command.
    bool Start(const std::string& program, const std::string& elf, const std::string& mcu,
               uint64_t clockHz, std::string& error, bool paused = false);
    // Asks it to quit, then ends it for sure; waits 300 ms at most.
    void Stop();
    bool Active() const { return Pid > 0; }
    pid_t ProcessId() const { return Pid; }

    // Reads what has arrived and applies it; true when the state changed.
    // Notices the end of the process (State.Run becomes Ended).
    bool Poll();
    // Readable when the simulator has written (or ended); -1 when none.
    int Descriptor() const { return Out; }
    // Reads until the pseudo terminal is known (or that the chip has no
    // UART), the program failed, or limitMs passed; true when the
    // simulation is up.
    bool WaitUntilUp(int limitMs);
    void Send(const TSimCommand& c);

    const TBoardState& State() const { return Board; }

private:
    // Waits for the process to end (300 ms at most, then ends it).
    void Reap();

    pid_t Pid = -1;
    int In = -1;
    int Out = -1;
    std::string Buffer;
    TBoardState Board;
};
