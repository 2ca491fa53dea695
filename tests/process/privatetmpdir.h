// A test whose $TMPDIR is a folder of its own for the test's life, restored after: the player's
// private folder is made in $TMPDIR.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

class PrivateTmpdirTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR"))
            savedTmpdir = old;
        char pattern[] = "/tmp/tilvaro-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("TMPDIR", root.c_str(), 1);
    }
    void TearDown() override {
        if (savedTmpdir)
            setenv("TMPDIR", savedTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::system(("rm -rf '" + root + "'").c_str());
    }

    std::string root;

private:
    std::optional<std::string> savedTmpdir;
};
