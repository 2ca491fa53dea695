// A failure explained on standard error and in a window where the desktop offers a dialog tool:
// a card is started with a double click, and nobody reads its standard error then.
#include "failure.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

static const char kTitle[] = "Tilvaro";

// Finds an executable program on PATH; 0 and the full path in `found` when there is one.
static int findProgram(const char* name, char* found, size_t size) {
    const char* path = getenv("PATH");
    if (!path || !*path)
        path = "/usr/local/bin:/usr/bin:/bin";
    while (*path) {
        const char* end = strchr(path, ':');
        const size_t length = end ? (size_t)(end - path) : strlen(path);
        if (length > 0 && length + strlen(name) + 2 <= size) {
            memcpy(found, path, length);
            found[length] = '/';
            strcpy(found + length + 1, name);
            if (access(found, X_OK) == 0)
                return 0;
        }
        path += length + (end ? 1 : 0);
    }
    return -1;
}

static int runDialog(char* const argv[]) {
    const pid_t launcher = getpid();
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The window goes when the launcher goes, however it ends: nobody is left to read its answer.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != launcher)
            _exit(127);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A tool that could not reach the display ends at once with an error; the next one may do better.
    return WIFEXITED(status) && WEXITSTATUS(status) < 2 ? 0 : -1;
}

void explainFailure(const char* message) {
    fprintf(stderr, "tilvaro: %s\n", message);
    const char* display = getenv("DISPLAY");
    if (!display || !*display)
        return;
    char program[4096];
    char text[10240];
    snprintf(text, sizeof text, "%s", message);
    if (findProgram("zenity", program, sizeof program) == 0) {
        char* argv[] = {program, "--error", "--title", (char*)kTitle, "--no-markup", "--text", text, NULL};
        if (runDialog(argv) == 0)
            return;
    }
    if (findProgram("kdialog", program, sizeof program) == 0) {
        char* argv[] = {program, "--title", (char*)kTitle, "--error", text, NULL};
        if (runDialog(argv) == 0)
            return;
    }
    if (findProgram("xmessage", program, sizeof program) == 0) {
        char* argv[] = {program, "-center", "-title", (char*)kTitle, "-buttons", "OK:0", "-default", "OK", text, NULL};
        runDialog(argv);
    }
}
