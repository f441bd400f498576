// A file that another program changes while its text is open: the save and
// the window coming to the front ask before anything is lost.
#include <fcntl.h>
#include <sys/stat.h>

#include "editor/view/file_editor_fixture.h"

namespace {

using namespace file_editor_test;

class DiskChangeTest : public FileEditorTest {
protected:
    // a.c holds two lines; the editor has them with "mine " typed in front.
    std::unique_ptr<TFileEditor> OpenModified() {
        WriteFile(P, "old\nline two\n");
        auto E = Open(P);
        EXPECT_TRUE(E->Valid(cmValid));
        E->InsertText("mine ", 5, false);
        return E;
    }
    // What `mv new a.c` does: another file takes the name.
    void ReplaceOnDisk(std::string_view Bytes) {
        WriteFile(Dir / "new", Bytes);
        fs::rename(Dir / "new", P);
    }
    // The window comes to the front and the application is idle.
    static void ToFront(TFileEditor& E) {
        E.SetState(sfActive, false);
        E.SetState(sfActive, true);
        E.CheckDiskWhenDue();
    }
    int Questions() const {
        int N = 0;
        for (const Request& R : Requests) {
            if (R.Dialog != edChangedOnDisk) continue;
            EXPECT_EQ(R.Name, P.string());
            ++N;
        }
        return N;
    }

    const fs::path P = Dir / "a.c";
};

TEST_F(DiskChangeTest, SavingOverAnOutsideChangeAsksAndDoesWhatTheAnswerSays) {
    struct Case {
        uint16_t Answer;
        bool Saved;
        const char* File;
        const char* Text;
        bool Modified;
    };
    const Case Cases[] = {
        {cmYes, true, "mine old\nline two\n", "mine old\nline two\n", false},  // Overwrite
        {cmNo, false, "theirs\n", "theirs\n", false},                          // Reload
        {cmCancel, false, "theirs\n", "mine old\nline two\n", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Answer);
        Requests.clear();
        fs::remove(Dir / "a.bak");
        auto E = OpenModified();
        ReplaceOnDisk("theirs\n");
        Answer = C.Answer;
        EXPECT_EQ(E->SaveFile(), C.Saved);
        EXPECT_EQ(Questions(), 1);
        EXPECT_EQ(ReadFile(P), C.File);
        EXPECT_EQ(Text(*E), C.Text);
        EXPECT_EQ(E->Modified, C.Modified);
        // Overwriting keeps the outside version as the backup; the other
        // answers write nothing at all.
        EXPECT_EQ(fs::exists(Dir / "a.bak"), C.Answer == cmYes);
        if (C.Answer == cmYes) {
            EXPECT_EQ(ReadFile(Dir / "a.bak"), "theirs\n");
        }

        // Cancel leaves the outside version there, so the next save asks
        // again; after the other answers text and file agree again.
        Requests.clear();
        Answer = cmYes;
        E->InsertText("x", 1, false);
        EXPECT_TRUE(E->SaveFile());
        EXPECT_EQ(Questions(), C.Answer == cmCancel ? 1 : 0);
    }
}

TEST_F(DiskChangeTest, IdentitySizeAndNanosecondsTellVersionsApart) {
    struct Case {
        const char* Name;
        std::function<void(const fs::path&)> Change;
        bool Asks;
    };
    const Case Cases[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"renamed into place, same bytes and time",
         [this](const fs::path& F) {
             struct stat St {};
             ASSERT_EQ(stat(F.c_str(), &St), 0);
             WriteFile(Dir / "new", ReadFile(F));
             const timespec Times[2] = {St.st_atim, St.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, (Dir / "new").c_str(), Times, 0), 0);
             fs::rename(Dir / "new", F);
         },
         true},
        {"written in place, one byte more",
         [](const fs::path& F) { WriteFile(F, "old\nline two!\n"); }, true},
        {"same size, one nanosecond later",
         [](const fs::path& F) {
             struct stat St {};
             ASSERT_EQ(stat(F.c_str(), &St), 0);
             timespec Later = St.st_mtim;
             Later.tv_nsec = (Later.tv_nsec + 1) % 1000000000;
             const timespec Times[2] = {St.st_atim, Later};
             ASSERT_EQ(utimensat(AT_FDCWD, F.c_str(), Times, 0), 0);
         },
         true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Requests.clear();
        auto E = OpenModified();
        C.Change(P);
        Answer = cmCancel;
        EXPECT_EQ(E->SaveFile(), !C.Asks);
        EXPECT_EQ(Questions(), C.Asks ? 1 : 0);
    }
}

TEST_F(DiskChangeTest, AnUnmodifiedTextIsReadAgainWithoutAskingOnTheLineItWasOn) {
    WriteFile(P, "one\ntwo\nthree\n");
    auto E = Open(P);
    E->SetCurPtr(E->LineMove(0, 2) + 3, 0);  // after "thr"
    ReplaceOnDisk("uno\ndos\ntres\ncuatro\n");
    EXPECT_TRUE(E->SaveFile());
    EXPECT_TRUE(Requests.empty());
    EXPECT_EQ(Text(*E), "uno\ndos\ntres\ncuatro\n");
    EXPECT_EQ(E->CurPos, (TPoint{3, 2}));
    EXPECT_FALSE(E->Modified);
    EXPECT_EQ(ReadFile(P), "uno\ndos\ntres\ncuatro\n");
    EXPECT_FALSE(fs::exists(Dir / "a.bak")) << "nothing was written";

    // The same on coming to the front; the cursor stays in the text.
    ReplaceOnDisk("again\n");
    ToFront(*E);
    EXPECT_TRUE(Requests.empty());
    EXPECT_EQ(Text(*E), "again\n");
    EXPECT_EQ(E->CurPos, (TPoint{0, 1}));
}

TEST_F(DiskChangeTest, AFileDeletedOnDiskIsWrittenAgainWithoutAWord) {
    auto E = OpenModified();
    fs::remove(P);
    ToFront(*E);
    EXPECT_TRUE(Requests.empty());
    EXPECT_TRUE(E->Modified);
    EXPECT_TRUE(E->SaveFile());
    EXPECT_TRUE(Requests.empty());
    EXPECT_EQ(ReadFile(P), "mine old\nline two\n");
}

TEST_F(DiskChangeTest, ComingToTheFrontAsksOncePerOutsideVersionTheSaveAlways) {
    auto E = OpenModified();
    // Nothing is looked at until the editor has become active.
    ReplaceOnDisk("theirs\n");
    E->CheckDiskWhenDue();
    EXPECT_EQ(Questions(), 0);

    Answer = cmCancel;
    ToFront(*E);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Text(*E), "mine old\nline two\n");
    ToFront(*E);
    ToFront(*E);
    EXPECT_EQ(Questions(), 1) << "the user has seen this version";
    // A newer outside version is asked about again.
    ReplaceOnDisk("theirs, later\n");
    ToFront(*E);
    EXPECT_EQ(Questions(), 2);
    // Saving asks even about the version declined at the front.
    EXPECT_FALSE(E->SaveFile());
    EXPECT_EQ(Questions(), 3);
    EXPECT_EQ(ReadFile(P), "theirs, later\n");

    // Overwrite from the front saves at once; Reload reads the file.
    Answer = cmYes;
    ReplaceOnDisk("theirs, third\n");
    ToFront(*E);
    EXPECT_EQ(ReadFile(P), "mine old\nline two\n");
    EXPECT_FALSE(E->Modified);
    E->InsertText("more ", 5, false);
    Answer = cmNo;
    ReplaceOnDisk("theirs, fourth\n");
    ToFront(*E);
    EXPECT_EQ(Text(*E), "theirs, fourth\n");
    EXPECT_FALSE(E->Modified);
    EXPECT_EQ(Questions(), 5);
}

TEST_F(DiskChangeTest, AReloadThatCannotReadTheFileKeepsTheText) {
    auto E = OpenModified();
    {
        // Too large for any buffer: the read is refused.
        const int Fd = open((Dir / "new").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(ftruncate(Fd, off_t{1} << 31), 0);  // sparse: no disk used
        close(Fd);
        fs::rename(Dir / "new", P);
    }
    Answer = cmNo;
    EXPECT_FALSE(E->SaveFile());
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[1].Dialog, edOutOfMemory);
    EXPECT_EQ(Text(*E), "mine old\nline two\n");
    EXPECT_TRUE(E->Modified);
    // The user has heard about this version; the front does not ask again.
    ToFront(*E);
    EXPECT_EQ(Requests.size(), 2u);
}

TEST_F(DiskChangeTest, ANewNameIsWatchedFromItsFirstSaveAndAFileAppearingThereCounts) {
    auto E = Open("");
    E->FileName = P.string();
    E->InsertText("fresh\n", 6, false);
    WriteFile(P, "someone else's\n");
    Answer = cmCancel;
    EXPECT_FALSE(E->SaveFile());
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(ReadFile(P), "someone else's\n");

    // Saved under a name of its own, that file is the one compared.
    Requests.clear();
    SaveAsAnswer = (Dir / "b.c").string();
    ASSERT_TRUE(E->SaveAs());
    E->InsertText("x", 1, false);
    EXPECT_TRUE(E->SaveFile());
    EXPECT_EQ(Requests.size(), 1u) << "only the save-as dialog";
}

}  // namespace
