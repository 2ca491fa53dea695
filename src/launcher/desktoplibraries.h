// The libraries a portable card expects the desktop to have (runtime/desktop-libraries.txt), looked
// for as the dynamic loader would look, so that a missing one is named in a window instead of the
// loader's complaint on a terminal nobody sees.
#pragma once

struct DesktopLibrary {
    const char* soname;
    const char* package; // the Debian package that holds it, for the message
};

// The first expected library this computer lacks, or NULL when all are there. A library counts as
// there when the loader's search path, its cache or its default folders hold a 64-bit x86 ELF file
// of that name.
const struct DesktopLibrary* missingDesktopLibrary(void);
