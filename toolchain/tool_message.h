// Reading one line of what the compiler, the assembler and the linker print:
// whether it is an error, a warning, a note or a context line ("In function"),
// and which file, line and column it names. The Output window colours lines
// and jumps to the source with it.
//
// Locations are found by their "<digits>:<digits>: kind:" shape, not by
// splitting at the first ':', so blanks and colons in directory names do
// not shift the line and column. The tools quote names in typographic
// quotes under a UTF-8 locale and in plain ones otherwise; nothing here
// depends on which. Text keeps the quotes the tool printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Failure is never read from a tool: it marks the program's own line that
// says a run failed, shown in the error colour but not counted as one of
// the tools' errors.
enum class TMessageKind : uint8_t { None, Error, Warning, Note, Context, Failure };

struct TToolMessage {
    TMessageKind Kind = TMessageKind::None;
    std::string File;  // as the tool printed it; empty when the line names none
    int Line = 0;      // 1-based; 0 when the line names none
    int Column = 0;    // 1-based; 0 when none
    std::string Text;  // the message without location and kind: "expected ';' before '}' token"

    friend bool operator==(const TToolMessage&, const TToolMessage&) = default;
};

// Lines that are no message (the size report, avrdude's chatter, our own
// progress lines, the source line and caret GCC echoes below a message,
// "compilation terminated.") come back with Kind None and nothing else set.
TToolMessage ParseToolLine(std::string_view line);

// Reads a run's lines in order, for the state that spans lines: make's
// "make[1]: Entering directory '/x/lib'" and "Leaving directory" lines say
// which folder the names that follow are relative to, as make -C runs the
// tools there. A relative name read inside such a folder comes back joined
// to it ("/x/lib/lcd.c"); outside any, it comes back as printed.
class TMessageReader {
public:
    TToolMessage Read(std::string_view line);
    // The same into a message kept from before: its strings keep their
    // memory, so a long run reads line after line without allocating.
    void ReadInto(std::string_view line, TToolMessage& out);
    // The folder make is in; empty outside every "Entering directory".
    std::string Folder() const { return Folders.empty() ? std::string() : Folders.back(); }

    // Nesting deeper than this keeps the innermost folders it can hold and
    // still pairs every "Leaving" with its "Entering".
    static constexpr size_t MaxDepth = 64;

private:
    // A make line about its folder: true when it was one (and it set the
    // folder), so it is no message.
    bool FolderLine(std::string_view line);
    std::vector<std::string> Folders;
    size_t Untracked = 0;  // entered beyond MaxDepth, not held
};
