// Wave sounds through the system's PlaySoundW.
#include "playsoundsounds.h"

#include "widetext.h"

#include <windows.h>
#include <mmsystem.h>

void PlaySoundSounds::playFile(const std::string& path) {
    PlaySoundW(Wide(path).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void PlaySoundSounds::playEvent(const std::string& name) {
    PlaySoundW(Wide(name).c_str(), nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
}
