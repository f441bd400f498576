#include "tui/app/short_path.h"

namespace {
constexpr std::string_view Dots = "...";
}  // namespace

std::string ShortenPath(std::string_view Path, size_t Width) {
    if (Path.size() <= Width) return std::string(Path);
    if (Width <= Dots.size()) return std::string(Dots.substr(0, Width));

    // The first directory with the "/" before it, if any: "/home" or "src".
    const size_t HeadEnd = Path.find('/', Path.front() == '/' ? 1 : 0);
    if (HeadEnd != std::string_view::npos) {
        const std::string_view Head = Path.substr(0, HeadEnd);
        // The longest tail that starts at a "/" and fits after "Head/...".
        for (size_t At = Path.find('/', HeadEnd + 1); At != std::string_view::npos;
             At = Path.find('/', At + 1)) {
            const std::string_view Tail = Path.substr(At);
            if (Head.size() + 1 + Dots.size() + Tail.size() <= Width)
                return std::string(Head) + "/" + std::string(Dots) + std::string(Tail);
        }
        // Without the head: ".../name".
        const size_t Last = Path.rfind('/');
        const std::string_view Name = Path.substr(Last);
        if (Last > 0 && Dots.size() + Name.size() <= Width)
            return std::string(Dots) + std::string(Name);
    }
    // One part too long for the place: its beginning and its end.
    const size_t Keep = Width - Dots.size();
    const size_t Front = Keep / 2;
    return std::string(Path.substr(0, Front)) + std::string(Dots) +
           std::string(Path.substr(Path.size() - (Keep - Front)));
}
