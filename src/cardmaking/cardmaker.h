// Makes a card file: a Tilvaro player copied unchanged, then the tune, the picture and the record.
#pragma once

#include "cardmaking/cardrequest.h"

#include <string>

// The executable part a card starts with: tilvaro-portable (or tilvaro for a shared-runtime card,
// tilvaro.exe for a Windows one) beside the running program, as in the build tree, or else at its
// installed place.
std::string defaultPlayerPath(bool sharedRuntime, CardPlatform platform = CardPlatform::Linux);

// Writes the card to request.outputPath (with ".exe" for Windows) through a temporary file beside it, so a refusal or a
// failure leaves no card at all and nothing behind.
CardOutcome makeCard(const CardRequest& request);
