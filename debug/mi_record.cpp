/*
 * Reads one line of gdb's output into a TMiRecord, and quotes strings for commands going the other
 * way. ParseMiLine handles the prompt, the token and the lead character itself, then lets a
 * TReader walk the rest. Result and Value call each other for nested tuples and lists, sharing one
 * cursor that moves forward without backtracking. A failure returns false up that chain, and the
 * half-filled record is dropped with the first reason recorded.
 */
#include "debug/mi_record.h"

#include <cstddef>

namespace {

// Deeper nesting than gdb ever writes is refused, so that no line can
// exhaust the stack.
constexpr int MaxDepth = 128;

// Text is only a view, so the line must outlive the reader. A method that returns false leaves Pos
// where it gave up and may have filled out in part.
struct TReader {
    std::string_view Text;
    size_t Pos = 0;
    std::string Error;

    bool AtEnd() const { return Pos >= Text.size(); }
    char Peek() const { return AtEnd() ? '\0' : Text[Pos]; }
    bool Take(char c) {
        // Peek gives '\0' at the end as well as for a real NUL byte; without the AtEnd test,
        // Take('\0') could move Pos past Text.
        if (Peek() != c || AtEnd()) return false;
        ++Pos;
        return true;
    }
    bool Fail(std::string why) {
        // The first reason is kept. Pos counts from 0, so a failure at Pos 5 reads "at column 6".
        if (Error.empty()) Error = std::move(why) + " at column " + std::to_string(Pos + 1);
        return false;
    }

    // A C string constant, its escapes decoded.
    bool CString(std::string& out) {
        if (!Take('"')) return Fail("expected '\"'");
        while (!AtEnd()) {
            const char c = Text[Pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd()) break;
            const char e = Text[Pos++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'a':
                    out += '\a';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'v':
                    out += '\v';
                    break;
                case 'e':
                    out += '\033';
                    break;
                default:
                    // Octal takes three digits at most: \1234 is byte 83 ('S') followed by the
                    // character '4'. At the end of the text Peek gives '\0', which is no digit, so
                    // the loop stays inside Text.
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i)
                            value = value * 8 + (Text[Pos++] - '0');
                        // Three digits can reach 511; the mask keeps the low byte, so \777 becomes
                        // 255.
                        out += static_cast<char>(value & 0xFF);
                    } else {
                        out += e;  // \" \\ and anything else stand for themselves
                    }
            }
        }
        return Fail("unterminated string");
    }

    bool Name(std::string& out) {
        const size_t start = Pos;
        while (!AtEnd()) {
            const char c = Text[Pos];
            if (c == '=' || c == ',' || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' ||
                c == ' ')
                break;
            ++Pos;
        }
        if (Pos == start) return Fail("expected a name");
        out.assign(Text.substr(start, Pos - start));
        return true;
    }

    bool Result(std::pair<std::string, TMiValue>& out, int depth) {
        // gdb writes some items without a name ("+download,{section=...}",
        // a breakpoint's locations in older versions): a bare value.
        const char c = Peek();
        if (c == '"' || c == '{' || c == '[') return Value(out.second, depth);
        if (!Name(out.first)) return false;
        if (!Take('=')) return Fail("expected '='");
        return Value(out.second, depth);
    }

    bool Value(TMiValue& out, int depth) {
        // Top-level results start at depth 1 and each tuple or list adds one, so depth 128 still
        // passes and 129 ends the recursion.
        if (depth > MaxDepth) return Fail("nested too deeply");
        const char c = Peek();
        if (c == '"') {
            out.Kind = TMiValue::TKind::Const;
            return CString(out.Const);
        }
        if (c == '{') {
            ++Pos;
            out.Kind = TMiValue::TKind::Tuple;
            if (Take('}')) return true;
            do {
                // The item is added first and then parsed in place. Deeper calls grow their own
                // Items, not this one, so the reference from back() stays valid.
                out.Items.emplace_back(std::string(), TMiValue());
                if (!Result(out.Items.back(), depth + 1)) return false;
            } while (Take(','));
            return Take('}') || Fail("expected '}'");
        }
        if (c == '[') {
            ++Pos;
            out.Kind = TMiValue::TKind::List;
            if (Take(']')) return true;
            // A list holds values or results, never both.
            const char first = Peek();
            // The first item decides for the whole list: after a leading value, a name=value item
            // fails with "expected a value".
            const bool ofValues = first == '"' || first == '{' || first == '[';
            do {
                out.Items.emplace_back(std::string(), TMiValue());
                if (ofValues ? !Value(out.Items.back().second, depth + 1)
                             : !Result(out.Items.back(), depth + 1))
                    return false;
            } while (Take(','));
            return Take(']') || Fail("expected ']'");
        }
        return Fail("expected a value");
    }
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// A linear search. Later duplicates of a name can be reached only through Items, and the pointer
// is good only while Items is unchanged.
const TMiValue* TMiValue::Get(std::string_view name) const {
    for (const auto& [n, v] : Items)
        if (n == name) return &v;
    return nullptr;
}

// The view points into this value's storage and must not outlive it. A missing name and an empty
// string look the same here; Get tells them apart.
std::string_view TMiValue::Str(std::string_view name) const {
    const TMiValue* v = Get(name);
    if (v == nullptr || v->Kind != TKind::Const) return {};
    return v->Const;
}

std::optional<TMiRecord> ParseMiLine(std::string_view line, std::string* error) {
    const auto fail = [&](std::string why) -> std::optional<TMiRecord> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TMiRecord record;
    {
        // Trailing spaces are cut from a copy, so other records keep theirs. A fresh record
        // already has Kind Prompt and is returned as it is.
        std::string_view prompt = line;
        while (!prompt.empty() && prompt.back() == ' ') prompt.remove_suffix(1);
        if (prompt == "(gdb)") return record;
    }
    TReader r;
    r.Text = line;
    if (IsDigit(r.Peek())) {
        uint64_t token = 0;
        while (IsDigit(r.Peek())) {
            token = token * 10 + static_cast<uint64_t>(r.Text[r.Pos++] - '0');
            // Tested after each digit, so token cannot overflow its 64 bits however many digits
            // come; 4294967296 is refused.
            if (token > UINT32_MAX) return fail("token out of range");
        }
        record.Token = static_cast<uint32_t>(token);
    }
    if (r.AtEnd()) return fail("empty line");
    const char lead = r.Text[r.Pos++];
    switch (lead) {
        case '^':
            record.Kind = TMiRecordKind::Result;
            break;
        case '*':
            record.Kind = TMiRecordKind::ExecAsync;
            break;
        case '+':
            record.Kind = TMiRecordKind::StatusAsync;
            break;
        case '=':
            record.Kind = TMiRecordKind::NotifyAsync;
            break;
        case '~':
            record.Kind = TMiRecordKind::ConsoleStream;
            break;
        case '@':
            record.Kind = TMiRecordKind::TargetStream;
            break;
        case '&':
            record.Kind = TMiRecordKind::LogStream;
            break;
        default:
            return fail("no MI record: starts with '" + std::string(1, lead) + "'");
    }
    if (lead == '~' || lead == '@' || lead == '&') {
        if (record.Token) return fail("a stream record has no token");
        if (!r.CString(record.Stream)) return fail(r.Error);
        if (!r.AtEnd()) return fail("text after the string");
        return record;
    }
    if (!r.Name(record.Class)) return fail(r.Error);
    record.Results.Kind = TMiValue::TKind::Tuple;
    while (r.Take(',')) {
        record.Results.Items.emplace_back(std::string(), TMiValue());
        if (!r.Result(record.Results.Items.back(), 1)) return fail(r.Error);
    }
    if (!r.AtEnd()) {
        // Names end at a space, so "^done x" stops here with "unexpected text at column 6".
        r.Fail("unexpected text");
        return fail(r.Error);
    }
    return record;
}

std::string MiQuote(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative and
                // count as control characters, whereas here they pass unchanged.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    static constexpr char Digits[] = "01234567";
                    const auto u = static_cast<unsigned char>(c);
                    out += '\\';
                    // Three digits are written even for small values, so a digit that follows is
                    // not read back as part of the escape: byte 27 gives \033.
                    out += Digits[(u >> 6) & 7];
                    out += Digits[(u >> 3) & 7];
                    out += Digits[u & 7];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}
