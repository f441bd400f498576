// The Fuses dialog with its bit editor: the presets' dialog gains a button
// that opens every fuse field of the controller, and the guard's question
// that a write which would lock the programmer out has to answer.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_dialogs.h"
#include "toolchain/fuse_editor.h"
#include "tui/widgets/dialog.h"
#include "tui/widgets/list_viewer.h"

// "Fuses" with "Fuse ~b~its" beside the presets: that button ends it with
// cmYes; "~F~lash" and "E~x~it" stay as they are.
class TFuseSetDialog : public TFuseDialog {
public:
    TFuseSetDialog();
};

// The fields, one a row; choosing one (Space, Enter, a double click) gives
// it its next value, "-" or Backspace the one before.
class TFuseFieldList : public TListViewer {
public:
    TFuseFieldList(const TRect& bounds, TScrollBar* vScrollBar, TFuseBitEdit& edit);
    std::string GetText(int item, int maxLen) override;
    void SelectItem(int item) override;
    void HandleEvent(TEvent& event) override;

private:
    void Changed();
    TFuseBitEdit& Edit;
};

// The bit editor over edit: "~W~rite" ends it with cmOK (the write then
// goes through the change and the guard), Cancel and Esc with cmCancel;
// "~F~actory values" and "~C~hip's values" set every field at once.
class TFuseBitsDialog : public TDialog {
public:
    TFuseBitsDialog(TFuseBitEdit& edit, const std::string& controller);
    void HandleEvent(TEvent& event) override;

    TFuseFieldList* List = nullptr;

private:
    TFuseBitEdit& Edit;
};

// Asks for the controller's name before values that would lock the ISP
// programmer out are written: reasons say why. True only when the name
// was typed (any case, blanks around it ignored) and Write pressed.
bool ConfirmLockOut(const std::string& controller, const std::vector<std::string>& reasons);

// Whether typed names the controller as the guard asks for it.
bool TypedControllerName(const std::string& typed, const std::string& controller);
