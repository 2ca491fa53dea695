// Whether the X display a program is about to open answers at all. A DISPLAY left pointing at a
// server that has gone (a closed session, a stale variable in a terminal) would otherwise end the
// player in the toolkit's abort, with a message about reinstalling it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 0 when a server accepts a connection on the local display named (":0", ":1.0", "unix:2"), or
// when the display is not a local one, which only the toolkit can try; -1 when nobody serves it.
int displayAnswers(const char* display);

#ifdef __cplusplus
}
#endif
