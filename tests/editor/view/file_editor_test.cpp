// The file editor against real files in a private temporary directory, with
// a recording dialog hook in place of message boxes.
#include "editor/view/file_editor_fixture.h"

namespace {

using namespace file_editor_test;

// Mixes the line break styles with a tab, a zero byte and bytes above 0x7F, so that a conversion
// on loading or saving would show up as a difference.
TEST_F(FileEditorTest, BytesLoadAndSaveUnchanged) {
    std::string Bytes = "a\r\nb\n\rc\td";
    // Appended separately because a zero inside the literal would end the string there.
    Bytes.push_back('\0');
    Bytes += "\x80\xE4\xFF\r\r\n\n";
    const fs::path P = Dir / "bytes.c";
    WriteFile(P, Bytes);
    auto E = Open(P);
    // The constructor has already tried to load the file; Valid(cmValid) reports whether that
    // worked.
    ASSERT_TRUE(E->Valid(cmValid));
    EXPECT_EQ(Text(*E), Bytes);
    EXPECT_FALSE(E->Modified);
    EXPECT_EQ(E->Limit.Y, 6);  // CR LF, LF CR, CR, CR LF, LF: five breaks, six lines
    EXPECT_TRUE(E->SaveFile());
    EXPECT_EQ(ReadFile(P), Bytes);
    EXPECT_TRUE(Requests.empty());
}

TEST_F(FileEditorTest, TypedUtf8GoesInAsItsBytesAndTheRestStaysByteForByte) {
    // Valid UTF-8 of two, three and four bytes, stray bytes, a cut sequence.
    const std::string Head = "/* f\xC3\xBCr \xE2\x82\xAC \xF0\x9F\x98\x80 */\r\n\x84";
    // C3 announces a second byte but "(" is not one, and E2 82 lacks its third byte.
    const std::string Tail = "\xC3(\xE2\x82\n";
    const fs::path P = Dir / "mixed.c";
    WriteFile(P, Head + Tail);
    auto E = Open(P);
    ASSERT_TRUE(E->Valid(cmValid));
    E->SetCurPtr(static_cast<uint32_t>(Head.size()), 0);
    // The event carries the 8-bit character 0x84 and the code point U+00E4. The code point decides
    // what is inserted, its UTF-8 form C3 A4, while the equal stray byte at the end of Head stays
    // as it is.
    TEvent Key = vt::Key(0x84);
    Key.KeyDown.CodePoint = U'\u00E4';
    E->HandleEvent(Key);
    EXPECT_TRUE(E->SaveFile());
    EXPECT_EQ(ReadFile(P), Head + "\xC3\xA4" + Tail);
}

TEST_F(FileEditorTest, SavingWritesTheTextAndKeepsTheOldFileAsBackup) {
    const fs::path P = Dir / "prog.c";
    WriteFile(P, "old\n");
    auto E = Open(P);
    ASSERT_TRUE(E->Valid(cmValid));
    EXPECT_EQ(E->FileName, P.string());
    E->SetCurPtr(3, 0);  // in the middle of the text: both halves are written
    E->InsertText("er", 2, false);
    // Inserting at 3 gave "older\n" with the cursor behind "er". Moving it to 1 splits the text
    // into "o" and "lder\n", and a save has to join the two.
    E->SetCurPtr(1, 0);
    ASSERT_TRUE(E->Modified);
    EXPECT_TRUE(E->Save());
    EXPECT_FALSE(E->Modified);
    EXPECT_EQ(ReadFile(P), "older\n");
    EXPECT_EQ(ReadFile(Dir / "prog.bak"), "old\n");
    // Saving again replaces the backup.
    E->InsertText("x", 1, false);
    EXPECT_TRUE(E->Save());
    EXPECT_EQ(ReadFile(Dir / "prog.bak"), "older\n");
    EXPECT_EQ(ReadFile(P), "oxlder\n");

    // Without the backup bit no backup is made.
    fs::remove(Dir / "prog.bak");
    E->Flags &= ~efBackupFiles;
    E->InsertText("y", 1, false);
    EXPECT_TRUE(E->Save());
    EXPECT_FALSE(fs::exists(Dir / "prog.bak"));
    EXPECT_TRUE(Requests.empty());
}

// The extension after the last dot of the file name is replaced, or .bak is appended if there is
// none. A dot in a directory name does not count, as /x.d/prog shows, and a.b.c loses just its
// last part.
TEST_F(FileEditorTest, BackupNames) {
    const struct {
        const char* File;
        const char* Backup;
    } Cases[] = {
        {"/x/prog.c", "/x/prog.bak"},       {"/x/prog.h", "/x/prog.bak"},
        {"/x/Makefile", "/x/Makefile.bak"}, {"/x.d/prog", "/x.d/prog.bak"},
        {"/x/a.b.c", "/x/a.b.bak"},         {"prog.c", "prog.bak"},
    };
    for (const auto& C : Cases) EXPECT_EQ(BackupFileName(C.File), C.Backup) << C.File;
}

TEST_F(FileEditorTest, ANewFileGetsNoBackupAndNoError) {
    auto E = Open(Dir / "new.c");  // does not exist: the load fails
    EXPECT_FALSE(E->Valid(cmValid));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edReadError);
    EXPECT_EQ(Requests[0].Name, (Dir / "new.c").string());
    EXPECT_EQ(E->BufLen, 0u);

    Requests.clear();
    auto U = Open("");
    // With a name set directly, Save writes to it without going through the save-as dialog. There
    // is no old file to keep, and that is not an error.
    U->FileName = (Dir / "new.c").string();
    U->InsertText("x", 1, false);
    EXPECT_TRUE(U->Save());
    EXPECT_EQ(ReadFile(Dir / "new.c"), "x");
    EXPECT_FALSE(fs::exists(Dir / "new.bak"));
    EXPECT_TRUE(Requests.empty());
}

// The size is rounded up to a multiple of 4096, and an empty file still gets one step: 4096 bytes
// fit exactly, 4097 need 8192.
TEST_F(FileEditorTest, BufferSizesFollowTheFileIn4096ByteSteps) {
    const struct {
        size_t Size;
        uint32_t BufSize;
    } Cases[] = {{0, 4096}, {1, 4096}, {4096, 4096}, {4097, 8192}};
    for (const auto& C : Cases) {
        const fs::path P = Dir / "size.c";
        WriteFile(P, std::string(C.Size, 'a'));
        auto E = Open(P);
        ASSERT_TRUE(E->Valid(cmValid));
        EXPECT_EQ(E->BufSize, C.BufSize) << C.Size;
        EXPECT_EQ(E->BufLen, C.Size);
        EXPECT_FALSE(E->Modified);
        // The text fills the buffer completely, so a single further byte forces the next step.
        if (C.Size == 4096) {
            E->InsertText("b", 1, false);
            EXPECT_EQ(E->BufSize, 8192u);
        }
    }
}

TEST_F(FileEditorTest, AFileOf2GiBOrMoreIsRefusedNotCut) {
    const fs::path P = Dir / "huge.c";
    {
        const int Fd = open(P.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(Fd, 0);
        // The size is 2147483648 bytes. The shift is done in off_t because it would not fit a
        // 32-bit int.
        ASSERT_EQ(ftruncate(Fd, off_t{1} << 31), 0);  // sparse: no disk used
        close(Fd);
    }
    auto E = Open(P);
    EXPECT_FALSE(E->Valid(cmValid));
    ASSERT_EQ(Requests.size(), 1u);
    // The refusal is reported as lack of memory, not as a read error, and the text stays empty.
    EXPECT_EQ(Requests[0].Dialog, edOutOfMemory);
    EXPECT_EQ(E->BufLen, 0u);
}

TEST_F(FileEditorTest, UnreadableThingsReportAReadError) {
    fs::create_directory(Dir / "dir.c");
    auto E = Open(Dir / "dir.c");
    EXPECT_FALSE(E->Valid(cmValid));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edReadError);
    EXPECT_EQ(Requests[0].Name, (Dir / "dir.c").string());
}

TEST_F(FileEditorTest, ADirectoryWhereTheFileShouldBeIsACreateError) {
    fs::create_directory(Dir / "taken.c");
    auto E = Open("");
    E->FileName = (Dir / "taken.c").string();
    E->InsertText("x", 1, false);
    EXPECT_FALSE(E->Save());
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edCreateError);
    // The failed save leaves the text marked as modified, so closing would still ask about it.
    EXPECT_TRUE(E->Modified);
    // The directory was not moved aside as a "backup".
    EXPECT_TRUE(fs::is_directory(Dir / "taken.c"));
    EXPECT_FALSE(fs::exists(Dir / "taken.bak"));
}

TEST_F(FileEditorTest, SaveAsAsksForANameAndMakesItAbsolute) {
    auto E = Open("");
    E->InsertText("x", 1, false);
    // Cancelled: untitled and modified as before.
    EXPECT_FALSE(E->Save());
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edSaveAs);
    EXPECT_TRUE(E->FileName.empty());
    EXPECT_TRUE(E->Modified);

    // The current directory belongs to the whole process. It is changed just around the save and
    // restored before the checks, so the result is kept in a variable first.
    const fs::path Old = fs::current_path();
    fs::current_path(Dir);
    // There is no directory "sub", so the path has to be simplified by its text alone before the
    // file is created.
    SaveAsAnswer = "sub/../named.c";
    const bool Saved = E->Save();
    fs::current_path(Old);
    EXPECT_TRUE(Saved);
    EXPECT_EQ(E->FileName, (Dir / "named.c").string());
    EXPECT_EQ(ReadFile(Dir / "named.c"), "x");
    EXPECT_FALSE(E->Modified);
}

TEST_F(FileEditorTest, TheClipboardSavesButStaysUntitled) {
    auto E = Open("");
    Clipboard = E.get();
    E->InsertText("clip", 4, true);
    SaveAsAnswer = (Dir / "clip.txt").string();
    EXPECT_TRUE(E->SaveAs());
    EXPECT_EQ(ReadFile(Dir / "clip.txt"), "clip");
    // The chosen name served this one write and was not kept, so the clipboard has no file of its
    // own.
    EXPECT_TRUE(E->FileName.empty());
}

TEST_F(FileEditorTest, ClosingModifiedTextAsksFirst) {
    const fs::path P = Dir / "ask.c";
    // Yes saves and No drops the changes; both clear Modified. Cancel refuses the close and keeps
    // the changes. The last row closes as well, but leaves Modified set and the file as it was.
    const struct {
        uint16_t Answer;
        bool Valid;
        bool Modified;
        const char* File;
    } Cases[] = {
        {cmYes, true, false, "ask!"},
        {cmNo, true, false, "ask"},
        {cmCancel, false, true, "ask"},
        {cmOK, true, true, "ask"},  // any other answer lets it close
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Answer);
        // Written anew in each round, because the cmYes round leaves "ask!" in the file.
        WriteFile(P, "ask");
        auto E = Open(P);
        E->SetCurPtr(3, 0);
        E->InsertText("!", 1, false);
        Requests.clear();
        Answer = C.Answer;
        EXPECT_EQ(E->Valid(cmClose), C.Valid);
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Dialog, edSaveModify);
        EXPECT_EQ(Requests[0].Name, P.string());
        EXPECT_EQ(E->Modified, C.Modified);
        EXPECT_EQ(ReadFile(P), C.File);
        // Unmodified text closes without a question.
        Requests.clear();
        // Cleared by hand, since the cmCancel and cmOK rounds end with the text still modified.
        E->Modified = false;
        EXPECT_TRUE(E->Valid(cmQuit));
        EXPECT_TRUE(Requests.empty());
    }
    // Untitled text asks "Save untitled file?"; No closes without writing.
    auto U = Open("");
    U->InsertText("x", 1, false);
    Requests.clear();
    Answer = cmNo;
    EXPECT_TRUE(U->Valid(cmClose));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edSaveUntitled);
}

TEST_F(FileEditorTest, SaveKeysSaveAndCtrlKXClosesTheWindow) {
    const fs::path P = Dir / "cmd.c";
    WriteFile(P, "abc");
    vt::TTestRoot Root{80, 25};
    auto* W = Root.Insert(std::make_unique<TWindow>(TRect(0, 0, 80, 24), "Edit", 0));
    auto* E = W->Insert(
        std::make_unique<TFileEditor>(TRect(1, 1, 79, 23), nullptr, nullptr, nullptr, P.string()));
    W->SetState(sfActive, true);
    EXPECT_TRUE(TView::CommandEnabled(cmSave));
    EXPECT_TRUE(TView::CommandEnabled(cmSaveAs));
    EXPECT_TRUE(TView::CommandEnabled(cmSaveAndClose));

    // Character 0x0B is Ctrl+K, which makes the next key part of a command: the "s" saves and does
    // not enter the text.
    Root.Queue = {vt::Key('x'), vt::Key(0x0B), vt::Key('s')};  // Ctrl+K S
    Root.Run();
    EXPECT_EQ(ReadFile(P), "xabc");
    EXPECT_FALSE(E->Modified);
    Root.Queue = {vt::Key('y'), vt::Command(cmSave)};  // F2 from the status line
    Root.Run();
    EXPECT_EQ(ReadFile(P), "xyabc");

    // The cursor has moved along with the typing, so "z" lands behind "xy". Ctrl+X after the
    // prefix saves first and then queues cmClose, which the same run handles.
    Root.Queue = {vt::Key('z'), vt::Key(0x0B), vt::Key(0x18)};  // Ctrl+K Ctrl+X
    Root.Run();
    EXPECT_EQ(ReadFile(P), "xyzabc");
    // Put holds the events that were queued, and the last one must be the close. W and E must not
    // be used from here on.
    ASSERT_FALSE(Root.Put.empty());
    EXPECT_EQ(Root.Put.back().What, evCommand);
    EXPECT_EQ(Root.Put.back().Message.Command, cmClose);
    // The queued close was handled: the window is gone, without a question.
    EXPECT_EQ(Root.Current, nullptr);
    // The save had cleared Modified before the close was handled, so there was nothing to ask.
    EXPECT_TRUE(Requests.empty());
    // The command set is a global, and this fixture's destructor does not reset it.
    TView::CurCommandSet.EnableAll();
}

}  // namespace
