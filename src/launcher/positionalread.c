// Reading a whole span of a file at an offset.
#include "positionalread.h"

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

int readWholeAt(int fd, void* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, (char*)buffer + done, size - done, (off_t)(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += (size_t)n;
    }
    return 0;
}
