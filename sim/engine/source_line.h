// The source line of a program address, from the ELF file's line table as
// the tool chain's avr-addr2line reads it.
#pragma once

#include <cstdint>
#include <string>

// "blink.c:12", or empty when the file has no line information for pc or
// avr-addr2line is not there.
std::string SourceLine(const std::string& elf, uint32_t pc);

// avr-addr2line's answer as "file:line" with the file's name alone; empty
// for its "??:0" and "??:?".
std::string ParseAddr2Line(const std::string& output);
