#include "tui/core/cell_clusters.h"

namespace {

// The longest start of s that fits and does not end inside a UTF-8
// sequence.
std::string_view Fit(std::string_view s) {
    if (s.size() <= TCellClusters::MaxText) return s;
    size_t end = TCellClusters::MaxText;
    while (end > 0 && (static_cast<uint8_t>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

}  // namespace

uint32_t TCellClusters::Intern(std::string_view Text) {
    std::string Key(Fit(Text));
    if (const auto It = Ids.find(Key); It != Ids.end()) return It->second;
    if (Texts.size() >= MaxTexts) return 0;
    Texts.push_back(Key);
    const auto Id = static_cast<uint32_t>(Texts.size());
    Ids.emplace(std::move(Key), Id);
    return Id;
}

std::string_view TCellClusters::Text(uint32_t Id) const {
    if (Id == 0 || Id > Texts.size()) return {};
    return Texts[Id - 1];
}
