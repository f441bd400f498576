#include "tui/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "tui/terminal/cp437.h"

namespace {

// Keys that come as escape sequences and change their code with Shift,
// Ctrl or Alt. Alt wins over Ctrl, Ctrl over Shift, as on the PC.
// clang-format off
enum TNamedKey : uint8_t {
    nkUp, nkDown, nkRight, nkLeft, nkHome, nkEnd, nkPgUp, nkPgDn, nkIns, nkDel,
    nkF1, nkF2, nkF3, nkF4, nkF5, nkF6, nkF7, nkF8, nkF9, nkF10, nkF11, nkF12,
    nkNone,
};
// clang-format on

struct TKeyForms {
    uint16_t Plain, Shift, Ctrl, Alt;
};

// Shift with a cursor key keeps the plain code; the shift state tells.
constexpr std::array<TKeyForms, nkNone> kForms = {{
    {kbUp, kbUp, kbCtrlUp, kbAltUp},
    {kbDown, kbDown, kbCtrlDown, kbAltDown},
    {kbRight, kbRight, kbCtrlRight, kbAltRight},
    {kbLeft, kbLeft, kbCtrlLeft, kbAltLeft},
    {kbHome, kbHome, kbCtrlHome, kbAltHome},
    {kbEnd, kbEnd, kbCtrlEnd, kbAltEnd},
    {kbPgUp, kbPgUp, kbCtrlPgUp, kbAltPgUp},
    {kbPgDn, kbPgDn, kbCtrlPgDn, kbAltPgDn},
    {kbIns, kbShiftIns, kbCtrlIns, kbAltIns},
    {kbDel, kbShiftDel, kbCtrlDel, kbAltDel},
    {kbF1, kbShiftF1, kbCtrlF1, kbAltF1},
    {kbF2, kbShiftF2, kbCtrlF2, kbAltF2},
    {kbF3, kbShiftF3, kbCtrlF3, kbAltF3},
    {kbF4, kbShiftF4, kbCtrlF4, kbAltF4},
    {kbF5, kbShiftF5, kbCtrlF5, kbAltF5},
    {kbF6, kbShiftF6, kbCtrlF6, kbAltF6},
    {kbF7, kbShiftF7, kbCtrlF7, kbAltF7},
    {kbF8, kbShiftF8, kbCtrlF8, kbAltF8},
    {kbF9, kbShiftF9, kbCtrlF9, kbAltF9},
    {kbF10, kbShiftF10, kbCtrlF10, kbAltF10},
    {kbF11, kbShiftF11, kbCtrlF11, kbAltF11},
    {kbF12, kbShiftF12, kbCtrlF12, kbAltF12},
}};

struct TTildeKey {
    uint8_t Number;
    TNamedKey Key;
    uint8_t Mods;  // modifiers the key number itself implies
};

// "ESC [ n ~": xterm and vt220 (1..6, 11..24), rxvt (7, 8) and the Linux
// console, whose F13..F20 (25..34) are its Shift+F1..F8.
constexpr TTildeKey kTildeKeys[] = {
    {1, nkHome, 0}, {2, nkIns, 0},  {3, nkDel, 0}, {4, nkEnd, 0}, {5, nkPgUp, 0}, {6, nkPgDn, 0},
    {7, nkHome, 0}, {8, nkEnd, 0},  {11, nkF1, 0}, {12, nkF2, 0}, {13, nkF3, 0},  {14, nkF4, 0},
    {15, nkF5, 0},  {17, nkF6, 0},  {18, nkF7, 0}, {19, nkF8, 0}, {20, nkF9, 0},  {21, nkF10, 0},
    {23, nkF11, 0}, {24, nkF12, 0}, {25, nkF1, 1}, {26, nkF2, 1}, {28, nkF3, 1},  {29, nkF4, 1},
    {31, nkF5, 1},  {32, nkF6, 1},  {33, nkF7, 1}, {34, nkF8, 1},
};

// Final byte of "ESC [ ... X" and "ESC O X" for the lettered keys.
TNamedKey LetterKey(uint8_t final) {
    switch (final) {
        case 'A':
            return nkUp;
        case 'B':
            return nkDown;
        case 'C':
            return nkRight;
        case 'D':
            return nkLeft;
        case 'H':
            return nkHome;
        case 'F':
            return nkEnd;
        case 'P':
            return nkF1;
        case 'Q':
            return nkF2;
        case 'R':
            return nkF3;
        case 'S':
            return nkF4;
        default:
            return nkNone;
    }
}

// rxvt sends Shift+arrows as "ESC [ a".."d" and Ctrl+arrows as "ESC O a".."d".
TNamedKey RxvtArrow(uint8_t final) {
    switch (final) {
        case 'a':
            return nkUp;
        case 'b':
            return nkDown;
        case 'c':
            return nkRight;
        case 'd':
            return nkLeft;
        default:
            return nkNone;
    }
}

// PC scan codes of the letters A..Z.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Ctrl+\ ] ^ _ (bytes 28..31) on the PC keyboard.
constexpr uint16_t kCtrlPunct[4] = {0x2B1C, 0x1B1D, 0x071E, 0x0C1F};

constexpr int kParamLimit = 99999;

// What ends a bracketed paste. Its first byte, ESC, does not come again in
// it, so a failed partial match can restart at the byte that broke it.
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr int kPasteEndLength = 6;
constexpr int kPasteStart = 200;

uint16_t ShiftStateOf(unsigned mods) {
    uint16_t state = 0;
    if (mods & TKeyDecoder::kmShift) state |= kbShift;
    if (mods & TKeyDecoder::kmCtrl) state |= kbCtrlShift;
    if (mods & (TKeyDecoder::kmAlt | TKeyDecoder::kmMeta)) state |= kbAltShift;
    return state;
}

bool IsControl(uint8_t b) {
    return b < 0x20 || b == 0x7F;
}

}  // namespace

void TKeyDecoder::Feed(const char* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (State == TState::Paste)
            i += PasteBytes(data + i, size - i);
        else
            Byte(static_cast<uint8_t>(data[i++]));
    }
}

bool TKeyDecoder::Next(TEvent& ev) {
    if (Events.empty()) return false;
    ev = Events.front();
    Events.pop_front();
    return true;
}

void TKeyDecoder::Reset() {
    State = TState::Ground;
    EscAlt = 0;
    ButtonsHeld = 0;
    PasteText.clear();
    PasteMatch = 0;
    Events.clear();
}

void TKeyDecoder::Timeout() {
    TState state = State;
    State = TState::Ground;
    // An extra ESC before a cut-off sequence was an Esc of its own
    // ("ESC ESC" alone is two Escs typed quickly).
    if (EscAlt && state != TState::Utf8) Key(kbEsc, 0);
    switch (state) {
        case TState::Esc:
            Key(kbEsc, 0);
            break;
        // The user typed Esc and then '[' or 'O' faster than the timeout.
        case TState::Csi:
            if (SeqBytes == 0) Char('[', kmAlt);
            break;
        case TState::Ss3:
            if (SeqBytes == 0) Char('O', kmAlt);
            break;
        // The end marker is not coming (a terminal that lost it, or a cut
        // connection): the paste is what came, and typing is keys again.
        // An end marker cut short goes with it.
        case TState::Paste:
            PasteMatch = 0;
            FlushPaste();
            break;
        default:
            break;  // the rest of a cut-off sequence is lost
    }
    EscAlt = 0;
}

void TKeyDecoder::Byte(uint8_t b) {
    switch (State) {
        case TState::Ground:
            Ground(b);
            break;
        case TState::Esc:
            Escape(b);
            break;
        case TState::Csi:
            Csi(b);
            break;
        case TState::CsiLinux:
            State = TState::Ground;
            if (b >= 'A' && b <= 'E') {
                EscBeforeSequence();
                NamedKey(nkF1 + (b - 'A'), 0);
            } else if (b == 0x1B || IsControl(b) || b >= 0x80) {
                Ground(b);
            }
            EscAlt = 0;
            break;
        case TState::Ss3:
            Ss3(b);
            break;
        case TState::Utf8:
            Utf8Byte(b);
            break;
        case TState::Paste: {
            const char c = static_cast<char>(b);
            PasteBytes(&c, 1);
            break;
        }
        case TState::MouseX10:
            Raw[RawCount++] = b;
            if (RawCount == 3) {
                State = TState::Ground;
                EscAlt = 0;
                Mouse(Raw[0] - 32, Raw[1] - 32, Raw[2] - 32, false);
            }
            break;
    }
}

void TKeyDecoder::Ground(uint8_t b) {
    EscAlt = 0;
    if (b == 0x1B) {
        State = TState::Esc;
    } else if (b < 0x80) {
        Char(b, 0);
    } else if (!Utf8) {
        Char(b, 0);
    } else if (b >= 0xC2 && b <= 0xF4) {
        Need = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        MinCode = Need == 3 ? 0x10000 : Need == 2 ? 0x800 : 0x80;
        CodePoint = b & (0x3F >> Need);
        State = TState::Utf8;
    }
    // Other bytes cannot start a UTF-8 character and are dropped.
}

void TKeyDecoder::Escape(uint8_t b) {
    if (b == '[' || b == 'O') {
        State = b == '[' ? TState::Csi : TState::Ss3;
        StartParams();
        return;
    }
    if (b == 0x1B) {
        // A third ESC: the first of them was a plain Esc.
        if (EscAlt) Key(kbEsc, 0);
        EscAlt = kmAlt;
        return;
    }
    if (EscAlt) Key(kbEsc, 0);  // "ESC ESC x" is Esc, then Alt+x
    State = TState::Ground;
    EscAlt = 0;
    if (b >= 0x80 && Utf8) {
        Ground(b);
        if (State == TState::Utf8) EscAlt = kmAlt;  // an Alt character on its way
    } else {
        Char(b, kmAlt);
    }
}

void TKeyDecoder::StartParams() {
    std::fill(std::begin(Params), std::end(Params), 0);
    ParamIndex = 0;
    AnyParam = false;
    SubParam = false;
    Private = 0;
    SeqBytes = 0;
}

void TKeyDecoder::Param(uint8_t b) {
    AnyParam = true;
    if (b == ';') {
        ParamIndex = std::min(ParamIndex + 1, kMaxParams);
        SubParam = false;
    } else if (b == ':') {
        SubParam = true;  // kitty-style sub-parameters carry nothing we use
    } else if (!SubParam && ParamIndex < kMaxParams) {
        int& p = Params[ParamIndex];
        p = std::min(p * 10 + (b - '0'), kParamLimit);
    }
}

int TKeyDecoder::ParamCount() const {
    return AnyParam ? ParamIndex + 1 : 0;
}

bool TKeyDecoder::ParamsValid() const {
    // Too many numbers, or one that no terminal would send: noise.
    return ParamIndex < kMaxParams &&
           std::find(std::begin(Params), std::end(Params), kParamLimit) == std::end(Params);
}

int TKeyDecoder::ParamOr(int index, int fallback) const {
    return index < ParamCount() && index < kMaxParams && Params[index] != 0 ? Params[index]
                                                                            : fallback;
}

unsigned TKeyDecoder::ParamMods(int index) const {
    return static_cast<unsigned>(ParamOr(index, 1) - 1) & 0x0F;
}

void TKeyDecoder::Csi(uint8_t b) {
    ++SeqBytes;
    if (b == 0x1B) {
        // A new sequence cuts the broken one short.
        State = TState::Esc;
        EscAlt = 0;
    } else if (IsControl(b) || b >= 0x80) {
        State = TState::Ground;
        Ground(b);  // a key typed after a broken sequence is still a key
    } else if ((b >= '0' && b <= '9') || b == ';' || b == ':') {
        Param(b);
    } else if (b >= '<' && b <= '?') {
        Private = SeqBytes == 1 ? b : '!';
    } else if (b == '[' && SeqBytes == 1) {
        State = TState::CsiLinux;
    } else if (b == '$' || b >= 0x40) {
        DispatchCsi(b);
    } else {
        Private = '!';  // intermediate bytes: nothing of ours uses them
    }
}

void TKeyDecoder::Ss3(uint8_t b) {
    ++SeqBytes;
    if (b == 0x1B) {
        State = TState::Esc;
        EscAlt = 0;
    } else if (IsControl(b) || b >= 0x80) {
        State = TState::Ground;
        Ground(b);
    } else if ((b >= '0' && b <= '9') || b == ';') {
        Param(b);
    } else {
        DispatchSs3(b);
    }
}

void TKeyDecoder::Utf8Byte(uint8_t b) {
    if ((b & 0xC0) != 0x80) {
        State = TState::Ground;
        Ground(b);  // the broken character is dropped, the new byte kept
        return;
    }
    CodePoint = CodePoint << 6 | (b & 0x3F);
    if (--Need > 0) return;
    State = TState::Ground;
    unsigned mods = EscAlt;
    EscAlt = 0;
    if (CodePoint < MinCode || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) || CodePoint > 0x10FFFF)
        return;
    Char(CodePoint, mods);
}

void TKeyDecoder::EscBeforeSequence() {
    if (EscAlt) Key(kbEsc, 0);
    EscAlt = 0;
}

void TKeyDecoder::DispatchCsi(uint8_t final) {
    State = TState::Ground;
    EscBeforeSequence();
    int count = ParamCount();
    if (!ParamsValid()) return;
    if (Private == '<') {
        if ((final == 'M' || final == 'm') && count == 3)
            Mouse(Params[0], Params[1], Params[2], final == 'm');
        return;
    }
    if (Private) return;  // answers to queries we never sent, and junk

    TNamedKey key = LetterKey(final);
    if (key != nkNone) {
        // "ESC [ 1 ; 5 A"; a few old terminals send "ESC [ 5 A".
        unsigned mods = count >= 2 ? ParamMods(1) : ParamMods(0);
        NamedKey(key, mods);
        return;
    }
    switch (final) {
        case 'Z':
            Key(kbShiftTab, kmShift | ParamMods(1));
            return;
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            NamedKey(RxvtArrow(final), kmShift);
            return;
        case 'u':
            if (count >= 1) Char(static_cast<uint32_t>(Params[0]), ParamMods(1));
            return;
        case 'M':
            if (count == 0) {
                State = TState::MouseX10;
                RawCount = 0;
            } else if (count == 3) {
                Mouse(Params[0] - 32, Params[1], Params[2], false);  // urxvt
            }
            return;
        case '~':
        case '$':
        case '^':
        case '@':
            break;
        default:
            return;
    }
    int number = ParamOr(0, 0);
    // rxvt puts the modifiers in the final byte, xterm in a parameter.
    unsigned mods = ParamMods(1);
    if (final == '$') mods = kmShift;
    if (final == '^') mods = kmCtrl;
    if (final == '@') mods = kmCtrl | kmShift;
    if (number == kPasteStart && final == '~' && count == 1) {
        State = TState::Paste;
        PasteText.clear();
        PasteMatch = 0;
        return;
    }
    if (number == 27 && final == '~') {
        // xterm's modifyOtherKeys: "ESC [ 27 ; mods ; char ~".
        if (count >= 3) Char(static_cast<uint32_t>(Params[2]), mods);
        return;
    }
    for (const TTildeKey& t : kTildeKeys)
        if (t.Number == number) {
            NamedKey(t.Key, mods | t.Mods);
            return;
        }
}

void TKeyDecoder::DispatchSs3(uint8_t final) {
    State = TState::Ground;
    EscBeforeSequence();
    if (!ParamsValid()) return;
    int count = ParamCount();
    // "ESC O 5 A" and "ESC O 2 P" carry the modifiers as the only number.
    unsigned mods = count > 0 ? ParamMods(count - 1) : 0;
    TNamedKey key = LetterKey(final);
    if (key != nkNone) {
        NamedKey(key, mods);
    } else if (RxvtArrow(final) != nkNone) {
        NamedKey(RxvtArrow(final), mods | kmCtrl);
    } else if (final == 'M') {
        Char('\r', mods);  // keypad Enter in application mode
    } else if (final == 'k') {
        Key(kbGrayPlus, mods);
    } else if (final == 'm') {
        Key(kbGrayMinus, mods);
    } else if (final >= 'p' && final <= 'y') {
        Char('0' + (final - 'p'), mods);
    } else {
        switch (final) {
            case 'j':
                Char('*', mods);
                break;
            case 'l':
                Char(',', mods);
                break;
            case 'n':
                Char('.', mods);
                break;
            case 'o':
                Char('/', mods);
                break;
            case 'X':
                Char('=', mods);
                break;
            default:
                break;  // unknown: swallowed
        }
    }
}

void TKeyDecoder::Key(uint16_t keyCode, unsigned mods, char32_t codePoint) {
    TEvent ev;
    ev.What = evKeyDown;
    ev.KeyDown.KeyCode = keyCode;
    ev.KeyDown.ShiftState = ShiftStateOf(mods);
    ev.KeyDown.CodePoint = codePoint;
    Push(ev);
}

void TKeyDecoder::NamedKey(int key, unsigned mods) {
    const TKeyForms& forms = kForms[static_cast<size_t>(key)];
    uint16_t code = forms.Plain;
    if (mods & (kmAlt | kmMeta))
        code = forms.Alt;
    else if (mods & kmCtrl)
        code = forms.Ctrl;
    else if (mods & kmShift)
        code = forms.Shift;
    Key(code, mods);
}

void TKeyDecoder::Char(uint32_t cp, unsigned mods) {
    bool alt = mods & (kmAlt | kmMeta);
    bool ctrl = mods & kmCtrl;
    if (cp >= 0x80 && cp < 0xA0) return;  // C1 controls
    // Terminals send Ctrl+Space (and Ctrl+@) as NUL; some report it as a
    // space with Ctrl.
    if (cp == 0 || (cp == ' ' && ctrl && !alt)) {
        Key(kbCtrlSpace, mods | kmCtrl);
        return;
    }
    if (cp == 8 || cp == 0x7F) {
        Key(alt ? kbAltBack : ctrl ? kbCtrlBack : kbBack, mods);
    } else if (cp == '\t') {
        Key(ctrl ? kbCtrlTab : (mods & kmShift) ? kbShiftTab : kbTab, mods);
    } else if (cp == '\r') {
        Key(ctrl ? kbCtrlEnter : kbEnter, mods);
    } else if (cp == 0x1B) {
        Key(kbEsc, mods);
    } else if (cp < 0x20) {
        // Ctrl+letter; with Alt too, the Alt code wins as on the PC.
        if (cp <= 26)
            Char('a' + cp - 1, mods | kmCtrl);
        else
            Key(kCtrlPunct[cp - 28], mods | kmCtrl);
    } else if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') {
        int letter = static_cast<int>((cp | 0x20) - 'a');
        uint16_t scan = static_cast<uint16_t>(kLetterScan[letter] << 8);
        if (alt)
            Key(scan, mods);
        else if (ctrl)
            Key(static_cast<uint16_t>(scan | (letter + 1)), mods);
        else
            Key(static_cast<uint16_t>(cp), mods);
    } else if (alt && cp >= '0' && cp <= '9') {
        Key(cp == '0' ? uint16_t{kbAlt0} : static_cast<uint16_t>(kbAlt1 + ((cp - '1') << 8)), mods);
    } else if (alt && (cp == ' ' || cp == '-' || cp == '=')) {
        Key(cp == ' ' ? kbAltSpace : cp == '-' ? kbAltMinus : kbAltEqual, mods);
    } else if (cp < 0x80) {
        Key(static_cast<uint16_t>(cp), mods);
    } else {
        // Code points whose code page 437 byte is a control character would
        // act as Ctrl+letter or Backspace; they are typed as '?' instead.
        // Views that take text as UTF-8 (the editor) read the code point.
        uint8_t b = UnicodeToCp437(cp);
        Key(IsControl(b) ? '?' : b, mods, cp);
    }
}

size_t TKeyDecoder::PasteBytes(const char* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (PasteMatch == 0) {
            // Text up to the next ESC goes in as one piece.
            const void* esc = std::memchr(data + i, 0x1B, size - i);
            size_t n =
                esc ? static_cast<size_t>(static_cast<const char*>(esc) - (data + i)) : size - i;
            n = std::min(n, kMaxPasteChunk - PasteText.size());
            PasteText.append(data + i, n);
            i += n;
            if (PasteText.size() >= kMaxPasteChunk) FlushPaste();
            if (i < size && data[i] == 0x1B) {
                PasteMatch = 1;
                ++i;
            }
        } else if (data[i] == kPasteEnd[PasteMatch]) {
            ++i;
            if (++PasteMatch == kPasteEndLength) {
                PasteMatch = 0;
                FlushPaste();
                State = TState::Ground;
                return i;
            }
        } else {
            // Not the end after all: the bytes held back are text.
            if (PasteText.size() + static_cast<size_t>(PasteMatch) > kMaxPasteChunk) FlushPaste();
            PasteText.append(kPasteEnd, static_cast<size_t>(PasteMatch));
            PasteMatch = 0;
        }
    }
    return i;
}

void TKeyDecoder::FlushPaste() {
    if (PasteText.empty()) return;
    TEvent ev;
    ev.What = evPaste;
    if (Utf8) {
        ev.Paste.Data = std::make_shared<const std::string>(std::move(PasteText));
    } else {
        // Text is UTF-8 from where it enters, as typed Latin-1 characters are.
        std::string text;
        text.reserve(PasteText.size());
        for (const char c : PasteText) {
            const auto b = static_cast<uint8_t>(c);
            if (b < 0x80) {
                text.push_back(c);
            } else {
                text.push_back(static_cast<char>(0xC0 | b >> 6));
                text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
            }
        }
        ev.Paste.Data = std::make_shared<const std::string>(std::move(text));
    }
    PasteText.clear();
    Push(ev);
}

void TKeyDecoder::Mouse(int b, int x, int y, bool release) {
    if (b < 0 || (b & 128)) return;  // buttons beyond the wheel are not ours
    TEvent ev;
    ev.Mouse.Where = {std::max(x - 1, 0), std::max(y - 1, 0)};
    if (b & 4) ev.Mouse.ShiftState |= kbShift;
    if (b & 8) ev.Mouse.ShiftState |= kbAltShift;
    if (b & 16) ev.Mouse.ShiftState |= kbCtrlShift;
    int button = b & 3;
    if (b & 64) {
        if (release || button > 1) return;  // sideways wheel
        ev.What = evMouseWheel;
        ev.Mouse.Wheel = button == 0 ? -1 : 1;
        ev.Mouse.Buttons = ButtonsHeld;
        Push(ev);
        return;
    }
    constexpr uint8_t kBits[4] = {mbLeftButton, mbMiddleButton, mbRightButton, 0};
    uint8_t bit = kBits[button];
    if (b & 32) {
        ev.What = evMouseMove;
        ev.Mouse.Buttons = bit;
    } else if (release || bit == 0) {
        // X10 releases do not say which button; all held ones are up then.
        uint8_t released = release && bit ? bit : ButtonsHeld;
        if (released == 0) return;
        ev.What = evMouseUp;
        ev.Mouse.Buttons = released;
        ButtonsHeld &= static_cast<uint8_t>(~released);
    } else {
        ButtonsHeld |= bit;
        ev.What = evMouseDown;
        ev.Mouse.Buttons = ButtonsHeld;
    }
    Push(ev);
}
