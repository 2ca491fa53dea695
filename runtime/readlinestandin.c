/* The runtime's libreadline.so.8: FluidSynth links GNU Readline for its interactive command shell,
 * which the player never starts, so the loader needs the library but nothing calls into it. These
 * two functions are all that FluidSynth imports from it; carrying them instead of Readline keeps a
 * GPL-3 library the player does not use out of every card. Should anything call them, the shell
 * sees the end of its input and stops. */
#include <stddef.h>

char* readline(const char* prompt) {
    (void)prompt;
    return NULL;
}

void add_history(const char* line) {
    (void)line;
}
