// Where programs are debugged: the setting, a project's keys over it, and
// the "Debug target" dialog that sets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/view/debug_target_dialog.h"
#include "app_folder_test.h"
#include "settings/core/settings_ext.h"

namespace {

using namespace app_test;

// Parses the text as a project file in /home/u/lamp, the folder that later shows up in the message
// about a wrong project value. A text that does not parse fails the test but still yields an empty
// project, so callers never read an optional that holds nothing.
TProject ProjectWith(const std::string& text) {
    TProjectLoad load = ParseProject(text, "/home/u/lamp", "");
    EXPECT_TRUE(load.Project) << load.Message;
    return load.Project.value_or(TProject{});
}

// The setting fills every debug field with a value of its own, so each row shows which ones the
// project's keys replaced. The serial rows expect no command although the setting has one, and an
// empty "debugstart =" takes the setting's command away instead of falling back to it.
TEST(DebugTargetChoice, TheSettingWithTheProjectsKeysOverIt) {
    TSettingsExt ext;
    ext.DebugTarget = DebugOnSerialServer;
    ext.DebugPort = "/dev/ttyACM0";
    ext.DebugBaud = 38400;
    ext.DebugServer = "localhost:4242";
    ext.DebugServerStart = "avarice --debugwire --jtag usb ':4242'";
    ext.DebugDownload = false;
    struct TCase {
        const char* Project;  // nullptr: no project
        TDebugTargetKind Kind;
        const char* Port;
        uint32_t Baud;
        std::vector<std::string> Command;
        bool Download;
    } cases[] = {
        {nullptr, TDebugTargetKind::SerialServer, "/dev/ttyACM0", 38400, {}, false},
        // A project that says nothing takes the setting whole.
        {"", TDebugTargetKind::SerialServer, "/dev/ttyACM0", 38400, {}, false},
        {"debugport = /dev/ttyUSB3\ndebugload = yes\n",
         TDebugTargetKind::SerialServer,
         "/dev/ttyUSB3",
         38400,
         {},
         true},
        {"debugtarget = network\n",
         TDebugTargetKind::NetworkServer,
         "localhost:4242",
         0,
         {"avarice", "--debugwire", "--jtag", "usb", ":4242"},
         false},
        {"debugtarget = network\ndebugserver = box:1234\ndebugstart =\n",
         TDebugTargetKind::NetworkServer,
         "box:1234",
         0,
         {},
         false},
        {"debugtarget = simulator\n", TDebugTargetKind::Simulator, "", 0, {}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Project ? c.Project : "no project");
        // The empty text and nullptr are different cases: the first passes a parsed project
        // without keys, the second passes no project at all. Both must give the setting unchanged.
        const TProject project = c.Project ? ProjectWith(c.Project) : TProject{};
        TDebugStart start;
        EXPECT_EQ(ChooseDebugTarget(ext, c.Project ? &project : nullptr, start), "");
        EXPECT_EQ(start.Kind, c.Kind);
        // For the simulator only the kind is compared; the port, baud and download values in its
        // row are not checked.
        if (c.Kind == TDebugTargetKind::Simulator) continue;
        EXPECT_EQ(start.Port, c.Port);
        // The 0 in the network rows is not compared, since the baud rate is checked for a serial
        // server only.
        if (c.Kind == TDebugTargetKind::SerialServer) {
            EXPECT_EQ(start.Baud, c.Baud);
        }
        // The command is compared as separate arguments: the quoted ':4242' of the setting must
        // arrive as :4242, without its quotes.
        EXPECT_EQ(start.ServerCommand, c.Command);
        EXPECT_EQ(start.Download, c.Download);
    }
}

// An unusable choice comes back as a text, where a usable one gives the empty string. Each row is
// wrong in one way only, so the text found belongs to that fault.
TEST(DebugTargetChoice, WhatCannotBeUsedIsSaidBeforeAnythingRuns) {
    struct TCase {
        uint8_t Kind;
        const char* Port;
        const char* Server;
        const char* Command;
        const char* Says;
    } cases[] = {
        {DebugOnSerialServer, "", "", "", "No serial port is chosen for the gdb server"},
        {DebugOnNetworkServer, "", "", "", "No host:port is given for the gdb server"},
        {DebugOnNetworkServer, "", "|nc evil:1", "", "is no host name"},
        {DebugOnNetworkServer, "", "localhost:4242", "avarice 'open", "a ' is not closed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Says);
        TSettingsExt ext;
        ext.DebugTarget = c.Kind;
        ext.DebugPort = c.Port;
        ext.DebugServer = c.Server;
        ext.DebugServerStart = c.Command;
        TDebugStart start;
        const std::string says = ChooseDebugTarget(ext, nullptr, start);
        EXPECT_NE(says.find(c.Says), std::string::npos) << says;
    }
    // A project's own wrong value names the project file.
    TSettingsExt ext;
    // The project switches to a serial server but names no port, and the fresh settings offer none
    // either. The whole message is compared here, because its end must lead the user to the key
    // and the file that made the choice.
    const TProject project = ProjectWith("debugtarget = serial\n");
    TDebugStart start;
    EXPECT_EQ(ChooseDebugTarget(ext, &project, start),
              "No serial port is chosen for the gdb server: see debugtarget in "
              "/home/u/lamp/tolve.project.");
}

// Settings go into the dialog's data and from there into fresh settings. A value lost in either
// direction leaves its default in the copy and breaks the final comparison.
TEST(DebugTargetChoice, TheDialogsValuesGoBackAsTheyCame) {
    const std::vector<TSerialDevice> devices{{"/dev/ttyACM0", "", true},
                                             {"/dev/ttyUSB0", "FTDI", true}};
    TSettingsExt ext;
    ext.DebugTarget = DebugOnSerialServer;
    ext.DebugPort = "/dev/ttyUSB0";
    ext.DebugBaud = 57600;
    ext.DebugServer = "localhost:4242";
    ext.DebugServerStart = "avarice :4242";
    ext.DebugDownload = false;
    const TDebugTargetData data = DebugTargetDataOf(ext, devices);
    // Devices count from 1 in the dialog's data, so the second of two is 2, one more than its
    // index in the vector.
    EXPECT_EQ(data.Port, 2);  // the second device
    EXPECT_STREQ(data.TypedPort, "");
    TSettingsExt back;
    TakeDebugTargetData(data, devices, back);
    EXPECT_EQ(back, ext);
    // A port that is no device found is the path typed.
    ext.DebugPort = "/dev/serial/by-id/usb-probe-if00";
    EXPECT_STREQ(DebugTargetDataOf(ext, devices).TypedPort, "/dev/serial/by-id/usb-probe-if00");
}

class DebugTargetAppTest : public TAppFolderTest {
protected:
    // Sends one key for each byte. The cast keeps a byte above 0x7F from being sign-extended into
    // a different key code where char is signed.
    static void Type(TScriptedTerminal& t, const std::string& text) {
        for (char c : text) t.PushKey(static_cast<uint8_t>(c));
    }
};

// Both steps are queued before the dialog opens, because the call returns only once the dialog is
// closed. The first step's confirmation is refused, so the second one finds the message on the
// screen and completes the entry.
TEST_F(DebugTargetAppTest, TheDialogSetsAServerAndRefusesOneThatIsNone) {
    std::string dialog, refused;
    Term.Then([&](TScriptedTerminal& t) {
        dialog = t.Text();
        t.PushKey(kbDown);
        t.PushKey(kbDown);  // gdb server at host:port
        t.PushKey(kbAltS);
        Type(t, "localhost");  // no port
        t.PushKey(kbAltK);
    });
    Term.Then([&](TScriptedTerminal& t) {
        refused = t.Text();
        t.PushKey(kbEnter);  // the message goes; the dialog stays on the server, all selected
        // The typed text replaces the selected "localhost"; without the selection the two would
        // run together and the expected server would not be stored.
        Type(t, "localhost:4242");
        t.PushKey(kbAltC);
        Type(t, "avarice --debugwire --jtag usb :4242");
        t.PushKey(kbAltW);  // the program is not written into flash
        t.PushKey(kbAltK);
    });
    App->DebugTargetDialog();
    EXPECT_NE(dialog.find("Debug target"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("gdb server on a serial port"), std::string::npos) << dialog;
    EXPECT_NE(refused.find("HOST:PORT, like localhost:4242"), std::string::npos) << refused;
    EXPECT_EQ(SettingsExt.DebugTarget, DebugOnNetworkServer);
    EXPECT_EQ(SettingsExt.DebugServer, "localhost:4242");
    EXPECT_EQ(SettingsExt.DebugServerStart, "avarice --debugwire --jtag usb :4242");
    EXPECT_FALSE(SettingsExt.DebugDownload);

    // Cancel keeps it all.
    Term.Then([](TScriptedTerminal& t) {
        // Moves the choice first, so that there is a change for Esc to throw away; otherwise the
        // check below would hold even if Esc stored the values.
        t.PushKey(kbUp);
        t.PushKey(kbEsc);
    });
    App->DebugTargetDialog();
    EXPECT_EQ(SettingsExt.DebugTarget, DebugOnNetworkServer);
}

// Follows one command through refusal, consent and a repeated call, then a command from the user's
// own setting. A refusal is not remembered: the second call asks again.
TEST_F(DebugTargetAppTest, AProjectsCommandRunsOnlyWhenTheUserSaysSo) {
    const TProject project = ProjectWith(
        "debugtarget = network\ndebugserver = localhost:4242\n"
        "debugstart = avarice --jtag usb :4242\n");
    TDebugStart start;
    ASSERT_EQ(ChooseDebugTarget(SettingsExt, &project, start), "");
    std::string asked;
    Answer(kbEsc, asked);  // No
    EXPECT_FALSE(App->AllowProjectStart(project, true, start));
    EXPECT_NE(asked.find("avarice --jtag usb :4242"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Run it?"), std::string::npos) << asked;
    Term.Then([](TScriptedTerminal& t) { t.PushKey(kbAltY); });
    // Consent is kept by the application, so the next call with the same project and command must
    // return true with no key queued to answer a question.
    EXPECT_TRUE(App->AllowProjectStart(project, true, start));
    // Once said, not asked again; the user's own setting is never asked.
    EXPECT_TRUE(App->AllowProjectStart(project, true, start));
    TSettingsExt own;
    own.DebugTarget = DebugOnNetworkServer;
    own.DebugServer = "localhost:4242";
    own.DebugServerStart = "avarice :4242";
    TDebugStart mine;
    ASSERT_EQ(ChooseDebugTarget(own, nullptr, mine), "");
    // The false goes with a command that came from the setting, where the calls above pass true
    // for the project's.
    EXPECT_TRUE(App->AllowProjectStart(TProject{}, false, mine));
    // No step left over proves that both questions really appeared and took their answers.
    EXPECT_TRUE(Term.Steps.empty());
}

}  // namespace
