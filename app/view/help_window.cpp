/*
 * Shows a help topic as rows of code points, so links, finds, scrolling and drawing count columns
 * in characters, not bytes. Keys and clicks enter through HandleEvent, which moves the chosen
 * link, the scroll position or the topic. Topics change through ShowTopic, which also resets the
 * chosen link and the last find and sets new scroll limits. Topic points into the help text's own
 * list, so that list must not change while a viewer is up. The window frames the viewer, puts the
 * topic in its title and takes Esc.
 */
#include "app/view/help_window.h"

#include <algorithm>
#include <cwctype>

#include "editor/utf8_text.h"
#include "tui/app/message_box.h"
#include "tui/core/draw_buffer.h"
#include "tui/core/palettes.h"
#include "tui/terminal/cp437.h"
#include "tui/widgets/scroll_bar.h"

namespace {

// The characters of a UTF-8 line, as code points.
std::u32string Decode(std::string_view s) {
    // Gives one element for each decoded character, U+FFFD for a bad one, so an index here is the
    // column that links and finds use. The loop relies on Length being at least 1 and no more than
    // left.
    std::u32string out;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t left = s.size();
    while (left > 0) {
        const TUtf8Char c = Utf8Decode(p, left);
        out.push_back(c.Valid ? c.CodePoint : 0xFFFD);
        p += c.Length;
        left -= c.Length;
    }
    return out;
}

// Folds one code point to one, so the length stays and a position found in a folded line is also
// right in the drawn one.
std::u32string Folded(std::u32string s) {
    for (char32_t& c : s) c = static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

// Measured in characters, for the horizontal scroll limit; a topic without lines gives 0.
int TopicWidth(const THelpTopic& t) {
    size_t w = 0;
    for (const std::string& l : t.Lines) w = std::max(w, Decode(l).size());
    return static_cast<int>(w);
}

}  // namespace

THelpViewer::THelpViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                         const THelpText& help)
    : TScroller(bounds, hScrollBar, vScrollBar), Help(help) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofFramed | ofFirstClick;
}

// Falls back from id to "contents", then to the first topic; with an empty help nothing changes.
void THelpViewer::ShowTopic(std::string_view id, bool remember) {
    const THelpTopic* next = Help.Find(id);
    if (!next) next = Help.Find("contents");
    if (!next && !Help.Topics.empty()) next = &Help.Topics.front();
    if (!next) return;
    // A link to the topic already shown adds no entry, or Back would seem to do nothing.
    if (remember && Topic && Topic != next) History.push_back(Topic->Id);
    Topic = next;
    // The old place belongs to the topic being left. Line -1 matches no row in Draw and lets Find
    // start at the top.
    Found = {-1, -1};
    SetLimit(TopicWidth(*Topic), static_cast<int>(Topic->Lines.size()));
    ScrollTo(0, 0);
    // The first link is chosen only when it is on the first page: a topic
    // opens at its start.
    Selected = !Topic->Links.empty() && Topic->Links.front().Line < Size.Y ? 0 : -1;
    if (Owner) Owner->DrawView();  // the title names the topic
    DrawView();
}

bool THelpViewer::Back() {
    if (History.empty()) return false;
    // Copied because pop_back destroys the string; remember is off below so that going back adds
    // no entry of its own.
    const std::string id = History.back();
    History.pop_back();
    ShowTopic(id, false);
    return true;
}

void THelpViewer::SelectLink(int n) {
    Selected = n;
    if (!Topic || n < 0 || n >= static_cast<int>(Topic->Links.size())) return;
    const THelpLink& l = Topic->Links[static_cast<size_t>(n)];
    int x = Delta.X, y = Delta.Y;
    if (l.Line < y || l.Line >= y + Size.Y) y = std::max(0, l.Line - Size.Y / 2);
    // Puts the link's end at the right edge: Col 70, Len 20 and Size.X 60 give x = 30.
    if (l.Col < x || l.Col + l.Len > x + Size.X) x = std::max(0, l.Col + l.Len - Size.X);
    // A link wider than the view shows its start instead: Col 10, Len 80 and Size.X 60 give 30
    // above, then 10 here.
    if (l.Col < x) x = l.Col;
    ScrollTo(x, y);
    DrawView();
}

void THelpViewer::FollowSelected() {
    if (!Topic || Selected < 0 || Selected >= static_cast<int>(Topic->Links.size())) return;
    const std::string target = Topic->Links[static_cast<size_t>(Selected)].Target;
    ShowTopic(target);
}

int THelpViewer::LinkAt(TPoint local) const {
    if (!Topic) return -1;
    // Links are stored in topic coordinates, so the scroll offset is added before comparing.
    const int line = local.Y + Delta.Y, col = local.X + Delta.X;
    for (size_t i = 0; i < Topic->Links.size(); ++i) {
        const THelpLink& l = Topic->Links[i];
        if (l.Line == line && col >= l.Col && col < l.Col + l.Len) return static_cast<int>(i);
    }
    return -1;
}

bool THelpViewer::Find(const std::string& text) {
    const std::u32string want = Folded(Decode(text));
    if (want.empty() || Help.Topics.empty() || !Topic) return false;
    // Kept before the search runs, so Ctrl+L can repeat a text that was not found; an empty text
    // leaves the old one.
    LastFind = text;
    const size_t topics = Help.Topics.size();
    // This subtraction is valid only because Topic points into Help.Topics.
    const size_t here = static_cast<size_t>(Topic - Help.Topics.data());
    // From just after the last find in this topic, then topic by topic,
    // ending with this topic's lines before that place.
    for (size_t step = 0; step <= topics; ++step) {
        const THelpTopic& t = Help.Topics[(here + step) % topics];
        for (size_t line = 0; line < t.Lines.size(); ++line) {
            const std::u32string hay = Folded(Decode(t.Lines[line]));
            size_t from = 0;
            if (step == 0 && static_cast<int>(line) < Found.Y) continue;
            // One column past the last find, so overlapping places count: "aa" in "aaa" is found
            // at 0, then at 1.
            if (step == 0 && static_cast<int>(line) == Found.Y)
                from = static_cast<size_t>(Found.X) + 1;
            const size_t at = hay.find(want, from);
            if (at == std::u32string::npos) continue;
            if (step == topics &&
                (static_cast<int>(line) > Found.Y ||
                 (static_cast<int>(line) == Found.Y && static_cast<int>(at) >= Found.X)))
                return false;
            // Must come before Found is set, since ShowTopic clears it. It also records the topic
            // left, so Back returns from a find.
            if (&t != Topic) ShowTopic(t.Id);
            Found = {static_cast<int>(at), static_cast<int>(line)};
            FoundLen = static_cast<int>(want.size());
            // Read after ShowTopic, which may have scrolled to the start.
            int x = Delta.X, y = Delta.Y;
            if (Found.Y < y || Found.Y >= y + Size.Y) y = std::max(0, Found.Y - Size.Y / 2);
            if (Found.X < x || Found.X + FoundLen > x + Size.X)
                x = std::max(0, Found.X + FoundLen - Size.X);
            ScrollTo(x, y);
            DrawView();
            return true;
        }
        if (step == 0) Found = {-1, -1};
    }
    return false;
}

void THelpViewer::Draw() {
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', HelpTextAttr, Size.X);
        const int n = Delta.Y + y;
        if (Topic && n < static_cast<int>(Topic->Lines.size())) {
            const std::u32string line = Decode(Topic->Lines[static_cast<size_t>(n)]);
            // One attribute per character. Links are painted first and the find over them, so a
            // find inside a link stays visible.
            std::vector<uint8_t> attrs(line.size(), HelpTextAttr);
            for (size_t i = 0; i < Topic->Links.size(); ++i) {
                const THelpLink& l = Topic->Links[i];
                if (l.Line != n) continue;
                const uint8_t a = static_cast<int>(i) == Selected ? HelpSelectedAttr : HelpLinkAttr;
                for (int c = l.Col; c < l.Col + l.Len && c < static_cast<int>(attrs.size()); ++c)
                    attrs[static_cast<size_t>(c)] = a;
            }
            if (Found.Y == n)
                for (int c = Found.X; c < Found.X + FoundLen && c < static_cast<int>(attrs.size());
                     ++c)
                    attrs[static_cast<size_t>(c)] = HelpFoundAttr;
            for (int x = 0; x < Size.X && x < TDrawBuffer::MaxWidth; ++x) {
                const size_t i = static_cast<size_t>(Delta.X + x);
                // The rest of the row keeps the blanks laid down by MoveChar.
                if (i >= line.size()) break;
                // A control character takes one blank cell, which keeps screen columns equal to
                // character indexes.
                const char32_t cp = line[i] < 0x20 ? U' ' : line[i];
                b[x] = MakeCodeCell(cp, UnicodeToCp437(cp), attrs[i]);
            }
        }
        WriteLine(0, y, Size.X, 1, b);
    }
}

void THelpViewer::HandleEvent(TEvent& event) {
    // Only a click on a link is used up here; other clicks go on to TScroller.
    if (event.What == evMouseDown && MouseInView(event.Mouse.Where)) {
        const int link = LinkAt(MakeLocal(event.Mouse.Where));
        if (link >= 0) {
            SelectLink(link);
            FollowSelected();
            ClearEvent(event);
            return;
        }
    }
    if (event.What == evKeyDown && (State & sfFocused)) {
        const int links = Topic ? static_cast<int>(Topic->Links.size()) : 0;
        const uint16_t key = event.KeyDown.KeyCode;
        if (QuickPrefix) {
            // Cleared first, so the prefix lasts for exactly one key. That key is used up even
            // when it is not F.
            QuickPrefix = false;
            const uint8_t c = event.KeyDown.CharCode();
            if (c == 'F' || c == 'f' || c == 0x06) {  // F, or Ctrl still held
                std::string text = LastFind;
                // Cancel and an empty text skip the search; the message appears only when Find
                // fails.
                if (InputBox("Find in help", "~T~ext to find", text, 60) != cmCancel &&
                    !text.empty() && !Find(text))
                    MessageBox("\"" + text + "\" is nowhere in the help.",
                               mfInformation | mfOKButton);
            }
            ClearEvent(event);
            return;
        }
        switch (key) {
            case kbTab:
                if (links && Selected < 0) {
                    // From nothing chosen: the first link from the top of the view on.
                    int n = 0;
                    while (n < links - 1 && Topic->Links[static_cast<size_t>(n)].Line < Delta.Y)
                        ++n;
                    SelectLink(n);
                } else if (links) {
                    // Wraps round: with three links, 2 is followed by 0.
                    SelectLink((Selected + 1) % links);
                }
                break;
            case kbShiftTab:
                // Nothing chosen (-1) and the first link (0) both lead to the last link.
                if (links) SelectLink(Selected <= 0 ? links - 1 : Selected - 1);
                break;
            case kbEnter:
                FollowSelected();
                break;
            case kbBack:
            case kbAltF1:
                Back();
                break;
            case kbCtrlQ:
                QuickPrefix = true;
                break;
            case kbCtrlL:
                if (!LastFind.empty() && !Find(LastFind))
                    MessageBox("\"" + LastFind + "\" is nowhere in the help.",
                               mfInformation | mfOKButton);
                break;
            case kbUp:
                ScrollTo(Delta.X, Delta.Y - 1);
                break;
            case kbDown:
                ScrollTo(Delta.X, Delta.Y + 1);
                break;
            case kbLeft:
                ScrollTo(Delta.X - 1, Delta.Y);
                break;
            case kbRight:
                ScrollTo(Delta.X + 1, Delta.Y);
                break;
            case kbPgUp:
                ScrollTo(Delta.X, Delta.Y - Size.Y);
                break;
            case kbPgDn:
                ScrollTo(Delta.X, Delta.Y + Size.Y);
                break;
            case kbHome:
            case kbCtrlPgUp:
                ScrollTo(0, 0);
                break;
            case kbEnd:
            case kbCtrlPgDn:
                ScrollTo(0, Limit.Y);
                break;
            default:
                // Other keys go to the scroller with the event uncleared, so it can still be
                // handled elsewhere.
                TScroller::HandleEvent(event);
                return;
        }
        ClearEvent(event);
        return;
    }
    TScroller::HandleEvent(event);
}

THelpWindow::THelpWindow(const TRect& bounds, const THelpText& help, std::string_view topic)
    : TWindow(bounds, "Help", wnNoNumber) {
    Palette = wpCyanWindow;
    TRect r = GetExtent();
    r.Grow(-1, -1);
    Viewer = Insert(
        std::make_unique<THelpViewer>(r, StandardScrollBar(sbHorizontal | sbHandleKeyboard),
                                      StandardScrollBar(sbVertical | sbHandleKeyboard), help));
    // Viewer is already set here, so the title redrawn by ShowTopic can name the topic.
    Viewer->ShowTopic(topic, false);
}

std::string THelpWindow::GetTitle(int maxSize) {
    std::string t = "Help";
    // Viewer is null until the constructor has inserted it, and Topic stays null with an empty
    // help.
    if (Viewer && Viewer->Topic) t += " - " + Viewer->Topic->Title;
    if (static_cast<int>(t.size()) > maxSize) t.resize(static_cast<size_t>(std::max(0, maxSize)));
    return t;
}

void THelpWindow::HandleEvent(TEvent& event) {
    // Taken before TWindow sees the key, so Esc closes the window even after Ctrl+Q.
    if (event.What == evKeyDown && event.KeyDown.KeyCode == kbEsc) {
        if (State & sfModal) {
            EndModal(cmCancel);
        } else {
            Close();
            return;  // nothing may touch the window now
        }
        ClearEvent(event);
        return;
    }
    TWindow::HandleEvent(event);
}
