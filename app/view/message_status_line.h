// The status line that can also say one thing for a moment: where a jump
// to a compiler message went ("error: expected ';' ..."), or why it could
// not go there. The next key brings the usual items back.
#pragma once

#include <string>

#include "tui/app/status_line.h"

class TMessageStatusLine : public TStatusLine {
public:
    using TStatusLine::TStatusLine;

    void Draw() override;
    void HandleEvent(TEvent& event) override;

    // Shows text in place of the items; an empty text ends that.
    void ShowMessage(const std::string& text);
    const std::string& Shown() const { return Message; }

private:
    std::string Message;
};
