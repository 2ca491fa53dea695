// The manifest kept inside a cached runtime: every entry's relative path, kind, size and quick hash, so
// that a cached runtime damaged after it was unpacked (a deleted library, a file cut short, a link planted
// in it, a clean-up that removed old files) is noticed before the player is started from it.
#pragma once

#include "runtimefooter.h"

#include <stddef.h>
#include <stdint.h>

#define MANIFEST_NAME ".tilvaro-manifest"

enum { RUNTIME_NAME_MAX = 1024, RUNTIME_DEPTH_MAX = 16 };
enum { MANIFEST_FILE = 'f', MANIFEST_EXECUTABLE = 'x', MANIFEST_FOLDER = 'd' };

struct ManifestEntry {
    char kind;       // MANIFEST_FILE, MANIFEST_EXECUTABLE or MANIFEST_FOLDER
    uint64_t size;   // 0 for a folder
    uint64_t hash;   // quickFileHash of a file; 0 for a folder
    char name[RUNTIME_NAME_MAX + 1];
};

// 1 when name (length bytes, no zero among them) is a relative path of plain components: none empty,
// "." or "..", at most RUNTIME_DEPTH_MAX deep, and no control character, so it fits on a manifest line.
int isPlainRuntimeName(const char* name, size_t length);

// Opens the folder holding the last component of the plain name inside dirFd, never following a link,
// and points *leaf at that component. -1 when a folder on the way is missing or not a folder.
int openRuntimeParent(int dirFd, char* name, char** leaf);

// "KIND SIZE HASH NAME\n" with the size in decimal and the hash in 16 hex digits. Returns the line's
// length, or 0 when it does not fit in size bytes.
size_t formatManifestLine(const struct ManifestEntry* entry, char* out, size_t size);

// Reads one line (without its newline) written by formatManifestLine; 0 when it is well-formed.
int parseManifestLine(const char* line, size_t length, struct ManifestEntry* entry);

// The quick hash of the file open on fd, which must be size bytes long: the whole content of a small
// file, the first and last 64 KiB of a larger one, seeded with the size. -1 when it cannot be read whole.
int quickFileHash(int fd, uint64_t size, uint64_t* hash);

// The manifest being gathered while a runtime is unpacked.
struct ManifestWriter {
    char* text;
    size_t length, capacity;
    int failed;
};

// Starts the manifest of the runtime with this hash (its first line names it).
void manifestStart(struct ManifestWriter* writer, const char* runtimeHash);
void manifestAdd(struct ManifestWriter* writer, const struct ManifestEntry* entry);
// Writes the manifest into dirFd as a new file and frees it; -1 with errno on failure (EEXIST when the
// runtime itself holds a file of that name).
int manifestSave(struct ManifestWriter* writer, int dirFd);
void manifestDiscard(struct ManifestWriter* writer);

// 0 when the runtime open on dirFd holds exactly what its manifest lists and the footer promises:
// every entry of its kind, size and quick hash, nothing else beside them, and no link anywhere.
int checkManifest(int dirFd, const struct RuntimeFooter* footer);
