// Wave sounds through an output device kept open for the click, and the system's PlaySoundW.
#include "playsoundsounds.h"

#include "widetext.h"

#include <windows.h>
#include <mmsystem.h>

void PlaySoundSounds::playFile(const std::string& path) {
    const std::wstring file = Wide(path);
    if (!held.Holds(file) && file != notHeld && !held.Hold(file))
        notHeld = file;
    if (held.Holds(file) && held.Play())
        return;
    PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void PlaySoundSounds::playEvent(const std::string& name) {
    PlaySoundW(Wide(name).c_str(), nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
}
