// The user's breakpoints: where they are (file and line), when they stop
// (condition, ignore count, enabled) and how often they were hit in this
// run. The list knows no editor and no debugger: the application tells it
// where the lines went (an editor's marks follow the text) and where gdb
// placed them, and keeps it in a file per project.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "debug/debugger.h"

struct TBreakpoint : TBreakpointSpec {
    int Hits = 0;  // stops in the current run
};

class TBreakpointList {
public:
    // Adds a breakpoint on the line, or removes the one there; true when
    // one was added.
    bool Toggle(const std::string& file, int line);
    bool Has(const std::string& file, int line) const;
    void Remove(size_t index);
    void Clear() { Items.clear(); }

    const std::vector<TBreakpoint>& All() const { return Items; }
    std::vector<TBreakpoint>& All() { return Items; }
    // The breakpoints of one file, in the order of the list.
    std::vector<const TBreakpoint*> InFile(const std::string& file) const;
    std::vector<TBreakpointSpec> Specs() const;
    // The files with breakpoints, each once.
    std::vector<std::string> Files() const;

    // The lines of file's breakpoints now, in InFile's order (0 keeps the
    // line a breakpoint had); two that met on one line become one.
    void SetLines(const std::string& file, const std::vector<int>& lines);
    // gdb put the breakpoint asked for at file:asked on actual.
    void Moved(const std::string& file, int asked, int actual);
    // A stop at file:line counts a hit of the breakpoint there.
    void Hit(const std::string& file, int line);
    void ResetHits();

    // One breakpoint a line: file (relative to base when inside it),
    // line, enabled (1/0), ignore count and the condition, tab-separated.
    std::string Write(const std::string& base) const;
    // Reads what Write wrote; lines that make no sense are passed over
    // (their count in skipped).
    static TBreakpointList Read(std::string_view text, const std::string& base,
                                int* skipped = nullptr);

private:
    // Drops later breakpoints on a line one before them has.
    void Merge();
    std::vector<TBreakpoint> Items;
};

// The file that keeps the breakpoints: tolve.breakpoints beside a
// project's tolve.project (names relative to it, so the folder can move),
// else "breakpoints" in the state folder for the files of no project
// (full names).
std::string BreakpointsFileFor(const std::string& projectDir, const std::string& stateDir);
// Reads path (an absent file: no breakpoints) into list; false with error
// when it cannot be read.
bool LoadBreakpoints(const std::string& path, const std::string& base, TBreakpointList& list,
                     std::string& error);
// Writes list to path through a temporary file and a rename, so that a
// failure leaves the old file; no file when the list is empty.
bool SaveBreakpoints(const std::string& path, const std::string& base, const TBreakpointList& list,
                     std::string& error);
