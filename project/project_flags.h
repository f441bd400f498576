// What a project adds to the tool lines: the compile flags of each kind of
// source, the link flags, and which files are the program's sources.
#pragma once

#include <string>
#include <vector>

#include "project/project_file.h"

enum class TSourceKind { None, C, Cxx, Asm };

// .c: C, .cpp and .cc: C++, .S: assembler through the C preprocessor.
TSourceKind SourceKindOf(const std::string& file);
// "avr-gcc" for C and assembler, "avr-g++" for C++.
std::string CompilerOf(TSourceKind kind);

// The flags of a compile, after the compiler's name and before the source:
// -mmcu, -DF_CPU, the language's -std (or -x assembler-with-cpp), -O,
// warnings, -g, defines, include folders (made absolute), cflags.
std::vector<std::string> ProjectCompileFlags(const TProject& project, const std::string& mcu,
                                             TSourceKind kind);
// The flags of the link after its objects: ldflags, then -l for each library.
std::vector<std::string> ProjectLinkFlags(const TProject& project);

// The program's sources (full paths, sorted): every C, C++ and assembler
// file in the sources folders and below them, without the excluded ones and
// without hidden folders (the objects' among them). Empty with problem set
// when a folder cannot be read or lies outside the project.
std::vector<std::string> ProjectSourceFiles(const TProject& project, std::string& problem);

// "<project>/.tolve-objects/src/main.o" for "<project>/src/main.c".
std::string ProjectObjectOf(const TProject& project, const std::string& source);
// The program's files in the project folder: "<project>/<name>.elf", ".hex".
std::string ProjectElf(const TProject& project);
std::string ProjectHex(const TProject& project);
