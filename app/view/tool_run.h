// One tool command's run as the user sees it. While the tools run, the
// runner calls Pump: the terminal is read (Esc, Ctrl+C or Ctrl+Break stops
// the tool, a new size is applied, every other key and click is dropped so
// that nothing typed meanwhile lands in an editor afterwards), the clock
// and the memory gadget go on, and the output window shows the lines so
// far at most 20 times a second, its frame saying what runs.
#pragma once

#include <string>
#include <vector>

#include "toolchain/command_runner.h"
#include "toolchain/run_watch.h"
#include "toolchain/tool_report.h"

class TTOLVE;

class TToolRun : public TRunWatch {
public:
    // preamble: lines shown above the report while the tools run (the
    // "please wait" banner); the report alone stays afterwards. What was
    // drawn before (a closed dialog) is off the screen before a tool starts.
    explicit TToolRun(TTOLVE& app, std::vector<std::string> preamble = {});
    ~TToolRun() override;
    TToolRun(const TToolRun&) = delete;
    TToolRun& operator=(const TToolRun&) = delete;

    void Started(const std::string& program) override;
    bool Pump() override;
    void Ended(const std::string& program, int status) override;

    // The report into the output window, the frame's note taken away, and
    // what was typed since the last Pump dropped.
    void Finish();
    // The same for a run that ended as end says; what names the run
    // ("build", "flash", "reset", "fuses"). A failed run ends its report
    // with a line in the error colour that names the tool and its status,
    // which the status line shows too, and the title says "what failed".
    // reason, when given, replaces the tool and status in that line.
    void Finish(TRunEnd end, const std::string& what, const std::string& reason = "");

    TToolReport Report;

    // A redraw of the lines at most this often.
    static constexpr long RedrawMs = 50;

private:
    void ReadInput();
    void ShowLines();

    TTOLVE& App;
    std::vector<std::string> Preamble;
    std::string Program;
    // The last tool that ended and how.
    std::string EndedProgram;
    int EndedStatus = 0;
    bool CancelAsked = false;
    bool Finished = false;
    uint64_t ShownVersion = 0;
    long LastShown = 0;
    long LastFlush = 0;
};
