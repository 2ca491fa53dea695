// Feeds any bytes to the BMP reader as a picture file; a picture that comes out must be whole.
#include "picture/bmpreader.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's image readers look up their plugins through the application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("picture.bmp", MFD_CLOEXEC);
    if (fd < 0)
        __builtin_trap();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    const QImage image = readBmpFile(path);
    if (!image.isNull() && (image.width() <= 0 || image.height() <= 0 || image.sizeInBytes() <= 0))
        __builtin_trap();
    return 0;
}
