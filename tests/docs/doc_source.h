// Reading the project's own files (documentation and sources) in tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The file at relative below the source tree; empty when it is not there.
inline std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(TOLVE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text of a manual page's section, from its .SH line to the next one.
inline std::string ManSection(const std::string& page, const std::string& name) {
    const size_t from = page.find(".SH " + name + "\n");
    if (from == std::string::npos) return {};
    const size_t to = page.find("\n.SH ", from + 1);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from + 1);
}
