// The application tests run without clangd: a C file they open would start
// it and ask the compiler for its folders. The tests of the language
// server's side give the application a fake of their own.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class TNoLanguageServer : public ::testing::Environment {
public:
    void SetUp() override { setenv("TOLVE_CLANGD", "", 1); }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TNoLanguageServer);

}  // namespace
