/*
 * Draws one month as a heading, a weekday line and six week rows, and pages it by key or mouse.
 * ShownYear and ShownMonth are the state that paging changes; HandleEvent moves them with
 * NextMonth or PrevMonth and redraws, and Draw works out the first weekday and MonthLength anew.
 * The date of today is fixed at construction and serves just for the highlight.
 */
#include "tools/calendar_view.h"

#include <string>

#include "tui/core/draw_buffer.h"

namespace {

// Right-aligned in two characters.
std::string Num2Str(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? std::string(2 - s.size(), ' ') + s : s;
}

constexpr char UpTriangle = 30;
constexpr char DownTriangle = 31;

}  // namespace

TCalendarView::TCalendarView(const TRect& bounds, TDate today) : TView(bounds) {
    Options |= ofSelectable;
    EventMask |= evMouseAuto;
    TodayYear = today.Year;
    TodayMonth = today.Month;
    TodayDay = today.Day;
    ShownYear = TodayYear;
    ShownMonth = TodayMonth;
    // The "::" is needed because the member MonthLength hides the function of that name.
    MonthLength = ::MonthLength(ShownMonth, ShownYear);
    DrawView();
}

void TCalendarView::Draw() {
    const uint8_t normal = MapColor(6);
    const uint8_t highlight = MapColor(7);
    const int first =
        DayOfWeek(1, static_cast<int16_t>(ShownMonth), static_cast<int16_t>(ShownYear));
    MonthLength = ::MonthLength(ShownMonth, ShownYear);

    TDrawBuffer b;
    b.MoveChar(0, ' ', normal, Size.X);
    // Maps months 1..12 to indexes 0..11: January gives 12 % 12 = 0, December 23 % 12 = 11.
    b.MoveStr(0, MonthStr[(ShownMonth + 11u) % 12u], normal);
    // The year ends in column 13 whatever its width, so the triangles keep
    // their columns even for the five-digit years of the 16-bit range.
    std::string year = std::to_string(ShownYear);
    if (year.size() < 4) year.insert(0, 4 - year.size(), ' ');
    // Four digits start in column 10, right after the padded name. Five start in column 9, which
    // is a blank even for "September ".
    b.MoveStr(14 - static_cast<int>(year.size()), year, normal);
    b.PutChar(UpArrowX, UpTriangle);
    b.PutChar(DownArrowX, DownTriangle);
    WriteLine(0, 0, Size.X, 1, b);

    b.MoveChar(0, ' ', normal, Size.X);
    b.MoveStr(0, "Su Mo Tu We Th Fr Sa", normal);
    WriteLine(0, 1, Size.X, 1, b);

    const bool todaysMonth = ShownYear == TodayYear && ShownMonth == TodayMonth;
    // Starts before the 1st so that it falls under its weekday: for a Wednesday first is 3, day
    // runs -2, -1, 0 and reaches 1 in the fourth column. Six rows suffice, as at most 6 + 31 = 37
    // of 42 cells are needed.
    int day = 1 - first;
    for (int row = 2; row < 8; ++row) {
        b.MoveChar(0, ' ', normal, Size.X);
        for (int j = 0; j < 7; ++j, ++day) {
            if (day < 1 || day > MonthLength) continue;
            bool today = todaysMonth && day == TodayDay;
            b.MoveStr(3 * j, Num2Str(day), today ? highlight : normal);
        }
        // Rows without days are written too, which wipes what a longer month left there.
        WriteLine(0, row, Size.X, 1, b);
    }
}

void TCalendarView::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (!(State & sfSelected)) return;
    if (event.What & (evMouseDown | evMouseAuto)) {
        TPoint p = MakeLocal(event.Mouse.Where);
        // Clicks count only on the two triangles in row 0; the comparison is in the view's own
        // coordinates, hence MakeLocal first.
        if (p.Y != 0 || (p.X != UpArrowX && p.X != DownArrowX)) return;
        if (p.X == UpArrowX)
            NextMonth(ShownYear, ShownMonth);
        else
            PrevMonth(ShownYear, ShownMonth);
        DrawView();
    } else if (event.What == evKeyDown) {
        char c = static_cast<char>(event.KeyDown.CharCode());
        if (c == '+' || event.KeyDown.KeyCode == kbDown)
            NextMonth(ShownYear, ShownMonth);
        else if (c == '-' || event.KeyDown.KeyCode == kbUp)
            PrevMonth(ShownYear, ShownMonth);
        DrawView();
    }
}
