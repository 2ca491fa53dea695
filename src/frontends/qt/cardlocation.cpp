// Which file holds this run's card.
#include "frontends/qt/cardlocation.h"

#include "process/launchedcard.h"

std::string CardFilePath() {
    // Started by a portable card's launcher, the player runs from the unpacked runtime and is
    // handed the card; otherwise the card is the program's own file.
    return launchedCardPath().value_or("/proc/self/exe");
}
