// gdb's machine interface (--interpreter=mi3), one output line at a time:
// result records ("^done,..."), async records ("*stopped,...", "=...",
// "+..."), stream records ("~\"text\"", "@", "&") and the "(gdb)" prompt,
// each maybe led by a token (the number a command was sent with). The
// parser keeps no state and no input can crash it: a line that is no MI
// record gives none, with the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A value: a C string constant, a tuple {a=..,b=..} or a list [..] of
// values or of name=value results.
struct TMiValue {
    enum class TKind : uint8_t { Const, Tuple, List };
    TKind Kind = TKind::Tuple;
    std::string Const;  // Const: the decoded string
    // Tuple and a list of results: named items; a list of values: names empty.
    std::vector<std::pair<std::string, TMiValue>> Items;

    // The first item of that name; null when there is none.
    const TMiValue* Get(std::string_view name) const;
    // The constant of that name; empty when there is none or it is no constant.
    std::string_view Str(std::string_view name) const;

    friend bool operator==(const TMiValue&, const TMiValue&) = default;
};

enum class TMiRecordKind : uint8_t {
    Result,         // ^done ^running ^connected ^error ^exit
    ExecAsync,      // *stopped *running
    StatusAsync,    // +download ...
    NotifyAsync,    // =breakpoint-created =thread-group-started ...
    ConsoleStream,  // ~"..."
    TargetStream,   // @"..."
    LogStream,      // &"..."
    Prompt,         // (gdb)
};

struct TMiRecord {
    TMiRecordKind Kind = TMiRecordKind::Prompt;
    std::optional<uint32_t> Token;
    std::string Class;   // result and async records: "done", "stopped", "breakpoint-created"
    TMiValue Results;    // result and async records: their results as a tuple
    std::string Stream;  // stream records: the decoded text

    friend bool operator==(const TMiRecord&, const TMiRecord&) = default;
};

// One line of gdb's output (without its line end). Empty when it is no
// record; error then says why, if given.
std::optional<TMiRecord> ParseMiLine(std::string_view line, std::string* error = nullptr);
// s as a C string for a command: quoted, with \ " and control characters
// escaped.
std::string MiQuote(std::string_view s);
