/*
 * Finds the per-user state and config folders and makes them on request. A path starts from an XDG
 * variable or, failing that, from the home folder, gets "/tolve" appended and then goes through
 * RootedPath, except where the plain form is wanted. The environment is read again at each call,
 * and no result is kept between calls.
 */
#include "settings/core/user_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "settings/core/rooted_path.h"

namespace {

// An XDG variable counts only when it holds an absolute path.
const char* XdgValue(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? v : nullptr;
}

// Makes every missing folder of path, the new ones with mode 0700.
bool MakeFolders(const std::string& path, std::string& error) {
    // Starting at 1 skips the root slash, and running to size() takes in the last folder, which
    // has no slash after it: "/a/b" tries "/a", then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
        error = "cannot make " + part + ": " + std::strerror(errno);
        return false;
    }
    // EEXIST above also comes back for a plain file, so the finished path is checked here; stat
    // follows links, so a link to a folder passes.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

// $<xdgName>/tolve, else $HOME/<homeDefault>/tolve, not rooted.
std::string PlainXdgFolder(const char* xdgName, const char* homeDefault) {
    std::string base;
    if (const char* xdg = XdgValue(xdgName)) {
        base = xdg;
    } else {
        base = HomeFolder();
        while (!base.empty() && base.back() == '/') base.pop_back();
        // A home of "/" has been stripped to nothing by now, so this slash gives "/.config" rather
        // than "//.config".
        base += '/';
        base += homeDefault;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/tolve";
}

std::string XdgFolder(const char* xdgName, const char* homeDefault) {
    return RootedPath(PlainXdgFolder(xdgName, homeDefault));
}

}  // namespace

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/";
}

std::string StateFolder() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string ConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string PlainConfigFolder() {
    return PlainXdgFolder("XDG_CONFIG_HOME", ".config");
}

bool EnsureStateFolder(std::string& path, std::string& error) {
    path = StateFolder();
    return MakeFolders(path, error);
}

bool EnsureConfigFolder(std::string& path, std::string& error) {
    path = ConfigFolder();
    return MakeFolders(path, error);
}
