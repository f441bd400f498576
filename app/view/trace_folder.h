// The IDE's private folder for the trace files tolve-sim writes when asked
// to show what it recorded: made on first use (mkdtemp, so ours alone)
// under $XDG_RUNTIME_DIR or the temporary folder, removed with everything
// in it when the folder object goes.
#pragma once

#include <filesystem>
#include <string>

class TTraceFolder {
public:
    TTraceFolder() = default;
    ~TTraceFolder();
    TTraceFolder(const TTraceFolder&) = delete;
    TTraceFolder& operator=(const TTraceFolder&) = delete;

    // A name for the next trace file, not yet made ("trace-3"); empty with
    // the reason when the folder cannot be made.
    std::string NextPath(std::string& error);
    const std::filesystem::path& Path() const { return Dir; }
    // Removes the folder now (an end by a signal runs no destructor).
    void Remove();

private:
    std::filesystem::path Dir;
    unsigned Count = 0;
};
