// Which file holds this run's card.
#include "main/cardlocation.h"

std::string CardFilePath() {
    return "/proc/self/exe";
}
