// Choosing the controller in the whole application: the dialog's search,
// what OK stores, and the editor's register names that follow the choice.
#include <gtest/gtest.h>

#include <string>

#include "app/view/tolve_app.h"
#include "app_folder_test.h"
#include "editor/avr_registers.h"
#include "editor/editor.h"
#include "project/chosen_chip.h"
#include "settings/core/settings.h"
#include "settings/core/settings_ext.h"

namespace {

using namespace app_test;

// Drives the controller dialog with scripted keys and checks what it leaves in the two settings
// records. A chip is stored in one of two ways: by name in SettingsExt.Controller, or, with that
// name empty, by number in McuSettings.McuTyp. The steps queued with Term.Then run while
// App->SetMCU() has the dialog open, so each test queues them before that call and checks the
// records after it.
class ControllerChoiceTest : public TAppFolderTest {
protected:
    // Opens the dialog, types keys and ends it with end; Screen holds the
    // dialog as it stood before end.
    void Choose(const std::string& keys, uint16_t end) {
        Term.Then([keys](TScriptedTerminal& t) {
            for (char c : keys) t.PushKey(static_cast<uint8_t>(c));
        });
        // A step of its own, so the typed keys have been handled before the rows are read; read in
        // the first step, they would show the dialog without the search.
        Term.Then([this, end](TScriptedTerminal& t) {
            Screen.clear();
            for (int y = 0; y < 25; ++y) Screen += t.RowUtf8(y) + "\n";
            t.PushKey(end);
        });
        App->SetMCU();
    }

    std::string Screen;
};

TEST_F(ControllerChoiceTest, TypingAndOKChoosesAChipOfTheTable) {
    Choose("2560", kbEnter);
    EXPECT_NE(Screen.find("ATmega2560"), std::string::npos) << Screen;
    EXPECT_NE(Screen.find("Search: 2560"), std::string::npos) << Screen;
    EXPECT_EQ(SettingsExt.Controller, "atmega2560");
    EXPECT_EQ(McuSettings.McuTyp, 2) << "the record keeps an old controller";
    // The name wins over the number: McuTyp is still 2 here, yet the chip found is the ATmega2560.
    EXPECT_EQ(ChosenChip(McuSettings, SettingsExt), FindChip("atmega2560"));
    EXPECT_EQ(SyntaxRegisters, AvrRegistersFor("atmega2560")) << "the editor colours its registers";
}

TEST_F(ControllerChoiceTest, EscapeKeepsTheChoiceAndAnOldOneIsStoredByNumber) {
    Choose("2560", kbEsc);
    EXPECT_EQ(SettingsExt.Controller, "");
    EXPECT_EQ(McuSettings.McuTyp, 2);
    // Set by hand so that the empty name expected below proves OK cleared it; Esc had left it
    // empty already.
    SettingsExt.Controller = "atmega2560";
    Choose("328p", kbEnter);
    EXPECT_EQ(SettingsExt.Controller, "");
    EXPECT_EQ(McuSettings.McuTyp, 3);
    EXPECT_EQ(SyntaxRegisters, AvrRegistersFor("atmega328p"));
}

TEST_F(ControllerChoiceTest, OKOnAChipThatCannotBeChosenSaysWhyAndStoresNothing) {
    const TChip* off = nullptr;
    // Keeps the last such chip of the table; the steps below dereference it, hence the ASSERT.
    for (const TChip& c : Chips())
        if (!c.Available()) off = &c;
    ASSERT_NE(off, nullptr);
    std::string box;
    Term.Then([&](TScriptedTerminal& t) {
        for (const char* c = off->Mmcu; *c; ++c) t.PushKey(static_cast<uint8_t>(*c));
        t.PushKey(kbEnter);
    });
    Term.Then([&](TScriptedTerminal& t) {
        for (int y = 0; y < 25; ++y) box += t.RowUtf8(y) + "\n";
        t.PushKey(kbEnter);  // the message box
    });
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbEsc); });  // the dialog, still open
    App->SetMCU();
    EXPECT_NE(box.find("cannot be chosen:"), std::string::npos) << box;
    EXPECT_NE(box.find(off->Label), std::string::npos) << box;
    EXPECT_EQ(SettingsExt.Controller, "");
    EXPECT_EQ(McuSettings.McuTyp, 2);
}

}  // namespace
