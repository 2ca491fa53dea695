// Reading a whole span of a file at an offset, whatever short reads and signals come between.
#pragma once

#include <stddef.h>
#include <stdint.h>

// 0 when all size bytes at offset were read into buffer; -1 on an error or the file's end first.
int readWholeAt(int fd, void* buffer, size_t size, uint64_t offset);
