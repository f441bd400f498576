// The user's side of a pseudo-terminal for the benchmarks that run the
// program on one: everything drawn is read all the time (a big frame does
// not fit into the pseudo-terminal's buffer) and kept as plain text with the
// moment each character came, and keys are typed.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the terminal shows, without its control sequences: enough to find
// a text or a character that was drawn.
class TScreenText {
public:
    void Feed(const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(static_cast<unsigned char>(p[i]));
    }
    std::string Text;

private:
    enum class TState { Text, Esc, Csi, Charset, Osc } State = TState::Text;
    void Put(unsigned char c) {
        switch (State) {
            case TState::Text:
                if (c == 0x1B)
                    State = TState::Esc;
                else
                    Text += static_cast<char>(c);
                return;
            case TState::Esc:
                State = c == '['               ? TState::Csi
                        : c == '(' || c == ')' ? TState::Charset
                        : c == ']'             ? TState::Osc
                                               : TState::Text;
                return;
            case TState::Csi:
                if (c >= 0x40 && c <= 0x7E) State = TState::Text;
                return;
            case TState::Charset:
                State = TState::Text;
                return;
            case TState::Osc:
                if (c == 0x07 || c == '\\') State = TState::Text;
                return;
        }
    }
};

// The user's side of a pseudo-terminal: reads everything the program
// draws, all the time, and types.
class TUserSide {
public:
    using Clock = std::chrono::steady_clock;
    explicit TUserSide(int master) : Master(master), Reader([this] { Read(); }) {}
    ~TUserSide() {
        Stop = true;
        Reader.join();
    }
    void Type(const std::string& bytes) const {
        if (write(Master, bytes.data(), bytes.size()) < 0) std::perror("typing");
    }
    // Waits (at most limit) until text has been drawn since the last Mark.
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(Mutex);
                if (Screen.Text.find(text, From) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    }
    // Waits (at most limit) until something was drawn since the last Mark
    // and then nothing for quiet.
    bool WaitQuiet(std::chrono::milliseconds quiet,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = Clock::now() + limit;
        size_t seen = 0;
        auto since = Clock::now();
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard<std::mutex> lock(Mutex);
            if (Screen.Text.size() != seen) {
                seen = Screen.Text.size();
                since = Clock::now();
            } else if (seen > From && Clock::now() - since >= quiet) {
                return true;
            }
        }
        return false;
    }
    // Forgets what was drawn so far for WaitFor.
    void Mark() {
        std::lock_guard<std::mutex> lock(Mutex);
        From = Screen.Text.size();
    }
    // When character c was first drawn after the last Mark; nullopt when it
    // was not within the limit.
    std::optional<Clock::time_point> WhenDrawn(char c, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(Mutex);
                for (size_t i = From; i < Screen.Text.size(); ++i)
                    if (Screen.Text[i] == c) return Times[i];
            }
            std::this_thread::yield();
        }
        return std::nullopt;
    }

private:
    void Read() {
        char buf[65536];
        while (!Stop) {
            pollfd p{Master, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            const ssize_t n = read(Master, buf, sizeof buf);
            if (n <= 0) {
                // The program's side closed: nothing more to read.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(Mutex);
            Screen.Feed(buf, static_cast<size_t>(n));
            Times.resize(Screen.Text.size(), now);
        }
    }
    int Master;
    std::atomic<bool> Stop{false};
    std::mutex Mutex;
    TScreenText Screen;
    std::vector<Clock::time_point> Times;  // when each character of the text came
    size_t From = 0;
    std::thread Reader;
};
