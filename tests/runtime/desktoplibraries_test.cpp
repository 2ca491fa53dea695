// The launcher's search for the desktop's libraries: what lies on the loader's search path under a
// library's name may be anything, and the search must neither wait on it nor take it.
extern "C" {
#include "launcher/desktoplibraries.h"

// The list of libraries the build generates, which needs the record declared above.
#include "desktoplibrarylist.h"
}

#include "scratchdir.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The library found missing, run in a child so that a search that waits forever is ended by its
// alarm instead of hanging the test; "" when none is missing, "ended" when the child did not finish.
std::string missingWith(const char* searchPath) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        alarm(60);
        if (searchPath != nullptr)
            setenv("LD_LIBRARY_PATH", searchPath, 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        const DesktopLibrary* missing = missingDesktopLibrary();
        const std::string name = missing != nullptr ? missing->soname : "";
        if (write(pipeFds[1], name.data(), name.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string name;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        name.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? name : "ended";
}

TEST(DesktopLibraries, WhatIsNotARegularFileUnderALibrarysNameIsPassedOver) {
    ScratchDir fifos, others;
    for (const DesktopLibrary& library : kDesktopLibraries) {
        ASSERT_EQ(mkfifo(fifos.path(library.soname).c_str(), 0600), 0) << library.soname;
        ASSERT_EQ(mkdir(others.path(library.soname).c_str(), 0700), 0) << library.soname;
    }
    const std::string found = missingWith(nullptr);
    ASSERT_NE(found, "ended");
    const std::string searchPath = fifos.root.string() + ":" + others.root.string();
    EXPECT_EQ(missingWith(searchPath.c_str()), found);
}

} // namespace
