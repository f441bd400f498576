// Feeds arbitrary bytes to the project file reader and checks what the
// program relies on: it never crashes, a refused text says why in one line
// that names the file and a line, an accepted one keeps the key's checks
// (a name is a file name, a programmer no option), and setting a key keeps
// every other line as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view ioHeader = "#elif defined (__AVR_ATtiny85__)\n";
    const TProjectLoad load = ParseProject(text, "/p/lamp", ioHeader);
    if (!load.Project) {
        if (load.Message.rfind("tolve.project:", 0) != 0 ||
            load.Message.find('\n') != std::string::npos)
            std::abort();
    } else {
        const TProject& p = *load.Project;
        if (p.Name.empty() || p.Name.find('/') != std::string::npos) std::abort();
        if (!p.Programmer.empty() && p.Programmer.front() == '-') std::abort();
        if (p.Clock == 0) std::abort();
    }
    // A new value for one key: the others read back as they were.
    const std::string edited = SetProjectValue(text, "clock", "8000000");
    if (load.Project) {
        const TProjectLoad again = ParseProject(edited, "/p/lamp", ioHeader);
        if (!again.Project || again.Project->Clock != 8000000 ||
            again.Project->Name != load.Project->Name ||
            again.Project->CFlags != load.Project->CFlags)
            std::abort();
    }
    std::string problem;
    if (const auto words = SplitWords(text, problem)) {
        std::string again;
        if (SplitWords(JoinWords(*words), again) != words) std::abort();
    }
    return 0;
}
