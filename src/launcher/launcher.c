// The portable card's launcher: checks that this computer can run the card, unpacks the player's
// runtime from the card into the user's cache once (or a private temporary folder when there is no
// cache to write), and starts the player on the card. It needs nothing but the kernel and the C
// library, and it is linked statically so that it runs before anything is known about the computer.
#include "desktoplibraries.h"
#include "displaycheck.h"
#include "failure.h"
#include "runtimecache.h"
#include "runtimefooter.h"
#include "runtimeunpack.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Every x86-64 GNU/Linux system has its dynamic loader here; its version is the C library's.
static const char kLoader[] = "/lib64/ld-linux-x86-64.so.2";

static long versionNumber(const char* text) {
    char* end = NULL;
    const long major = strtol(text, &end, 10);
    const long minor = end && *end == '.' ? strtol(end + 1, NULL, 10) : 0;
    return major * 1000 + minor;
}

// The host's C library version, read from the loader's own version text ("... release version 2.36.");
// this launcher is static, so gnu_get_libc_version() would only name the one it was built with.
static int hostLibcVersion(char* version, size_t size) {
    const int fd = open(kLoader, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > (64 << 20)) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    const char* data = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED)
        return -1;
    static const char kMark[] = "release version ";
    const char* found = memmem(data, (size_t)st.st_size, kMark, sizeof kMark - 1);
    int result = -1;
    if (found) {
        const char* p = found + sizeof kMark - 1;
        const char* end = data + st.st_size;
        size_t n = 0;
        while (p + n < end && n + 1 < size && ((p[n] >= '0' && p[n] <= '9') || (p[n] == '.' && p + n + 1 < end &&
                                                                                 p[n + 1] >= '0' && p[n + 1] <= '9')))
            ++n;
        memcpy(version, p, n);
        version[n] = '\0';
        result = n > 0 ? 0 : -1;
    }
    munmap((void*)data, (size_t)st.st_size);
    return result;
}

__attribute__((format(printf, 1, 2))) static int fail(const char* format, ...) {
    char message[10240];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    explainFailure(message);
    return 1;
}

// What the player needs to know about the runtime it runs from, and the card it plays. The card goes
// as an open descriptor, so a renamed card or a name in no particular encoding still reaches it.
static int prepareEnvironment(int cardFd, const char* runtime) {
    char value[4200];
    snprintf(value, sizeof value, "%d", cardFd);
    if (setenv("TILVARO_CARD_FD", value, 1) != 0)
        return -1;
    snprintf(value, sizeof value, "%s/share/sounds/default.sf3", runtime);
    if (setenv("TILVARO_SOUNDFONT", value, 1) != 0)
        return -1;
    snprintf(value, sizeof value, "%s/share/fonts/fonts.conf", runtime);
    if (setenv("FONTCONFIG_FILE", value, 1) != 0)
        return -1;
    // The runtime carries the X11 platform plugin only; a desktop asking Qt for another is served by XWayland.
    const char* platform = getenv("QT_QPA_PLATFORM");
    if (platform && strcmp(platform, "xcb") != 0 && setenv("QT_QPA_PLATFORM", "xcb", 1) != 0)
        return -1;
    return 0;
}

static pid_t player = -1;
static volatile sig_atomic_t ending = 0;

// While the runtime is unpacked an ending signal stops the unpack, so that its pieces are removed
// before the launcher ends; once the player runs from a temporary runtime it is handed on to it.
static void onEndingSignal(int signal) {
    ending = signal;
    stopUnpacking = 1;
    if (player > 0)
        kill(player, signal);
}

static const int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

static void catchEndingSignals(void (*handler)(int)) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &action, NULL);
}

// Ends the launcher by the signal it was sent, as it would have ended without catching it.
static void endBySignal(int signal) {
    catchEndingSignals(SIG_DFL);
    raise(signal);
    _exit(128 + signal);
}

// Runs the player from a temporary runtime and removes the runtime when the player ends.
static int runAndRemove(struct UnpackedRuntime* runtime, char** argv) {
    player = fork();
    if (player == 0) {
        // The player shares the runtime's lock, so no other start removes the runtime while it runs,
        // even when this launcher is killed.
        fcntl(runtime->fd, F_SETFD, 0);
        execveat(runtime->fd, "tilvaro", argv, environ, 0);
        fprintf(stderr, "tilvaro: cannot start the player: %s\n", strerror(errno));
        _exit(127);
    }
    int status = 1;
    if (player > 0) {
        // A signal that came before the player's id was known is handed on now.
        if (ending)
            kill(player, ending);
        while (waitpid(player, &status, 0) < 0 && errno == EINTR)
            ;
    }
    removeTemporaryRuntime(runtime);
    if (player < 0)
        return fail("cannot start the player: %s", strerror(errno));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Explains why no runtime could be made ready; cachePath names the cache folder that does not let
// programs run, when it is that.
static int explainUnpackFailure(enum UnpackResult unpacked, enum UnpackResult cached, const char* cachePath,
                                const struct RuntimeFooter* footer, const struct UnpackedRuntime* runtime) {
    switch (unpacked) {
    case UNPACK_OK:
    case UNPACK_INTERRUPTED:
        break;
    case UNPACK_DAMAGED:
        return fail("This card is damaged: the player it carries does not unpack whole.");
    case UNPACK_NO_ROOM:
        return fail("There is no room to unpack this card's player: it needs %llu MB in the cache folder "
                    "or the temporary folder.",
                    (unsigned long long)(footer->unpackedSize >> 20) + 1);
    case UNPACK_READ_ERROR:
        return fail("Cannot read this card: %s.", strerror(errno));
    case UNPACK_NOT_OURS:
        return fail("Cannot unpack this card's player: the folder %s belongs to another user, perhaps from a "
                    "start with sudo. Remove that folder (with sudo if need be) and start the card again.",
                    runtime->path);
    case UNPACK_NO_EXEC:
        if (cached == UNPACK_NO_EXEC)
            return fail("Cannot start this card's player: the cache folder %s and the temporary folder %s are "
                        "on file systems that do not let programs run (mounted noexec).",
                        cachePath, runtime->path);
        return fail("Cannot start this card's player: the cache folder cannot be written, and the temporary "
                    "folder %s is on a file system that does not let programs run (mounted noexec).",
                    runtime->path);
    case UNPACK_WRITE_ERROR:
        if (cached == UNPACK_NO_EXEC)
            return fail("Cannot start this card's player: the cache folder %s is on a file system that does "
                        "not let programs run (mounted noexec), and the temporary folder cannot be written.",
                        cachePath);
        return fail("Cannot unpack this card's player: neither the cache folder nor the temporary folder "
                    "can be written.");
    }
    return 1;
}

int main(int argc, char** argv) {
    // A card asked for its licences, its version or its usage answers on any terminal, with no desktop.
    const int questionOnly =
        argc == 2 && (strcmp(argv[1], "--licences") == 0 || strcmp(argv[1], "--version") == 0 ||
                      strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0);
    const char* display = getenv("DISPLAY");
    if (!questionOnly && (!display || !*display))
        return fail("This card needs a graphical desktop, and there is no display here%s.",
                    getenv("WAYLAND_DISPLAY") ? " (a Wayland desktop needs XWayland, and DISPLAY is not set)" : "");
    if (!questionOnly && displayAnswers(display) != 0)
        return fail("This card needs a graphical desktop, and the display %s does not answer: the desktop "
                    "session it belonged to may have ended.",
                    display);

    // Deliberately left open across exec: the player reads the card through it.
    const int card = open("/proc/self/exe", O_RDONLY);
    if (card < 0)
        return fail("Cannot read this card: %s.", strerror(errno));
    struct RuntimeFooter footer;
    const enum RuntimeLookup lookup = findRuntime(card, &footer);
    if (lookup == RUNTIME_READ_ERROR)
        return fail("Cannot read this card: %s.", strerror(errno));
    if (lookup == RUNTIME_MISSING)
        return fail("This card is damaged: the player it carries cannot be found in it.");

    char host[32];
    if (hostLibcVersion(host, sizeof host) != 0)
        return fail("This card needs the GNU C library %s or newer, and this computer has none at %s.",
                    footer.libcVersion, kLoader);
    if (versionNumber(host) < versionNumber(footer.libcVersion))
        return fail("This card needs the GNU C library %s or newer; this computer has version %s.",
                    footer.libcVersion, host);

    // Checked before anything is unpacked: without it the loader's complaint goes to a terminal
    // nobody sees, and no window ever comes.
    const struct DesktopLibrary* missing = missingDesktopLibrary();
    if (missing)
        return fail("This card needs the desktop library %s, which this computer does not have; it comes "
                    "with the package %s.",
                    missing->soname, missing->package);

    catchEndingSignals(onEndingSignal);
    struct UnpackedRuntime runtime;
    char cachePath[sizeof runtime.path] = "";
    enum UnpackResult unpacked = openCachedRuntime(card, &footer, &runtime);
    const enum UnpackResult cached = unpacked;
    if (unpacked == UNPACK_WRITE_ERROR || unpacked == UNPACK_NO_ROOM || unpacked == UNPACK_NO_EXEC) {
        snprintf(cachePath, sizeof cachePath, "%s", runtime.path);
        unpacked = openTemporaryRuntime(card, &footer, &runtime);
        if (unpacked == UNPACK_WRITE_ERROR && cached == UNPACK_NO_ROOM)
            unpacked = UNPACK_NO_ROOM;
    }
    if (unpacked != UNPACK_OK || ending) {
        catchEndingSignals(SIG_DFL);
        if (ending) {
            if (unpacked == UNPACK_OK && runtime.temporary)
                removeTemporaryRuntime(&runtime);
            endBySignal(ending);
        }
        return explainUnpackFailure(unpacked, cached, cachePath, &footer, &runtime);
    }
    // Runtimes a killed launcher left in the temporary folder, which no running card holds.
    pruneTemporaryFolder();

    if (prepareEnvironment(card, runtime.path) != 0) {
        const int err = errno;
        if (runtime.temporary)
            removeTemporaryRuntime(&runtime);
        return fail("Cannot start the player: %s.", strerror(err));
    }
    if (runtime.temporary)
        return runAndRemove(&runtime, argv);
    catchEndingSignals(SIG_DFL);
    if (ending)
        endBySignal(ending);
    execveat(runtime.fd, "tilvaro", argv, environ, 0);
    // A cache the launcher could not tell was mounted without execution: the temporary folder may still serve.
    const int err = errno;
    close(runtime.fd);
    catchEndingSignals(onEndingSignal);
    if (openTemporaryRuntime(card, &footer, &runtime) == UNPACK_OK) {
        if (prepareEnvironment(card, runtime.path) == 0)
            return runAndRemove(&runtime, argv);
        removeTemporaryRuntime(&runtime);
    }
    catchEndingSignals(SIG_DFL);
    if (ending)
        endBySignal(ending);
    return fail("Cannot start the player: %s.", strerror(err));
}
