/*
 * Runs clangd as a child process and talks to it over non-blocking descriptors, driven by calls of
 * Service from the event loop. A request goes from a public method into Outbox, its handler waits
 * in Pending under the request's id, and Handle calls that handler when the answer is read. Until
 * clangd has answered initialize, requests are put off and document messages are not sent, because
 * the unit of columns is still unknown and the documents are opened as a whole afterwards. The
 * client's own copies of the documents outlive the process, so that a crashed server can be
 * started again and brought up to date from them.
 */
#include "lsp/lsp_client.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <variant>

#include "lsp/json_rpc.h"
#include "toolchain/tool_spawn.h"

using nlohmann::json;

// The order of programs outranks the order of PATH: the first name is looked for in all the
// folders before the second is tried. A name with a slash is a path and is tested as it stands.
// Empty when none can be run.
std::string FindOnPath(const std::vector<std::string>& programs) {
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& program : programs) {
        if (program.empty()) continue;
        if (program.find('/') != std::string::npos) {
            if (access(program.c_str(), X_OK) == 0) return program;
            continue;
        }
        size_t at = 0;
        while (at <= path.size()) {
            size_t end = path.find(':', at);
            if (end == std::string::npos) end = path.size();
            std::string dir = path.substr(at, end - at);
            at = end + 1;
            if (dir.empty()) continue;  // never the working folder
            const std::string full = dir + "/" + program;
            std::error_code ec;
            if (std::filesystem::is_regular_file(full, ec) && access(full.c_str(), X_OK) == 0)
                return full;
        }
    }
    return {};
}

namespace {

// The byte offset of a position in text, clamped to its line and the text.
size_t OffsetOf(const std::string& text, TLspPosition& at) {
    if (at.Line < 0) at = TLspPosition{0, 0};
    size_t start = 0;
    int line = 0;
    while (line < at.Line) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            // Past the end: the end of the last line.
            at.Line = line;
            at.Column = static_cast<int>(text.size() - start);
            return text.size();
        }
        start = nl + 1;
        ++line;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const size_t length = end - start;
    if (at.Column < 0) at.Column = 0;
    // The length leaves out the line feed, so a column too large stops before it and an edit
    // cannot join two lines by accident.
    if (static_cast<size_t>(at.Column) > length) at.Column = static_cast<int>(length);
    return start + static_cast<size_t>(at.Column);
}

// The view points into text and is good only until that changes; a line past the end gives an
// empty one.
std::string_view LineIn(const std::string& text, int line) {
    size_t start = 0;
    for (int i = 0; i < line; ++i) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos) return {};
        start = nl + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    return std::string_view(text).substr(start, end - start);
}

}  // namespace

void ApplyLspEdit(std::string& text, TLspEdit& edit) {
    // Both offsets are worked out before the text is touched, as both ends of the range belong to
    // the text before the edit.
    size_t from = OffsetOf(text, edit.Range.Start);
    size_t to = OffsetOf(text, edit.Range.End);
    // A range given back to front is turned round, in the edit as well, since the caller sends the
    // edit's range on to the server.
    if (to < from) {
        std::swap(from, to);
        std::swap(edit.Range.Start, edit.Range.End);
    }
    text.replace(from, to - from, edit.Text);
}

namespace {

using TClock = std::chrono::steady_clock;

// A document as the client has it. Version goes up with each change and is never set back while
// the document is open, also not when the server is started anew.
struct TDocument {
    std::string Text;
    int Version = 1;
};

using TCompleteDone = std::function<void(std::vector<TLspCompletion>)>;
using TLocationsDone = std::function<void(std::vector<TLspLocation>)>;
using TTextDone = std::function<void(std::string)>;
// Hover and signature handlers have the same function type, so the kind has to say which decoder
// an answer goes through.
enum class TTextKind : uint8_t { Hover, Signature };
struct TTextRequest {
    TTextKind Kind;
    TTextDone Done;
};
// In a handler's variant the type held decides how Handle decodes the answer.
struct TInternal {};  // initialize, shutdown: the client's own
using THandler = std::variant<TInternal, TCompleteDone, TLocationsDone, TTextRequest>;

constexpr int MaxRestarts = 1;
// Keeps a server that writes without end from holding the event loop; what is left in the pipe is
// read at the next call.
constexpr size_t ReadBudget = 1u << 20;  // bytes read per Service call

}  // namespace

struct TLspClient::TImpl {
    // Held by reference, so the observer must live as long as the client, whose methods report to
    // it.
    TLanguageServerObserver& Observer;
    TLspClientConfig Config;
    std::string Program;
    // Above 0 while a server runs or waits to be reaped, 0 without one; Service makes it negative
    // for a moment once the process is reaped.
    pid_t Pid = 0;
    // The client's ends of the server's input, output and error streams, -1 when closed.
    int In = -1, Out = -1, Err = -1;
    bool Initialized = false;  // the initialize answer came
    bool Off = false;          // given up (or never started)
    // Whether the server counts columns in bytes, as the editor does; Initialize settles it for
    // each server started.
    bool Utf8Columns = true;
    // Counted over the client's whole life: neither Start nor a successful restart sets it back.
    int Restarts = 0;
    // Ids run on across restarts, so none is used twice.
    int64_t NextId = 1;
    int64_t InitializeId = 0;
    std::string Outbox;  // framed messages the pipe has not taken
    // Requests made before the initialize answer, made again after it, when
    // the columns' encoding is known. Documents need no such list: all that
    // are open then are opened in the server with their text as it is.
    std::vector<std::function<void()>> Deferred;
    // The handlers of requests not yet answered, by id; an entry leaves before its handler runs.
    std::map<int64_t, THandler> Pending;
    // Keyed by what Key returns. Filled even while no server runs, as this is what Initialize
    // opens in a new one.
    std::map<std::string, TDocument> Documents;
    TJsonRpcReader Reader;
    std::string ErrTail;  // the server's last complaint, for a crash's message
    int SpawnError = 0;   // why the last start failed

    TImpl(TLanguageServerObserver& observer, TLspClientConfig config)
        : Observer(observer), Config(std::move(config)) {}

    // --- the process

    bool Spawn() {
        TPipe in, out, err;
        // The input is a socket and not a pipe because Flush writes with send and MSG_NOSIGNAL,
        // which needs a socket; a dead server then gives an error instead of a SIGPIPE that would
        // end the editor.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.Fd) != 0 || !out.Open() ||
            !err.Open()) {
            SpawnError = errno;
            return false;
        }
        std::vector<std::string> argv = {Program, "--log=error", "--background-index=false",
                                         "--header-insertion=never", "--pch-storage=memory",
                                         // A list before the headers are read would be
                                         // the file's own words only.
                                         "--completion-parse=always"};
        if (!Config.CompileCommandsDir.empty())
            argv.push_back("--compile-commands-dir=" + Config.CompileCommandsDir);
        argv.insert(argv.end(), Config.ExtraArgs.begin(), Config.ExtraArgs.end());
        pid_t pid = -1;
        SpawnError = SpawnTool(TToolCommand{argv}, in, out, err, pid);
        if (SpawnError != 0) return false;
        Pid = pid;
        In = in.Fd[1];
        Out = out.Fd[0];
        Err = err.Fd[0];
        // The three ends now belong to In, Out and Err, and CloseFds closes them; the -1 leaves
        // the local pipe objects without them.
        in.Fd[1] = out.Fd[0] = err.Fd[0] = -1;
        // Without this a read with nothing to read, or a write to a full socket, would stop the
        // editor.
        fcntl(In, F_SETFL, O_NONBLOCK);
        fcntl(Out, F_SETFL, O_NONBLOCK);
        fcntl(Err, F_SETFL, O_NONBLOCK);
        // A fresh reader, as half a message from the old server must not be joined to the new
        // one's first bytes.
        Reader = TJsonRpcReader{};
        Outbox.clear();
        Deferred.clear();
        Initialized = false;
        ErrTail.clear();
        SendInitialize();
        return true;
    }

    void CloseFds() {
        for (int* fd : {&In, &Out, &Err})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

    // Ends the whole group and reaps the server.
    void Kill() {
        CloseFds();
        if (Pid > 0) {
            kill(-Pid, SIGKILL);
            kill(Pid, SIGKILL);
            int status = 0;
            while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        Pid = 0;
    }

    // Asks the server to end, gives it a moment, then ends its group.
    void Stop() {
        if (Pid <= 0) return;
        // Only a server that has answered initialize is asked politely; for another the closed
        // input below has to do.
        if (Initialized && In >= 0) {
            Outbox.clear();
            // No handler is registered for this id, so an answer would find nothing in Pending;
            // the output is only thrown away from here on.
            Queue(json{{"jsonrpc", "2.0"}, {"id", NextId++}, {"method", "shutdown"}}, true);
            Queue(json{{"jsonrpc", "2.0"}, {"method", "exit"}}, true);
            Flush();
        }
        if (In >= 0) {
            close(In);  // end of input ends it too
            In = -1;
        }
        const auto until = TClock::now() + std::chrono::milliseconds(300);
        bool termed = false;
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(Pid, &status, WNOHANG);
            // ECHILD means that the process was already reaped elsewhere, so there is nothing left
            // to wait for.
            if (r == Pid || (r < 0 && errno == ECHILD)) {
                kill(-Pid, SIGKILL);  // what it left in its group
                Pid = 0;
                break;
            }
            if (TClock::now() >= until) {
                // The deadline is not moved after SIGTERM: if the server is still there on the
                // next pass, after a poll of at most 10 ms, it is killed.
                if (termed) {
                    Kill();
                    break;
                }
                kill(-Pid, SIGTERM);
                termed = true;
            }
            // Its output is drained so that it never blocks on a full pipe.
            char buf[4096];
            while (Out >= 0 && read(Out, buf, sizeof buf) > 0) {
            }
            while (Err >= 0 && read(Err, buf, sizeof buf) > 0) {
            }
            pollfd p{Out, POLLIN, 0};
            poll(&p, Out >= 0 ? 1 : 0, 10);
        }
        CloseFds();
        // Requests still open end here without an answer, as when the server is lost.
        Pending.clear();
    }

    // The server went away by itself: once it is started again with the
    // documents opened anew, the second time the client is off.
    void Lost() {
        Kill();
        Pending.clear();  // their handlers are never called
        Outbox.clear();
        Deferred.clear();
        // Taken before Spawn, which clears ErrTail for the new process.
        std::string why = ErrTail.empty() ? std::string() : ": " + ErrTail;
        if (Restarts >= MaxRestarts) {
            Off = true;
            Observer.LspStatus("clangd stopped again" + why + "; C help is off");
            return;
        }
        ++Restarts;
        // Documents is not touched: once the new server has answered initialize, every open
        // document is sent to it with its present text.
        if (!Spawn()) {
            Off = true;
            Observer.LspStatus("clangd stopped and could not be started again; C help is off");
            return;
        }
        Observer.LspStatus("clangd stopped" + why + "; started again");
    }

    // --- writing

    // Messages before the initialize answer are the client's own (now);
    // others are not sent until then.
    void Queue(const json& message, bool now = false) {
        // A message that comes too early is dropped, not stored. Nothing is lost by that:
        // documents are opened whole by Initialize, and requests are held back by Defer.
        if (Initialized || now) Outbox += FrameMessage(message);
    }

    // Sends as much as the socket takes and keeps the rest in Outbox, in order. While something is
    // left, WriteDescriptor tells the loop to wait for room.
    void Flush() {
        while (!Outbox.empty() && In >= 0) {
            const ssize_t n = send(In, Outbox.data(), Outbox.size(), MSG_NOSIGNAL);
            if (n > 0) {
                // A send may take only part: of 1000 bytes with 600 taken, the last 400 go first
                // the next time.
                Outbox.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            Outbox.clear();  // the server is gone; Service notices its end
            return;
        }
    }

    void Notify(const char* method, json params) {
        Queue(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    // Files the handler under a new id and queues the message with the same id, by which Handle
    // brings the two together again.
    int64_t Request(const char* method, json params, THandler handler, bool now = false) {
        const int64_t id = NextId++;
        Pending.emplace(id, std::move(handler));
        Queue(
            json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}},
            now);
        return id;
    }

    void SendInitialize() {
        json capabilities = {
            {"textDocument",
             {{"synchronization", {{"didSave", false}, {"dynamicRegistration", false}}},
              {"publishDiagnostics", {{"relatedInformation", false}}},
              {"completion",
               {{"completionItem",
                 {{"snippetSupport", false}, {"documentationFormat", {"plaintext"}}}},
                {"contextSupport", true}}},
              {"hover", {{"contentFormat", {"plaintext", "markdown"}}}},
              {"signatureHelp",
               {{"signatureInformation",
                 {{"documentationFormat", {"plaintext"}},
                  {"parameterInformation", {{"labelOffsetSupport", true}}}}}}},
              {"definition", {{"linkSupport", false}}},
              {"declaration", {{"linkSupport", false}}},
              {"references", json::object()}}},
            {"general", {{"positionEncodings", {"utf-8", "utf-16"}}}},
            // clangd's own way of agreeing on columns in bytes.
            {"offsetEncoding", {"utf-8", "utf-16"}},
        };
        // The server learns the editor's process id, so that it can end itself when the editor is
        // gone.
        json params = {{"processId", static_cast<int64_t>(getpid())},
                       {"capabilities", std::move(capabilities)},
                       {"clientInfo", {{"name", "tolve"}}}};
        if (!Config.RootDir.empty()) {
            params["rootUri"] = UriOfPath(Config.RootDir);
        } else {
            params["rootUri"] = nullptr;
        }
        // Sent at once, as Initialized is still false and Queue would drop it otherwise. The id is
        // kept so that Handle knows this answer from others.
        InitializeId = Request("initialize", std::move(params), TInternal{}, true);
    }

    // Takes up the server's answer. The order matters: the encoding first, then Initialized, then
    // the notice, the documents and last the requests that waited, since those ask about documents
    // the server must have by then.
    void Initialize(const json& result) {
        // UTF-16 is the protocol's default, so bytes are used only if the server names utf-8, in
        // clangd's own field or in the standard one.
        Utf8Columns = false;
        if (result.is_object()) {
            const auto oe = result.find("offsetEncoding");
            if (oe != result.end() && oe->is_string() && *oe == "utf-8") Utf8Columns = true;
            const auto caps = result.find("capabilities");
            if (caps != result.end() && caps->is_object()) {
                const auto pe = caps->find("positionEncoding");
                if (pe != caps->end() && pe->is_string() && *pe == "utf-8") Utf8Columns = true;
            }
        }
        // Must be set before SendOpen and the requests, or Queue would drop their messages and
        // Defer would put them off again.
        Initialized = true;
        Outbox += FrameMessage(
            json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
        for (const auto& [file, doc] : Documents) SendOpen(file, doc);
        std::vector<std::function<void()>> deferred;
        // Swapped out first, so that the list being walked is not the one that Defer adds to.
        deferred.swap(Deferred);
        for (const auto& request : deferred) request();
    }

    // Whether a request must wait for the initialize answer; it is then
    // kept to be made again.
    bool Defer(std::function<void()> request) {
        if (Initialized) return false;
        Deferred.push_back(std::move(request));
        return true;
    }

    // --- documents and positions

    static std::string Key(const std::string& file) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(file, ec);
        return ec ? file : abs.lexically_normal().string();
    }

    void SendOpen(const std::string& file, const TDocument& doc) {
        Notify("textDocument/didOpen", {{"textDocument",
                                         {{"uri", UriOfPath(file)},
                                          {"languageId", "c"},
                                          {"version", doc.Version},
                                          {"text", doc.Text}}}});
    }

    // The line's text in a document or, for another file, on disk.
    std::string LineOf(const std::string& file, int line) {
        const auto it = Documents.find(file);
        if (it != Documents.end()) return std::string(LineIn(it->second.Text, line));
        std::ifstream in(file, std::ios::binary);
        std::string text;
        for (int i = 0; i <= line; ++i)
            if (!std::getline(in, text)) return {};
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return text;
    }

    // From the editor's byte column to the server's: behind an é at the start of a line, byte 2 is
    // sent as 1. ToBytes does the reverse for ranges that come in.
    json Position(const std::string& file, TLspPosition at) {
        if (!Utf8Columns) {
            const std::string line = LineOf(file, at.Line);
            at.Column = ByteToUtf16(line, at.Column);
        }
        return json{{"line", at.Line}, {"character", at.Column}};
    }

    void ToBytes(const std::string& file, TLspRange& range) {
        if (Utf8Columns) return;
        range.Start.Column = Utf16ToByte(LineOf(file, range.Start.Line), range.Start.Column);
        range.End.Column = Utf16ToByte(LineOf(file, range.End.Line), range.End.Column);
    }

    json At(const std::string& file, TLspPosition at) {
        return json{{"textDocument", {{"uri", UriOfPath(file)}}}, {"position", Position(file, at)}};
    }

    // True already while initialize is unanswered; requests made then wait in Deferred.
    bool Usable() const { return !Off && Pid > 0; }

    // --- reading

    void Handle(const json& message) {
        const auto id = message.find("id");
        const auto method = message.find("method");
        if (method != message.end() && method->is_string()) {
            if (id != message.end()) {
                // A request of the server's: nothing it asks needs more than an answer.
                json answer = {{"jsonrpc", "2.0"}, {"id", *id}};
                const std::string name = method->get<std::string>();
                if (name == "window/workDoneProgress/create" || name == "client/registerCapability")
                    answer["result"] = nullptr;
                else if (name == "workspace/configuration")
                    answer["result"] = json::array();
                else
                    answer["error"] = {{"code", -32601}, {"message", "not supported"}};
                // Sent even before the initialize answer, as the server may ask something first
                // and wait for the reply.
                Queue(answer, true);
                return;
            }
            if (*method == "textDocument/publishDiagnostics") {
                const auto params = message.find("params");
                if (params == message.end()) return;
                std::string file;
                std::vector<TLspDiagnostic> all = DecodeDiagnostics(*params, file);
                if (file.empty()) return;
                // Converted before the observer sees them, so that it gets byte columns whatever
                // the server speaks.
                for (TLspDiagnostic& d : all) ToBytes(file, d.Range);
                Observer.LspDiagnostics(file, all);
            }
            return;
        }
        if (id == message.end() || !id->is_number_integer()) return;
        const auto pending = Pending.find(id->get<int64_t>());
        // An id that is not waiting, such as one answered twice, is ignored.
        if (pending == Pending.end()) return;
        // Moved out and erased before it is called: a handler may make new requests, which change
        // Pending.
        THandler handler = std::move(pending->second);
        Pending.erase(pending);
        const auto resultIt = message.find("result");
        const json result = resultIt != message.end() ? *resultIt : json();
        // A null result is no failure; it goes through the decoder, which finds nothing in it.
        const bool failed = message.contains("error") || resultIt == message.end();
        if (std::holds_alternative<TInternal>(handler)) {
            if (id->get<int64_t>() == InitializeId) {
                if (failed) {
                    // Set before Kill, so that the client stays off; Service sees it through
                    // Usable and stops reading.
                    Off = true;
                    Kill();
                    Observer.LspStatus("clangd refused to start; C help is off");
                    return;
                }
                Initialize(result);
            }
            return;
        }
        // An error answers with nothing found: the handler is called, as the
        // request was answered.
        if (auto* done = std::get_if<TCompleteDone>(&handler)) {
            if (*done) (*done)(failed ? std::vector<TLspCompletion>{} : DecodeCompletions(result));
        } else if (auto* done = std::get_if<TLocationsDone>(&handler)) {
            std::vector<TLspLocation> found =
                failed ? std::vector<TLspLocation>{} : DecodeLocations(result);
            // Each place is converted with a line of its own file, which may be read from disk for
            // it.
            for (TLspLocation& l : found) ToBytes(l.File, l.Range);
            if (*done) (*done)(std::move(found));
        } else if (auto* text = std::get_if<TTextRequest>(&handler)) {
            std::string s;
            if (!failed)
                s = text->Kind == TTextKind::Hover ? DecodeHover(result) : DecodeSignature(result);
            if (text->Done) text->Done(std::move(s));
        }
    }

    void DrainErr() {
        char buf[4096];
        for (;;) {
            if (Err < 0) return;
            const ssize_t n = read(Err, buf, sizeof buf);
            if (n == 0) {
                // Its error stream closed: polled no more, or it would wake
                // the loop for ever.
                close(Err);
                Err = -1;
                return;
            }
            if (n < 0) return;
            ErrTail.append(buf, static_cast<size_t>(n));
            // Only the last line is kept.
            while (!ErrTail.empty() && (ErrTail.back() == '\n' || ErrTail.back() == '\r'))
                ErrTail.pop_back();
            // The line ends at the back were cut first; otherwise this would find the last of them
            // and leave nothing.
            const size_t nl = ErrTail.rfind('\n');
            if (nl != std::string::npos) ErrTail.erase(0, nl + 1);
            if (ErrTail.size() > 200) ErrTail.erase(0, ErrTail.size() - 200);
        }
    }

    // One turn of the event loop: write what waits, read what came, then see whether the server
    // still lives. Handlers and the observer are called from here.
    void Service() {
        if (!Usable()) return;
        Flush();
        DrainErr();
        size_t budget = ReadBudget;
        char buf[65536];
        bool ended = false;
        while (budget > 0 && Out >= 0) {
            const ssize_t n = read(Out, buf, sizeof buf);
            if (n > 0) {
                // The minimum keeps the unsigned budget from wrapping: with 100 left, a read of
                // 65536 brings it to 0.
                budget -= std::min(budget, static_cast<size_t>(n));
                for (const json& m : Reader.Feed(std::string_view(buf, static_cast<size_t>(n)))) {
                    Handle(m);
                    // A message can end the server, as a refused initialize does; the remaining
                    // ones and the descriptors are then of no use.
                    if (!Usable()) return;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            ended = true;  // end of file or a broken pipe: the server is gone
            break;
        }
        if (!ended && Pid > 0) {
            int status = 0;
            // The pipe alone does not tell: a process the server left behind may hold it open
            // after the server itself has ended.
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                kill(-Pid, SIGKILL);
                Pid = -Pid;  // reaped: Kill must not wait for it
                ended = true;
            }
        }
        if (ended) {
            // Once more, for the last words the server wrote before it ended, which Lost puts into
            // its message.
            DrainErr();
            // With 0, Kill neither signals nor waits; the number of a reaped process may already
            // belong to another. When only the pipe ended, Pid is still positive and Kill does the
            // reaping.
            if (Pid < 0) Pid = 0;
            Lost();
            return;
        }
        // Handlers called above may have queued new requests, which go out now and not a turn
        // later.
        Flush();
    }
};

// Starts nothing: documents can be opened before Start and are sent once the server is ready for
// them.
TLspClient::TLspClient(TLanguageServerObserver& observer, TLspClientConfig config)
    : Impl(std::make_unique<TImpl>(observer, std::move(config))) {}

TLspClient::~TLspClient() {
    Impl->Stop();
}

// True also when a server already runs. It returns before initialize is answered, so a refusal
// comes later, through the observer.
bool TLspClient::Start() {
    TImpl& m = *Impl;
    if (m.Pid > 0) return true;
    // Off during the attempt, so that either failure below leaves the client off.
    m.Off = true;
    m.Program = FindOnPath(m.Config.Programs);
    if (m.Program.empty()) {
        m.Observer.LspStatus("clangd is not installed: install clangd-14");
        return false;
    }
    if (!m.Spawn()) {
        m.Observer.LspStatus("clangd could not be started: " +
                             std::string(std::strerror(m.SpawnError)));
        return false;
    }
    m.Off = false;
    return true;
}

bool TLspClient::Ready() const {
    return Impl->Usable();
}

void TLspClient::Open(const std::string& name, const std::string& text) {
    TImpl& m = *Impl;
    const std::string file = TImpl::Key(name);
    // A file opened again keeps its entry: its text is replaced, and the server is sent the whole
    // new text as a change, as it already has the document open.
    auto [it, fresh] = m.Documents.try_emplace(file);
    TDocument& doc = it->second;
    doc.Text = text;
    if (!m.Usable()) return;
    if (fresh) {
        m.SendOpen(file, doc);
    } else {
        ++doc.Version;
        m.Notify("textDocument/didChange",
                 {{"textDocument", {{"uri", UriOfPath(file)}, {"version", doc.Version}}},
                  {"contentChanges", json::array({json{{"text", doc.Text}}})}});
    }
}

// Applies each edit to the client's copy and collects it for one message. An edit's range counts
// in the text the edits before it left, here as on the server, so their order must be kept. A file
// that is not open is ignored.
void TLspClient::Change(const std::string& name, const std::vector<TLspEdit>& edits) {
    TImpl& m = *Impl;
    const auto it = m.Documents.find(TImpl::Key(name));
    if (it == m.Documents.end() || edits.empty()) return;
    TDocument& doc = it->second;
    json changes = json::array();
    for (TLspEdit edit : edits) {
        // Columns are clamped to the text as the client has it, so that
        // clangd's copy stays the same as ours.
        TLspEdit applied = edit;
        std::string before;
        // The columns belong to the line as it was before the edit, so the old text is kept for
        // converting them; with byte columns the copy is spared.
        if (!m.Utf8Columns) before = doc.Text;
        ApplyLspEdit(doc.Text, applied);
        TLspRange r = applied.Range;
        if (!m.Utf8Columns) {
            // In "é=1", replacing the 1 covers bytes 3 to 4 and is sent as columns 2 to 3.
            r.Start.Column = ByteToUtf16(LineIn(before, r.Start.Line), r.Start.Column);
            r.End.Column = ByteToUtf16(LineIn(before, r.End.Line), r.End.Column);
        }
        changes.push_back({{"range",
                            {{"start", {{"line", r.Start.Line}, {"character", r.Start.Column}}},
                             {"end", {{"line", r.End.Line}, {"character", r.End.Column}}}}},
                           {"text", applied.Text}});
    }
    // Counted even without a server, so that a later opening carries a version that fits the text.
    ++doc.Version;
    if (!m.Usable()) return;
    m.Notify("textDocument/didChange",
             {{"textDocument", {{"uri", UriOfPath(it->first)}, {"version", doc.Version}}},
              {"contentChanges", std::move(changes)}});
}

void TLspClient::Close(const std::string& name) {
    TImpl& m = *Impl;
    const auto it = m.Documents.find(TImpl::Key(name));
    if (it == m.Documents.end()) return;
    // Built before the erase, which destroys the key it is made from.
    const std::string uri = UriOfPath(it->first);
    m.Documents.erase(it);
    if (m.Usable()) m.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
}

void TLspClient::Complete(const std::string& name, TLspPosition at, TCompleteDone done) {
    TImpl& m = *Impl;
    // With the client off, the request ends here and done is not called. Before initialize is
    // answered, the call is kept with copies of its arguments and made again later; the other
    // requests below start the same way.
    if (!m.Usable() || m.Defer([this, name, at, done] { Complete(name, at, done); })) return;
    const std::string file = TImpl::Key(name);
    json params = m.At(file, at);
    params["context"] = {{"triggerKind", 1}};
    m.Request("textDocument/completion", std::move(params), std::move(done));
}

void TLspClient::Definition(const std::string& name, TLspPosition at, TLocationsDone done) {
    TImpl& m = *Impl;
    if (!m.Usable() || m.Defer([this, name, at, done] { Definition(name, at, done); })) return;
    const std::string file = TImpl::Key(name);
    // The column is converted in At, so the position fits the document's text at this moment.
    m.Request("textDocument/definition", m.At(file, at), std::move(done));
}

void TLspClient::Declaration(const std::string& name, TLspPosition at, TLocationsDone done) {
    TImpl& m = *Impl;
    if (!m.Usable() || m.Defer([this, name, at, done] { Declaration(name, at, done); })) return;
    const std::string file = TImpl::Key(name);
    m.Request("textDocument/declaration", m.At(file, at), std::move(done));
}

void TLspClient::References(const std::string& name, TLspPosition at, TLocationsDone done) {
    TImpl& m = *Impl;
    if (!m.Usable() || m.Defer([this, name, at, done] { References(name, at, done); })) return;
    const std::string file = TImpl::Key(name);
    json params = m.At(file, at);
    // Asks for the place of the declaration as well, among the uses.
    params["context"] = {{"includeDeclaration", true}};
    m.Request("textDocument/references", std::move(params), std::move(done));
}

void TLspClient::Hover(const std::string& name, TLspPosition at, TTextDone done) {
    TImpl& m = *Impl;
    if (!m.Usable() || m.Defer([this, name, at, done] { Hover(name, at, done); })) return;
    const std::string file = TImpl::Key(name);
    // The kind given here sends the answer to DecodeHover, and in Signature to DecodeSignature.
    m.Request("textDocument/hover", m.At(file, at),
              TTextRequest{TTextKind::Hover, std::move(done)});
}

void TLspClient::Signature(const std::string& name, TLspPosition at, TTextDone done) {
    TImpl& m = *Impl;
    if (!m.Usable() || m.Defer([this, name, at, done] { Signature(name, at, done); })) return;
    const std::string file = TImpl::Key(name);
    m.Request("textDocument/signatureHelp", m.At(file, at),
              TTextRequest{TTextKind::Signature, std::move(done)});
}

// What the event loop should watch for reading before it calls Service. The list must be asked for
// anew each turn, as a restart changes the numbers and the error stream may close before the
// output does.
std::vector<int> TLspClient::Descriptors() const {
    std::vector<int> fds;
    if (!Impl->Usable()) return fds;
    if (Impl->Out >= 0) fds.push_back(Impl->Out);
    if (Impl->Err >= 0) fds.push_back(Impl->Err);
    return fds;
}

int TLspClient::WriteDescriptor() const {
    // Given only while bytes wait: a socket with room is ready for writing all the time and would
    // wake the loop without end.
    return Impl->Usable() && !Impl->Outbox.empty() ? Impl->In : -1;
}

void TLspClient::Service() {
    Impl->Service();
}

pid_t TLspClient::ServerPid() const {
    return Impl->Pid > 0 ? Impl->Pid : 0;
}

bool TLspClient::Utf8() const {
    // Before the first initialize answer this is the default, true, not yet something the server
    // agreed to.
    return Impl->Utf8Columns;
}

const std::string* TLspClient::DocumentText(const std::string& file) const {
    const auto it = Impl->Documents.find(TImpl::Key(file));
    // The pointer leads to the client's own copy: Change alters the text behind it and Close ends
    // it. Null when the file is not open.
    return it == Impl->Documents.end() ? nullptr : &it->second.Text;
}
