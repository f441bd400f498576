// Any bytes as an ELF file: the reader answers or refuses, and a device
// name it gives is one it found inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "toolchain/elf_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto info = ReadElfInfo(std::span(data, size));
    if (info && !info->Device.empty()) {
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        if (bytes.find(info->Device) == std::string_view::npos) std::abort();
    }
    return 0;
}
