// The notices of the runtime and of libjpeg-turbo linked into the Windows player, for
// "tilvaro.exe --licences".
#pragma once

// Writes the notices, which the program carries as a resource, where the person who asked can read
// them: to the output when it is redirected to a file or a pipe, else to the console the program
// was started from, else (started from Explorer or a shortcut) to a file beside the program, named
// in a box. Returns the program's exit code.
int WriteLicences();
