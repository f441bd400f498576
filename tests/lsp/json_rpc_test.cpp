/*
 * Checks the way from a language server's byte stream to the editor's own structures.
 * TJsonRpcReader cuts the stream into JSON messages, and the Decode functions turn their contents
 * into diagnostics, completions, locations and text; paths and columns are converted in both
 * directions. The reader keeps unfinished input between calls of Feed, so the order of the pieces
 * matters and independent cases need a reader each. Much of the input is malformed on purpose: the
 * bad part is left out and the rest still has to come through.
 */
#include "lsp/json_rpc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Content-Length counts bytes, as size() does. The frame is built without FrameMessage, so the
// reader's tests do not depend on the writer.
std::string Frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The ids of the messages, in order, after feeding the pieces one by one.
std::vector<int> IdsAfter(TJsonRpcReader& reader, const std::vector<std::string>& pieces) {
    std::vector<int> ids;
    // A message without an id shows up as -1 and so spoils the comparison. value() throws on
    // anything but an object, which relies on the reader handing out objects only.
    for (const std::string& p : pieces)
        for (const json& m : reader.Feed(p)) ids.push_back(m.value("id", -1));
    return ids;
}

}  // namespace

TEST(JsonRpcReader, FramesInPiecesAndTogether) {
    const std::string a = Frame(R"({"id":1})"), b = Frame(R"({"id":2,"x":"\u00e9"})");
    struct TCase {
        const char* What;
        std::vector<std::string> Pieces;
        std::vector<int> Ids;
        // Counts frames given up, not stray text: the junk case expects 0.
        size_t Dropped;
    };
    // Ten bytes over the limit: the body must be skipped by its length, across two reads, and the
    // frame right behind it still found.
    const std::string big(TJsonRpcReader::MaxBody + 10, ' ');
    // In the case cut at 19, "Content-Length: 8" and its line end are 17 + 2 bytes, so the blank
    // line arrives with the second piece. An invalid length leaves no body to skip, so reading
    // goes on right after the blank line. The absurd length is above what 64 bits hold and must
    // not wrap round to a small number. The line without a colon voids its frame though the length
    // was good, so id 9 never appears.
    const std::vector<TCase> cases = {
        {"one whole", {a}, {1}, 0},
        {"two in one read", {a + b}, {1, 2}, 0},
        {"header cut", {a.substr(0, 7), a.substr(7)}, {1}, 0},
        {"cut inside the blank line", {a.substr(0, 19), a.substr(19)}, {1}, 0},
        {"body cut", {a.substr(0, a.size() - 2), a.substr(a.size() - 2)}, {1}, 0},
        {"byte by byte",
         [&] {
             std::vector<std::string> bytes;
             // Makes a string of one character, so that each byte of both frames is a read of its
             // own.
             for (char c : a + b) bytes.emplace_back(1, c);
             return bytes;
         }(),
         {1, 2},
         0},
        {"junk before and between", {"clangd says hi\n" + a + "\r\nmore junk" + b}, {1, 2}, 0},
        {"other headers, any case",
         {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: 8\r\n\r\n"
          R"({"id":3})" +
          b},
         {3, 2},
         0},
        {"not JSON dropped, next one read", {Frame("{\"id\":") + b}, {2}, 1},
        {"not an object dropped", {Frame("[1,2]") + a}, {1}, 1},
        {"length no number", {"Content-Length: x1\r\n\r\n" + a}, {1}, 1},
        {"length with sign", {"Content-Length: -5\r\n\r\n" + a}, {1}, 1},
        {"header line without colon", {"Content-Length: 8\r\nbogus\r\n\r\n{\"id\":9}" + b}, {2}, 1},
        {"oversized skipped across reads",
         {"Content-Length: " + std::to_string(big.size()) + "\r\n\r\n", big.substr(0, 1000),
          big.substr(1000) + a},
         {1},
         1},
        {"absurd length", {"Content-Length: 99999999999999999999\r\n\r\n" + a}, {1}, 1},
    };
    for (const TCase& c : cases) {
        TJsonRpcReader reader;
        EXPECT_EQ(IdsAfter(reader, c.Pieces), c.Ids) << c.What;
        EXPECT_EQ(reader.Dropped(), c.Dropped) << c.What;
        // Nothing may be held back once the last frame is complete.
        EXPECT_EQ(reader.Pending(), 0u) << c.What;
    }
}

// The header has 10019 bytes and no blank line. How much is kept is left open, as long as it is
// less than 5000.
TEST(JsonRpcReader, HeaderThatNeverEndsIsNotHeldForever) {
    TJsonRpcReader reader;
    EXPECT_TRUE(reader.Feed("Content-Length: 5\r\n" + std::string(10000, 'x')).empty());
    EXPECT_LT(reader.Pending(), 5000u);
    // The stream recovers at the next real header.
    EXPECT_EQ(IdsAfter(reader, {Frame(R"({"id":7})")}), std::vector<int>{7});
}

TEST(JsonRpcReader, FrameMessageRoundTripsAndSurvivesBadUtf8) {
    TJsonRpcReader reader;
    // The bytes ff and fe are never valid in UTF-8, and the JSON library's dump throws on them by
    // default. The literal is split because a b directly after \xfe would be read as one more hex
    // digit.
    const json m = {{"id", 4},
                    {"text", std::string("a\xff\xfe"
                                         "b")}};
    // The second message is found only if the first one's length fits the body as it was really
    // written, after the bad bytes were dealt with.
    const auto out = reader.Feed(FrameMessage(m) + FrameMessage(json{{"id", 5}}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["id"], 4);
    EXPECT_EQ(out[1]["id"], 5);
}

// Slashes stay, while blank, plus and percent are escaped, so a path survives the way there and
// back. Another scheme or a host name gives an empty path, and an escape cut short is kept as it
// stands.
TEST(LspUri, PathsAndBack) {
    EXPECT_EQ(UriOfPath("/home/u/my blink/a+b.c"), "file:///home/u/my%20blink/a%2Bb.c");
    EXPECT_EQ(PathOfUri("file:///home/u/my%20blink/a%2Bb.c"), "/home/u/my blink/a+b.c");
    EXPECT_EQ(PathOfUri(UriOfPath("/t/\xc3\xa9t\xc3\xa9%.c")), "/t/\xc3\xa9t\xc3\xa9%.c");
    EXPECT_EQ(PathOfUri("http://x/y"), "");
    EXPECT_EQ(PathOfUri("file://host/y"), "");
    EXPECT_EQ(PathOfUri("file:///a%00b"), "");  // no path holds a NUL
    EXPECT_EQ(PathOfUri("file:///a%2"), "/a%2");
}

TEST(LspColumns, Utf16AndBytes) {
    const std::string line = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";  // a é € 😀 z
    struct TCase {
        int Units, Bytes;
    };
    // In UTF-16 units the characters take 1, 1, 1, 2, 1 and in bytes 1, 2, 3, 4, 1. The z thus
    // starts at unit 5 and byte 10.
    for (const TCase c : {TCase{0, 0}, {1, 1}, {2, 3}, {3, 6}, {5, 10}, {6, 11}}) {
        EXPECT_EQ(Utf16ToByte(line, c.Units), c.Bytes) << c.Units;
        EXPECT_EQ(ByteToUtf16(line, c.Bytes), c.Units) << c.Bytes;
    }
    // A column past the end is held to the line's end: 11 bytes, 6 units.
    EXPECT_EQ(Utf16ToByte(line, 99), 11);
    EXPECT_EQ(ByteToUtf16(line, 99), 6);
}

// An entry without a full range is dropped, since it has no place to be shown. A severity or
// message of the wrong type only falls back, to Error and to empty text.
TEST(LspDecode, Diagnostics) {
    const json params = json::parse(R"({"uri":"file:///p/a.c","diagnostics":[
        {"range":{"start":{"line":3,"character":4},"end":{"line":3,"character":16}},
         "severity":2,"message":"implicit declaration"},
        {"range":{"start":{"line":1}},"message":"no end: left out"},
        {"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}},
         "severity":"bad","message":7}]})");
    std::string file;
    const auto all = DecodeDiagnostics(params, file);
    EXPECT_EQ(file, "/p/a.c");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Range, (TLspRange{{3, 4}, {3, 16}}));
    EXPECT_EQ(all[0].Severity, TLspDiagnostic::TSeverity::Warning);
    EXPECT_EQ(all[0].Message, "implicit declaration");
    EXPECT_EQ(all[1].Severity, TLspDiagnostic::TSeverity::Error);
    EXPECT_EQ(all[1].Message, "");
    // The name still holds the path from the call before; without a list of diagnostics it must be
    // cleared, even though the URI is good.
    DecodeDiagnostics(json::parse(R"({"uri":"file:///p/a.c"})"), file);
    EXPECT_EQ(file, "");
}

TEST(LspDecode, CompletionItems) {
    // The leading blank or bullet is taken off the label. The text to insert comes from textEdit,
    // else from insertText, else from the label. The entry with an empty label is dropped, so five
    // become four, and a detail that is no string becomes empty. Kind 1, plain text in the
    // protocol, comes out as Macro.
    const json list = json::parse(R"J({"isIncomplete":false,"items":[
        {"label":" UCSR0A","kind":1,"detail":"volatile uint8_t",
         "textEdit":{"newText":"UCSR0A","range":{}}},
        {"label":"\u2022uart_put(char c)","kind":3,"insertText":"uart_put"},
        {"label":"baud","kind":5},
        {"label":"","kind":3},
        {"label":"struct","kind":14,"detail":5}]})J");
    const auto items = DecodeCompletions(list);
    ASSERT_EQ(items.size(), 4u);
    using K = TLspCompletion::TKind;
    EXPECT_EQ(items[0], (TLspCompletion{"UCSR0A", "UCSR0A", "volatile uint8_t", K::Macro}));
    EXPECT_EQ(items[1], (TLspCompletion{"uart_put(char c)", "uart_put", "", K::Function}));
    EXPECT_EQ(items[2], (TLspCompletion{"baud", "baud", "", K::Field}));
    EXPECT_EQ(items[3], (TLspCompletion{"struct", "struct", "", K::Keyword}));
    // A bare array is a list too; anything else is none.
    EXPECT_EQ(DecodeCompletions(json::parse(R"([{"label":"x","kind":6}])")).size(), 1u);
    // A null result, which a server may send when it has nothing, counts as an empty list.
    EXPECT_TRUE(DecodeCompletions(json()).empty());
    EXPECT_TRUE(DecodeCompletions(json::parse(R"({"items":3})")).empty());
}

// The same place arrives as a single location, as a list, and as a list of links. For a link the
// selection range is used, not the wider targetRange, which is empty here.
TEST(LspDecode, Locations) {
    const std::string r = R"({"start":{"line":1,"character":2},"end":{"line":1,"character":5}})";
    const TLspLocation want{"/usr/lib/avr/include/util/delay.h", {{1, 2}, {1, 5}}};
    const std::string uri = "file:///usr/lib/avr/include/util/delay.h";
    EXPECT_EQ(DecodeLocations(json::parse(R"({"uri":")" + uri + R"(","range":)" + r + "}")),
              std::vector<TLspLocation>{want});
    EXPECT_EQ(DecodeLocations(json::parse(R"([{"uri":")" + uri + R"(","range":)" + r + "}]")),
              std::vector<TLspLocation>{want});
    EXPECT_EQ(
        DecodeLocations(json::parse(R"([{"targetUri":")" + uri +
                                    R"(","targetRange":{},"targetSelectionRange":)" + r + "}]")),
        std::vector<TLspLocation>{want});
    EXPECT_TRUE(DecodeLocations(json()).empty());
    // A URI that gives no path drops its entry.
    EXPECT_TRUE(DecodeLocations(json::parse(R"([{"uri":"x:y","range":)" + r + "}]")).empty());
}

// Heading marks, the rule and the code fences go, while backticks inside a line stay. The parts of
// a list are joined with line ends, whether they are strings or objects.
TEST(LspDecode, HoverAsPlainText) {
    const json markdown = json::parse(
        R"({"contents":{"kind":"markdown","value":"### function `f`\n\n---\n```c\nvoid f(int a)\n```\n"}})");
    EXPECT_EQ(DecodeHover(markdown), "function `f`\n\n\nvoid f(int a)");
    EXPECT_EQ(DecodeHover(json::parse(R"({"contents":"plain"})")), "plain");
    EXPECT_EQ(DecodeHover(json::parse(R"({"contents":["a",{"language":"c","value":"int x"}]})")),
              "a\nint x");
    EXPECT_EQ(DecodeHover(json()), "");
}

TEST(LspDecode, SignatureMarksTheActiveParameter) {
    struct TCase {
        const char* Json;
        const char* Want;
    };
    // The offsets [17,29] enclose "uint8_t port". In "int c(int c)" the text "int c" also matches
    // at 0, but the mark belongs inside the parentheses, at 6. Moving "void " to the front shifts
    // [12,20] by five, so the mark has to move along to 17. Offsets beyond the label, such as 99,
    // give no mark at all.
    const TCase cases[] = {
        {R"J({"signatures":[{"label":"void put(char c, uint8_t port)",
             "parameters":[{"label":[9,15]},{"label":[17,29]}]}],"activeParameter":1})J",
         "void put(char c, [uint8_t port])"},
        {R"J({"signatures":[{"label":"int c(int c)","parameters":[{"label":"int c"}],
             "activeParameter":0}]})J",
         "int c([int c])"},
        {R"J({"signatures":[{"label":"void f(void)","parameters":[]}],"activeParameter":0})J",
         "void f(void)"},
        {R"J({"signatures":[{"label":"void f(int a)","parameters":[{"label":[9,99]}]}],
             "activeParameter":0})J",
         "void f(int a)"},
        {R"J({"signatures":[],"activeParameter":0})J", ""},
        {R"J({"signatures":[{"label":"put(char c, int port) -> void",
             "parameters":[{"label":[4,10]},{"label":[12,20]}]}],"activeParameter":1})J",
         "void put(char c, [int port])"},
        {R"J({"signatures":[{"label":"f() -> int","parameters":[]}]})J", "int f()"},
        {R"J({"signatures":[{"label":"a(int x)"},{"label":"b(int y)"}],"activeSignature":1})J",
         "b(int y)"},
    };
    for (const TCase& c : cases) EXPECT_EQ(DecodeSignature(json::parse(c.Json)), c.Want) << c.Json;
}
