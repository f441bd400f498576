// Turns the bytes a terminal sends into key and mouse events with PC key
// codes and shift states. Pure: it never reads the clock or a file, so the
// caller decides when an Esc has waited long enough to be a key of its own.
//
// Text the terminal brackets as pasted ("ESC [ 200 ~" ... "ESC [ 201 ~")
// becomes one evPaste event holding the bytes as they came (turned from
// Latin-1 into UTF-8 when input is not UTF-8). A paste whose end marker
// never comes ends at the caller's Timeout (no byte for a while); one of more
// than kMaxPasteChunk bytes goes out in pieces of that many input bytes, so
// the decoder never holds on to unbounded input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "tui/core/event.h"

class TKeyDecoder {
public:
    // Takes the next bytes of input; they may end in the middle of a sequence.
    void Feed(const char* data, size_t size);
    // Takes the oldest decoded event; false when there is none.
    bool Next(TEvent& ev);
    // Tells the decoder that no byte followed the pending ones for the Esc
    // timeout: a lone ESC becomes kbEsc, "ESC [" and "ESC O" become Alt+[ and
    // Alt+O, any other unfinished sequence is dropped. Inside a paste (see
    // InPaste) it ends the paste with what came so far.
    void Timeout();
    // True while the bytes fed so far end in an unfinished sequence.
    bool HasPending() const { return State != TState::Ground; }
    // True between a paste's start marker and its end: the caller should
    // wait longer than the Esc timeout before calling Timeout, since a big
    // paste may come in pieces over a slow line.
    bool InPaste() const { return State == TState::Paste; }
    // True while decoded events wait to be taken.
    bool HasEvents() const { return !Events.empty(); }
    // Input bytes 80h..FFh are UTF-8 (the default) or, when off, Latin-1.
    void SetUtf8(bool on) { Utf8 = on; }
    // Forgets everything: pending bytes, queued events, mouse buttons held.
    void Reset();

    // Modifier bits as xterm counts them (its parameter minus one).
    enum : uint8_t { kmShift = 1, kmAlt = 2, kmCtrl = 4, kmMeta = 8 };

    // The most input bytes one paste event carries.
    static constexpr size_t kMaxPasteChunk = 16 * 1024 * 1024;

private:
    enum class TState : uint8_t { Ground, Esc, Csi, CsiLinux, Ss3, Utf8, MouseX10, Paste };
    static constexpr int kMaxParams = 4;

    void Byte(uint8_t b);
    void Ground(uint8_t b);
    void Escape(uint8_t b);
    void Csi(uint8_t b);
    void Ss3(uint8_t b);
    void Utf8Byte(uint8_t b);
    void StartParams();
    void Param(uint8_t b);
    // An ESC right before a whole key sequence is an Esc of its own: GNU
    // screen holds a lone ESC back until the next key comes, so Esc then F3
    // arrives as one run of bytes. Alt with such keys comes as a modifier
    // parameter ("ESC [ 1 ; 3 R") instead.
    void EscBeforeSequence();
    void DispatchCsi(uint8_t final);
    void DispatchSs3(uint8_t final);
    void Char(uint32_t cp, unsigned mods);
    void Key(uint16_t keyCode, unsigned mods, char32_t codePoint = 0);
    void NamedKey(int key, unsigned mods);
    void Mouse(int b, int x, int y, bool release);
    // Takes pasted bytes up to the end marker; returns how many it used.
    size_t PasteBytes(const char* data, size_t size);
    // Queues the text pasted so far as one event (none for no text).
    void FlushPaste();
    void Push(const TEvent& ev) { Events.push_back(ev); }
    // Modifiers of an xterm parameter ("1;5A": 5 means Ctrl).
    unsigned ParamMods(int index) const;
    int ParamOr(int index, int fallback) const;
    int ParamCount() const;
    bool ParamsValid() const;

    TState State = TState::Ground;
    bool Utf8 = true;
    unsigned EscAlt = 0;  // kmAlt when an extra ESC came before the pending bytes
    // Parameters of the CSI or SS3 sequence being read (saturated, never grow).
    int Params[kMaxParams] = {};
    int ParamIndex = 0;  // kMaxParams once there are too many
    bool AnyParam = false;
    bool SubParam = false;
    int SeqBytes = 0;     // bytes after "ESC [" or "ESC O"
    uint8_t Private = 0;  // '<', '?', '>' or '=' right after "ESC ["
    // UTF-8 character being assembled.
    uint32_t CodePoint = 0;
    uint32_t MinCode = 0;  // smallest code point its length may carry
    int Need = 0;
    // Raw bytes of an X10 mouse report.
    uint8_t Raw[3] = {};
    int RawCount = 0;
    uint8_t ButtonsHeld = 0;
    // The paste being read, and how much of the end marker it ends in
    // (those bytes are not in PasteText yet).
    std::string PasteText;
    int PasteMatch = 0;
    std::deque<TEvent> Events;
};
