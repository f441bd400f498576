/*
 * Checks how RootedPath puts the TOLVE_ROOT environment variable in front of a fixed path: unset
 * and empty both leave the path as it is, and a slash ending the root is not doubled.
 */
#include "settings/core/rooted_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

namespace {

TEST(RootedPath, PrefixesTheRootWhenSet) {
    // Kept as a copy, since the setenv calls below may invalidate what getenv returned.
    std::optional<std::string> saved;
    if (const char* old = getenv("TOLVE_ROOT")) saved = old;

    struct {
        const char* Root;  // nullptr: unset
        const char* Fixed;
        const char* Want;
    } const cases[] = {
        {nullptr, "/home/tolve.conf", "/home/tolve.conf"},
        {"", "/home/tolve.conf", "/home/tolve.conf"},
        {"/tmp/t1", "/home/tolve.conf", "/tmp/t1/home/tolve.conf"},
        {"/tmp/t1/", "/dev/ttyS0", "/tmp/t1/dev/ttyS0"},
        {"/", "/dev/ttyS7", "/dev/ttyS7"},
        {"rel", "/home/tolve.conf", "rel/home/tolve.conf"},
    };
    for (const auto& c : cases) {
        if (c.Root) {
            setenv("TOLVE_ROOT", c.Root, 1);
        } else {
            // Setting "" would leave the variable present, which is the next case.
            unsetenv("TOLVE_ROOT");
        }
        EXPECT_EQ(RootedPath(c.Fixed), c.Want) << (c.Root ? c.Root : "(unset)");
    }

    if (saved) {
        setenv("TOLVE_ROOT", saved->c_str(), 1);
    } else {
        unsetenv("TOLVE_ROOT");
    }
}

}  // namespace
