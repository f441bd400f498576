#include "toolchain/tool_spawn.h"

#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

#include "tui/terminal/termination.h"

extern char** environ;

int SpawnTool(const TToolCommand& command, TPipe& in, TPipe& out, TPipe& err, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.Fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.Fd[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Nothing else we hold open (a serial port, say) reaches the tool.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // The tool starts with every signal at its default and none blocked,
    // whatever the terminal layer set up for us, in a group of its own.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    const short signalFlags = DefaultSignalsForChild(attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, static_cast<short>(signalFlags | POSIX_SPAWN_SETPGROUP));

    std::vector<char*> argv;
    for (const std::string& a : command.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string program = command.Program();
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}
