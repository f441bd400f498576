// Saving so that a failure never costs the last good text: full disks and
// file size limits, links, permission bits, pipes and devices.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "editor/edit_window.h"
#include "editor/view/block_guard.h"
#include "editor/view/file_editor_fixture.h"

namespace {

using namespace file_editor_test;

// Every name in D, sorted: shows what a failed save left behind.
std::vector<std::string> Names(const fs::path& D) {
    std::vector<std::string> N;
    for (const auto& E : fs::directory_iterator(D)) N.push_back(E.path().filename().string());
    std::sort(N.begin(), N.end());
    return N;
}

// Saves while no file may grow past Limit bytes. The program ignores
// SIGXFSZ from its start, so such a write fails with EFBIG instead of
// ending the process; the test does the same while the limit is in force.
bool SaveWithFileLimit(TFileEditor& E, rlim_t Limit, bool As = false) {
    rlimit Old{};
    getrlimit(RLIMIT_FSIZE, &Old);
    const auto OldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    Small.rlim_cur = Limit;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    const bool Saved = As ? E.SaveAs() : E.SaveFile();
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldHandler);
    return Saved;
}

mode_t Mode(const fs::path& P) {
    struct stat St {};
    EXPECT_EQ(stat(P.c_str(), &St), 0) << P;
    return St.st_mode & 07777;
}

TEST_F(FileEditorTest, FailedSavesLeaveTheLastGoodVersionWhole) {
    const std::string Big(64 * 1024, 'z');
    for (const bool Backup : {true, false}) {
        SCOPED_TRACE(Backup ? "with backups" : "without backups");
        const fs::path D = Dir / (Backup ? "on" : "off");
        fs::create_directory(D);
        const fs::path P = D / "prog.c";
        WriteFile(P, "old text\n");
        WriteFile(D / "prog.bak", "older\n");
        auto E = Open(P);
        if (!Backup) E->Flags &= ~efBackupFiles;
        E->InsertText(Big.data(), static_cast<uint32_t>(Big.size()), false);

        // The write stops after 1000 of 64K bytes; twice in a row, since the
        // second attempt used to throw away the copy the first one kept.
        for (int Attempt = 1; Attempt <= 2; ++Attempt) {
            SCOPED_TRACE(Attempt);
            Requests.clear();
            EXPECT_FALSE(SaveWithFileLimit(*E, 1000));
            ASSERT_EQ(Requests.size(), 1u);
            EXPECT_EQ(Requests[0].Dialog, edWriteError);
            EXPECT_EQ(Requests[0].Name, P.string());
            EXPECT_TRUE(E->Modified);
            EXPECT_EQ(Text(*E), Big + "old text\n");
            EXPECT_EQ(ReadFile(P), "old text\n");
            EXPECT_EQ(ReadFile(D / "prog.bak"), "older\n");
            EXPECT_EQ(Names(D), (std::vector<std::string>{"prog.bak", "prog.c"}));
        }

        // With room again the save goes through as it always did.
        Requests.clear();
        EXPECT_TRUE(E->SaveFile());
        EXPECT_TRUE(Requests.empty());
        EXPECT_FALSE(E->Modified);
        EXPECT_EQ(ReadFile(P), Big + "old text\n");
        EXPECT_EQ(ReadFile(D / "prog.bak"), Backup ? "old text\n" : "older\n");
        EXPECT_EQ(Names(D), (std::vector<std::string>{"prog.bak", "prog.c"}));
    }
}

TEST_F(FileEditorTest, SavingThroughALinkWritesItsTargetAndKeepsTheLink) {
    // Each case: links to make (name, where it points), the name opened.
    const struct {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Links;
        std::string Open;
    } Cases[] = {
        {"relative", {{"link.c", "real.c"}}, "link.c"},
        {"absolute", {{"link.c", "@/real.c"}}, "link.c"},
        {"chain", {{"link.c", "real.c"}, {"chain.c", "link.c"}}, "chain.c"},
        {"from another directory", {{"sub/link.c", "../real.c"}}, "sub/link.c"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path D = Dir / "case";
        fs::remove_all(D);
        fs::create_directories(D / "sub");
        WriteFile(D / "real.c", "old");
        for (const auto& [Name, To] : C.Links) {
            const std::string Target = To[0] == '@' ? D.string() + To.substr(1) : To;
            fs::create_symlink(Target, D / Name);
        }
        auto E = Open(D / C.Open);
        ASSERT_TRUE(E->Valid(cmValid));
        E->InsertText("new ", 4, false);
        EXPECT_TRUE(E->Save());
        EXPECT_TRUE(Requests.empty());
        EXPECT_EQ(E->FileName, (D / C.Open).string());  // the title stays the link
        EXPECT_EQ(ReadFile(D / "real.c"), "new old");
        EXPECT_EQ(ReadFile(D / "real.bak"), "old");  // the backup sits beside the target
        for (const auto& [Name, To] : C.Links) {
            EXPECT_TRUE(fs::is_symlink(D / Name)) << Name;
            EXPECT_EQ(fs::read_symlink(D / Name).string(),
                      To[0] == '@' ? D.string() + To.substr(1) : To);
            EXPECT_FALSE(fs::exists(BackupFileName((D / Name).string()))) << Name;
        }
    }

    // A link to a file not made yet: saving makes it and keeps the link.
    fs::create_symlink("made.c", Dir / "dangling.c");
    auto U = Open("");
    U->FileName = (Dir / "dangling.c").string();
    U->InsertText("x", 1, false);
    EXPECT_TRUE(U->Save());
    EXPECT_TRUE(fs::is_symlink(Dir / "dangling.c"));
    EXPECT_EQ(ReadFile(Dir / "made.c"), "x");

    // A loop of links names no file: refused, nothing written.
    fs::create_symlink("loop2.c", Dir / "loop1.c");
    fs::create_symlink("loop1.c", Dir / "loop2.c");
    Requests.clear();
    U->FileName = (Dir / "loop1.c").string();
    EXPECT_FALSE(U->Save());
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edCreateError);
    EXPECT_TRUE(fs::is_symlink(Dir / "loop1.c"));
}

TEST_F(FileEditorTest, ASavedFileKeepsItsPermissionBits) {
    // A strict umask shows whether the bits were copied or left to it.
    const mode_t OldMask = umask(077);
    for (const mode_t Bits : {0600, 0640, 0755, 0664}) {
        SCOPED_TRACE(Bits);
        const fs::path P = Dir / "mode.c";
        WriteFile(P, "old");
        ASSERT_EQ(chmod(P.c_str(), Bits), 0);
        auto E = Open(P);
        E->InsertText("x", 1, false);
        EXPECT_TRUE(E->Save());
        EXPECT_EQ(Mode(P), Bits);
        EXPECT_EQ(ReadFile(P), "xold");
    }
    // A new file gets what any created file gets: 0666 less the umask.
    umask(027);
    auto U = Open("");
    U->FileName = (Dir / "fresh.c").string();
    U->InsertText("x", 1, false);
    EXPECT_TRUE(U->Save());
    EXPECT_EQ(Mode(Dir / "fresh.c"), 0640u);
    umask(OldMask);
}

TEST_F(FileEditorTest, AHardLinkedFileIsReplacedUnderTheSavedNameOnly) {
    // The new text never overwrites the old one in place, so another name
    // of the same file keeps the previous text, as the backup does.
    const fs::path P = Dir / "linked.c";
    WriteFile(P, "old");
    fs::create_hard_link(P, Dir / "other.c");
    auto E = Open(P);
    E->InsertText("new ", 4, false);
    EXPECT_TRUE(E->Save());
    EXPECT_EQ(ReadFile(P), "new old");
    EXPECT_EQ(ReadFile(Dir / "other.c"), "old");
    EXPECT_EQ(ReadFile(Dir / "linked.bak"), "old");
}

// Something at Path that is not a plain file.
void MakeSocket(const fs::path& Path) {
    const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Fd, 0);
    sockaddr_un Addr{};
    Addr.sun_family = AF_UNIX;
    ASSERT_LT(Path.string().size(), sizeof Addr.sun_path);
    std::strcpy(Addr.sun_path, Path.c_str());
    ASSERT_EQ(bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr), 0);
    close(Fd);
}

TEST_F(FileEditorTest, PipesAndSocketsAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo((Dir / "pipe.c").c_str(), 0644), 0);
    MakeSocket(Dir / "sock.c");
    fs::create_symlink("pipe.c", Dir / "to-pipe.c");
    TBlockGuard Guard(10);

    for (const char* Name : {"pipe.c", "sock.c", "to-pipe.c"}) {
        SCOPED_TRACE(Name);
        const std::string P = (Dir / Name).string();
        Requests.clear();
        auto E = Open(P);  // the window would not be shown
        EXPECT_FALSE(E->Valid(cmValid));
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Dialog, edReadError);
        EXPECT_EQ(Requests[0].Name, P + " (not a regular file)");

        // Saving there is refused: nothing waits for a reader, nothing
        // takes the pipe's place.
        Requests.clear();
        auto U = Open("");
        U->FileName = P;
        U->InsertText("x", 1, false);
        EXPECT_FALSE(U->Save());
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Dialog, edCreateError);
        EXPECT_EQ(Requests[0].Name, P + " (not a regular file)");
        EXPECT_TRUE(U->Modified);
        EXPECT_EQ(Text(*U), "x");
    }
    EXPECT_TRUE(fs::is_fifo(Dir / "pipe.c"));
    EXPECT_TRUE(fs::is_symlink(Dir / "to-pipe.c"));
    EXPECT_TRUE(fs::is_socket(Dir / "sock.c"));
    EXPECT_EQ(Names(Dir), (std::vector<std::string>{"pipe.c", "sock.c", "to-pipe.c"}));
}

TEST_F(FileEditorTest, ADeviceOpensEmptyButIsNeverWritten) {
    TBlockGuard Guard(10);
    auto E = Open("/dev/null");
    ASSERT_TRUE(E->Valid(cmValid));
    EXPECT_EQ(E->BufLen, 0u);
    EXPECT_TRUE(Requests.empty());
    E->InsertText("x", 1, false);
    EXPECT_FALSE(E->Save());
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Dialog, edCreateError);
    EXPECT_EQ(Requests[0].Name, "/dev/null (not a regular file)");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileEditorTest, AFailedSaveAsKeepsTheOldNameSoClosingStillAsks) {
    const fs::path P = Dir / "a.c";
    ASSERT_EQ(mkfifo((Dir / "pipe.c").c_str(), 0644), 0);
    const struct {
        const char* Name;
        fs::path Target;
        rlim_t Limit;  // file size limit during the save
        int16_t Error;
    } Cases[] = {
        {"into a missing directory", Dir / "none/b.c", RLIM_INFINITY, edCreateError},
        {"onto a pipe", Dir / "pipe.c", RLIM_INFINITY, edCreateError},
        {"past the file size limit", Dir / "big.c", 1000, edWriteError},
    };
    TBlockGuard Guard(10);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(P, "a");
        vt::TTestRoot Root{80, 25};
        auto* W = Root.Insert(std::make_unique<TEditWindow>(TRect(0, 0, 60, 13), P.string(), 1));
        TFileEditor* E = W->Editor;
        const std::string Big(4096, 'b');
        E->InsertText(Big.data(), static_cast<uint32_t>(Big.size()), false);

        Requests.clear();
        SaveAsAnswer = C.Target.string();
        std::string TitleWithError;
        OnRequest = [&](int16_t Dialog) {
            if (Dialog == C.Error) TitleWithError = W->GetTitle(80);
        };
        EXPECT_FALSE(SaveWithFileLimit(*E, C.Limit, true));
        OnRequest = nullptr;
        EXPECT_EQ(TitleWithError, P.string());  // not even shown for a moment
        ASSERT_EQ(Requests.size(), 2u);
        EXPECT_EQ(Requests[1].Dialog, C.Error);
        EXPECT_TRUE(Requests[1].Name.starts_with(C.Target.string())) << Requests[1].Name;
        EXPECT_EQ(E->FileName, P.string());
        EXPECT_EQ(W->GetTitle(80), P.string());
        EXPECT_TRUE(E->Modified);
        EXPECT_FALSE(fs::exists(Dir / "big.c"));

        // Closing asks about the file the text belongs to.
        Requests.clear();
        Answer = cmCancel;
        EXPECT_FALSE(E->Valid(cmClose));
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Dialog, edSaveModify);
        EXPECT_EQ(Requests[0].Name, P.string());
        EXPECT_EQ(ReadFile(P), "a");

        // Once a save succeeds the window is named after the new file.
        Requests.clear();
        SaveAsAnswer = (Dir / "b.c").string();
        EXPECT_TRUE(E->SaveAs());
        EXPECT_TRUE(Requests.size() == 1u && Requests[0].Dialog == edSaveAs);
        EXPECT_EQ(W->GetTitle(80), (Dir / "b.c").string());
        EXPECT_FALSE(E->Modified);
        fs::remove(Dir / "b.c");
        TView::CurCommandSet.EnableAll();
    }
}

// Runs Body in a child process without root's rights (as "nobody" when
// the tests run as root) and answers its exit status.
int RunUnprivileged(const std::function<int()>& Body) {
    const pid_t Pid = fork();
    if (Pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        _exit(Body());
    }
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 98;
}

TEST_F(FileEditorTest, TheFilesRightsDecideWhetherItIsSaved) {
    ASSERT_EQ(chmod(Dir.c_str(), 0755), 0);
    // A write-protected file in a directory open to all: replacing it by a
    // new file would get round the protection, so the save is refused.
    fs::create_directory(Dir / "open");
    ASSERT_EQ(chmod((Dir / "open").c_str(), 0777), 0);
    WriteFile(Dir / "open/ro.c", "old");
    ASSERT_EQ(chmod((Dir / "open/ro.c").c_str(), 0444), 0);
    // A writable file in a directory that takes no new file: written in
    // place, the only way it can be saved.
    fs::create_directory(Dir / "closed");
    WriteFile(Dir / "closed/rw.c", "old");
    ASSERT_EQ(chmod((Dir / "closed/rw.c").c_str(), 0666), 0);
    ASSERT_EQ(chmod((Dir / "closed").c_str(), 0555), 0);

    // Exit status: 0 saved, else 10 + the dialog code it asked for.
    auto SaveAsUser = [&](const fs::path& P) {
        return RunUnprivileged([&] {
            Requests.clear();
            auto E = Open(P);
            if (!E->Valid(cmValid)) return 90;
            E->InsertText("new ", 4, false);
            if (E->Save()) return 0;
            return Requests.empty() ? 91 : 10 + Requests.back().Dialog;
        });
    };
    EXPECT_EQ(SaveAsUser(Dir / "open/ro.c"), 10 + edCreateError);
    EXPECT_EQ(ReadFile(Dir / "open/ro.c"), "old");
    EXPECT_EQ(Mode(Dir / "open/ro.c"), 0444u);
    EXPECT_EQ(Names(Dir / "open"), std::vector<std::string>{"ro.c"});

    EXPECT_EQ(SaveAsUser(Dir / "closed/rw.c"), 0);
    EXPECT_EQ(ReadFile(Dir / "closed/rw.c"), "new old");
    EXPECT_EQ(Names(Dir / "closed"), std::vector<std::string>{"rw.c"});
    chmod((Dir / "closed").c_str(), 0755);
}

}  // namespace
