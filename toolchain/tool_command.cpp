/*
 * Joins the words for display only; without quoting, blanks inside a word look like separators.
 */
#include "toolchain/tool_command.h"

std::string TToolCommand::Text() const {
    std::string text;
    for (const std::string& word : Argv) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}
