// The reader of gdb's machine interface, over records that avr-gdb wrote.
#include "debug/mi_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The constant at a dotted path: "bkpt.line", "stack.0.frame.func" (a
// number picks an item of a list by position).
std::string At(const TMiValue& root, const std::string& path) {
    // Walks down from the root one path part at a time. A part that isn't found leaves v null and
    // ends the loop, so a path may name things the record lacks without a bad dereference. For
    // "frame.args.0.value" the steps are a named item, a named list, its first item, and a named
    // item inside that.
    const TMiValue* v = &root;
    size_t start = 0;
    while (v != nullptr && start <= path.size()) {
        const size_t dot = path.find('.', start);
        // With no dot left, the length passed is npos, which substr takes as the whole rest of the
        // path.
        const std::string part = path.substr(start, dot == std::string::npos ? dot : dot - start);
        // The cast matters because isdigit is undefined for a negative char. Only the first
        // character decides, so a result whose own name begins with a digit can't be reached by
        // name here.
        if (!part.empty() && std::isdigit(static_cast<unsigned char>(part[0]))) {
            const size_t i = std::stoul(part);
            v = i < v->Items.size() ? &v->Items[i].second : nullptr;
        } else {
            // Names are looked up in lists as well as tuples, since a list may hold named results:
            // "BreakpointTable.body.bkpt.line" passes through the list body by the name bkpt.
            v = v->Get(part);
        }
        // Has to come before start moves on: npos + 1 wraps to 0, and the walk would begin again
        // at the first part.
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (v == nullptr) return "<none>";
    if (v->Kind != TMiValue::TKind::Const) return "<not a constant>";
    return v->Const;
}

// One row of the table: a raw line and what reading it must give. Rows are aggregate-initialised
// by position, so a new member or a changed order touches every row.
struct TCase {
    const char* Line;
    TMiRecordKind Kind;
    // Empty means that no number stands before the record. The optional itself is compared, so a
    // token read where none was written fails the row, and so does a token of 0.
    std::optional<uint32_t> Token;
    const char* Class;  // result and async records; the text of a stream record
    // Paths for At with the constants expected there. Only the listed paths are checked; a record
    // may hold more results than its row names.
    std::vector<std::pair<const char*, const char*>> Fields;
};

// Two layers of escapes meet here, C++'s and MI's, so the expected text has one layer fewer than
// the line. In the row for a string value, the source's \\\\t is \\t in the record and \t, a
// backslash and a letter, once decoded. A single \\t in the source, as in the asm_insns row, is \t
// in the record and decodes to a real tab.
const std::vector<TCase> Captured = {
    {"(gdb) ", TMiRecordKind::Prompt, {}, "", {}},
    {"(gdb)", TMiRecordKind::Prompt, {}, "", {}},
    {"=thread-group-added,id=\"i1\"",
     TMiRecordKind::NotifyAsync,
     {},
     "thread-group-added",
     {{"id", "i1"}}},
    {"~\"GNU gdb (GDB) 13.1\\n\"", TMiRecordKind::ConsoleStream, {}, "GNU gdb (GDB) 13.1\n", {}},
    {"~\"\\nType \\\"show copying\\\" and \\\"show warranty\\\" for details.\\n\"",
     TMiRecordKind::ConsoleStream,
     {},
     "\nType \"show copying\" and \"show warranty\" for details.\n",
     {}},
    {"1^done", TMiRecordKind::Result, 1, "done", {}},
    {"3^done,bkpt={number=\"1\",type=\"breakpoint\",disp=\"keep\",enabled=\"y\",addr="
     "\"0x00000096\",func=\"main\",file=\"p.c\",fullname=\"/tmp/micap/p.c\",line=\"5\","
     "thread-groups=[\"i1\"],times=\"0\",original-location=\"main\"}",
     TMiRecordKind::Result,
     3,
     "done",
     {{"bkpt.number", "1"},
      {"bkpt.addr", "0x00000096"},
      {"bkpt.fullname", "/tmp/micap/p.c"},
      {"bkpt.line", "5"},
      {"bkpt.thread-groups.0", "i1"},
      {"bkpt.original-location", "main"}}},
    {"4^done,bkpt={number=\"2\",type=\"breakpoint\",disp=\"keep\",enabled=\"y\",addr="
     "\"0x0000009a\",func=\"main\",file=\"p.c\",fullname=\"/tmp/micap/p.c\",line=\"7\","
     "thread-groups=[\"i1\"],cond=\"counter > 2\",times=\"0\",ignore=\"1\",original-location="
     "\"p.c:7\"}",
     TMiRecordKind::Result,
     4,
     "done",
     {{"bkpt.cond", "counter > 2"}, {"bkpt.ignore", "1"}}},
    {"5^done,value=\"0\"", TMiRecordKind::Result, 5, "done", {{"value", "0"}}},
    {"6^error,msg=\"No symbol \\\"nosuch\\\" in current context.\"",
     TMiRecordKind::Result,
     6,
     "error",
     {{"msg", "No symbol \"nosuch\" in current context."}}},
    {"9^error,msg=\"Undefined MI command: bogus\",code=\"undefined-command\"",
     TMiRecordKind::Result,
     9,
     "error",
     {{"code", "undefined-command"}}},
    {"10^exit", TMiRecordKind::Result, 10, "exit", {}},
    // A string value: gdb's own escapes inside the MI escapes.
    {"3^done,value=\"\\\"a\\\\tb\\\\n\\\\001\\\"\"",
     TMiRecordKind::Result,
     3,
     "done",
     {{"value", "\"a\\tb\\n\\001\""}}},
    // A list of results inside a tuple, tuples in a list of values.
    {"5^done,BreakpointTable={nr_rows=\"1\",nr_cols=\"6\",hdr=[{width=\"7\",alignment=\"-1\","
     "col_name=\"number\",colhdr=\"Num\"},{width=\"14\",alignment=\"-1\",col_name=\"type\","
     "colhdr=\"Type\"}],body=[bkpt={number=\"1\",type=\"breakpoint\",line=\"3\"}]}",
     TMiRecordKind::Result,
     5,
     "done",
     {{"BreakpointTable.hdr.1.colhdr", "Type"}, {"BreakpointTable.body.bkpt.line", "3"}}},
    {"6^done,asm_insns=[{address=\"0x00000096\",func-name=\"main\",offset=\"0\",inst=\"ldi\\t"
     "r24, 0x20\\t; 32\"},{address=\"0x00000098\",func-name=\"main\",offset=\"2\",inst=\"out\\t"
     "0x04, r24\\t; 4\"}]",
     TMiRecordKind::Result,
     6,
     "done",
     {{"asm_insns.1.offset", "2"}, {"asm_insns.0.inst", "ldi\tr24, 0x20\t; 32"}}},
    {"7^done,value=\"{int (int, int)} 0x90 <add>\"",
     TMiRecordKind::Result,
     7,
     "done",
     {{"value", "{int (int, int)} 0x90 <add>"}}},
    {"&\"warning: No executable has been specified\\n\"",
     TMiRecordKind::LogStream,
     {},
     "warning: No executable has been specified\n",
     {}},
    {"@\"Hello\\r\\n\"", TMiRecordKind::TargetStream, {}, "Hello\r\n", {}},
    {"+download,{section=\".text\",section-size=\"176\"}",
     TMiRecordKind::StatusAsync,
     {},
     "download",
     {{"0.section", ".text"}, {"0.section-size", "176"}}},
    {"12^running", TMiRecordKind::Result, 12, "running", {}},
    {"*running,thread-id=\"all\"", TMiRecordKind::ExecAsync, {}, "running", {{"thread-id", "all"}}},
    {"*stopped,reason=\"breakpoint-hit\",disp=\"keep\",bkptno=\"2\",frame={addr=\"0x0000009a\","
     "func=\"main\",args=[],file=\"p.c\",fullname=\"/tmp/micap/p.c\",line=\"7\",arch=\"avr\"},"
     "thread-id=\"1\",stopped-threads=\"all\"",
     TMiRecordKind::ExecAsync,
     {},
     "stopped",
     {{"reason", "breakpoint-hit"},
      {"frame.line", "7"},
      {"frame.arch", "avr"},
      {"stopped-threads", "all"}}},
    {"8^done,variables=[{name=\"a\",arg=\"1\",type=\"int\",value=\"3\"},{name=\"buf\",type="
     "\"char [4]\"}]",
     TMiRecordKind::Result,
     8,
     "done",
     {{"variables.0.value", "3"},
      {"variables.1.type", "char [4]"},
      {"variables.1.value", "<none>"}}},
    // From a session with tolve-sim's debug link.
    {"=thread-group-started,id=\"i1\",pid=\"42000\"",
     TMiRecordKind::NotifyAsync,
     {},
     "thread-group-started",
     {{"pid", "42000"}}},
    {"*stopped,frame={addr=\"0x00000090\",func=\"twice\",args=[{name=\"v\",value=\"135 "
     "'\\\\207'\"}],file=\"loop.c\",fullname=\"/tmp/micap/loop.c\",line=\"5\",arch=\"avr:5\"},"
     "thread-id=\"1\",stopped-threads=\"all\"",
     TMiRecordKind::ExecAsync,
     {},
     "stopped",
     {{"reason", "<none>"}, {"frame.args.0.value", "135 '\\207'"}, {"frame.arch", "avr:5"}}},
    {"3^connected", TMiRecordKind::Result, 3, "connected", {}},
    {"=breakpoint-modified,bkpt={number=\"1\",type=\"breakpoint\",disp=\"keep\",enabled=\"y\","
     "addr=\"0x00000098\",func=\"main\",file=\"loop.c\",fullname=\"/tmp/micap/loop.c\",line="
     "\"10\",thread-groups=[\"i1\"],times=\"1\",original-location=\"-source /tmp/micap/loop.c "
     "-line 10\"}",
     TMiRecordKind::NotifyAsync,
     {},
     "breakpoint-modified",
     {{"bkpt.times", "1"}, {"bkpt.original-location", "-source /tmp/micap/loop.c -line 10"}}},
    {"~\"10\\t        counter++;\\n\"",
     TMiRecordKind::ConsoleStream,
     {},
     "10\t        counter++;\n",
     {}},
    {"*stopped,reason=\"function-finished\",frame={addr=\"0x000000aa\",func=\"main\",args=[],"
     "file=\"loop.c\",fullname=\"/tmp/micap/loop.c\",line=\"11\",arch=\"avr:5\"},gdb-result-var="
     "\"$1\",return-value=\"16 '\\\\020'\",thread-id=\"1\",stopped-threads=\"all\"",
     TMiRecordKind::ExecAsync,
     {},
     "stopped",
     {{"gdb-result-var", "$1"}, {"return-value", "16 '\\020'"}}},
    {"*stopped,reason=\"signal-received\",signal-name=\"SIGINT\",signal-meaning=\"Interrupt\","
     "frame={addr=\"0x000000aa\",func=\"main\",args=[],file=\"loop.c\",fullname=\"/tmp/micap/"
     "loop.c\",line=\"11\",arch=\"avr:5\"},thread-id=\"1\",stopped-threads=\"all\"",
     TMiRecordKind::ExecAsync,
     {},
     "stopped",
     {{"signal-name", "SIGINT"}, {"frame.addr", "0x000000aa"}}},
    {"@\"The program was reset.\\n\"",
     TMiRecordKind::TargetStream,
     {},
     "The program was reset.\n",
     {}},
    {"&\"\\\"monitor\\\" command not supported by this target.\\n\"",
     TMiRecordKind::LogStream,
     {},
     "\"monitor\" command not supported by this target.\n",
     {}},
    {"13^done,variables=[]", TMiRecordKind::Result, 13, "done", {}},
    {"4294967295^done", TMiRecordKind::Result, 4294967295u, "done", {}},
    // Windows line ends from a pipe through a pseudo-terminal.
    {"2^done,value=\"1\"\r", TMiRecordKind::Result, 2, "done", {{"value", "1"}}},
};

TEST(MiRecord, ReadsCapturedRecords) {
    for (const TCase& c : Captured) {
        // Adds the raw line to any failure below, which would otherwise not tell which row it came
        // from.
        SCOPED_TRACE(c.Line);
        std::string error;
        const std::optional<TMiRecord> r = ParseMiLine(c.Line, &error);
        // Returns from the test at the first line that can't be read, because r is dereferenced
        // below; rows after it are then not tried.
        ASSERT_TRUE(r.has_value()) << error;
        EXPECT_EQ(r->Kind, c.Kind);
        EXPECT_EQ(r->Token, c.Token);
        // The three stream kinds carry their decoded text in Stream, while results and async
        // records carry a word in Class. A prompt goes the second way and must have an empty
        // Class.
        const bool stream = c.Kind == TMiRecordKind::ConsoleStream ||
                            c.Kind == TMiRecordKind::TargetStream ||
                            c.Kind == TMiRecordKind::LogStream;
        EXPECT_EQ(stream ? r->Stream : r->Class, c.Class);
        for (const auto& [path, value] : c.Fields) EXPECT_EQ(At(r->Results, path), value) << path;
    }
}

TEST(MiRecord, DecodesEscapes) {
    // Octal escapes take up to three digits: \101 is 65, 'A'; \0071 is the bell \007 followed by a
    // plain '1'; \12 stops at the next backslash and is a newline. The \\e before them is an
    // escaped backslash and a letter e, while the later \e is the escape character, 033.
    const auto r = ParseMiLine(R"(~"a\nb\tc\"d\\e\101\0071\12\e\r")");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Stream, std::string("a\nb\tc\"d\\eA\a1\n\033\r"));
    // A NUL written as octal stays in the text.
    const auto nul = ParseMiLine(R"(~"x\000y")");
    ASSERT_TRUE(nul);
    // The length is given because building the string from the literal alone would stop at the NUL
    // and leave just "x".
    EXPECT_EQ(nul->Stream, std::string("x\0y", 3));
}

TEST(MiRecord, KeepsStructure) {
    const auto r = ParseMiLine(R"(^done,a={},b=[],c=[[],["x"]],d={e={f="1"}},a="second")");
    ASSERT_TRUE(r);
    // Both results named a are counted, so a repeated name is kept rather than overwritten.
    ASSERT_EQ(r->Results.Items.size(), 5u);
    // Get answers with the first match: the later a is a constant, so the Tuple kind shows which
    // of the two came back.
    EXPECT_EQ(r->Results.Get("a")->Kind, TMiValue::TKind::Tuple);
    EXPECT_TRUE(r->Results.Get("a")->Items.empty());
    EXPECT_EQ(r->Results.Get("b")->Kind, TMiValue::TKind::List);
    const TMiValue* c = r->Results.Get("c");
    ASSERT_EQ(c->Items.size(), 2u);
    // Items[1] is the inner list ["x"], whose only value has no name and is reached by position.
    // The size check above has to pass first, or this would index past the end.
    EXPECT_EQ(c->Items[1].second.Items[0].second.Const, "x");
    EXPECT_EQ(At(r->Results, "d.e.f"), "1");
    // The first of two items of one name; Str of a tuple is empty.
    EXPECT_EQ(r->Results.Get("a")->Kind, TMiValue::TKind::Tuple);
    // Str gives an empty string both for a value that is no constant and for a missing name. Code
    // that must tell these apart, or from a constant that is empty, needs Get and Kind.
    EXPECT_EQ(r->Results.Str("d"), "");
    EXPECT_EQ(r->Results.Str("nothing"), "");
}

TEST(MiRecord, RefusesWhatIsNoRecord) {
    // Each line breaks one rule: a missing class, a token with nothing after it or before a
    // stream, text outside the quotes, a result without name or value, brackets left open or
    // closed by the wrong kind, a trailing blank, a token too large for 32 bits (4294967295 still
    // reads in the table above), and a line ending inside an escape.
    const char* bad[] = {
        "",
        "Reading symbols from p.elf...",  // gdb's standard error text
        "^",
        "12",
        "1~\"tokened stream\"",
        "~\"unterminated",
        "~\"x\" tail",
        "~x",
        "^done,",
        "^done,value",
        "^done,value=",
        "^done,value=x",
        "^done,a={b=\"1\"",
        "^done,a=[\"1\",",
        "^done,a=[\"1\"}",
        "^done,a=\"1\" ",
        "99999999999^done",
        "^done,a=\"\\",
    };
    for (const char* line : bad) {
        std::string error;
        EXPECT_FALSE(ParseMiLine(line, &error).has_value()) << line;
        // A refusal must also give a reason, since a caller has nothing else to show.
        EXPECT_FALSE(error.empty()) << line;
    }
    // Nesting past any that gdb writes is refused rather than followed.
    std::string deep = "^done,v=" + std::string(100000, '[') + std::string(100000, ']');
    // A reader that recursed once per bracket with no limit could exhaust the stack here. The
    // error argument is left out, so it is optional.
    EXPECT_FALSE(ParseMiLine(deep).has_value());
    std::string fine = "^done,v=" + std::string(50, '[') + std::string(50, ']');
    // The limit must lie above 50 levels, so that lowering it too far is noticed.
    EXPECT_TRUE(ParseMiLine(fine).has_value());
}

TEST(MiRecord, QuotesForCommands) {
    EXPECT_EQ(MiQuote("plain"), "\"plain\"");
    EXPECT_EQ(MiQuote("a \"b\" \\c"), R"("a \"b\" \\c")");
    // A control character without a short escape is written as three octal digits. The full width
    // keeps a digit that follows in the text from being read as part of the escape.
    EXPECT_EQ(MiQuote("x\ny\tz\x01"), R"("x\ny\tz\001")");
    // What is quoted reads back as it was.
    const std::string tricky = "/home/u/my \"proj\"\\x\n\x7f.c";
    // The leading ~ turns the quoted text into a console stream record, so the reader undoes what
    // MiQuote did. The sample mixes blanks, quotes, a backslash before a letter, a newline and the
    // byte 0x7f.
    const auto r = ParseMiLine("~" + MiQuote(tricky));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Stream, tricky);
}

}  // namespace
