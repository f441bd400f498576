// TOLVE: program entry. The command line and the terminal are checked before
// anything is touched; then settings in, the desktop until the user quits,
// settings out.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "app/core/cli_build.h"
#include "app/core/command_line.h"
#include "app/core/startup.h"
#include "app/view/tolve_app.h"
#include "project/chosen_chip.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"
#include "toolchain/job_runner.h"
#include "toolchain/output_lines.h"
#include "tui/terminal/ncurses_terminal.h"
#include "tui/terminal/terminal_check.h"
#include "tui/terminal/termination.h"

namespace {

// "tolve --build": the settings are read, never written; no terminal.
int BuildWithoutTerminal(const TCommandLine& cl) {
    InstallTerminationHandlers();
    ReadBuildSettings();
    TCliBuild request;
    request.Directory = cl.Directory;
    request.Compile = cl.Compile;
    request.Flash = cl.Flash;
    request.CompileCommands = cl.CompileCommands;
    request.Mcu = ChosenMcuData(McuSettings, SettingsExt);
    request.Linker = LinkerSettings;
    request.ProgPort = ProgPortSetting;
    request.VerifyFlash = SettingsExt.VerifyFlash;
    request.Jobs = JobCount(SettingsExt.ParallelJobs);
    return RunCliBuild(request, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    TCommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.Action) {
        case TCommandLine::TAction::Help:
            std::cout << HelpText();
            return std::cout.flush() ? 0 : 1;
        case TCommandLine::TAction::Version:
            std::cout << VersionText();
            return std::cout.flush() ? 0 : 1;
        case TCommandLine::TAction::Error:
            std::cerr << cl.Error << '\n' << UsageLine() << '\n';
            return 2;
        case TCommandLine::TAction::Build:
            return BuildWithoutTerminal(cl);
        case TCommandLine::TAction::Run:
            break;
    }
    InstallTerminationHandlers();
    std::string problem = TerminalProblem(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"));
    if (!problem.empty()) {
        std::cerr << problem << '\n';
        return 1;
    }

    ResetStartupLines();
    if (!StartupSettings()) return 1;
    {
        TNcursesTerminal term;
        TTOLVE MyIde(term, cl.Files);
        MyIde.Run();
    }
    // A request to end that came after the last look at it: it still means
    // that this run's settings are not to be kept.
    if (PendingTermination()) return 1;
    return ShutdownSettings() ? 0 : 1;
}
