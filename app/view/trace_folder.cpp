/*
 * An empty Dir means no folder exists: NextPath() then makes one before numbering a file in it,
 * and Remove() does nothing.
 */
#include "app/view/trace_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

TTraceFolder::~TTraceFolder() {
    Remove();
}

void TTraceFolder::Remove() {
    if (Dir.empty()) return;
    std::error_code ignored;
    // The error_code overload keeps a filesystem failure from throwing out of the destructor.
    std::filesystem::remove_all(Dir, ignored);
    Dir.clear();
}

std::string TTraceFolder::NextPath(std::string& error) {
    if (Dir.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        const std::filesystem::path base = runtime && runtime[0] == '/'
                                               ? std::filesystem::path(runtime)
                                               : std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / "tolve-trace-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so pattern then holds the real name.
        if (ec || mkdtemp(pattern.data()) == nullptr) {
            error = std::string("cannot make a folder for the trace: ") +
                    (ec ? ec.message() : std::strerror(errno));
            return {};
        }
        Dir = pattern;
    }
    // Remove() leaves Count alone: after trace-2, a new folder starts at trace-3.
    return (Dir / ("trace-" + std::to_string(++Count))).string();
}
