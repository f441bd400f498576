/*
 * Checks where the state and config folders lie for given environment variables, and that they are
 * made, open to their owner alone, when asked for. StateFolder and ConfigFolder only work out a
 * path; the Ensure functions create it. TEnvVar changes a variable and puts the old value back at
 * the end of its scope, so the tests do not disturb each other. The first test runs tables of
 * cases through ExpectFolders, the second works in a real temporary directory set as TOLVE_ROOT.
 */
#include "settings/core/user_dirs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

// Sets or unsets an environment variable for the life of the object.
class TEnvVar {
public:
    // The old value is copied before Set runs, because setenv may make the pointer from getenv
    // invalid. The name is kept as a pointer and must outlive the object.
    TEnvVar(const char* name, const char* value) : Name(name) {
        if (const char* old = getenv(name)) Old = old;
        Set(value);
    }
    ~TEnvVar() { Set(Old ? Old->c_str() : nullptr); }
    // Null removes the variable, while an empty string sets it to nothing. The tables use both, as
    // the folders have to cope with either.
    void Set(const char* value) {
        if (value) {
            setenv(Name, value, 1);
        } else {
            unsetenv(Name);
        }
    }

private:
    const char* Name;
    // Holds nothing when the variable was not set, so the destructor removes it again instead of
    // leaving it empty.
    std::optional<std::string> Old;
};

// Null in Root, Xdg or Home means that the variable is not set.
struct TFolderCase {
    const char* Root;
    const char* Xdg;
    const char* Home;
    const char* Want;
};

void ExpectFolders(std::string (*folder)(), const char* xdgName,
                   std::initializer_list<TFolderCase> cases) {
    // All three start unset, and every case sets all three again, so no row depends on the one
    // before it.
    TEnvVar root("TOLVE_ROOT", nullptr), xdg(xdgName, nullptr), home("HOME", nullptr);
    // The other folder's variable must not matter.
    TEnvVar other(std::string(xdgName) == "XDG_STATE_HOME" ? "XDG_CONFIG_HOME" : "XDG_STATE_HOME",
                  "/elsewhere");
    for (const auto& c : cases) {
        root.Set(c.Root);
        xdg.Set(c.Xdg);
        home.Set(c.Home);
        EXPECT_EQ(folder(), c.Want) << xdgName << "=" << (c.Xdg ? c.Xdg : "(unset)");
    }
}

TEST(UserFolders, FollowXdgThenHomeBelowTheRoot) {
    // An absolute XDG path wins over HOME, a relative one is ignored, and a closing slash is
    // dropped. The root goes in front of whichever is used: "/tmp/r" and "/s" give
    // "/tmp/r/s/tolve".
    ExpectFolders(StateFolder, "XDG_STATE_HOME",
                  {
                      {nullptr, "/x/state", "/home/u", "/x/state/tolve"},
                      {nullptr, "/x/state/", "/home/u", "/x/state/tolve"},
                      {nullptr, nullptr, "/home/u", "/home/u/.local/state/tolve"},
                      {nullptr, "relative", "/home/u/", "/home/u/.local/state/tolve"},
                      {"/tmp/r", nullptr, "/home/u", "/tmp/r/home/u/.local/state/tolve"},
                      {"/tmp/r", "/s", "/home/u", "/tmp/r/s/tolve"},
                  });
    // An empty XDG value counts as unset, and a HOME of "/" must not lead to a double slash.
    ExpectFolders(ConfigFolder, "XDG_CONFIG_HOME",
                  {
                      {nullptr, "/x/conf", "/home/u", "/x/conf/tolve"},
                      {nullptr, "/x/conf//", "/home/u", "/x/conf/tolve"},
                      {nullptr, nullptr, "/home/u", "/home/u/.config/tolve"},
                      {nullptr, "", "/home/u", "/home/u/.config/tolve"},
                      {nullptr, "conf", "/home/u/", "/home/u/.config/tolve"},
                      {nullptr, nullptr, "/", "/.config/tolve"},
                      {"/tmp/r", nullptr, "/root", "/tmp/r/root/.config/tolve"},
                      {"/tmp/r/", "/c", "/home/u", "/tmp/r/c/tolve"},
                  });
}

TEST(UserFolders, AreMadePrivateOnlyWhenAsked) {
    std::string dir = (std::filesystem::temp_directory_path() / "tolve-dirs-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    TEnvVar root("TOLVE_ROOT", dir.c_str()), xdg("XDG_STATE_HOME", nullptr),
        xdgConf("XDG_CONFIG_HOME", nullptr), home("HOME", "/home/u");
    // Asking for the path must not create anything.
    EXPECT_FALSE(std::filesystem::exists(StateFolder()));
    EXPECT_FALSE(std::filesystem::exists(ConfigFolder()));
    std::string path, error;
    ASSERT_TRUE(EnsureConfigFolder(path, error)) << error;
    EXPECT_EQ(path, dir + "/home/u/.config/tolve");
    EXPECT_FALSE(std::filesystem::exists(StateFolder())) << "each folder only when asked for";
    struct stat conf {};
    ASSERT_EQ(stat(path.c_str(), &conf), 0);
    // The mask removes the file type from the mode and leaves the permission bits.
    EXPECT_EQ(conf.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir + "/home/u/.config").c_str(), &conf), 0);
    EXPECT_EQ(conf.st_mode & 0777, 0700u) << "a missing ~/.config is made private too";

    ASSERT_TRUE(EnsureStateFolder(path, error)) << error;
    EXPECT_EQ(path, dir + "/home/u/.local/state/tolve");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(EnsureStateFolder(path, error)) << "an existing folder is fine";

    // A file where the folder should be is an error with a message.
    std::filesystem::remove(path);
    {
        // An empty file now takes the place of the folder just removed.
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    EXPECT_FALSE(EnsureStateFolder(path, error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
