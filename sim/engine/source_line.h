// The source line of a program address, from the ELF file's line table as
// the tool chain's avr-addr2line reads it, or else the function there.
#pragma once

#include <cstdint>
#include <string>

// "blink.c:12"; "deep()" when the file has no line information but a
// symbol table; empty when it has neither or avr-addr2line is not there.
std::string SourceLine(const std::string& elf, uint32_t pc);

// avr-addr2line -f's answer (the function, then file:line) in those words.
std::string ParseAddr2Line(const std::string& output);
