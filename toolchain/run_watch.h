// What the runner calls while a tool runs, so that the program around it
// stays alive: the screen shows the lines so far, the clock goes on, and the
// user can stop the tool.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

class TRunWatch {
public:
    virtual ~TRunWatch() = default;

    // A tool step starts; program is its name ("avr-gcc").
    virtual void Started(const std::string& program) = 0;
    // Called about every RunPollMs while the tool runs, and after output
    // came. True asks to stop the tool; once it is being stopped the answer
    // no longer counts, but the calls go on until it has ended.
    virtual bool Pump() = 0;
    // The step of program has ended with status (as TStepStatus::Status),
    // also when it could not be started.
    virtual void Ended(const std::string& program, int status) {
        (void)program;
        (void)status;
    }
};

// The longest the runner waits for the tool between two Pump calls.
inline constexpr int RunPollMs = 20;
// How long a stopped tool gets to end by itself before it is killed.
inline constexpr int StopGraceMs = 2000;

// A tool's process group stopped when its watch asks: SIGTERM at once, and
// SIGKILL for whatever is left after StopGraceMs. Turn goes in every round
// of the runner's wait, with the time now in ms.
struct TGroupStop {
    bool Cancelled = false;
    bool Killed = false;
    long KillAt = 0;

    void Turn(pid_t pid, TRunWatch* watch, long nowMs) {
        if (watch && watch->Pump() && !Cancelled) {
            Cancelled = true;
            kill(-pid, SIGTERM);
            KillAt = nowMs + StopGraceMs;
        }
        if (Cancelled && !Killed && nowMs >= KillAt) {
            kill(-pid, SIGKILL);
            Killed = true;
        }
    }
};
