// Makes a card file: a Tilvaro player copied unchanged, then the tune, the picture and the record.
#pragma once

#include "cardmaking/cardrequest.h"

#include <string>

// The tilvaro player in the same folder as the running program.
std::string defaultPlayerPath();

// Writes the card to request.outputPath through a temporary file beside it, so a refusal or a
// failure leaves no card at all and nothing behind.
CardOutcome makeCard(const CardRequest& request);
