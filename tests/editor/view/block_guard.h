// Turns a hang into a failure: while a TBlockGuard lives, a call that
// blocks for longer than its limit ends the test program with a message
// instead of stalling the whole suite.
#pragma once

#include <signal.h>
#include <unistd.h>

class TBlockGuard {
public:
    explicit TBlockGuard(unsigned Seconds) {
        struct sigaction Act {};
        Act.sa_handler = Expired;
        sigemptyset(&Act.sa_mask);
        sigaction(SIGALRM, &Act, &Old);
        alarm(Seconds);
    }
    ~TBlockGuard() {
        alarm(0);
        sigaction(SIGALRM, &Old, nullptr);
    }
    TBlockGuard(const TBlockGuard&) = delete;
    TBlockGuard& operator=(const TBlockGuard&) = delete;

private:
    static void Expired(int) {
        static const char Msg[] = "\nFAILED: a file operation blocked (pipe or device)\n";
        (void)!write(2, Msg, sizeof Msg - 1);
        _exit(3);
    }
    struct sigaction Old {};
};
