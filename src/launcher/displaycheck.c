// Connects to the local X server's socket, as the X library would, and lets go at once.
#include "displaycheck.h"

#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Connects to the socket at path, abstract when the first byte is NUL; 0 when something listens.
static int socketAnswers(const char* path, size_t length) {
    struct sockaddr_un address;
    if (length >= sizeof address.sun_path)
        return -1;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path, length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0; // no sockets to try with: let the toolkit find out
    const int result = connect(fd, (const struct sockaddr*)&address, (socklen_t)(offsetof(struct sockaddr_un, sun_path) + length));
    // A server with a full backlog is still a server.
    const int answers = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return answers ? 0 : -1;
}

int displayAnswers(const char* display) {
    if (!display)
        return -1;
    const char* colon = strrchr(display, ':');
    if (!colon)
        return 0;
    const size_t hostLength = (size_t)(colon - display);
    if (hostLength != 0 && !(hostLength == 4 && strncmp(display, "unix", 4) == 0))
        return 0; // a remote or otherwise named display
    char* end = NULL;
    errno = 0;
    const unsigned long number = strtoul(colon + 1, &end, 10);
    if (end == colon + 1 || errno != 0 || (*end != '\0' && *end != '.') || number > 65535)
        return 0;
    char path[64];
    const int n = snprintf(path, sizeof path, "/tmp/.X11-unix/X%lu", number);
    if (n <= 0 || (size_t)n >= sizeof path)
        return 0;
    // Linux servers listen on both an abstract socket and the file; either answering will do.
    char abstract[sizeof path + 1];
    abstract[0] = '\0';
    memcpy(abstract + 1, path, (size_t)n);
    if (socketAnswers(abstract, (size_t)n + 1) == 0)
        return 0;
    return socketAnswers(path, (size_t)n);
}
