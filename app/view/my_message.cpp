/*
 * Puts character 3 in front, so the first line is centred.
 */
#include "app/view/my_message.h"

#include <string>

#include "tui/app/message_box.h"

void MyMessage(std::string_view S) {
    std::string text = "\x03";
    text += S;
    MessageBox(text, mfInformation | mfOKButton);
}
