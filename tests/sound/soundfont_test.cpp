// The soundfont the tune player loads: a portable card's runtime names its own before the installed ones.
#include "sound/soundfont.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(SoundFont, CarriedSoundFontComesBeforeTheInstalledOnes) {
    const auto installed = defaultSoundFonts();
    setenv("TILVARO_SOUNDFONT", "/runtime/share/sounds/default.sf3", 1);
    const auto candidates = defaultSoundFonts();
    unsetenv("TILVARO_SOUNDFONT");
    ASSERT_EQ(candidates.size(), installed.size() + 1);
    EXPECT_EQ(candidates.front(), "/runtime/share/sounds/default.sf3");
    EXPECT_TRUE(std::equal(installed.begin(), installed.end(), candidates.begin() + 1));
}

} // namespace
